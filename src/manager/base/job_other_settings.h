#pragma once
// The "Other" section of the backup and synchronisation editors without its
// window: the extra mysqldump options and the expiry of old backups, and the
// columns it writes. Nothing in it can be wrong.
#include <cstdint>
#include <string>

class TSqlMaker;
class TSqliteQuery;

struct TJobOtherSettings {
    bool purebackup = false;  // "Auto delete backup older than"
    int32_t expiredperiod = 60;
    int32_t periodunit = 2;     // 0 minutes, 1 hours, 2 days, 3 weeks, 4 months
    std::string extra_options;  // one option a line
};

void load_job_other_settings(const TSqliteQuery& row, TJobOtherSettings& other);
// `purebackup`, `expiredperiod`, `periodunit`, `extra_options`.
void add_job_other_settings_columns(const TJobOtherSettings& other, TSqlMaker& maker);
