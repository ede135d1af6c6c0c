#pragma once
// What the backup and synchronisation editors hold alike without their windows:
// the sections they share and the fields both write to the same columns, and the
// one writer of those columns.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "catalog/records.h"
#include "manager/base/job_backup_path.h"
#include "manager/base/job_compress_encrypt.h"
#include "manager/base/job_notify.h"
#include "manager/base/job_other_settings.h"
#include "manager/base/job_schedule.h"
#include "manager/base/manager_texts.h"
#include "platform/datetime.h"

class TSqlMaker;

struct TDumpJobForm : TJobBackupPath, TJobCompressEncrypt, TJobSchedule, TJobNotify, TJobOtherSettings {
    // A new job's name and filters, which differ by editor.
    TDumpJobForm(std::string new_jobname, std::string new_filters)
        : jobname(std::move(new_jobname)), filters(std::move(new_filters))
    {
    }

    std::string jobname;  // as typed
    std::string description;
    std::string filters;      // one filter a line
    std::string namerule;     // the name rule panel's text
    int32_t contenttype = 2;  // 0 structure, 1 data, 2 both
    std::string defcharset = mtext::kDefaultCharset;
    // The dump options panel's text, or why it could not be made.
    std::string backupoptions;
    std::optional<std::string> backupoptions_error;
};

// `jobtype`, the columns of the fields above and those of the shared sections,
// each value bound. `nextruntime` is what the service would plan for the schedule
// at `now`.
void add_dump_job_columns(TJobType jobtype, const TDumpJobForm& form, TDateTime now, TSqlMaker& maker);
