/*
 * Breaks and paints the label's text itself: ShownLines lays it out at the present contents width,
 * and paintEvent draws the returned strings one line spacing apart. The height hints come from the
 * same line spacing and the line limit, so the reserved space fits what is painted.
 */
#include "firmware/StatusLine.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {
// Line breaks in the text start a new line; trailing ones (the version hint
// ends in CR LF) add none.
QString WithLineSeparators(QString text)
{
    text.remove(QLatin1Char('\r'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // QTextLayout starts a new line at this separator, not at a line feed.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}
}  // namespace

CStatusLine::CStatusLine(const QString& text, int nMaxLines, QWidget* parent)
    : QLabel(text, parent), m_nMaxLines(nMaxLines)
{
    setWordWrap(true);
    // Neither a long path nor a change of text may resize the page around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QStringList CStatusLine::ShownLines() const
{
    const QString shown = WithLineSeparators(text());
    const int width = contentsRect().width();
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no length until its width is set, so this must precede textLength().
        line.setLineWidth(width);
        const bool more = line.textStart() + line.textLength() < shown.size();
        // With a limit of 2, this holds on the second line if text remains after it. Everything
        // from that line's start is then squeezed into one line, cut on the left.
        if (more && lines.size() == m_nMaxLines - 1) {
            QString rest = shown.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << fontMetrics().elidedText(rest, Qt::ElideLeft, width);
            break;
        }
        lines << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return lines;
}

QSize CStatusLine::sizeHint() const
{
    return {QLabel::sizeHint().width(), minimumSizeHint().height()};
}

QSize CStatusLine::minimumSizeHint() const
{
    // The present height cancels out, leaving only the margins around the contents.
    const int frame = height() - contentsRect().height();
    return {0, m_nMaxLines * fontMetrics().lineSpacing() + frame};
}

void CStatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect line = contentsRect();
    line.setHeight(fontMetrics().lineSpacing());
    for (const QString& text : ShownLines()) {
        style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                              text, foregroundRole());
        line.translate(0, line.height());
    }
}
