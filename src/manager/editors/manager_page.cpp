/*
 * TToolbarSlots drives the fixed array of shared tool buttons and dividers. Pages fill the slots
 * through set_button, and reset blanks and hides all of them. click runs the handler stored for a
 * slot. A separate static table holds one page factory per page index. Each indexed access uses
 * at(), so an index past kButtons, kDividers or kPageCount throws std::out_of_range.
 */
#include "manager/editors/manager_page.h"

#include <QToolButton>

TToolbarSlots::TToolbarSlots(const std::array<QToolButton*, kButtons>& buttons,
                             const std::array<QWidget*, kDividers>& dividers)
    : buttons_(buttons), dividers_(dividers)
{
}

void TToolbarSlots::set_button(int index, const QString& caption, const QIcon& icon, std::function<void()> handler,
                               const QString& hint)
{
    QToolButton* b = buttons_.at(index);
    b->setText(caption);
    b->setIcon(icon);
    b->setStatusTip(hint);
    b->setToolTip(hint);
    b->setEnabled(true);
    b->setVisible(true);
    handlers_.at(index) = std::move(handler);
}

void TToolbarSlots::set_handler(int index, std::function<void()> handler) { handlers_.at(index) = std::move(handler); }

void TToolbarSlots::set_button_visible(int index, bool visible) { buttons_.at(index)->setVisible(visible); }

void TToolbarSlots::set_divider_visible(int index, bool visible) { dividers_.at(index)->setVisible(visible); }

void TToolbarSlots::reset()
{
    for (int i = 0; i < kButtons; ++i) {
        // Clearing through set_button also shows the button, so it is hidden again straight after.
        set_button(i, {}, {}, {});
        buttons_[i]->setVisible(false);
    }
    for (QWidget* d : dividers_) d->setVisible(false);
}

void TToolbarSlots::click(int index) const
{
    // A copy: the handler may switch pages, which replaces it while it runs.
    const std::function<void()> handler = handlers_.at(index);
    // An empty handler, as reset leaves, makes the click do nothing.
    if (handler) handler();
}

namespace {

// Built on first use, so factories registered by any start-up code find the table ready.
std::array<TPageFactory, kPageCount>& factories()
{
    static std::array<TPageFactory, kPageCount> table;
    return table;
}

}  // namespace

void set_page_factory(int index, TPageFactory factory) { factories().at(index) = std::move(factory); }

// Returns a copy, which is empty for an index never set.
TPageFactory page_factory(int index) { return factories().at(index); }
