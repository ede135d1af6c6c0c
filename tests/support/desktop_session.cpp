/*
 * Brings up a private desktop for a test: dbus-daemon for a session bus, Xvfb on a display it
 * picks itself, and the at-spi bus launcher, then Qt connections to the session bus and to the
 * accessibility bus the launcher reports. start must succeed before listen, spawn or a11y are
 * used, since they rely on the display, bus address and connections it sets. Each started process
 * sits in a SessionProcess, whose destructor ends and reaps it, so a start that fails partway
 * still ends what it began. run_on_desktop runs a program there under a time limit and gathers
 * what it wrote.
 */
#include "support/desktop_session.h"

#include <QCoreApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "support/test_support.h"

// This process's environment, passed on to each child except where the child's own entries set the
// same variable.
extern char** environ;

namespace halvora::test {

namespace {

constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
// Numbers the sessions of this process so each gets its own Qt connection names.
int session_count = 0;

// Starts the program with `env` over this process's environment; its output
// goes to `output` when one is named, and `fd3` becomes its descriptor 3.
pid_t start_program(const std::vector<std::string>& args, const std::vector<std::string>& env,
                    const std::string& output = "", int fd3 = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> all(env);
    // The key is compared with its '=', so an entry for HOME does not match HOMEDIR.
    const auto set_here = [&env](const std::string& entry) {
        const std::string key = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(), [&key](const std::string& e) { return e.rfind(key, 0) == 0; });
    };
    // Example: env {DISPLAY=:3} with an inherited DISPLAY=:0 passes only DISPLAY=:3.
    for (char** e = environ; *e; ++e)
        if (!set_here(*e)) all.push_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard error goes into the same file as standard output.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    pid_t pid = 0;
    // argv[0] is taken as a path, with no search of PATH, so the program must be named by its
    // path.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // 0 stands for failure, which the callers test as pid <= 0.
    return failed ? 0 : pid;
}

// Where a program that hangs waits: its threads' stacks, when a debugger is here.
std::string stacks_of(pid_t pid)
{
    if (!std::filesystem::exists("/usr/bin/gdb")) return "";
    // timeout keeps a stuck gdb from holding the test for more than a minute.
    const RunResult gdb = run(
        {"timeout", "60", "gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"});
    return "\n[its threads when it was killed]\n" + gdb.out;
}

}  // namespace

SessionProcess::~SessionProcess()
{
    // The process is asked to end and then reaped, so the destructor blocks until it exits.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool wait_for(const std::function<bool()>& condition, int limit_ms)
{
    // Lets Qt deliver events between polls so D-Bus replies arrive; the condition is tried once
    // more at the limit. Example: the default 20000 ms gives 400 polls and a final try.
    for (int waited = 0; waited < limit_ms; waited += 50) {
        if (condition()) return true;
        QCoreApplication::processEvents();
        usleep(50000);
    }
    return condition();
}

DesktopSession::DesktopSession() : name_("desktop" + std::to_string(++session_count)) {}

DesktopSession::~DesktopSession()
{
    // The connections are dropped before their names are disconnected; the processes end after
    // this body in reverse order of declaration: launcher, then Xvfb, then the bus daemon.
    a11y_.reset();
    session_.reset();
    QDBusConnection::disconnectFromBus(QString::fromStdString(name_ + "-a11y"));
    QDBusConnection::disconnectFromBus(QString::fromStdString(name_ + "-session"));
}

std::string DesktopSession::start(bool* missing_tool)
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", kBusLauncher})
        if (!std::filesystem::exists(tool)) {
            if (missing_tool) *missing_tool = true;
            return std::string(tool) + " is not installed";
        }
    // The session bus, forked away; its address and process id come first.
    const RunResult bus = run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
    if (bus.exitCode != 0) return "no session bus: " + bus.err;
    std::istringstream lines(bus.out);
    std::string pid;
    // dbus-daemon prints the address, then the pid, each on its own line.
    std::getline(lines, session_address_);
    std::getline(lines, pid);
    bus_daemon_.pid = std::atoi(pid.c_str());

    // The server picks a free display and names it once it listens: tests that
    // start their desktops at once would race for one they chose.
    int number_pipe[2];
    if (pipe(number_pipe) != 0) return "no pipe";
    xvfb_.pid = start_program({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                              {}, "", number_pipe[1]);
    // The parent's copy of the write end is closed so that the read sees end of file, rather than
    // waiting for ever, if Xvfb dies without writing.
    close(number_pipe[1]);
    char number[16] = {};
    const bool named = xvfb_.pid > 0 && read(number_pipe[0], number, sizeof number - 1) > 0;
    close(number_pipe[0]);
    if (!named) return "Xvfb did not start";
    // Example: "12\n" read from the pipe becomes ":12".
    display_ = ":" + std::to_string(std::atoi(number));
    launcher_.pid = start_program({kBusLauncher, "--launch-immediately"},
                                  {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + session_address_});
    if (launcher_.pid <= 0) return "the accessibility bus launcher did not start";

    session_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QString::fromStdString(session_address_), QString::fromStdString(name_ + "-session")));
    if (!session_->isConnected()) return "no connection to the session bus";
    QString a11y_address;
    // The launcher may need a moment to claim its name, so GetAddress is retried until it answers
    // with an address.
    if (!wait_for([&] {
            QDBusInterface launcher_bus("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", *session_);
            const QDBusReply<QString> reply = launcher_bus.call("GetAddress");
            if (reply.isValid()) a11y_address = reply.value();
            return !a11y_address.isEmpty();
        }))
        return "the accessibility bus did not come up";
    a11y_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(a11y_address, QString::fromStdString(name_ + "-a11y")));
    if (!a11y_->isConnected()) return "no connection to the accessibility bus";
    return "";
}

bool DesktopSession::listen(const QString& kind)
{
    QDBusInterface registry("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", *a11y_);
    // An error reply counts as "not yet", so the call is retried until the registry is up.
    return wait_for([&] { return registry.call("RegisterEvent", kind).type() == QDBusMessage::ReplyMessage; });
}

pid_t DesktopSession::spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                            const std::string& output) const
{
    std::vector<std::string> all = {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + session_address_};
    all.insert(all.end(), env.begin(), env.end());
    return start_program(args, all, output);
}

void DesktopTest::SetUp()
{
    bool missing_tool = false;
    const std::string down = desktop.start(&missing_tool);
    if (missing_tool) GTEST_SKIP() << down;
    ASSERT_EQ(down, "");
}

SessionRun run_on_desktop(const DesktopSession& desktop, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, int limit_s)
{
    TempDir dir;
    const std::string output = dir.path() + "/output";
    SessionRun result;
    const pid_t pid = desktop.spawn(args, env, output);
    // A program that did not start gives code -1 and no output.
    if (pid <= 0) return result;
    int status = 0;
    bool killed = false;
    std::string stacks;
    // Polls every 100 ms; the limit is in seconds, so 30 s allows 300 polls.
    for (int waited = 0; waitpid(pid, &status, WNOHANG) != pid; waited += 100) {
        if (waited >= limit_s * 1000) {
            // The stacks are taken before SIGKILL, while the process still exists for gdb to
            // attach to.
            stacks = stacks_of(pid);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = true;
            break;
        }
        usleep(100000);
    }
    // A program ended by a signal, or killed here, keeps code -1.
    if (!killed && WIFEXITED(status)) result.code = WEXITSTATUS(status);
    result.output = readFile(output);
    if (killed) result.output = "[killed after " + std::to_string(limit_s) + " s]\n" + result.output + stacks;
    return result;
}

}  // namespace halvora::test
