/*
 * Builds page controls as children of the given parent, which deletes them along with itself.
 */
#include "ui/PageControls.h"

#include <QLabel>
#include <QPushButton>

QPushButton* AddButton(QWidget* parent, const char* id, const char* text, const QRect& rect)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(id));
    button->setGeometry(rect);
    return button;
}

QLabel* AddChangingLabel(QWidget* parent, const char* id, const char* text, const char* role,
                         const QRect& rect)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(id));
    // No accessible name is set, since a fixed one would hide later text changes from screen
    // readers.
    label->setAccessibleDescription(QString::fromUtf8(role));
    label->setGeometry(rect);
    return label;
}
