#pragma once

// Window layouts are given in dialog units of the window's font: a quarter of
// the font's average character width horizontally, an eighth of its height
// vertically. This turns them into pixels for the font actually used.

#include <QFont>
#include <QRect>
#include <QSize>

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int du) const { return (du * m_nBaseX + 2) / 4; }
    int Y(int du) const { return (du * m_nBaseY + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const
    {
        return QRect(X(x), Y(y), X(width), Y(height));
    }
    QRect Rect(const QRect& du) const { return Rect(du.x(), du.y(), du.width(), du.height()); }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    int m_nBaseX;
    int m_nBaseY;
};

// The dialog fonts, in the sizes the layout was drawn for: 9 pt for the main
// window and the update page, 8 pt for the parameter page; both in the one
// family that covers every character the window shows (DialogUnits.cpp).
QFont MainDialogFont();
QFont ShellDialogFont();
