#include "cli/LineText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
QString Decode(QStringDecoder& decoder, std::string_view bytes)
{
    return decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
}  // namespace

std::optional<std::string> Utf8ToLine(std::string_view utf8)
{
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = Decode(fromUtf8, utf8);
    if (fromUtf8.hasError())
        return std::nullopt;
    QStringEncoder toGbk("GBK", QStringEncoder::Flag::Stateless);
    const QByteArray bytes = toGbk(text);
    if (toGbk.hasError())
        return std::nullopt;
    return ToStd(bytes);
}

std::optional<std::string> LineToUtf8(std::string_view lineBytes)
{
    QStringDecoder fromGbk("GBK", QStringDecoder::Flag::Stateless);
    const QString text = Decode(fromGbk, lineBytes);
    if (fromGbk.hasError())
        return std::nullopt;
    const std::string utf8 = ToStd(text.toUtf8());
    if (Utf8ToLine(utf8) != lineBytes)
        return std::nullopt;
    return utf8;
}

std::string LineToUtf8Lossy(std::string_view lineBytes)
{
    QStringDecoder fromGbk("GBK");
    return ToStd(Decode(fromGbk, lineBytes).toUtf8());
}

std::string PrintableLine(std::string_view lineBytes)
{
    if (!lineBytes.empty() && lineBytes.front() == '\n')
        lineBytes.remove_prefix(1);
    while (!lineBytes.empty() && (lineBytes.back() == '\n' || lineBytes.back() == '\r'))
        lineBytes.remove_suffix(1);
    return LineToUtf8Lossy(lineBytes);
}

std::string CCliTextCodec::LineToUtf8(std::string_view lineBytes) const
{
    return LineToUtf8Lossy(lineBytes);
}

std::string CCliTextCodec::Utf8ToLine(std::string_view utf8) const
{
    return ::Utf8ToLine(utf8).value_or(std::string(utf8));
}
