// HalvoraRunner: runs exactly one job and ends. Exit code 0, unless the catalogue or
// the data folder refused part of the run's record, which standard error then tells.
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "agent/agent_startup.h"
#include "agent/job_thread.h"
#include "agent/window/agent_window.h"
#include "backupset/trace_log.h"
#include "catalog/fdm.h"
#include "mysqlclient/mysql_client.h"
#include "platform/agent_command.h"
#include "platform/agent_slots.h"
#include "platform/data_folder.h"
#include "platform/qt/display_loss.h"
#include "platform/qt/key_application.h"
#include "platform/qt/object_name_describer.h"
#include "platform/signal_pipe.h"
#include "platform/single_instance.h"

namespace {

// Chosen before QApplication exists: without a display it would abort.
void choose_window_platform(bool show_requested)
{
    if (!show_requested) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0'))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        setenv("QT_QPA_PLATFORM", "xcb;offscreen", 0);
}

// Qt asks for the user's runtime folder as it starts. An agent the service starts has
// none, and Qt would say so in the journal on every run: the private folder the
// programs' locks fall back to stands in.
void provide_runtime_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') return;
    const std::string folder = user_runtime_folder();
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// `end_process` ends the agent when its display is lost, once the run is closed.
void run_application(int argc, char** argv, const TAgentArguments& arguments, const TAgentAdmission& admission,
                     const std::function<void()>& end_process)
{
    choose_window_platform(arguments.show);
    provide_runtime_folder();
    TKeyApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    install_object_name_describer(app);
    Tfdm module;
    fdm = &module;
    Tfmain window(arguments.job, arguments.show, admission);
    // The window is only a view of the run: losing it stops the job as a signal does.
    install_display_loss_handler([&window, &end_process] {
        window.OnDisplayLost();
        end_process();
    });
    // A signal that came before the loop is still in the pipe and is heard at once.
    std::unique_ptr<QSocketNotifier> stop_signals;
    if (signal_pipe_fd() >= 0) {
        stop_signals = std::make_unique<QSocketNotifier>(signal_pipe_fd(), QSocketNotifier::Read);
        QObject::connect(stop_signals.get(), &QSocketNotifier::activated, &window, [&window] {
            while (int sig = take_signal()) window.OnStopSignal(sig);
        });
    }
    app.exec();
    install_display_loss_handler(nullptr);
    fdm = nullptr;
}

// The agent's last steps, whichever way it ends; its exit code.
int finish_agent_process(TAgentSlot& slot, const std::string& key)
{
    slot.release();
    delete_pid_file(key);
    delete g_trace_log;
    g_trace_log = nullptr;
    return job_run_recorded() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    restrict_new_files_to_group();
    // A tool that stops reading, or a file-size limit, fails the item as a full disk
    // does, instead of killing the agent with no report.
    ignore_write_signals();
    // A stop signal cancels the job, so that the run is still closed and reported;
    // one the agent was started with ignored (nohup) is not a stop.
    if (!install_signal_pipe(kAgentStopSignals, true))
        std::fprintf(stderr, "HalvoraRunner: no signal pipe; a stop signal ends the agent at once\n");
    // The client library's global set-up is not thread-safe: do it before the job thread exists.
    mysql_client_library_init();

    g_trace_log = new CAgentFileLog();
    std::string command_line;
    for (int i = 0; i < argc; ++i) command_line += (i ? " " : "") + std::string(argv[i]);
    TRACE_LOG("CMD: %s", command_line.c_str());
    const std::optional<TAgentArguments> arguments = read_agent_arguments(argc, argv);
    if (!arguments) {
        TRACE_LOG("Invalid command parameters , count=%d", argc - 1);
        delete g_trace_log;
        g_trace_log = nullptr;
        return 0;
    }

    const std::string key = arguments->job.key();
    kill_stale_agent(key);

    TAgentSlot slot;
    const TAgentAdmission admission = take_agent_place(slot);
    if (!admission.placed && !admission.stopped) {
        std::fprintf(stderr, "HalvoraRunner: the run of %s could not start: the agents' places in %s cannot be used\n",
                     arguments->job.text().c_str(), agent_limit_path().c_str());
        delete_pid_file(key);
        delete g_trace_log;
        g_trace_log = nullptr;
        return 1;
    }

    try {
        // A run stopped while it waited goes on without a place: it only records itself.
        run_application(argc, argv, *arguments, admission, [&slot, &key] {
            const int code = finish_agent_process(slot, key);
            std::fflush(nullptr);
            // Nothing of the broken display is torn down.
            std::_Exit(code);
        });
    } catch (const std::exception& e) {
        TRACE_LOG("Application error : %s", e.what());
    } catch (...) {
        TRACE_LOG("Unknow application error.");
    }

    return finish_agent_process(slot, key);
}
