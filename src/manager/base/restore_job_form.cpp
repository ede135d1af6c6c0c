/*
 * Loads, checks and saves one restore job row of tbljob. The restore fields (name, description,
 * selection XML and display text, passwords) are handled here, while the schedule and notification
 * columns go through the helpers of the TJobSchedule and TJobNotify bases. save_restore_job binds
 * every column through add_restore_job_columns and passes the maker to save_job.
 */
#include "manager/base/restore_job_form.h"

#include <QString>

#include "catalog/records.h"
#include "catalog/settings_texts.h"
#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"

TJobLoad load_restore_job(int32_t id, TRestoreJobForm& form)
{
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    // A null query means it failed; an empty result means no row has this id.
    if (!q) return TJobLoad::Failed;
    if (q->Eof()) return TJobLoad::Missing;
    form.jobname = Tdm::field_as_string(*q, "jobname");
    form.description = Tdm::field_as_string(*q, "description");
    form.resbackups = Tdm::field_as_string(*q, "resbackups");
    form.databases = Tdm::field_as_string(*q, "databases");
    form.passwords = parse_password_list(Tdm::field_as_string(*q, "descryptpwdlist"));
    load_job_schedule(*q, form);
    load_job_notify(*q, form);
    return TJobLoad::Loaded;
}

std::optional<std::string> validate_restore_job(TRestoreJobForm& form, const TJobIdentity& identity)
{
    const std::string name = trim_text(form.jobname);
    if (name.empty()) return mtext::kJobNameRequired;
    // A selection panel that could not store its edits stops OK before the schedule and name
    // checks run.
    if (form.selection_error) return form.selection_error;
    if (auto error = check_job_schedule(form)) return error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    return check_job_notify(form);
}

void add_restore_job_columns(const TRestoreJobForm& form, TDateTime now, TSqlMaker& maker)
{
    maker.AddValue("jobtype", job_type_code(TJobType::Restore));
    // The name is stored trimmed, the same form in which validate_restore_job checked it for
    // uniqueness.
    maker.AddValue("jobname", trim_text(form.jobname));
    maker.AddValue("description", trim_text(form.description));
    maker.AddValue("resbackups", form.resbackups);
    maker.AddValue("databases", form.databases);
    maker.AddValue("descryptpwdlist", password_list_text(form.passwords));
    add_job_schedule_columns(form, now, maker);
    add_job_notify_columns(form, maker);
}

std::optional<std::string> save_restore_job(const TRestoreJobForm& form, const TJobIdentity& identity)
{
    TSqlMaker maker("tbljob");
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
