#pragma once
// The application object of every window program. It installs the key filters
// that all windows share (held_keys.h, then button_return_keys.h), and hands
// each event to the held-key filter before any filter sees it: an accessibility
// bridge, whenever it starts, puts its own filter first and keeps the key
// events for itself, delivering copies later without their time stamps.
#include <QApplication>

class THeldKeys;

class TKeyApplication : public QApplication {
public:
    TKeyApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    THeldKeys* held_keys_ = nullptr;  // none while it is made
};
