/*
 * Backs the synchronisation job editor without its window. It covers the charset list with a
 * leading default entry, loading a tbljob row into the form, the checks of OK, and the columns and
 * save of the row. The parts the form shares with its base (backup path, compression, schedule,
 * other settings, notification) are loaded, checked and written by the job helpers. This file adds
 * the sync selection, the charset and the on-the-fly switch. save_sync_job writes without
 * checking, so validate_sync_job must pass first.
 */
#include "manager/base/sync_job_form.h"

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"
#include "platform/text_utils.h"

std::vector<std::string> sync_charset_items()
{
    std::vector<std::string> items = backup_charset_items();
    items.insert(items.begin(), mtext::kDefaultCharset);
    return items;
}

std::string sync_charset_entry(const std::string& text)
{
    // The match returns the list's own spelling of the entry. A stored charset found in no entry
    // gives an empty text.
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
    // Only codes 0 to 2 are taken; any other value keeps the form's default.
    if (content >= 0 && content <= 2) form.contenttype = content;
    form.defcharset = sync_charset_entry(text("defcharset"));
    // The combo text follows the entry, so an unknown stored charset shows empty. A job that is
    // not on the fly then fails the charset check.
    form.charset_text = form.defcharset;
    // Any nonzero syncmode reads as on the fly, which matches the 1 that the save writes.
    form.on_the_fly = number("syncmode") != 0;
    load_job_backup_path(*q, form);
    form.namerule = text("namerule");
    form.backupoptions = text("backupoptions");
    load_job_compress_encrypt(*q, form);
    load_job_schedule(*q, form);
    load_job_other_settings(*q, form);
    load_job_notify(*q, form);
    form.resbackups = text("resbackups");
    const int32_t exclude = number("isexclude");
    // isexclude 0 means include and 1 means exclude, the reverse of what add_sync_job_columns
    // writes. Any other value keeps the default.
    if (exclude == 0 || exclude == 1) form.selection.include = exclude == 0;
    // Only usefilter 1 selects filter mode; 0 or any other value gives the tree.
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
    // The filter text is tested untrimmed, so blanks alone count as a filter.
    if (!form.selection.tree_mode && form.filters.empty()) return mtext::kSpecifyFilter;
    if (auto error = validate_sync_selection(form.selection)) return error;
    // A job synced on the fly skips the path, charset and compression checks.
    if (!form.on_the_fly) {
        if (auto error = check_job_backup_path(form)) return error;
        if (trim_text(form.charset_text).empty()) return mtext::kSelectCharset;
        if (auto error = check_job_compress_encrypt(form, TConfirmCheck::Always)) return error;
    }
    if (auto error = check_job_schedule(form)) return error;
    // The message quotes the name as typed.
    if (job_name_taken(name, identity)) return mtext::kJobNameTakenBefore + form.jobname + mtext::kJobNameTakenAfter;
    // The notification check comes last, and its result is the function's result.
    return check_job_notify(form);
}

void add_sync_job_columns(const TSyncJobForm& form, TDateTime now, TSqlMaker& maker)
{
    const TSyncSelectionText selection = save_sync_selection(form.selection, form.overwrite);
    add_dump_job_columns(TJobType::Sync, form, now, maker);
    maker.AddValue("isexclude", form.selection.include ? 0 : 1);
    maker.AddValue("usefilter", form.selection.tree_mode ? 0 : 1);
    // resbackups, servername and databases take the XML, the source server and the display text
    // that save_sync_selection built from the panel's choice.
    maker.AddValue("resbackups", selection.xml);
    maker.AddValue("servername", selection.source);
    maker.AddValue("databases", selection.display);
    maker.AddValue("syncmode", form.on_the_fly ? 1 : 0);
}

std::optional<std::string> save_sync_job(const TSyncJobForm& form, const TJobIdentity& identity)
{
    // A dump-options error kept on the form stops the save before any SQL is built.
    if (form.backupoptions_error) return form.backupoptions_error;
    TSqlMaker maker("tbljob");
    // The current time is read here and passed in, so add_sync_job_columns works with any given
    // time.
    add_sync_job_columns(form, Now(), maker);
    return save_job(maker, identity);
}
