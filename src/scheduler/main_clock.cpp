// HalvoraClock: the scheduler service. Runs in the foreground under systemd;
// "INSTALL" and "UNINSTALL" write and remove its unit, "SILENT" keeps them quiet.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <vector>

#include "backupset/optex.h"
#include "platform/agent_slots.h"
#include "platform/data_folder.h"
#include "platform/program_path.h"
#include "platform/signal_pipe.h"
#include "platform/text_utils.h"
#include "scheduler/agent_spawn.h"
#include "scheduler/dir_watch.h"
#include "scheduler/qt_timer_host.h"
#include "scheduler/scheduler_engine.h"
#include "scheduler/service_catalog.h"
#include "scheduler/service_log.h"
#include "scheduler/service_unit.h"

namespace {

bool isSwitch(const char* arg, const char* name)
{
    if (*arg == '/' || *arg == '-') ++arg;
    if (*arg == '-') ++arg;
    return same_text_nocase(arg, name);
}

class OptexLock : public CatalogLock {
public:
    OptexLock() : optex_("halvora_agent", 4000) {}
    // A lock file that cannot be opened serialises nothing, as it did when the
    // service waited for it; it must not look like a hold that never ends.
    bool TryEnter() override { return !optex_.IsValid() || optex_.TryEnter(); }
    void Leave() override { optex_.Leave(); }

private:
    COptex optex_;
};

int printUsage(const char* argument)
{
    std::fprintf(stderr,
                 "HalvoraClock: unknown argument '%s'\n"
                 "Usage: HalvoraClock [INSTALL | UNINSTALL] [SILENT]\n"
                 "  without an argument  run the scheduler service in the foreground\n"
                 "  INSTALL              write and enable the systemd unit %s\n"
                 "  UNINSTALL            disable and remove that unit\n"
                 "  SILENT               print nothing for INSTALL and UNINSTALL\n",
                 argument, kServiceName);
    return 2;
}

int installOrUninstall(bool install, bool silent)
{
    std::string message;
    const bool ok = install ? install_service(service_unit_folder(), program_file_path(), message)
                            : uninstall_service(service_unit_folder(), message);
    if (!silent) std::fprintf(ok ? stdout : stderr, "%s\n", message.c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    restrict_new_files_to_group();
    bool install = false, uninstall = false, silent = false;
    for (int i = 1; i < argc; ++i) {
        const bool in = isSwitch(argv[i], "INSTALL"), out = isSwitch(argv[i], "UNINSTALL"),
                   quiet = isSwitch(argv[i], "SILENT");
        // Anything else (a --help, a typo) must not start the service on the default data folder.
        if (!in && !out && !quiet) return printUsage(argv[i]);
        install |= in;
        uninstall |= out;
        silent |= quiet;
    }
    if (install || uninstall) return installOrUninstall(install, silent);

    // Two services on one data folder would start every job twice; the second one
    // leaves before it touches anything. The lock lives as long as the process.
    const std::string data = get_shared_data_path(kDataSubPath);
    TAgentSlot instance;
    if (!instance.acquire(data + "HalvoraClock.lock", 1)) {
        std::fprintf(stderr,
                     "Another HalvoraClock is already running on the data folder %s (or its lock file "
                     "HalvoraClock.lock cannot be opened); this one exits.\n",
                     data.c_str());
        return 1;
    }

    QCoreApplication app(argc, argv);
    CFileLog log;
    // Signals only note their number; the event loop acts on it.
    std::vector<int> heard(stop_signals().begin(), stop_signals().end());
    heard.push_back(child_ended_signal());
    if (!install_signal_pipe(heard)) {
        log.Entry(__FILE__, __LINE__, "Service exception : cannot create the signal pipe");
        return 1;
    }

    SystemServiceClock clock;
    QtTimerHost timers;
    ServiceCatalog catalog(data + "catalog.dat");
    OptexLock lock;
    InotifyDirectoryWatch watch;

    THalvoraSchedulerEngine engine({.clock = &clock,
                                    .timers = &timers,
                                    .log = &log,
                                    .catalog = &catalog,
                                    .lock = &lock,
                                    .watch = &watch,
                                    .start_agent = spawn_agent,
                                    .schedule_folder = get_shared_data_path(std::string(kDataSubPath) + "/Schedule")});

    QSocketNotifier signal_notifier(signal_pipe_fd(), QSocketNotifier::Read);
    QObject::connect(&signal_notifier, &QSocketNotifier::activated, [&] {
        while (int sig = take_signal()) {
            if (sig == reload_signal()) {
                engine.ServiceControl(THalvoraSchedulerEngine::kReloadControlCode);
            } else if (sig == child_ended_signal()) {
                THalvoraSchedulerEngine::ReapAgents();
            } else if (engine.Running()) {
                log.Entry(__FILE__, __LINE__, "service stop manully.");
                engine.StopEngine();
                app.quit();
            }
        }
    });

    engine.StartEngine();
    const int rc = app.exec();
    if (engine.Running()) engine.StopEngine();
    return rc;
}
