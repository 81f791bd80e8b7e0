// Both pages as the window shows them: the window decides a page's size from
// its tab area, whatever size the page was built for, so every control must
// lie inside the page's visible part, apart from its neighbours, and wide
// enough for its text in the language of the moment.

#include "WindowFixture.h"

#include "app/ButtonTabBar.h"
#include "firmware/StatusLine.h"
#include "firmware/Updata.h"
#include "terminal/Parset.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <string>
#include <vector>

namespace {

std::string Name(const QWidget* widget)
{
    return widget->objectName().toStdString();
}

// The width a control needs to show its text whole, or 0 for a control
// without a text of its own and for a line that wraps.
int WidthForText(const QWidget* control)
{
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->wordWrap())
            return 0;
        return metrics.horizontalAdvance(label->text()) + 2 * label->margin();
    }
    if (auto* box = qobject_cast<const QCheckBox*>(control))
        return box->sizeHint().width();
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        const QStyle* style = button->style();
        return metrics.horizontalAdvance(button->text()) +
               style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    return 0;
}

class PageLayoutTest : public CWindowTest {
protected:
    void ShowPage(int index)
    {
        window->m_tabPages->setCurrentIndex(index);
        // Texts set since the last layout pass are laid out by posted events.
        QApplication::sendPostedEvents();
    }

    void ExpectFits(const QWidget* page)
    {
        ASSERT_TRUE(page->isVisible());
        const QRect area = window->m_tabArea->rect();
        EXPECT_TRUE(area.contains(page->geometry()));
        const QRect visible = page->rect();

        std::vector<const QWidget*> controls;
        const auto children = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (const QWidget* child : children) {
            if (child->isHidden())
                continue;
            EXPECT_TRUE(visible.contains(child->geometry()))
                << Name(child) << " at " << child->geometry().x() << "," << child->geometry().y()
                << " " << child->width() << "x" << child->height() << " in a page of "
                << visible.width() << "x" << visible.height();
            EXPECT_LE(WidthForText(child), child->width())
                << Name(child) << " is too narrow for its text";
            if (!qobject_cast<const QGroupBox*>(child))
                controls.push_back(child);
        }
        for (std::size_t i = 0; i < controls.size(); ++i)
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << Name(controls[i]) << " overlaps " << Name(controls[j]);
    }

    // The update page's longest texts at the window's width: nothing elided.
    void ExpectStatusShownWhole()
    {
        auto* status = window->m_pUpdata->findChild<CStatusLine*>("1147");
        ASSERT_NE(status, nullptr);
        const QString texts[] = {
            QStringLiteral("Terminal  restart successfully, ready to update!"),
            QString::fromUtf8("终端重启超时,请重新开始！"),
            QString::fromUtf8("读取固件成功:[/home/technician/firmware/terminal_releases_2026/"
                              "V2.1_candidate_build_20261220/terminal_firmware_V2.1_rc3.bin]"),
        };
        for (const QString& text : texts) {
            status->setText(text);
            EXPECT_EQ(status->ShownLines().join(QString()), text);
        }
    }
};

TEST_F(PageLayoutTest, EveryControlOfBothPagesFitsTheTabAreaInBothLanguages)
{
    for (char digit : {'0', '1'}) {
        SCOPED_TRACE(std::string("language digit ") + digit);
        WriteUsrFile("PTERinit.text", PterInitWithDigit(digit));
        StartWindow().show();
        ASSERT_TRUE(window->HasPages());

        ShowPage(1);
        ExpectFits(window->m_pUpdata);
        ExpectStatusShownWhole();
        ShowPage(0);
        ExpectFits(window->m_pParset);
        window.reset();
    }
}

}  // namespace
