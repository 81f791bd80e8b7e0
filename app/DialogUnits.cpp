/*
 * Measures a font's average letter width and line height as the base for dialog units, and
 * supplies the two dialog fonts.
 */
#include "app/DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
QFont DialogFont(const QStringList& families, int pointSize)
{
    QFont font;
    font.setFamilies(families + QStringList{"WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"});
    font.setPointSize(pointSize);
    return font;
}
}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString sample =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Rounds the average of 52 letters to the nearest pixel: a width of 340 gives 13, then 14 / 2
    // = 7.
    m_nBaseX = (metrics.horizontalAdvance(sample) / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

QFont MainDialogFont()
{
    return DialogFont({QString::fromUtf8("宋体"), "SimSun"}, 9);
}

QFont ShellDialogFont()
{
    return DialogFont({"MS Shell Dlg", "Microsoft Sans Serif"}, 8);
}
