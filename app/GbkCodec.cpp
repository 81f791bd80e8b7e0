/*
 * Converts between GBK bytes and Unicode with Qt's string converters; the codec class passes
 * through QString both ways because its other side is UTF-8.
 */
#include "app/GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString GbkToQString(std::string_view bytes)
{
    // The decoder lives for one call, so a two-byte character must arrive whole.
    QStringDecoder decoder("GBK");
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string QStringToGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder(text);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string CGbkCodec::LineToUtf8(std::string_view lineBytes) const
{
    return GbkToQString(lineBytes).toStdString();
}

std::string CGbkCodec::Utf8ToLine(std::string_view utf8) const
{
    return QStringToGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
