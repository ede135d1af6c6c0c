#pragma once
// Qt presses a push button on Return only when it is a dialog's default or an
// "auto default" button of a dialog; elsewhere the key passes it by and reaches
// whatever the window does with Return, such as the dialog's OK. A user who
// moved the focus to Cancel or Test means that button. This application-wide
// filter makes Return and Enter press the focused push button, as Space does,
// in every window of the program (installed by key_application.h).
#include <QObject>

class QKeyEvent;

class TButtonReturnKeys : public QObject {
public:
    explicit TButtonReturnKeys(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What a key does to a focused button or link. A held key presses once; its
// repeats press nothing (held_keys.h keeps them from every window).
enum class TPressKey { None, Press, Repeat };

// Return, or Enter on the main keys or the keypad (and Space when `with_space`),
// with no other modifier.
TPressKey press_key(const QKeyEvent* event, bool with_space = false);
