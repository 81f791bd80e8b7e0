#include "firmware/ProgressBar.h"

#include "tests/support/EventWait.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A window holding one bar, as the page holds it; what it shows is read back
// from the window's backing store, so pixels a repaint left alone count too.
class CBarWindow : public QObject {
public:
    CBarWindow(QSize barSize, Qt::LayoutDirection direction)
    {
        window.setLayoutDirection(direction);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        bar = new CProgressBar(&window);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedSize(barSize);
        layout->addWidget(bar);
        bar->installEventFilter(this);
        window.show();
        WaitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); });
        WaitFor([this] { return !painted.empty(); });
    }

    QImage Shown() const { return window.screen()->grabWindow(window.winId()).toImage(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == bar && event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }

    QWidget window;
    CProgressBar* bar = nullptr;
    std::vector<QRect> painted;  // the bar's paint events, in its own coordinates
};

std::string FirstDifference(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return "sizes differ";
    int count = 0;
    std::string first;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y) && count++ == 0)
                first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first;
}

// The band-painted bar against a twin repainted whole at every value: the
// same pixels after every step, up, down, to either end and back, and a step
// of one percent repaints a band far narrower than the bar.
TEST(ProgressBar, ABandRepaintLeavesThePixelsOfAWholeRepaint)
{
    struct SCase {
        const char* name;
        QSize barSize;
        Qt::LayoutDirection direction;
    };
    const SCase cases[] = {
        {"the page's height, left to right", {401, 16}, Qt::LeftToRight},
        {"right to left", {640, 16}, Qt::RightToLeft},
        {"a taller bar", {333, 31}, Qt::LeftToRight},
    };
    const int steps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 37, 38, 99, 100, 0, 1, 50, 49, 100};
    for (const SCase& c : cases) {
        CBarWindow banded(c.barSize, c.direction);
        CBarWindow whole(c.barSize, c.direction);
        int previous = banded.bar->value();
        for (const int value : steps) {
            banded.painted.clear();
            banded.bar->ShowValue(value);
            EXPECT_TRUE(banded.painted.empty()) << c.name << ": painted inside ShowValue";
            ASSERT_TRUE(WaitFor([&] { return !banded.painted.empty(); })) << c.name << ", " << value;
            whole.bar->setValue(value);
            whole.bar->repaint();

            EXPECT_EQ(banded.bar->value(), value) << c.name;
            EXPECT_EQ(FirstDifference(banded.Shown(), whole.Shown()), "") << c.name << ", " << previous
                                                                          << " to " << value;
            if (std::abs(value - previous) == 1) {
                for (const QRect& rect : banded.painted)
                    EXPECT_LT(rect.width(), c.barSize.width() / 4) << c.name << ", " << value;
            }
            previous = value;
        }
    }
}

}  // namespace
