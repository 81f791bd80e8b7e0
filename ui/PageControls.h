#pragma once

// The controls every page builds the same way: named by their numeric id (the
// language table and the tests find them by it) and placed in pixels. A label
// whose text changes keeps that text as its accessible name and says its role
// in its description instead.

#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

QPushButton* AddButton(QWidget* parent, const char* id, const char* text, const QRect& rect);
QLabel* AddChangingLabel(QWidget* parent, const char* id, const char* text, const char* role,
                         const QRect& rect);
