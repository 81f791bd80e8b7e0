#include "cli/JsonOutput.h"

#include <cstdio>

std::string JsonDocumentText(const QJsonDocument& document, QJsonDocument::JsonFormat format)
{
    const QByteArray json = document.toJson(format);
    std::string text;
    text.reserve(static_cast<std::size_t>(json.size()));
    // In UTF-8 the byte 0x7f is DEL itself, and outside strings JSON has none.
    for (const char c : json) {
        if (c == '\x7f')
            text += "\\u007f";
        else
            text.push_back(c);
    }
    return text;
}

void PrintJson(const QJsonDocument& document)
{
    const std::string text = JsonDocumentText(document);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
