/*
 * Opens web addresses and local files through the desktop, or through a replaceable handler when
 * one is set.
 */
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

void open_url(const QUrl& url)
{
    // An installed handler replaces the system's opening of URLs.
    if (handler())
        handler()(url);
    else
        QDesktopServices::openUrl(url);
}

}  // namespace

bool is_web_address(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // Only valid http or https URLs that name a host count.
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool open_in_desktop_browser(const QUrl& url)
{
    if (!is_web_address(url)) return false;
    open_url(url);
    return true;
}

void open_in_desktop(const QString& path) { open_url(QUrl::fromLocalFile(path)); }

// Returns the previous handler, so a caller can restore it later.
BrowserHandler set_browser_handler(BrowserHandler h) { return std::exchange(handler(), std::move(h)); }
