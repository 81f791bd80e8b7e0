#include "firmware/ProgressBar.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

void CProgressBar::ShowValue(int nValue)
{
    const int nOld = value();
    // The attribute setValue's repaint() looks at, held only around the call
    // and left as it was found: while it is set nothing repaints, and the
    // bar's pixels stay those of nOld until the band is painted.
    const bool bUpdatesOff = !updatesEnabled();
    setAttribute(Qt::WA_UpdatesDisabled);
    setValue(nValue);
    setAttribute(Qt::WA_UpdatesDisabled, bUpdatesOff);
    // A bar that shows its percentage changes in the middle too.
    if (value() != nOld)
        update(isTextVisible() ? rect() : ChangedBand(nOld, value()));
}

// The chunk's end is drawn around its x: rounded corners, an edge line,
// antialiasing. No end is rounder than a half circle of the bar's height, so
// half the height either side holds every pixel the move changes.
QRect CProgressBar::ChangedBand(int nFrom, int nTo) const
{
    // As the styles place it: the chunk grows over the contents rectangle in
    // proportion to the value (a value below the range shows no chunk).
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const long long steps = std::max(1LL, static_cast<long long>(maximum()) - minimum());
    const auto chunkEnd = [&](int nValue) {
        const long long done = static_cast<long long>(std::clamp(nValue, minimum(), maximum())) - minimum();
        return contents.left() + static_cast<int>(done * contents.width() / steps);
    };
    const int nMargin = height() / 2 + 1;
    const int nFromEnd = chunkEnd(nFrom);
    const int nToEnd = chunkEnd(nTo);
    const QRect band(QPoint(std::min(nFromEnd, nToEnd) - nMargin, 0),
                     QPoint(std::max(nFromEnd, nToEnd) + nMargin, height() - 1));
    return QStyle::visualRect(layoutDirection(), rect(), band.intersected(rect()));
}
