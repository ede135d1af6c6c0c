#include "agent/job_thread.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "agent/job_engines.h"
#include "agent/job_log.h"
#include "agent/job_mail.h"
#include "agent/job_status.h"
#include "backupset/trace_log.h"
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "catalog/sqlmaker.h"
#include "platform/data_folder.h"
#include "platform/file_names.h"
#include "platform/report_files.h"
#include "platform/text_utils.h"

namespace {

// One unit of catalogue work: opened under the cross-process lock, and closed and
// unlocked on every way out.
class CatalogUnit {
public:
    CatalogUnit() : open_(lock_and_open_catalog()) {}
    // Waits out another program's lock on the catalogue, until `stop` is set.
    explicit CatalogUnit(const TStopEvent* stop) : open_(lock_and_open_catalog_waiting(stop)) {}
    ~CatalogUnit()
    {
        if (open_) close_and_unlock_catalog();
    }
    CatalogUnit(const CatalogUnit&) = delete;
    CatalogUnit& operator=(const CatalogUnit&) = delete;
    bool open() const { return open_; }

private:
    bool open_;
};

// A job name may hold "/" (the catalogue does not forbid it); it must not move the
// report file out of the Reports folder.
std::string file_name_part(const std::string& name)
{
    std::string safe = control_characters_cleaned(name);
    for (char& c : safe)
        if (c == '/') c = '_';
    return safe;
}

// The text of the exception being handled, for a trace line.
std::string current_exception_text()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

bool save_lines(const std::vector<std::string>& lines, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (file == nullptr) return false;
    bool ok = true;
    for (const auto& line : lines) {
        ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
        ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
    }
    return std::fclose(file) == 0 && ok;
}

}  // namespace

std::string report_file_path(const TtblJob& job)
{
    std::string folder = reports_folder();
    create_dir_tree(folder);
    return create_report_file(folder, file_name_part(job.jobname),
                              "_[" + FormatDateTime("yyyy_mm_dd_hh_nn_ss", job.start_time) + "]");
}

TJobThread::TJobThread(const TJobSelector& job, TDateTime waiting_since, QObject* parent)
    : QThread(parent), job_(job), waiting_since_(waiting_since)
{
    on_line = [this](const std::string& line) { emit jobLine(QByteArray::fromStdString(line)); };
    on_transfer_begin = [this] { emit transferBegin(); };
    on_transfer_end = [this] { emit transferEnd(); };
}

TJobThread::~TJobThread()
{
    // Destroying a running QThread aborts the process.
    request_stop();
    wait();
}

void TJobThread::run()
{
    // Blocked here and in every thread the job starts, a stop signal reaches the
    // window's thread and never interrupts a call of the job.
    block_signals_in_thread(kAgentStopSignals);
    if (fdm) fdm->AttachRun(stop_event());
    Execute();
    if (fdm) fdm->AttachRun(nullptr);
}

void TJobThread::Execute()
{
    const TDateTime run_start = Now();
    auto job = std::make_unique<TtblJob>();
    lines.clear();
    mail_body.clear();
    const bool identified = RunJob(*job);
    try {
        if (!identified) job = IdentifyUnloadedJob(std::move(job), run_start);
        std::string why;
        // Before the status lines: a stop that ends this wait cancels the run, and the
        // lines and the mail must say so.
        const bool stated = WriteRunState(*job, why);
        WriteJobStatus(*job);
        write_info_line(this, "End Time : %s", DateTimeText(Now()).c_str());
        write_info_line(this, "============================= Job End =============================");
        std::string report_path = report_file_path(*job);
        try {
            SendJobMail(this, *job, report_path);
        } catch (...) {
            // A mail that could not be sent never costs the run its result.
            TRACE_LOG("Failed to send the job mail : %s", current_exception_text().c_str());
        }
        if (!WriteRunResult(*job, report_path, stated, why)) record_failure(why);
    } catch (const std::exception& e) {
        record_failure(e.what());
    } catch (...) {
        // The window must still hear that the job ended; the trace tells why the
        // report file or the run's rows may be missing.
        TRACE_LOG("Failed to close the job run : %s", current_exception_text().c_str());
        record_failure("unknown exception");
    }
    emit jobFinished();
}

bool TJobThread::RunJob(TtblJob& job)
{
    bool loaded = false;
    std::string error;
    try {
        write_info_line(this, "============================= Job Begin ===========================");
        if (waiting_since_ != 0)
            write_notice_line(this, "Waited for a free place among the running agents since %s",
                              DateTimeText(waiting_since_).c_str());
        loaded = LoadJob(job, error);
        if (loaded) {
            WriteJobSummary(job);
            // A run stopped before its work began is only recorded.
            if (stop_requested() || canceled_before_work_) {
                write_error_line(this, "The job was stopped before it started.");
                job.status = JOB_STATE_CANCELED;
            } else {
                run_job_engine(job, this);
            }
        } else {
            write_error_line(this, "Failed to load job settings, param : %s ,error=%s", job_.text().c_str(),
                             error.c_str());
            // A stop that ended the wait for a held catalogue cancelled the run.
            job.status = stop_requested() && last_catalog_busy() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
        }
    } catch (const std::exception& e) {
        write_info_line(this, "Error occurs during job : %s", e.what());
        // Whatever the engine had counted, a run it could not finish did not succeed.
        job.status = stop_requested() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
    } catch (...) {
        write_info_line(this, "Error occurs during job : %s", "unknown exception");
        job.status = stop_requested() ? JOB_STATE_CANCELED : JOB_STATE_FAILED;
    }
    return loaded;
}

