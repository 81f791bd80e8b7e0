#pragma once

// The page selector 1100: a tab bar whose tabs are drawn as flat push
// buttons, the selected one pressed in. It spans the whole tab area and the
// pages are its children, placed below the buttons; a button is never taller
// than BUTTON_HEIGHT pixels, so the pages (which start 20 pixels down) never
// cover it.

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
