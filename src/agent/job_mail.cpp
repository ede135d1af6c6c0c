/*
 * Decides from the job's mail setting whether a run is mailed, and builds the summary body into
 * the context's mail body list. SendJobMail saves a private copy of the kept log lines as the
 * attachment and calls send_mail_report. send_mail_report fills a TMailReport from the job's mail
 * server settings and the rebuilt body and hands it to the mail library. The outcome, OK or the
 * error text, goes into the job log; the job status is read but not changed.
 */
#include "agent/job_mail.h"

#include <algorithm>

#include "agent/job_context.h"
#include "agent/job_log.h"
#include "agent/job_status.h"
#include "backupset/mail_password.h"
#include "backupset/trace_log.h"
#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "mail/mail_report.h"
#include "platform/data_folder.h"
#include "platform/text_utils.h"

namespace {

bool wants_mail(const TtblJob& job)
{
    // Setting 1 mails every run; 2 mails only runs whose status is not succeeded; any other value
    // mails none.
    return job.useemail == 1 || (job.useemail == 2 && job.status != JOB_STATE_SUCCEEDED);
}

// "<name>.log" -> "<name>.txt": the attachment is named like the report file.
std::string attachment_name(const std::string& report_path)
{
    // "nightly.log" gives "nightly.txt" and "a.b.log" gives "a.b.txt": only the last extension
    // goes, and a name without a dot just gains ".txt".
    std::string name = file_part(report_path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".txt";
}

}  // namespace

std::string default_mail_subject(const TtblJob& job)
{
    return job.jobname + " Job Report (" + DateTimeText(job.end_time) + " , " + job_status_text(job.status) + ")";
}

void build_mail_body(TJobContext* context, const TtblJob& job)
{
    write_mail_body_line(context, "Job Name     : %s", trim_text(job.jobname).c_str());
    // A code of no type gets no type lines.
    switch (job.jobtype) {
    case TJobType::Backup: {
        write_mail_body_line(context, "Job Type     : Backup");
        write_mail_body_line(context, "Server       : %s", job.servername.c_str());
        // With filters in use the filter text is listed instead of the database list.
        const std::string selection = trim_text(job.usefilter ? job.filters : job.databases);
        // An empty exclude list prints "None"; an empty include list prints an empty field.
        if (job.isexclude)
            write_mail_body_line(context, "Exclude Database(s)  : %s", selection.empty() ? "None" : selection.c_str());
        else
            write_mail_body_line(context, "Database(s)  : %s", selection.c_str());
        break;
    }
    case TJobType::Restore:
        write_mail_body_line(context, "Job Type     : Restore");
        write_mail_body_line(context, "Database     : %s", restore_items_text(job).c_str());
        break;
    case TJobType::Sync:
        write_mail_body_line(context, "Job Type     : Synchronize");
        write_mail_body_line(context, "Database     : %s", sync_items_text(job).c_str());
        break;
    }
    write_mail_body_line(context, "Start Time   : %s", DateTimeText(job.start_time).c_str());
    write_mail_body_line(context, "End Time     : %s", DateTimeText(job.end_time).c_str());
    // The context is dereferenced here, so this function needs a non-null context; the value is
    // the total the engines added during the run.
    write_mail_body_line(context, "Job Bytes    : %s", format_thousands(context->job_bytes.load()).c_str());
    write_mail_body_line(context, "Status       : [%s]", job_status_text(job.status).c_str());
    if (job.status == JOB_STATE_FAILED)
        write_mail_body_line(context, "For detail information, please see this job's log in job report window.");
}

bool send_mail_report(TJobContext* context, TtblJob& job, const std::string& attachment_path, std::string& error,
                      const std::string& library_path)
{
    // Compared lower-cased, so any capitalisation of "<default>" counts; the built subject is
    // written back into the job.
    if (lower_text(job.mailsubject) == "<default>") job.mailsubject = default_mail_subject(job);
    // A job whose mail server was never chosen still reports why nothing was sent.
    const TBL_MAIL_SERVER_SETTINGS none;
    const TBL_MAIL_SERVER_SETTINGS& settings = job.mail_settings ? *job.mail_settings : none;

    TMailReport report;
    report.server = settings.mailserver;
    report.port = settings.mailport;
    report.authentication = settings.mailauth;
    report.ssl = settings.usessl;
    report.account = settings.mailaccount;
    try {
        // When decoding throws for a server without login, the password stays empty and the send
        // still goes ahead.
        report.password = decode_password(settings.mailpassword);
    } catch (const EMailKeyError& e) {
        // Without the key no login can succeed; a send without login needs none.
        if (report.authentication) {
            error = std::string("Failed to read the mail password , error=") + e.what();
            return false;
        }
    }
    report.from = settings.postrider;
    report.to = job.mailto;
    report.cc = job.mailcc;
    report.subject = job.mailsubject;

    // Cleared first, so a repeated call does not double the body.
    context->mail_body.clear();
    build_mail_body(context, job);
    // Lines are joined with CRLF, each line including the last ending with one.
    for (const auto& line : context->mail_body) report.body += line + "\r\n";
    report.attach_log = job.mailattachlog;
    report.attachment_path = attachment_path;
    // Calls the TMailReport overload from the mail library.
    return send_mail_report(report, error, library_path);
}

void SendJobMail(TJobContext* context, TtblJob& job, const std::string& report_path, const std::string& library_path)
{
    if (!wants_mail(job)) return;
    write_info_line(context, "Sending email ... ...");
    std::string error;
    bool ok = false;
    {
        // The copy lives in a private folder and is gone when the send is over.
        TPrivateAttachment attachment;
        // A failed copy is only traced and the send is still tried.
        if (!attachment.Create(attachment_name(report_path), context->lines, error))
            TRACE_LOG("Failed to save the mail attachment : %s", error.c_str());
        // The copy's error is dropped so it cannot be reported as the send's failure.
        error.clear();
        ok = send_mail_report(context, job, attachment.Path(), error, library_path);
    }
    // The private copy is already deleted here, since the block ended.
    if (ok)
        write_info_line(context, "OK");
    else
        write_error_line(context, "%s", error.c_str());
    // Closes the mail section of the log with a row of 64 '='.
    write_info_line(context, "%s", std::string(64, '=').c_str());
}
