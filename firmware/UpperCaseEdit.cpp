/*
 * Upper-cases typed, pasted and dropped text before QPlainTextEdit inserts it.
 */
#include "firmware/UpperCaseEdit.h"

#include <QKeyEvent>
#include <QMimeData>

CUpperCaseEdit::CUpperCaseEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

void CUpperCaseEdit::keyPressEvent(QKeyEvent* event)
{
    const QString upper = event->text().toUpper();
    // Keys without text, such as arrows, take this path with their original event.
    if (upper == event->text()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent raised(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
                     static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&raised);
    // The base class judged the copy; an ignored key must reach the parent widget.
    event->setAccepted(raised.isAccepted());
}

void CUpperCaseEdit::insertFromMimeData(const QMimeData* source)
{
    insertPlainText(source->text().toUpper());
}
