/*
 * Gives a two-line CStatusLine a fixed width, sets texts of growing length and reads back through
 * ShownLines how they were broken up. Short texts must come back as they are, longer ones wrapped
 * without loss, and those too long for two lines shortened in the middle, while the widget's own
 * text stays complete.
 */
#include "firmware/StatusLine.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

// 158 characters, far more than two lines of 40 hold, with a recognisable end that must stay
// visible.
const QString LONG_PATH = QStringLiteral("/home/technician/firmware/") +
                          QString(120, QLatin1Char('x')) + QStringLiteral("_release.bin");

// A two-line status line 40 average characters wide.
class StatusLine : public testing::Test {
protected:
    StatusLine() : line(QString(), 2)
    {
        // The width comes from the widget's own font, so the wrapping tests do not depend on which
        // font the machine has.
        line.resize(40 * line.fontMetrics().averageCharWidth(), line.minimumSizeHint().height());
    }

    QStringList Shown(const QString& text)
    {
        line.setText(text);
        return line.ShownLines();
    }

    void ExpectEachFits(const QStringList& shown) const
    {
        // Measured in pixels, not characters, because the Chinese characters are wider than the
        // Latin ones.
        for (const QString& part : shown)
            EXPECT_LE(line.fontMetrics().horizontalAdvance(part), line.contentsRect().width())
                << part.toStdString();
    }

    CStatusLine line;
};

TEST_F(StatusLine, IsTallEnoughForItsLines)
{
    EXPECT_GE(line.minimumSizeHint().height(), 2 * line.fontMetrics().lineSpacing());
    EXPECT_EQ(line.sizeHint().height(), line.minimumSizeHint().height());
}

TEST_F(StatusLine, ShortTextsShowWhole)
{
    struct SCase {
        const char* name;
        QString text;
        QStringList shown;
    };
    const SCase cases[] = {
        {"one line, spaces kept", QStringLiteral("Terminal  restart"),
         {QStringLiteral("Terminal  restart")}},
        {"trailing CR LF adds no line", QString::fromUtf8("请注意查看输出中的版本号!\r\n"),
         {QString::fromUtf8("请注意查看输出中的版本号!")}},
        {"a line break starts a line", QStringLiteral("first\nsecond"),
         {QStringLiteral("first"), QStringLiteral("second")}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Shown(c.text), c.shown) << c.name;
}

TEST_F(StatusLine, TextWiderThanTheLineWrapsWithoutLoss)
{
    // Too wide for one line but not for two, so nothing needs to be cut.
    const QString text = QString::fromUtf8("读取固件成功:[/srv/") + QString(25, QLatin1Char('y')) +
                         QStringLiteral(".bin]");
    const QStringList shown = Shown(text);
    ASSERT_EQ(shown.size(), 2);
    // Joining with an empty separator shows that the wrap neither dropped nor added a character at
    // the break.
    EXPECT_EQ(shown.join(QString()), text);
    ExpectEachFits(shown);
}

TEST_F(StatusLine, TextBeyondTheLastLineKeepsItsStartAndEnd)
{
    const QString text = QString::fromUtf8("读取固件成功:[") + LONG_PATH + QStringLiteral("]");
    const QStringList shown = Shown(text);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(text.startsWith(shown[0]));
    // U+2026 is the ellipsis. It opens the second line, so the cut falls between the two lines and
    // the file name at the end stays readable.
    EXPECT_TRUE(shown[1].startsWith(QChar(0x2026))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("_release.bin]"))) << shown[1].toStdString();
    ExpectEachFits(shown);

    // Only the painting is shortened.
    EXPECT_EQ(line.text(), text);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&line)->text(QAccessible::Name), text);
}

}  // namespace
