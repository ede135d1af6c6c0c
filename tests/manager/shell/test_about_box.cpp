// The about box on the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "manager/shell/about_box.h"
#include "platform/program_path.h"
#include "platform/qt/desktop_browser.h"
#include "support/window_fixture.h"

using namespace halvora::test;

namespace {

// MemTotal of /proc/meminfo in MiB: the kernel's own count, read another way.
long long meminfo_megabytes()
{
    // Reads "key value" pairs. MemTotal is the first line, so for "MemTotal: 16384000 kB" it
    // returns 16384000 / 1024 = 16000. It returns -1 when the file cannot be read or has no
    // MemTotal.
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kib = 0;
    while (in >> key >> kib)
        if (key == "MemTotal:") return kib / 1024;
    return -1;
}

// Swaps the desktop browser handler for one that only records URLs. The destructor puts the
// previous handler back, so no link opens a real browser and later tests see the original.
class AboutBox : public WindowTest {
protected:
    AboutBox()
    {
        previous_ = set_browser_handler([this](const QUrl& url) { opened.push_back(url); });
    }
    ~AboutBox() override { set_browser_handler(previous_); }

    std::vector<QUrl> opened;

private:
    BrowserHandler previous_;
};

TEST_F(AboutBox, ShowsTheVersionAndTheMemory)
{
    const QString version = QString::fromStdString(get_short_version_text(program_file_path()));
    // Exactly two dots means a three-part version.
    ASSERT_EQ(version.count('.'), 2) << version.toStdString();  // "1.0.0" of "1.0.0.0"

    Tfabout about;
    about.show();
    EXPECT_EQ(about.objectName(), "fabout");
    EXPECT_EQ(about.windowTitle(), "About Halvora ( v" + version + " )");
    EXPECT_EQ(child<QLabel>(&about, "lbversion")->text(), "Halvora ( v" + version + " )");
    EXPECT_EQ(product_version_text(), "Halvora ( v" + version + " )");
    // Well beyond 4 GiB on any build machine, so a 32-bit count would show here.
    EXPECT_EQ(child<QLabel>(&about, "lbMemory")->text(), QString::number(meminfo_megabytes()) + " M Memory");

    // OK hides the box with Accepted, opens no address and leaves no dialog behind.
    QTest::mouseClick(child<QPushButton>(&about, "btnok"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(AboutBox, HomeButtonOpensTheHomePageInTheDesktopBrowser)
{
    Tfabout about;
    about.show();
    // Home hands kHomePageUrl to the handler once and leaves the box open.
    QTest::mouseClick(child<QPushButton>(&about, "btnhome"), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(mtext::kHomePageUrl)});
    EXPECT_TRUE(about.isVisible());
}

}  // namespace
