/*
 * Paints the tabs as flat push buttons while QTabBar keeps handling selection and input; the size
 * hint shapes the rectangles that painting reads back.
 */
#include "app/ButtonTabBar.h"

#include <QStyleOptionButton>
#include <QStylePainter>

CButtonTabBar::CButtonTabBar(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
}

QSize CButtonTabBar::tabSizeHint(int index) const
{
    const int textWidth = fontMetrics().horizontalAdvance(tabText(index));
    return QSize(textWidth + 16, BUTTON_HEIGHT);
}

void CButtonTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionButton option;
        option.initFrom(this);
        // Leaves a two-pixel gap between neighbours: a 56-pixel tab shows a 54-pixel button.
        option.rect = tabRect(i).adjusted(0, 0, -2, 0);
        option.text = tabText(i);
        option.features = QStyleOptionButton::Flat;
        if (i == currentIndex())
            option.state |= QStyle::State_On | QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        // initFrom copies the bar's own focus state, which without this would mark every button as
        // focused.
        if (!hasFocus() || i != currentIndex())
            option.state &= ~QStyle::State_HasFocus;
        painter.drawControl(QStyle::CE_PushButton, option);
    }
}
