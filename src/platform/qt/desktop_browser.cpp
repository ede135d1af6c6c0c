#include "platform/qt/desktop_browser.h"

#include <QDesktopServices>
#include <utility>

namespace {

// Used from the window thread only.
BrowserHandler& handler()
{
    static BrowserHandler current;
    return current;
}

}  // namespace

bool is_web_address(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool open_in_desktop_browser(const QUrl& url)
{
    if (!is_web_address(url)) return false;
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

BrowserHandler set_browser_handler(BrowserHandler h) { return std::exchange(handler(), std::move(h)); }
