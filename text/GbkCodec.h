#pragma once

// The terminal's text is GBK; what the operator types and reads is UTF-8 (a
// QString in the window). Every conversion goes through one decoder and one
// encoder that tell whether something could not be carried over; the entry
// points differ only in what they do then:
// - lenient, for showing and editing: an invalid byte becomes U+FFFD, a
//   character GBK lacks becomes '?';
// - strict, for values the command line tool sends or keeps in a profile: the
//   text is refused, because a configuration that changed on the way would go
//   to a whole batch of terminals.

#include "core/protocol/TextCodec.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

QString GbkToQString(std::string_view bytes);
std::string QStringToGbk(const QString& text);
std::string LineToUtf8Lossy(std::string_view lineBytes);

// nullopt when the text is not valid UTF-8 or has a character GBK lacks.
std::optional<std::string> Utf8ToLine(std::string_view utf8);
// nullopt when the bytes are not GBK text that comes back to the same bytes.
std::optional<std::string> LineToUtf8(std::string_view lineBytes);

// For the protocol code that quotes line bytes in a message.
class CGbkCodec final : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override;
};
