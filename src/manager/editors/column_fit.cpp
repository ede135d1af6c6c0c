/*
 * Shrinks a report list's free-text columns so the other columns stay in view when the viewport is
 * narrower than the sum of the widths the columns asked for when the object was made. Event
 * filters on the view's viewport and the header's viewport make each viewport resize refit, and
 * track whether a mouse button is down on the header. A section resize made while that button is
 * down, and not during a fit, marks the widths as the user's, and after that Fit does nothing.
 */
#include "manager/editors/column_fit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <numeric>

TColumnFit::TColumnFit(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible)
    : QObject(view),
      viewport_(view->viewport()),
      header_(header),
      header_viewport_(header->viewport()),
      flexible_(std::move(flexible))
{
    // A snapshot of the widths as they stand now. A fit always starts again from these, which is
    // how a wider window gets the full widths back.
    for (int c = 0; c < header_->count(); ++c) wanted_.push_back(header_->sectionSize(c));
    // A shrunk column still shows the start of its text.
    floor_ = QFontMetrics(view->font()).averageCharWidth() * 4 + 8;
    // Only a drag (or a double click) on a border is the user's; the header's
    // own stretching of its last section is not.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        if (!fitting_ && header_pressed_) user_sized_ = true;
    });
    viewport_->installEventFilter(this);
    header_viewport_->installEventFilter(this);
}

void TColumnFit::Fit()
{
    // Once the user has sized a column, no later resize touches the widths.
    if (user_sized_) return;
    const int columns = static_cast<int>(wanted_.size());
    std::vector<int> widths = wanted_;
    const int asked = std::accumulate(wanted_.begin(), wanted_.end(), 0);
    const int room = viewport_->width();
    if (asked > room) {
        int flexible_asked = 0;
        for (int c : flexible_)
            if (c < columns) flexible_asked += wanted_[c];
        // Example: wanted {400,100,150,150} with flexible {0} in a 600-pixel viewport gives asked
        // 800, flexible_asked 400 and flexible_room 200. Column 0 becomes min(400, max(floor,
        // 400*200/400)) = 200.
        const int flexible_room = room - (asked - flexible_asked);
        for (int c : flexible_)
            if (c < columns && flexible_asked > 0)
                widths[c] = std::min(wanted_[c], std::max(floor_, wanted_[c] * flexible_room / flexible_asked));
    }
    // The resizes below raise sectionResized; this flag keeps them from counting as the user's.
    fitting_ = true;
    // The header sizes a stretched last section itself, so the fit leaves it alone.
    const int stretched = header_->stretchLastSection() ? columns - 1 : -1;
    for (int c = 0; c < columns; ++c)
        if (c != stretched && header_->sectionSize(c) != widths[c]) header_->resizeSection(c, widths[c]);
    fitting_ = false;
}

bool TColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // The viewports, not their views: their events still come while the views are destroyed.
    if (watched == viewport_ && event->type() == QEvent::Resize) Fit();
    if (watched == header_viewport_) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            header_pressed_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            header_pressed_ = false;
    }
    return QObject::eventFilter(watched, event);
}

TColumnFit* fit_columns(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible)
{
    // The view is the parent, so the view deletes this object and the caller keeps no ownership.
    return new TColumnFit(view, header, std::move(flexible));
}
