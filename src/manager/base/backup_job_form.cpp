/*
 * Supports the backup job editor. It builds the padded charset list, reads one tbljob row into a
 * TBackupJobForm, runs OK's checks in order and turns the form into column values for saving. The
 * parts common to dump jobs (path, compression, schedule, notification, shared columns) come from
 * the load_job_*, check_job_* and add_dump_job_columns helpers. This file adds only the backup
 * fields.
 */
#include "manager/base/backup_job_form.h"

#include <algorithm>

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/datetime.h"
#include "platform/text_utils.h"

std::vector<std::string> backup_charset_items()
{
    std::vector<std::string> items;
    for (const char* name : mtext::kCharsetNames) {
        std::string item = name;
        // Names shorter than 27 characters are padded with blanks; longer names keep their length.
        item.resize(std::max<size_t>(item.size(), 27), ' ');
        items.push_back(item);
    }
    // Cuts the last entry to 26 characters, shortening it even if it was longer; kCharsetNames
    // must be non-empty for back().
    items.back().resize(26);
    return items;
}

TJobLoad load_backup_job(int32_t id, TBackupJobForm& form)
{
    auto q = dm->open_query("select * from tbljob where id=?", {id});
    // A null query means it failed, and Eof means no row has that id.
    if (!q) return TJobLoad::Failed;
    if (q->Eof()) return TJobLoad::Missing;
    const auto number = [&](const char* name) { return Tdm::field_as_int(*q, name); };
    const auto text = [&](const char* name) { return Tdm::field_as_string(*q, name); };

    load_job_backup_path(*q, form);
    form.contenttype = number("contenttype");
    form.defcharset = text("defcharset");
    // Any stored value other than 0 is read as 1.
    form.outputfiletype = number("outputfiletype") == 0 ? 0 : 1;
    form.tablelevel = number("tablelevel") == 1;
    form.backupoptions = text("backupoptions");
    load_job_compress_encrypt(*q, form);
    load_job_schedule(*q, form);
    load_job_other_settings(*q, form);
    form.servername = text("servername");
    form.databases = text("databases");
    const int32_t exclude = number("isexclude");
    // Stored values other than 0 and 1 keep what the form already held.
    if (exclude == 0 || exclude == 1) form.isexclude = exclude;
    form.usefilter = number("usefilter") == 1;
    form.filters = text("filters");
    form.jobname = text("jobname");
    form.description = text("description");
    form.namerule = text("namerule");
    load_job_notify(*q, form);
    return TJobLoad::Loaded;
}

std::optional<std::string> validate_backup_job(TBackupJobForm& form, const TJobIdentity& identity)
{
    const std::string name = trim_text(form.jobname);
    if (name.empty()) return mtext::kJobNameRequired;
    if (!form.server_selected) return mtext::kSelectServer;
    // The tree panel's error counts only when the tree is used to include databases; exclude mode
    // and filters skip it.
    if (!form.usefilter && form.isexclude == 0 && form.selection_error) return form.selection_error;
    if (form.usefilter && form.filters.empty()) return mtext::kSpecifyFilter;
    if (auto error = check_job_backup_path(form)) return error;
    if (trim_text(form.defcharset).empty()) return mtext::kSelectCharset;
    if (auto error = check_job_compress_encrypt(form, TConfirmCheck::WhenEncrypting)) return error;
    if (auto error = check_job_schedule(form)) return error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    return check_job_notify(form);
}

void add_backup_job_columns(const TBackupJobForm& form, TDateTime now, TSqlMaker& maker)
{
    add_dump_job_columns(TJobType::Backup, form, now, maker);
    maker.AddValue("servername", form.servername);
    maker.AddValue("isexclude", form.isexclude);
    maker.AddValue("usefilter", form.usefilter ? 1 : 0);
    maker.AddValue("databases", form.databases);
    maker.AddValue("outputfiletype", form.outputfiletype);
    maker.AddValue("tablelevel", form.tablelevel);
}

std::optional<std::string> save_backup_job(const TBackupJobForm& form, const TJobIdentity& identity)
{
    // A number edit of the dump options that holds no number stops the save.
    if (form.backupoptions_error) return form.backupoptions_error;
    TSqlMaker maker("tbljob");
    add_backup_job_columns(form, Now(), maker);
    return save_job(maker, identity);
}
