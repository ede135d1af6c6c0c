#include "manager/base/restore_job_form.h"

#include <QString>

#include "catalog/settings_texts.h"
#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"
#include "schedule/schefunction.h"

TJobLoad load_restore_job(int32_t id, TRestoreJobForm& form)
{
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    if (!q) return TJobLoad::Failed;
    if (q->Eof()) return TJobLoad::Missing;
    form.jobname = Tdm::field_as_string(*q, "jobname");
    form.description = Tdm::field_as_string(*q, "description");
    form.resbackups = Tdm::field_as_string(*q, "resbackups");
    form.databases = Tdm::field_as_string(*q, "databases");
    form.passwords = parse_password_list(Tdm::field_as_string(*q, "descryptpwdlist"));
    form.use_schedule = Tdm::field_as_int(*q, "use_schedule") == 1;
    form.schedule = Tdm::field_as_string(*q, "schedule");
    load_job_notify(*q, form.notify);
    return TJobLoad::Loaded;
}

std::optional<std::string> validate_restore_job(TRestoreJobForm& form, const TJobIdentity& identity)
{
    const std::string name = trim_text(form.jobname);
    if (name.empty()) return mtext::kJobNameRequired;
    if (form.selection_error) return form.selection_error;
    if (form.use_schedule && form.schedule_error) return form.schedule_error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    return check_job_notify(form.notify);
}

void add_restore_job_columns(const TRestoreJobForm& form, TDateTime now, TSqlMaker& maker)
{
    maker.AddValue("jobtype", 1);
    maker.AddValue("jobname", trim_text(form.jobname));
    maker.AddValue("description", trim_text(form.description));
    maker.AddValue("resbackups", form.resbackups);
    maker.AddValue("databases", form.databases);
    maker.AddValue("descryptpwdlist", password_list_text(form.passwords));
    maker.AddValue("use_schedule", form.use_schedule);
    maker.AddValue("schedule", form.schedule);
    maker.AddValue("nextruntime", schedule_nextruntime_text(form.use_schedule, form.schedule, now));
    add_job_notify_columns(form.notify, maker);
}

std::optional<std::string> save_restore_job(const TRestoreJobForm& form, const TJobIdentity& identity)
{
    TSqlMaker maker("tbljob", 0);
    add_restore_job_columns(form, Now(), maker);
    return save_job(maker, identity);
}

std::string password_item_text(const std::string& password)
{
    const QString text = QString::fromStdString(password);
    // A whole character, also one outside the basic plane.
    const int first = text.isEmpty() ? 0 : (text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
    return text.left(first).toStdString() + mtext::kPasswordMask;
}
