/*
 * Loads a job's notification columns, checks the Notify tab, and writes the columns back. The
 * check also fills in a default subject, so running it before the write keeps an empty subject
 * from being saved.
 */
#include "manager/base/job_notify.h"

#include "catalog/sqlmaker.h"
#include "manager/base/tdm.h"

void load_job_notify(const TSqliteQuery& row, TJobNotify& notify)
{
    const int32_t mode = Tdm::field_as_int(row, "useemail");
    // Example: a stored 5 or -1 loads as 0 (never).
    notify.useemail = mode == kNotifyAlways || mode == kNotifyOnFailure ? mode : kNotifyNever;
    notify.mailto = Tdm::field_as_string(row, "mailto");
    notify.mailcc = Tdm::field_as_string(row, "mailcc");
    notify.mailsubject = Tdm::field_as_string(row, "mailsubject");
    notify.mailattachlog = Tdm::field_as_int(row, "mailattachlog") == 1;
    notify.mailserverid = Tdm::field_as_int(row, "mailserverid");
}

std::optional<std::string> check_job_notify(TJobNotify& notify)
{
    if (notify.useemail != kNotifyNever && !notify.mail_server_chosen) return mtext::kSelectMailServer;
    if (notify.useemail != kNotifyNever && notify.mailto.empty()) return mtext::kSendToEmpty;
    if (notify.mailsubject.empty()) notify.mailsubject = mtext::kDefaultSubject;
    return std::nullopt;
}

void add_job_notify_columns(const TJobNotify& notify, TSqlMaker& maker)
{
    maker.AddValue("useemail", notify.useemail);
    maker.AddValue("mailto", notify.mailto);
    maker.AddValue("mailcc", notify.mailcc);
    maker.AddValue("mailsubject", notify.mailsubject);
    maker.AddValue("mailattachlog", notify.mailattachlog);
    // With no server chosen, any leftover mailserverid is written as 0.
    maker.AddValue("mailserverid", notify.mail_server_chosen ? notify.mailserverid : 0);
}
