#pragma once

// The page selector 1100: a tab bar whose tabs are drawn as flat push
// buttons, the selected one pressed in. It is the top strip of the tab area,
// BUTTON_HEIGHT pixels high; the pages lie beside it in the same area,
// starting 20 pixels down, so they never cover a button.

#include <QTabBar>

class CButtonTabBar final : public QTabBar {
    Q_OBJECT
public:
    static constexpr int BUTTON_HEIGHT = 19;

    explicit CButtonTabBar(QWidget* parent);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
};
