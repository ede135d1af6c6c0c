#pragma once
// The synchronisation job editor without its window: what its controls hold (the
// panels' texts included), loading one tbljob row into it, the checks of OK in
// their order, and the row it saves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/base/backup_job_form.h"
#include "manager/base/dump_job_form.h"
#include "manager/base/job_editing.h"
#include "manager/base/manager_texts.h"
#include "manager/base/sync_selection.h"
#include "platform/datetime.h"

class TSqlMaker;

// The editor's inputs as they stand; the defaults are those of a new job. What
// it shares with the backup editor is its base; its `defcharset` is the chosen
// entry, empty when none is.
struct TSyncJobForm : TDumpJobForm {
    TSyncJobForm() : TDumpJobForm(mtext::kDefaultSyncJobName, mtext::kSyncDefaultFilters) {}

    // "Source && Destination"
    std::string resbackups;  // as loaded; the panel applies it
    TSyncChoice selection;   // the panel as it stands when OK is clicked
    bool overwrite = false;
    // "Sync Settings"
    std::string charset_text = mtext::kDefaultCharset;  // the combo's text, maybe typed
    bool on_the_fly = true;
};

// "<Default>" and then the charsets of the backup editor, padded as stored.
std::vector<std::string> sync_charset_items();
// The entry whose text is `text` without regard to case; empty when none is.
std::string sync_charset_entry(const std::string& text);

// Fills the form from the row of `id`. Failed (the query failed and the module
// has shown why) and Missing leave the form as it was.
TJobLoad load_sync_job(int32_t id, TSyncJobForm& form);

// The checks of OK in their order; the first failing one's message. When all
// pass, an empty subject becomes "<default>".
std::optional<std::string> validate_sync_job(TSyncJobForm& form, const TJobIdentity& identity);

// Every column the editor writes, each value bound.
void add_sync_job_columns(const TSyncJobForm& form, TDateTime now, TSqlMaker& maker);

// Saves the checked form as a new row or over the identity's row, then writes the
// schedule notice. Nothing when saved, else the message to show. Dump options
// that could not be made are that message, and nothing is written.
std::optional<std::string> save_sync_job(const TSyncJobForm& form, const TJobIdentity& identity);
