#include "ui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace {
// The layout was drawn with WenQuanYi Micro Hei, which the package depends
// on. Without it, a font that has the Chinese glyphs: one the system lists
// for Simplified Chinese, never a Latin font that would draw boxes.
QStringList DialogFamilies()
{
    QStringList families = {"WenQuanYi Micro Hei", "Noto Sans CJK SC"};
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (!chinese.isEmpty())
        families << chinese.first();
    return families;
}

QFont DialogFont(int pointSize)
{
    QFont font;
    font.setFamilies(DialogFamilies());
    font.setPointSize(pointSize);
    return font;
}
}  // namespace

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString sample =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_nBaseX = (metrics.horizontalAdvance(sample) / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

QFont MainDialogFont()
{
    return DialogFont(9);
}

QFont ShellDialogFont()
{
    return DialogFont(8);
}
