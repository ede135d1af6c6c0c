/*
 * Fills job and server records from the catalogue through the agent's global open_query. A job is
 * found by id, or by name and then by that id, and a job that asks for email also gets its mail
 * server row. Failures return false with a message in `error`, except a failed query, whose reason
 * stays in the last catalogue error. The job loaders run on a catalogue the caller has already
 * opened.
 */
#include "catalog/fdm.h"
#include "catalog/records.h"
#include "catalog/server_record.h"
#include "catalog/settings_texts.h"

namespace {

std::string text_of(const TSqliteQuery& q, const char* column) { return q.FieldByName(column).AsString(); }
int32_t int_of(const TSqliteQuery& q, const char* column) { return q.FieldByName(column).AsInteger(); }

}  // namespace

bool LoadFromJobId(TtblJob& job, int32_t id, std::string& error)
{
    auto q = open_query("select * from tbljob where id=?", {id});
    // A null query leaves `error` untouched; the reason is in last_catalog_error.
    if (!q) return false;
    if (q->Eof()) {
        error = "Job has been deleted.";
        return false;
    }
    // A column read that throws TSqliteError ends the load with its text, and the fields read
    // before it stay in `job`.
    try {
        job.id = id;
        job.jobname = text_of(*q, "jobname");
        job.jobtype = job_type_from_code(int_of(*q, "jobtype"));
        job.lastruntime = q->FieldByName("lastruntime").AsDateTime();
        job.lastrunstate = int_of(*q, "lastrunstate");
        job.outputfiletype = int_of(*q, "outputfiletype");
        job.backup_format = backup_format_from_code(int_of(*q, "backup_format"));
        job.defcharset = text_of(*q, "defcharset");
        job.contenttype = int_of(*q, "contenttype");
        job.namerule = text_of(*q, "namerule");
        job.iscompress = int_of(*q, "iscompress");
        job.compresslevel = int_of(*q, "compresslevel");
        job.encryptbackup = int_of(*q, "encryptbackup");
        job.encrytionkey = text_of(*q, "encrytionkey");
        job.purebackup = int_of(*q, "purebackup");
        job.expiredperiod = int_of(*q, "expiredperiod");
        job.periodunit = int_of(*q, "periodunit");
        job.backuppath = text_of(*q, "backuppath");
        job.servername = text_of(*q, "servername");
        // The stored option string is split into the bit set, packet size and net buffer length.
        const TDumpOptions options = parse_dump_options(text_of(*q, "backupoptions"));
        job.option_bits = options.option_bits;
        job.packet_size = options.packet_size;
        job.net_buffer_length = options.net_buffer_length;
        job.databases = text_of(*q, "databases");
        job.resbackups = text_of(*q, "resbackups");
        job.descryptpwdlist = text_of(*q, "descryptpwdlist");
        job.extra_options = extra_options_switches(text_of(*q, "extra_options"));
        job.syncmode = int_of(*q, "syncmode");
        job.useemail = int_of(*q, "useemail");
        job.mailserverid = int_of(*q, "mailserverid");
        job.mailto = text_of(*q, "mailto");
        job.mailcc = text_of(*q, "mailcc");
        job.mailsubject = text_of(*q, "mailsubject");
        // These flags count as set only when stored as exactly 1, while usessl below takes any
        // non-zero value.
        job.mailattachlog = int_of(*q, "mailattachlog") == 1;
        job.isexclude = int_of(*q, "isexclude") == 1;
        job.usefilter = int_of(*q, "usefilter") == 1;
        job.filters = text_of(*q, "filters");
        job.tablelevel = int_of(*q, "tablelevel");
    } catch (const TSqliteError& e) {
        error = e.what();
        return false;
    }

    // Mail settings load only when email is on and a server id is given; otherwise mail_settings
    // keeps whatever it held.
    if (job.useemail > 0 && job.mailserverid != 0) {
        auto m = open_query("select * from mailsettings where id = ?", {job.mailserverid});
        if (!m) {
            error = "Faild to load email settings!";
            return false;
        }
        if (m->Eof()) {
            error = "EMail server settings id=" + std::to_string(job.mailserverid) + " has been deleted!";
            return false;
        }
        auto mail = std::make_unique<TBL_MAIL_SERVER_SETTINGS>();
        mail->id = int_of(*m, "id");
        mail->setting_alias = text_of(*m, "setting_alias");
        mail->mailserver = text_of(*m, "mailserver");
        mail->mailport = int_of(*m, "mailport");
        mail->postrider = text_of(*m, "postrider");
        mail->mailaccount = text_of(*m, "mailaccount");
        mail->mailpassword = text_of(*m, "mailpassword");
        mail->mailauth = int_of(*m, "mailauth") == 1;
        mail->usessl = int_of(*m, "usessl") != 0;
        job.mail_settings = std::move(mail);
    }
    return true;
}

bool LoadFromJobName(TtblJob& job, const std::string& name, std::string& error)
{
    auto q = open_query("select id from tbljob where jobname=?", {name});
    if (!q) return false;
    if (q->Eof()) {
        error = "Job " + name + " dose not exist , it may be deleted or renamed.";
        return false;
    }
    // Only the id is read here, and the full row is then read again by id, which also brings in
    // the mail settings.
    return LoadFromJobId(job, q->FieldByName("id").AsInteger(), error);
}

bool LoadFromServerName(TtblServer& server, const std::string& name)
{
    // Takes and leaves the lock around its one query, so a failed open, a failed query and a
    // missing row all return false alike.
    if (!lock_and_open_catalog()) return false;
    bool found = false;
    auto q = open_query("select * from tblserver where servername=?", {name});
    if (q && !q->Eof()) {
        read_server_row(*q, server);
        found = true;
    }
    close_and_unlock_catalog();
    return found;
}
