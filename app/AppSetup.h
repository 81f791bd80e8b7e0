#pragma once

// Process-wide settings of the window program, shared by the program and the
// benchmarks that measure its window.

class QApplication;

// Name, desktop entry, font and icon; and a global thread pool of one thread. The raster painter
// splits every large fill over that pool, and for a window that repaints a
// few small areas a few times a second the thread wake-ups cost far more than
// they save (about a third of the idle-streaming CPU).
void SetUpApplication(QApplication& app);
