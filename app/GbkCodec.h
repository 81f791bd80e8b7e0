#pragma once

// The terminal's text is GBK: decode it where the UI shows line or file
// bytes, encode what the operator types before it goes on the line.

#include "app/TextCodec.h"

#include <QByteArray>
#include <QString>

QString GbkToQString(std::string_view bytes);
std::string QStringToGbk(const QString& text);

class CGbkCodec final : public ITextCodec {
public:
    std::string LineToUtf8(std::string_view lineBytes) const override;
    std::string Utf8ToLine(std::string_view utf8) const override;
};
