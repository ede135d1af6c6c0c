#include "manager/base/sync_job_form.h"

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"
#include "schedule/schefunction.h"

std::vector<std::string> sync_charset_items()
{
    std::vector<std::string> items = backup_charset_items();
    items.insert(items.begin(), mtext::kDefaultCharset);
    return items;
}

std::string sync_charset_entry(const std::string& text)
{
    for (const std::string& item : sync_charset_items())
        if (same_text_nocase(item, text)) return item;
    return {};
}

TJobLoad load_sync_job(int32_t id, TSyncJobForm& form)
{
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    if (!q) return TJobLoad::Failed;
    if (q->Eof()) return TJobLoad::Missing;
    const auto number = [&](const char* name) { return Tdm::field_as_int(*q, name); };
    const auto text = [&](const char* name) { return Tdm::field_as_string(*q, name); };

    const int32_t content = number("contenttype");
    if (content >= 0 && content <= 2) form.contenttype = content;
    form.defcharset = sync_charset_entry(text("defcharset"));
    form.charset_text = form.defcharset;
    form.on_the_fly = number("syncmode") != 0;
    form.backuppath = text("backuppath");
    const int32_t format = number("backup_format");
    form.backup_format = format == 1 || format == 2 || format == 4 ? format : 3;
    form.namerule = text("namerule");
    form.backupoptions = text("backupoptions");
    form.iscompress = number("iscompress") == 1;
    const int32_t level = number("compresslevel");
    if (level >= 0 && level <= 2) form.compresslevel = level;
    form.encryptbackup = number("encryptbackup") == 1;
    form.password = form.confirm = text("encrytionkey");
    form.use_schedule = number("use_schedule") == 1;
    form.schedule = text("schedule");
    form.purebackup = number("purebackup") == 1;
    form.expiredperiod = number("expiredperiod");
    form.periodunit = number("periodunit");
    form.extra_options = text("extra_options");
    const int32_t notify = number("useemail");
    form.useemail = notify == kNotifyAlways || notify == kNotifyOnFailure ? notify : kNotifyNever;
    form.mailto = text("mailto");
    form.mailcc = text("mailcc");
    form.mailsubject = text("mailsubject");
    form.mailattachlog = number("mailattachlog") == 1;
    form.mailserverid = number("mailserverid");
    form.resbackups = text("resbackups");
    const int32_t exclude = number("isexclude");
    if (exclude == 0 || exclude == 1) form.selection.include = exclude == 0;
    form.selection.tree_mode = number("usefilter") != 1;
    form.filters = text("filters");
    form.jobname = text("jobname");
    form.description = text("description");
    return TJobLoad::Loaded;
}

std::optional<std::string> validate_sync_job(TSyncJobForm& form, const TJobIdentity& identity)
{
    const std::string name = trim_text(form.jobname);
    if (name.empty()) return mtext::kJobNameRequired;
    if (!form.selection.tree_mode && form.filters.empty()) return mtext::kSpecifyFilter;
    if (auto error = validate_sync_selection(form.selection)) return error;
    if (!form.on_the_fly) {
        if (trim_text(form.backuppath).empty()) return mtext::kSpecifyBackupPath;
        if (trim_text(form.charset_text).empty()) return mtext::kSelectCharset;
        if (form.encryptbackup && form.password.empty()) return mtext::kEnterPassword;
        if (form.password != form.confirm) return mtext::kPasswordsNotIdentical;
    }
    if (form.use_schedule && form.schedule_error) return form.schedule_error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    if (form.useemail != kNotifyNever && !form.mail_server_chosen) return mtext::kSelectMailServer;
    if (form.useemail != kNotifyNever && form.mailto.empty()) return mtext::kSendToEmpty;
    if (form.mailsubject.empty()) form.mailsubject = mtext::kDefaultSubject;
    return std::nullopt;
}

void add_sync_job_columns(const TSyncJobForm& form, TDateTime now, TSqlMaker& maker)
{
    const TSyncSelectionText selection = save_sync_selection(form.selection, form.overwrite);
    maker.AddValue("jobtype", 2);
    maker.AddValue("jobname", trim_text(form.jobname));
    maker.AddValue("description", trim_text(form.description));
    maker.AddValue("isexclude", form.selection.include ? 0 : 1);
    maker.AddValue("usefilter", form.selection.tree_mode ? 0 : 1);
    maker.AddValue("filters", form.filters);
    maker.AddValue("resbackups", selection.xml);
    maker.AddValue("servername", selection.source);
    maker.AddValue("databases", selection.display);
    maker.AddValue("contenttype", form.contenttype);
    maker.AddValue("defcharset", form.defcharset);
    maker.AddValue("syncmode", form.on_the_fly ? 1 : 0);
    maker.AddValue("backuppath", form.backuppath);
    maker.AddValue("backup_format", form.backup_format);
    maker.AddValue("namerule", form.namerule);
    maker.AddValue("backupoptions", form.backupoptions);
    maker.AddValue("iscompress", form.iscompress);
    maker.AddValue("compresslevel", form.compresslevel);
    maker.AddValue("encryptbackup", form.encryptbackup);
    maker.AddValue("encrytionkey", form.password);
    maker.AddValue("use_schedule", form.use_schedule);
    maker.AddValue("schedule", form.schedule);
    maker.AddValue("nextruntime", schedule_nextruntime_text(form.use_schedule, form.schedule, now));
    maker.AddValue("purebackup", form.purebackup);
    maker.AddValue("expiredperiod", form.expiredperiod);
    maker.AddValue("periodunit", form.periodunit);
    maker.AddValue("extra_options", form.extra_options);
    maker.AddValue("useemail", form.useemail);
    maker.AddValue("mailto", form.mailto);
    maker.AddValue("mailcc", form.mailcc);
    maker.AddValue("mailsubject", form.mailsubject);
    maker.AddValue("mailattachlog", form.mailattachlog);
    maker.AddValue("mailserverid", form.mail_server_chosen ? form.mailserverid : 0);
}

std::optional<std::string> save_sync_job(const TSyncJobForm& form, const TJobIdentity& identity)
{
    if (form.backupoptions_error) return form.backupoptions_error;
    TSqlMaker maker("tbljob", 0);
    add_sync_job_columns(form, Now(), maker);
    return save_job(maker, identity);
}
