#pragma once
// The agent's only window: starts and owns the job thread, shows the coloured job
// log and the transfer progress, offers Cancel, and ends the agent by a timer once
// the job is over. Hidden unless the agent was started with a second argument.
// It never waits for the job thread: Cancel, closing and a stop signal only ask the
// job to stop, and the window goes on with what it does once the job has ended.
#include <QByteArray>
#include <QWidget>
#include <string>

#include "agent/agent_startup.h"
#include "platform/agent_command.h"
#include "platform/datetime.h"
#include "platform/qt/skin_manager.h"

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class QStatusBar;
class TJobThread;

class Tfmain : public QWidget {
    Q_OBJECT

public:
    // `show_requested`: a second argument was given. A run stopped while it waited for
    // its place starts stopped, so that its job only records itself as canceled.
    Tfmain(const TJobSelector& job, bool show_requested, const TAgentAdmission& admission = {},
           QWidget* parent = nullptr);
    ~Tfmain() override;

    TJobThread* job_thread() const { return job_thread_; }
    QString status_panel_text(int panel) const;
    const TSkinManager& skin_manager() const { return sm_; }

public slots:
    void ShowAgentWindow();
    void OnJobFinished();
    void OnTransferBegin();
    void OnTransferEnd();
    void OnJobIdentified(int id, QByteArray name);
    void sync_job_line(QByteArray line);
    void btncancelClick();
    void closetimerTimer();
    void infortimerTimer();
    // SIGTERM, SIGINT or SIGHUP: the job stops as on Cancel and the agent ends as
    // soon as the run is closed.
    void OnStopSignal(int signal);
    // The display went away: the job stops as on a signal, and this returns once its
    // run is closed. Nothing here touches the display.
    void OnDisplayLost();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void ApplySkin();
    void StartJob(const TJobSelector& job, const TAgentAdmission& admission);
    void StopJob();
    void close_when_job_ended();
    void end_agent();
    void write_window_line(int level, const std::string& text);
    void write_closing_notices();
    void show_progress(int64_t seconds);

    QLabel* lbtransfered_ = nullptr;
    QLabel* lbavspeed_ = nullptr;
    QPushButton* btncancel_ = nullptr;
    QStatusBar* sb_ = nullptr;
    QLabel* sb_panels_[2] = {nullptr, nullptr};
    QTextEdit* mmlog_ = nullptr;
    QTimer* closetimer_ = nullptr;
    QTimer* infortimer_ = nullptr;
    TSkinManager sm_;

    TJobThread* job_thread_ = nullptr;
    int64_t final_job_bytes_ = 0;  // what the ended job moved
    bool running_ = false;
    bool show_requested_ = false;
    bool close_when_ended_ = false;
    int64_t elapsed_seconds_ = 0;
    TDateTime transfer_start_ = 0;
    TDateTime transfer_end_ = 0;
};

// "Time elapse [%d :%-2d:%d]" of a number of seconds.
std::string elapsed_text(int64_t seconds);
