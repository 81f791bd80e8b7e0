#pragma once

// The terminal's text is GBK; what the user types and reads here is UTF-8.
// Values cross between the two strictly: a text that the other side cannot
// represent is reported, never replaced by '?' or U+FFFD, because a
// configuration that changed on the way would go to a whole batch of
// terminals.

#include <optional>
#include <string>
#include <string_view>

// nullopt when the text is not valid UTF-8 or has a character GBK lacks.
std::optional<std::string> Utf8ToLine(std::string_view utf8);
// nullopt when the bytes are not valid GBK.
std::optional<std::string> LineToUtf8(std::string_view lineBytes);
// For display only: invalid bytes become U+FFFD.
std::string LineToUtf8Lossy(std::string_view lineBytes);
// A shown line for printing on its own: decoded for display, without the LF
// that a CR LF line end leaves at the start of the next line and without its
// own CR LF.
std::string PrintableLine(std::string_view lineBytes);

#include "app/TextCodec.h"

// For the protocol code that quotes line bytes in a message. Values bound for
// the line go through the strict Utf8ToLine above instead; here a text GBK
// cannot hold is passed on as it is.
class CCliTextCodec final : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override;
    std::string Utf8ToLine(std::string_view utf8) const override;
};
