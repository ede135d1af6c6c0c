#pragma once
// The worker of the agent: loads the job, hands it to the engine of its type and
// closes the run (run state, status lines, mail, report file and row). It talks to
// the window only by queued signals carrying values, and neither waits for the other.
#include <QByteArray>
#include <QThread>
#include <memory>
#include <string>

#include "agent/job_context.h"
#include "platform/agent_command.h"
#include "platform/datetime.h"
#include "platform/signal_pipe.h"

class TtblJob;

// Stopping the agent (a service stop, a shutdown, a closed terminal) cancels the job
// as the Cancel button does. The window hears them; the job's threads block them.
inline const std::span<const int> kAgentStopSignals = stop_signals();

class TJobThread : public QThread, public TJobContext {
    Q_OBJECT

public:
    // `waiting_since`: when the run began to wait for a place among the running
    // agents, 0 when it did not; its report tells.
    explicit TJobThread(const TJobSelector& job, TDateTime waiting_since = 0, QObject* parent = nullptr);
    ~TJobThread() override;
    // A stop that came while the run waited for its place: the run is canceled before
    // its work, and still waits for the catalogue to record itself until a later stop.
    void CancelBeforeWork() { canceled_before_work_ = true; }

    bool LoadJob(TtblJob& job, std::string& error);
    void WriteJobSummary(const TtblJob& job);
    void WriteJobStatus(TtblJob& job);
    // The run's state in tbljob; false with the reason when it could not be written.
    // A stop that ended the wait for a held catalogue cancels a backup run; a restore
    // or synchronisation keeps the status its work earned.
    bool WriteRunState(TtblJob& job, std::string& why);
    // The report file, and its row when the run's state was `stated`; false with the
    // reason when either could not be written.
    bool WriteRunResult(const TtblJob& job, const std::string& report_path, bool stated, std::string& why);

signals:
    void jobLine(QByteArray line);
    void jobIdentified(int id, QByteArray name);
    void jobFinished();
    void transferBegin();
    void transferEnd();

protected:
    void run() override;

private:
    void Execute();
    // Loads the job and runs its engine; false when the job could not be loaded.
    bool RunJob(TtblJob& job);
    // By id or by name, as the agent was started.
    bool load_selected_job(TtblJob& job, std::string& error) const;
    // A run whose job could not be loaded (another program held the catalogue past
    // the busy wait, say) is still filed under its job: its name, type and mail
    // settings are read once the catalogue is free again, or it is named by its
    // selector ("jobid=<id>" or the name). It is dated by its own start, so that no
    // purge takes its report for old.
    std::unique_ptr<TtblJob> IdentifyUnloadedJob(std::unique_ptr<TtblJob> unloaded, TDateTime run_start);
    void record_failure(const std::string& why);

    TJobSelector job_;
    TDateTime waiting_since_ = 0;
    bool canceled_before_work_ = false;
};

// <data folder>/Reports/<job name>_[yyyy_mm_dd_hh_mm_ss].log, or " (2)" ... before
// ".log" when another run of that second holds the name; created empty here.
std::string report_file_path(const TtblJob& job);
// False once a run of this process could not be recorded (report file or row).
bool job_run_recorded();
