#pragma once

// The update page's status line: a label a fixed number of lines high that
// wraps its text at word boundaries, and inside a word where the word is
// wider than the line (a file path without spaces). Text that needs more
// lines ends in an ellipsis on the last line, followed by the text's end, so
// the file name at the end of a long path stays in view. Only the painting is
// shortened: text() and the accessible name keep the whole text.

#include <QLabel>
#include <QStringList>

class CStatusLine : public QLabel {
    Q_OBJECT
public:
    CStatusLine(const QString& text, int nMaxLines, QWidget* parent = nullptr);

    // The lines as painted at the line's present width.
    QStringList ShownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A wrapping label would ask for the height of its present text; this
    // line keeps its height whatever it shows.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nMaxLines;
};
