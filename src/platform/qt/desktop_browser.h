#pragma once
// Opening a web address in the desktop's browser. Only http and https addresses
// are handed on: a page shown inside a program must not make it open local
// files or start other programs through other schemes. No other file asks the
// desktop to open anything.
#include <QUrl>
#include <functional>

// A valid http or https address with a host.
bool is_web_address(const QUrl& url);

// False (and nothing opened) for anything but a web address.
bool open_in_desktop_browser(const QUrl& url);

// A local file or folder in the desktop's program for it (the data folder, the
// help file): the one other way the desktop starts a program for us.
void open_in_desktop(const QString& path);

// Replaces the desktop (browser), e.g. so that a test sees what would be opened;
// an empty handler restores the real one. Returns the previous handler.
using BrowserHandler = std::function<void(const QUrl&)>;
BrowserHandler set_browser_handler(BrowserHandler handler);
