/*
 * Converts between GBK, UTF-8 and QString, with each helper returning its result together with
 * whether it is exact. The lenient functions ignore that flag and keep the substituted text, while
 * the strict ones return nullopt when it is false.
 */
#include "text/GbkCodec.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
struct SDecoded {
    QString text;
    bool exact;
};

struct SEncoded {
    std::string bytes;
    bool exact;
};

// The converters are stateless, so a multi-byte sequence cut at the end counts
// as an error instead of waiting inside for bytes that never come.
SDecoded DecodeWith(QStringDecoder& decoder, std::string_view bytes)
{
    // The decoder's call returns a lazy object, and making a QString of it runs the conversion.
    // hasError tells something only after that, so the order matters here and in EncodeGbk.
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return {std::move(text), !decoder.hasError()};
}

SDecoded DecodeGbk(std::string_view bytes)
{
    QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    return DecodeWith(decoder, bytes);
}

SEncoded EncodeGbk(const QString& text)
{
    QStringEncoder encoder("GBK", QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder(text);
    return {std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            !encoder.hasError()};
}
}  // namespace

QString GbkToQString(std::string_view bytes)
{
    return DecodeGbk(bytes).text;
}

std::string QStringToGbk(const QString& text)
{
    return EncodeGbk(text).bytes;
}

std::string LineToUtf8Lossy(std::string_view lineBytes)
{
    return GbkToQString(lineBytes).toStdString();
}

std::optional<std::string> Utf8ToLine(std::string_view utf8)
{
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const SDecoded text = DecodeWith(fromUtf8, utf8);
    if (!text.exact)
        return std::nullopt;
    SEncoded line = EncodeGbk(text.text);
    if (!line.exact)
        return std::nullopt;
    return std::move(line.bytes);
}

std::optional<std::string> LineToUtf8(std::string_view lineBytes)
{
    const SDecoded text = DecodeGbk(lineBytes);
    if (!text.exact)
        return std::nullopt;
    const SEncoded back = EncodeGbk(text.text);
    // A clean decode is not enough: where two byte sequences decode to one character, encoding
    // gives back only one of them, and the other is refused here.
    if (!back.exact || back.bytes != lineBytes)
        return std::nullopt;
    return text.text.toStdString();
}

std::string CGbkCodec::LineToUtf8(std::string_view lineBytes) const
{
    // The free LineToUtf8 may refuse; a message needs some text in any case.
    return LineToUtf8Lossy(lineBytes);
}
