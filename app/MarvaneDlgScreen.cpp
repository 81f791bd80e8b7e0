// The main window on the screen: its size against the screen's free area,
// and the scrolling that keeps the focused control in view.

#include "app/MarvaneDlg.h"

#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

namespace {
// Room kept around a control scrolled into view, in pixels.
constexpr int FOCUS_MARGIN = 8;
}  // namespace

// The window is as large as its layout, unless the screen's free area is
// smaller (a small laptop, a large scale factor): then it takes that area and
// the client scrolls, with a bar only in the direction it does not fit.
void CMarvaneDlg::FitToScreen()
{
    const QSize client = m_scrollArea->widget()->size();
    const int menuHeight = m_menuBar->sizeHint().height();
    QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen* shown = screen())
        room = shown->availableGeometry().size() - (frameGeometry().size() - geometry().size());
    room.rheight() -= menuHeight;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollArea);
    bool bVertical = client.height() > room.height();
    const bool bHorizontal = client.width() + (bVertical ? bar : 0) > room.width();
    bVertical = bVertical || (bHorizontal && client.height() + bar > room.height());
    const QSize area = QSize(client.width() + (bVertical ? bar : 0), client.height() + (bHorizontal ? bar : 0))
                           .boundedTo(room)
                           .expandedTo(QSize(0, 0));
    m_menuBar->setGeometry(0, 0, area.width(), menuHeight);
    m_scrollArea->setGeometry(0, menuHeight, area.width(), area.height());
    setFixedSize(area.width(), area.height() + menuHeight);
}

// A control the focus moves to (by Tab, a click, a shortcut) is scrolled into view.
void CMarvaneDlg::ScrollToFocus(QWidget* focused)
{
    if (focused && m_scrollArea->widget()->isAncestorOf(focused))
        m_scrollArea->ensureWidgetVisible(focused, FOCUS_MARGIN, FOCUS_MARGIN);
}

void CMarvaneDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (windowHandle() && !m_bScreenWatched) {
        connect(windowHandle(), &QWindow::screenChanged, this, &CMarvaneDlg::FitToScreen);
        m_bScreenWatched = true;
    }
    FitToScreen();
}

// The window manager's frame is known once it has placed the window.
void CMarvaneDlg::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    FitToScreen();
}
