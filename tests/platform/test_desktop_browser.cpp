// Only web addresses reach the desktop's browser.
#include <gtest/gtest.h>

#include "platform/qt/desktop_browser.h"

TEST(DesktopBrowser, HandsOnHttpAndHttpsOnly)
{
    std::vector<QUrl> opened;
    // Swaps in a handler that only records each URL, so the test sees what would be opened without
    // starting a browser. The handler it replaces is put back at the end.
    BrowserHandler previous = set_browser_handler([&](const QUrl& url) { opened.push_back(url); });
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080/page?a=1", true},
        {"HTTPS://127.0.0.1/secure", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@127.0.0.1", false},
        {"ftp://127.0.0.1/file", false},
        {"http:///no-host", false},
        {"relative/page.html", false},
        {"", false},
    };
    for (auto [text, accepted] : cases) {
        opened.clear();
        EXPECT_EQ(open_in_desktop_browser(QUrl(text)), accepted) << text;
        // An accepted URL is handed on exactly once and a refused one never. The record is cleared
        // for each case so the counts do not add up.
        EXPECT_EQ(opened.size(), accepted ? 1u : 0u) << text;
    }
    set_browser_handler(previous);
}
