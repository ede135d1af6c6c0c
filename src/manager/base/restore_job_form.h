#pragma once
// The restore job editor without its window: what its controls hold (the
// panels' texts included), loading one tbljob row into it, the checks of OK in
// their order, and the row it saves.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manager/base/job_editing.h"
#include "manager/base/job_notify.h"
#include "manager/base/job_schedule.h"
#include "manager/base/manager_texts.h"
#include "platform/datetime.h"

class TSqlMaker;

// The editor's inputs as they stand; the defaults are those of a new job. The
// sections it shares with the other job editors are its bases.
struct TRestoreJobForm : TJobSchedule, TJobNotify {
    // "General"
    std::string jobname = mtext::kDefaultRestoreJobName;  // as typed
    std::string description;
    // "Backups": the selection panel's restore XML and display text, or why the
    // panel could not store its edits.
    std::string resbackups;
    std::string databases;
    std::optional<std::string> selection_error;
    // "Descrypt": in list order; empty ones are kept.
    std::vector<std::string> passwords;
};

// Fills the form from the row of `id`; the restore XML is taken as stored for
// the selection panel to read.
TJobLoad load_restore_job(int32_t id, TRestoreJobForm& form);

// The checks of OK in their order; the first failing one's message. When all
// pass, an empty subject becomes "<default>".
std::optional<std::string> validate_restore_job(TRestoreJobForm& form, const TJobIdentity& identity);

// Every column the editor writes, each value bound. `nextruntime` is what the
// service would plan for the schedule at `now`.
void add_restore_job_columns(const TRestoreJobForm& form, TDateTime now, TSqlMaker& maker);

// Saves the checked form as a new row or over the identity's row, then writes
// the schedule notice. Nothing when saved, else the message to show.
std::optional<std::string> save_restore_job(const TRestoreJobForm& form, const TJobIdentity& identity);

// How the password list shows a password: its first character, then "**********".
std::string password_item_text(const std::string& password);
