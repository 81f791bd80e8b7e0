#pragma once

// A multi-line edit box that turns typed and pasted letters to upper case,
// as the free text box of the update page does.

#include <QPlainTextEdit>

class CUpperCaseEdit : public QPlainTextEdit {
public:
    explicit CUpperCaseEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};
