#pragma once
// The "Notify" section of the job editors without its window: when the job's
// report is mailed, to whom and through which mail server, its checks and the
// columns it writes. Every job editor has it, in the same form.
#include <cstdint>
#include <optional>
#include <string>

#include "manager/base/manager_texts.h"

class TSqlMaker;
class TSqliteQuery;

// Notification codes (`useemail`).
enum TMailNotify { kNotifyNever = 0, kNotifyAlways = 1, kNotifyOnFailure = 2 };

// The "Notify" tab of a job editor as it stands.
struct TJobNotify {
    int32_t useemail = kNotifyNever;
    bool mail_server_chosen = false;  // an item after "< Please selecte ... ... >"
    int32_t mailserverid = 0;         // of the chosen mail server
    std::string mailto;
    std::string mailcc;
    std::string mailsubject = mtext::kDefaultSubject;
    bool mailattachlog = false;
};

// The row's notification columns; a `useemail` outside 1 and 2 reads as never.
void load_job_notify(const TSqliteQuery& row, TJobNotify& notify);
// The tab's checks in their order (mail server, then "Send To"); when both pass
// an empty subject becomes "<default>".
std::optional<std::string> check_job_notify(TJobNotify& notify);
// `useemail`, `mailto`, `mailcc`, `mailsubject`, `mailattachlog`, `mailserverid`.
void add_job_notify_columns(const TJobNotify& notify, TSqlMaker& maker);
