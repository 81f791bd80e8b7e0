#pragma once

#include <string>
#include <string_view>

// Bytes on the line and in the settings files are the terminal's 8-bit text
// (GBK; ASCII passes unchanged). Labels and messages are UTF-8. Code that has
// to put line bytes into a message goes through this interface, so the core
// stays free of any text library.
class ITextCodec {
public:
    virtual ~ITextCodec() = default;
    virtual std::string LineToUtf8(std::string_view lineBytes) const = 0;
};
