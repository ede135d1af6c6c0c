#pragma once
// A button whose work runs off the window's thread (a connection test, a test
// mail) is off while the work runs, and Qt hands its focus on: to Cancel, as OK
// is off then too. After the work the focus comes back to the button, so that
// Return starts the work again instead of closing the editor; unless the user
// has moved the focus meanwhile.
#include <QPointer>

class QWidget;

class TBusyButtonFocus {
public:
    explicit TBusyButtonFocus(QWidget* button) : button_(button) {}

    // Turns the button off for its work, or on again after it. Whatever else the
    // work turns off is off before, so that the focus has settled when the
    // button goes off.
    void SetBusy(bool busy);

private:
    QPointer<QWidget> button_;
    bool had_focus_ = false;
    QPointer<QWidget> handed_to_;  // where the focus went when the button went off
};
