/*
 * Maps 64-bit counts onto the int range of a QProgressBar.
 */
#include "platform/qt/progress_bar.h"

#include <QProgressBar>

#include <algorithm>
#include <climits>

void set_progress(QProgressBar* bar, int64_t position, int64_t maximum)
{
    maximum = std::max<int64_t>(maximum, 1);  // a zero range would show the busy indicator
    position = std::clamp<int64_t>(position, 0, maximum);
    int64_t scale = 1;
    while (maximum / scale > INT_MAX) scale *= 2;
    bar->setRange(0, static_cast<int>(maximum / scale));
    bar->setValue(static_cast<int>(position / scale));
}

void fill_progress(QProgressBar* bar)
{
    // An empty or inverted range would show busy; 0..1 shows full at 1.
    if (bar->maximum() <= bar->minimum()) bar->setRange(0, 1);
    bar->setValue(bar->maximum());
}
