#pragma once
// The backup job editor without its window: what its controls hold (the panels'
// texts included), loading one tbljob row into it, the checks of OK in their
// order, and the row it saves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/base/dump_job_form.h"
#include "manager/base/job_editing.h"
#include "manager/base/manager_texts.h"
#include "platform/datetime.h"

class TSqlMaker;

// The editor's inputs as they stand; the defaults are those of a new job. What
// it shares with the synchronisation editor is its base.
struct TBackupJobForm : TDumpJobForm {
    TBackupJobForm() : TDumpJobForm(mtext::kDefaultBackupJobName, mtext::kDefaultFilters) {}

    // "Databases"
    bool server_selected = false;
    std::string servername;                      // the selected server's name
    int32_t isexclude = 0;                       // item of "DB Selection": 0 include, 1 exclude
    bool usefilter = false;                      // "by filter" rather than the tree
    std::string databases;                       // the database panel's selection text
    std::optional<std::string> selection_error;  // the panel's check, when it fails
    // "Backup Settings"
    int32_t outputfiletype = 0;
    bool tablelevel = false;
};

// The charset list after "<Default>": each name filled up with blanks to 27
// characters, the last to 26, as the agent's charset table knows them.
std::vector<std::string> backup_charset_items();

// Fills the form from the row of `id`. Failed (the query failed and the module
// has shown why) and Missing leave the form as it was.
TJobLoad load_backup_job(int32_t id, TBackupJobForm& form);

// The checks of OK in their order; the first failing one's message. When all
// pass, an empty subject becomes "<default>".
std::optional<std::string> validate_backup_job(TBackupJobForm& form, const TJobIdentity& identity);

// Every column the editor writes, each value bound. `nextruntime` is what the
// service would plan for the schedule at `now`.
void add_backup_job_columns(const TBackupJobForm& form, TDateTime now, TSqlMaker& maker);

// Saves the checked form as a new row or over the identity's row, then writes
// the schedule notice. Nothing when saved, else the message to show. Dump options
// that could not be made are that message, and nothing is written.
std::optional<std::string> save_backup_job(const TBackupJobForm& form, const TJobIdentity& identity);
