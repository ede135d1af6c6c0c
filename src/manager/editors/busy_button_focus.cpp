#include "manager/editors/busy_button_focus.h"

#include <QWidget>

void TBusyButtonFocus::SetBusy(bool busy)
{
    // The window's own focus, not the application's: a dialog that asked for the
    // work's input (the recipient of a test mail) may have just closed, and the
    // window is not active again yet.
    if (!button_) return;
    QWidget* window = button_->window();
    if (busy) {
        had_focus_ = window->focusWidget() == button_;
        button_->setEnabled(false);
        handed_to_ = window->focusWidget();
        return;
    }
    button_->setEnabled(true);
    if (had_focus_ && window->focusWidget() == handed_to_) button_->setFocus(Qt::OtherFocusReason);
    had_focus_ = false;
}
