// The boxes of the check tree and the check list as a screen reader reads them:
// over the accessibility bus (AT-SPI on D-Bus), from a window of another process
// on a private X server, session bus and accessibility bus of the test's own.
// Run with --show-check-views, this program is that window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVBoxLayout>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "manager/editors/check_list_view.h"
#include "manager/editors/check_tree_view.h"
#include "platform/qt/object_name_describer.h"
#include "support/test_support.h"

extern char** environ;

namespace {

using namespace halvora::test;

// An object on the bus: the connection name of its program and its path.
struct AtspiRef {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRef& ref)
{
    in.beginStructure();
    in >> ref.service >> ref.path;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const AtspiRef& ref)
{
    out.beginStructure();
    out << ref.service << ref.path;
    out.endStructure();
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(AtspiRef)

namespace {

// AT-SPI's state bit of a ticked item (ATSPI_STATE_CHECKED).
constexpr int kStateChecked = 4;

// The window the test reads: a tree "r" (partly) with "a" (checked), "b"
// (unchecked) and "c" (no box), and a list of "one" (checked) and "two".
int show_check_views(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("checkviews");
    install_object_name_describer(app);
    QWidget window;
    auto* tree = new TCheckTreeView(&window);
    tree->setObjectName("tvbus");
    tree->SetStateImages(true);
    tree->setHeaderHidden(true);
    auto* r = new QTreeWidgetItem(tree, QStringList{"r"});
    for (const char* name : {"a", "b", "c"}) new QTreeWidgetItem(r, QStringList{name});
    SetStateIndex(r, csUnchecked);
    SetStateIndex(r->child(0), csUnchecked);
    SetStateIndex(r->child(1), csUnchecked);
    SetStateIndex(r->child(2), -1);
    tree->ChangeNodeState(r->child(0), csChecked);
    tree->expandAll();
    auto* list = new TCheckListView(&window);
    list->setObjectName("lvbus");
    list->SetStateImages(true);
    list->setHeaderLabels({"Backup"});
    for (const char* name : {"one", "two"}) SetStateIndex(new QTreeWidgetItem(list, QStringList{name}), csUnchecked);
    SetStateIndex(list->topLevelItem(0), csChecked);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tree);
    layout->addWidget(list);
    window.resize(300, 400);
    window.show();
    return app.exec();
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> all(env);
    auto set_here = [&env](const std::string& entry) {
        const std::string key = entry.substr(0, entry.find('=') + 1);
        return std::any_of(env.begin(), env.end(), [&key](const std::string& e) { return e.rfind(key, 0) == 0; });
    };
    for (char** e = environ; *e; ++e)
        if (!set_here(*e)) all.push_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : all) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return 0;
    return pid;
}

struct Process {
    pid_t pid = 0;
    ~Process()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

bool wait_for(const std::function<bool()>& condition, int limit_ms = 20000)
{
    for (int waited = 0; waited < limit_ms; waited += 50) {
        if (condition()) return true;
        QCoreApplication::processEvents();
        usleep(50000);
    }
    return condition();
}

class CheckViewsOnTheBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", kBusLauncher})
            if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
        qDBusRegisterMetaType<AtspiRef>();
        qDBusRegisterMetaType<QList<AtspiRef>>();

        // The session bus, forked away; its address and process id come first.
        const RunResult bus = run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        ASSERT_EQ(bus.exitCode, 0) << bus.err;
        const QStringList lines = QString::fromStdString(bus.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << bus.out;
        session_address = lines[0].toStdString();
        bus_daemon.pid = lines[1].toInt();

        // A display number nobody uses.
        for (int n = 200 + getpid() % 300;; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
            display = ":" + std::to_string(n);
            xvfb.pid = spawn({"/usr/bin/Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {});
            ASSERT_TRUE(wait_for([n] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); }));
            break;
        }
        env = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + session_address};
        launcher.pid = spawn({kBusLauncher, "--launch-immediately"}, env);
        ASSERT_GT(launcher.pid, 0);