bool TJobThread::LoadJob(TtblJob& job, std::string& error)
{
    bool loaded = false;
    {
        CatalogUnit unit;
        if (!unit.open()) {
            error = last_catalog_error();
            return false;
        }
        loaded = load_selected_job(job, error);
    }
    if (!loaded) return false;
    emit jobIdentified(job.id, QByteArray::fromStdString(job.jobname));
    job.start_time = Now();
    write_info_line(this, "Start Time : %s", DateTimeText(job.start_time).c_str());
    return true;
}

bool TJobThread::load_selected_job(TtblJob& job, std::string& error) const
{
    return job_.id() ? LoadFromJobId(job, *job_.id(), error) : LoadFromJobName(job, job_.text(), error);
}

std::unique_ptr<TtblJob> TJobThread::IdentifyUnloadedJob(std::unique_ptr<TtblJob> unloaded, TDateTime run_start)
{
    auto found = std::make_unique<TtblJob>();
    bool loaded = false;
    {
        CatalogUnit unit(stop_event());
        std::string ignored;
        loaded = unit.open() && load_selected_job(*found, ignored);
    }
    std::unique_ptr<TtblJob> job = loaded ? std::move(found) : std::make_unique<TtblJob>();
    if (!loaded) {
        job->id = job_.id().value_or(0);
        job->jobname = job_.id() ? agent_job_argument(*job_.id()) : job_.text();
    }
    job->status = unloaded->status;
    job->start_time = run_start;
    return job;
}

void TJobThread::WriteJobSummary(const TtblJob& job)
{
    write_info_line(this, "Job Name : %s", job.jobname.c_str());
    write_info_line(this, "Job Type : %s", job_type_text(job.jobtype).c_str());
    if (job.jobtype != TJobType::Backup) return;
    std::string joined = join_string_list(split_lines(job.usefilter ? job.filters : job.databases));
    if (job.isexclude)
        write_info_line(this, "Exclude Database(s) : %s", joined.empty() ? "None" : joined.c_str());
    else
        write_info_line(this, "Database(s) : %s", joined.c_str());
    write_info_line(this, "Backup Path : %s", job.backuppath.c_str());
}

void TJobThread::WriteJobStatus(TtblJob& job)
{
    write_info_line(this, "%s", std::string(61, '-').c_str());
    if (job.status == JOB_STATE_PARTLY || job.status == JOB_STATE_FAILED || job.status == JOB_STATE_CANCELED)
        write_error_line(this, "Job Status : %s", job_status_mark(job.status).c_str());
    else
        write_notice_line(this, "Job Status : %s", job_status_mark(job.status).c_str());
    job.end_time = Now();
}

bool TJobThread::WriteRunState(TtblJob& job, std::string& why)
{
    TSqlMaker update("tbljob");
    update.SetUpdateMode(job.id);
    update.AddValue("lastrunstate", job.status);
    update.AddValue("lastruntime", SqlValue::DateTime(job.start_time));
    // Another program's hold is waited out until a stop; whatever the catalogue says,
    // the job log is saved and tells what it could not record.
    if (run_catalog_unit_waiting([&] { return exec_sql(update.GetSql(), update.Values()); }, stop_event())) return true;
    why = "the job's run state cannot be written: " + last_catalog_error();
    write_error_line(this, "Failed to record the job's run state , error=%s", last_catalog_error().c_str());
    // A restore or synchronisation did its work on its target: the status it earned
    // is what the user needs to know. A backup's work is its record.
    if (stop_requested() && last_catalog_busy() && job.jobtype == TJobType::Backup) job.status = JOB_STATE_CANCELED;
    return false;
}

bool TJobThread::WriteRunResult(const TtblJob& job, const std::string& report_path, bool stated, std::string& why)
{
    if (!save_lines(lines, report_path)) {
        const int error = errno;
        why = "the job report " + report_path + " cannot be saved: " + std::strerror(error);
        TRACE_LOG("Failed to save job report %s : %s", report_path.c_str(), std::strerror(error));
        // An empty report tells nothing and would sit in the report list as a run.
        if (get_file_size(report_path) == 0) remove_name(report_path);
        return false;
    }
    // Without the run's state the catalogue cannot take its report row either.
    if (!stated) return false;
    TSqlMaker insert("tbljobreport");
    insert.SetInsertMode();
    insert.AddValue("jobid", job.id);
    insert.AddValue("jobtype", job_type_code(job.jobtype));
    insert.AddValue("jobstate", job.status);
    insert.AddValue("jobname", job.jobname);
    insert.AddValue("filename", file_part(report_path));
    insert.AddValue("creation_time", SqlValue::DateTime(job.start_time));
    if (run_catalog_unit_waiting([&] { return exec_sql(insert.GetSql(), insert.Values()); }, stop_event())) return true;
    why = "the job report's row cannot be written: " + last_catalog_error();
    write_error_line(this, "Failed to record the job report , error=%s", last_catalog_error().c_str());
    save_lines(lines, report_path);
    return false;
}

namespace {

std::atomic<bool> g_run_recorded{true};

}  // namespace

// Nothing else can tell that the run left no trace: the report and the trace log
// live in the same data folder that failed.
void TJobThread::record_failure(const std::string& why)
{
    g_run_recorded = false;
    std::fprintf(stderr, "HalvoraRunner: the run of %s could not be recorded: %s\n", job_.text().c_str(), why.c_str());
}

bool job_run_recorded() { return g_run_recorded; }
