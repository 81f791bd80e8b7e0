#pragma once

// The update page's progress bar: a QProgressBar (the same look, value,
// range and accessible value) whose value changes repaint only the band the
// end of its chunk moved through.
//
// QProgressBar::setValue repaints the whole bar at once, and the whole bar is
// drawn in batches of spans (its outlines, antialiased, one span a pixel)
// large enough for Qt's raster engine to hand each batch to its thread pool
// and wait for it: two wake-ups a batch, several batches a repaint, dozens
// of repaints an update. Painted through a band a few pixels wide around the
// chunk's end, each batch stays on the painting thread. The band is painted
// by the same code as a whole repaint, with everything behind the bar, so its
// pixels are those of a whole repaint.

#include <QProgressBar>

class CProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    // setValue, with only the band between the old and the new end of the
    // chunk repainted, when the event loop paints next.
    void ShowValue(int nValue);

private:
    // What a move of the chunk's end from one value to the other repaints.
    QRect ChangedBand(int nFrom, int nTo) const;
};
