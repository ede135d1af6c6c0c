#include "manager/base/backup_job_form.h"

#include <algorithm>

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/datetime.h"
#include "platform/text_utils.h"
#include "schedule/schefunction.h"

std::vector<std::string> backup_charset_items()
{
    std::vector<std::string> items;
    for (const char* name : mtext::kCharsetNames) {
        std::string item = name;
        item.resize(std::max<size_t>(item.size(), 27), ' ');
        items.push_back(item);
    }
    items.back().resize(26);
    return items;
}

TJobLoad load_backup_job(int32_t id, TBackupJobForm& form)
{
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    if (!q) return TJobLoad::Failed;
    if (q->Eof()) return TJobLoad::Missing;
    const auto number = [&](const char* name) { return Tdm::field_as_int(*q, name); };
    const auto text = [&](const char* name) { return Tdm::field_as_string(*q, name); };

    form.backuppath = text("backuppath");
    form.contenttype = number("contenttype");
    form.defcharset = text("defcharset");
    form.outputfiletype = number("outputfiletype") == 0 ? 0 : 1;
    const int32_t format = number("backup_format");
    // The backup set (0) is offered no more: such a job is saved as 7-Zip.
    form.backup_format = format == 1 || format == 2 || format == 4 ? format : 3;
    form.tablelevel = number("tablelevel") == 1;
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
    form.servername = text("servername");
    form.databases = text("databases");
    const int32_t exclude = number("isexclude");
    if (exclude == 0 || exclude == 1) form.isexclude = exclude;
    form.usefilter = number("usefilter") == 1;
    form.filters = text("filters");
    form.jobname = text("jobname");
    form.description = text("description");
    form.namerule = text("namerule");
    form.extra_options = text("extra_options");
    const int32_t notify = number("useemail");
    form.useemail = notify == kNotifyAlways || notify == kNotifyOnFailure ? notify : kNotifyNever;
    form.mailto = text("mailto");
    form.mailcc = text("mailcc");
    form.mailsubject = text("mailsubject");
    form.mailattachlog = number("mailattachlog") == 1;
    form.mailserverid = number("mailserverid");
    return TJobLoad::Loaded;
}

std::optional<std::string> validate_backup_job(TBackupJobForm& form, const TJobIdentity& identity)
{
    const std::string name = trim_text(form.jobname);
    if (name.empty()) return mtext::kJobNameRequired;
    if (!form.server_selected) return mtext::kSelectServer;
    if (!form.usefilter && form.isexclude == 0 && form.selection_error) return form.selection_error;
    if (form.usefilter && form.filters.empty()) return mtext::kSpecifyFilter;
    if (trim_text(form.backuppath).empty()) return mtext::kSpecifyBackupPath;
    if (trim_text(form.defcharset).empty()) return mtext::kSelectCharset;
    if (form.encryptbackup && form.password.empty()) return mtext::kEnterPassword;
    if (form.encryptbackup && form.password != form.confirm) return mtext::kPasswordsNotIdentical;
    if (form.use_schedule && form.schedule_error) return form.schedule_error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    if (form.useemail != kNotifyNever && !form.mail_server_chosen) return mtext::kSelectMailServer;
    if (form.useemail != kNotifyNever && form.mailto.empty()) return mtext::kSendToEmpty;
    if (form.mailsubject.empty()) form.mailsubject = mtext::kDefaultSubject;
    return std::nullopt;
}

void add_backup_job_columns(const TBackupJobForm& form, TDateTime now, TSqlMaker& maker)
{
    maker.AddValue("jobtype", 0);
    maker.AddValue("jobname", trim_text(form.jobname));
    maker.AddValue("description", trim_text(form.description));
    maker.AddValue("namerule", form.namerule);
    maker.AddValue("servername", form.servername);
    maker.AddValue("isexclude", form.isexclude);
    maker.AddValue("usefilter", form.usefilter ? 1 : 0);
    maker.AddValue("filters", form.filters);
    maker.AddValue("databases", form.databases);
    maker.AddValue("backuppath", form.backuppath);
    maker.AddValue("contenttype", form.contenttype);
    maker.AddValue("defcharset", form.defcharset);
    maker.AddValue("outputfiletype", form.outputfiletype);
    maker.AddValue("backup_format", form.backup_format);
    maker.AddValue("tablelevel", form.tablelevel);
    maker.AddValue("backupoptions", form.backupoptions);
    maker.AddValue("iscompress", form.iscompress);
    maker.AddValue("compresslevel", form.compresslevel);
    maker.AddValue("encryptbackup", form.encryptbackup);
    // The agent reads the key as stored, also when encryption is off.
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

std::optional<std::string> save_backup_job(const TBackupJobForm& form, const TJobIdentity& identity)
{
    TSqlMaker maker("tbljob", 0);
    add_backup_job_columns(form, Now(), maker);
    return save_job(maker, identity);
}
