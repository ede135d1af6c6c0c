#pragma once
// The application object of our window programs. An exception that escapes an
// event handler would end the program without a word; here it is caught as the
// last resort and shown as a message, and the program goes on.
#include "platform/qt/key_application.h"

class TGuardedApplication : public TKeyApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How an exception is shown: through the dialog seam, as an error box.
    static void ShowException(const char* what);
};
