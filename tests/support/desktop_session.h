#pragma once
// A desktop of the test's own for windows of another process: an X server
// (Xvfb), a session bus and the accessibility bus of the desktop's assistive
// tools, all ended with the session. Programs started through it run there.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvora::test {

// A process started by the session, ended with it.
struct SessionProcess {
    pid_t pid = 0;
    ~SessionProcess();
};

class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty once the desktop is up; else the reason it is not. `missing_tool` is
    // set when a program it needs is not installed.
    std::string start(bool* missing_tool = nullptr);

    // The accessibility bus, as an assistive tool talks to it.
    QDBusConnection& a11y() { return *a11y_; }
    // Registers a listener of the events of `kind` ("focus:" for the focus, as
    // the simplest screen reader has): Qt's bridge then keeps the key events for
    // the tools. False when the registry does not answer.
    bool listen(const QString& kind);

    // Starts the program with its arguments on the desktop, with `env` (NAME=value)
    // beside the session's own, its output into the file `output` when named; 0
    // when it could not.
    pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                const std::string& output = "") const;

    const std::string& display() const { return display_; }

private:
    SessionProcess bus_daemon_, xvfb_, launcher_;
    std::string session_address_, display_, name_;
    std::unique_ptr<QDBusConnection> session_, a11y_;
};

// The base of a test on a desktop of its own: the desktop is up after SetUp,
// or the test is skipped when a program it needs is not installed.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    DesktopSession desktop;
};

// Waits for the condition, processing events; false after the limit.
bool wait_for(const std::function<bool()>& condition, int limit_ms = 20000);

// Runs the program on the desktop to its end; its exit code (-1 when it could
// not be started or was killed) and everything it wrote.
struct SessionRun {
    int code = -1;
    std::string output;
};
SessionRun run_on_desktop(const DesktopSession& desktop, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, int limit_s);

}  // namespace halvora::test