        session = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(session_address), "checkviews-session"));
        ASSERT_TRUE(session->isConnected());
        QString a11y_address;
        ASSERT_TRUE(wait_for([&] {
            QDBusInterface launcher_bus("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", *session);
            const QDBusReply<QString> reply = launcher_bus.call("GetAddress");
            if (reply.isValid()) a11y_address = reply.value();
            return !a11y_address.isEmpty();
        })) << "the accessibility bus did not come up";
        a11y = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a11y_address, "checkviews-a11y"));
        ASSERT_TRUE(a11y->isConnected());

        std::vector<std::string> window_env = env;
        window_env.push_back("QT_QPA_PLATFORM=xcb");
        window_env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        window_env.push_back("ASAN_OPTIONS=detect_leaks=0");
        window.pid = spawn({"/proc/self/exe", "--show-check-views"}, window_env);
        ASSERT_GT(window.pid, 0);
    }

    void TearDown() override
    {
        a11y.reset();
        session.reset();
        QDBusConnection::disconnectFromBus("checkviews-a11y");
        QDBusConnection::disconnectFromBus("checkviews-session");
    }

    QVariant property(const AtspiRef& ref, const char* name)
    {
        QDBusInterface props(ref.service, ref.path.path(), "org.freedesktop.DBus.Properties", *a11y);
        const QDBusReply<QDBusVariant> reply = props.call("Get", "org.a11y.atspi.Accessible", name);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    QList<AtspiRef> children(const AtspiRef& ref)
    {
        QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", *a11y);
        const QDBusReply<QList<AtspiRef>> reply = accessible.call("GetChildren");
        return reply.isValid() ? reply.value() : QList<AtspiRef>();
    }

    // What a screen reader says of a cell's box: "-", "[ ]", "[x]" or "[-]".
    std::string box(const AtspiRef& ref)
    {
        QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", *a11y);
        const QDBusReply<QList<uint>> reply = accessible.call("GetState");
        if (!reply.isValid() || reply.value().size() != 2) return "?";
        if (reply.value()[kStateChecked / 32] & (1u << (kStateChecked % 32))) return "[x]";
        const QString words = property(ref, "Description").toString();
        return words == "partly checked" ? "[-]" : words == "not checked" ? "[ ]" : "-";
    }

    // The object whose accessible description (our object name) is `name`.
    std::optional<AtspiRef> find(const AtspiRef& from, const QString& name, int depth = 0)
    {
        if (property(from, "Description").toString() == name) return from;
        if (depth > 8) return std::nullopt;
        for (const AtspiRef& child : children(from))
            if (auto found = find(child, name, depth + 1)) return found;
        return std::nullopt;
    }

    // The cells of a view as "name box" texts, header cells left out.
    std::vector<std::string> cells(const AtspiRef& view)
    {
        std::vector<std::string> out;
        for (const AtspiRef& cell : children(view)) {
            QDBusInterface accessible(cell.service, cell.path.path(), "org.a11y.atspi.Accessible", *a11y);
            const QDBusReply<QString> role = accessible.call("GetRoleName");
            if (role.isValid() && role.value().contains("header")) continue;
            out.push_back(property(cell, "Name").toString().toStdString() + " " + box(cell));
        }
        return out;
    }

    static constexpr const char* kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
    Process bus_daemon, xvfb, launcher, window;
    std::string session_address, display;
    std::vector<std::string> env;
    std::unique_ptr<QDBusConnection> session, a11y;
};

TEST_F(CheckViewsOnTheBus, AScreenReaderReadsEveryBox)
{
    const AtspiRef root{"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::optional<AtspiRef> app;
    ASSERT_TRUE(wait_for([&] {
        for (const AtspiRef& a : children(root))
            if (property(a, "Name").toString() == "checkviews") app = a;
        return app.has_value();
    })) << "the window never showed on the accessibility bus";

    std::optional<AtspiRef> tree, list;
    ASSERT_TRUE(wait_for([&] {
        tree = find(*app, "tvbus");
        list = find(*app, "lvbus");
        return tree && list;
    }));
    EXPECT_EQ(cells(*tree), (std::vector<std::string>{"r [-]", "a [x]", "b [ ]", "c -"}));
    EXPECT_EQ(cells(*list), (std::vector<std::string>{"one [x]", "two [ ]"}));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--show-check-views") == 0) return show_check_views(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
