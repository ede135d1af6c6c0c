#pragma once
// The test mail of the mail server editor, sent through our mail library, which
// is loaded by its full path for the one message and unloaded again. It talks to
// the network, so windows call it off their own thread.
#include <string>

struct TMailTest {
    std::string server;
    int port = 25;
    int auth = 1;
    bool ssl = false;
    std::string user, password;  // the password in plain text, as typed
    std::string to, from;
};

// The message to show: the library's error text on failure.
std::string send_test_mail(const std::string& library_path, const TMailTest& test);
