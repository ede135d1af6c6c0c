#include "manager/editors/editor_load_gate.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The first control of the page that the Tab key would reach.
QWidget* first_input(QWidget* page)
{
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    return nullptr;
}

}  // namespace

TEditorLoadGate::TEditorLoadGate(QPushButton* ok, QTabWidget* pages, std::function<bool()> busy)
    : ok_(ok), pages_(pages), busy_(std::move(busy))
{
}

void TEditorLoadGate::Begin(QWidget* first)
{
    first_ = first;
    loading_ = true;
    EnablePages(false);
    UpdateOk();
}

void TEditorLoadGate::Finish(bool read)
{
    const bool was_loading = loading_;
    loading_ = false;
    if (!read) failed_ = true;
    EnablePages(true);
    UpdateOk();
    // While the pages were off the focus went to the tab row; typing goes to the
    // page in front again.
    if (!was_loading || !pages_) return;
    QWidget* focus = pages_->window()->focusWidget();
    if (focus && focus != pages_->tabBar()) return;
    QWidget* page = pages_->currentWidget();
    QWidget* input = first_ && page->isAncestorOf(first_) ? first_ : first_input(page);
    if (input) input->setFocus(Qt::OtherFocusReason);
}

void TEditorLoadGate::UpdateOk() { ok_->setEnabled(!loading_ && !failed_ && !(busy_ && busy_())); }

void TEditorLoadGate::EnablePages(bool enabled)
{
    if (!pages_) return;
    // The tab row stays, so the pages can be looked at meanwhile. A control that
    // its page turned off itself stays off when the page comes back.
    for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(enabled);
}
