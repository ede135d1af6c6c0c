#include "manager/editors/column_fit.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <numeric>

TColumnFit::TColumnFit(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible)
    : QObject(view), viewport_(view->viewport()), header_(header), flexible_(std::move(flexible))
{
    for (int c = 0; c < header_->count(); ++c) wanted_.push_back(header_->sectionSize(c));
    // A shrunk column still shows the start of its text.
    floor_ = QFontMetrics(view->font()).averageCharWidth() * 4 + 8;
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) user_sized_ = true;
    });
    viewport_->installEventFilter(this);
}

void TColumnFit::Fit()
{
    if (user_sized_) return;
    const int columns = static_cast<int>(wanted_.size());
    std::vector<int> widths = wanted_;
    const int asked = std::accumulate(wanted_.begin(), wanted_.end(), 0);
    const int room = viewport_->width();
    if (asked > room) {
        int flexible_asked = 0;
        for (int c : flexible_)
            if (c < columns) flexible_asked += wanted_[c];
        const int flexible_room = room - (asked - flexible_asked);
        for (int c : flexible_)
            if (c < columns && flexible_asked > 0)
                widths[c] = std::min(wanted_[c], std::max(floor_, wanted_[c] * flexible_room / flexible_asked));
    }
    fitting_ = true;
    for (int c = 0; c < columns; ++c)
        if (header_->sectionSize(c) != widths[c]) header_->resizeSection(c, widths[c]);
    fitting_ = false;
}

bool TColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport, not the view: its events still come while the view is destroyed.
    if (watched == viewport_ && event->type() == QEvent::Resize) Fit();
    return QObject::eventFilter(watched, event);
}

TColumnFit* fit_columns(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible)
{
    return new TColumnFit(view, header, std::move(flexible));
}
