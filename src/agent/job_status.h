#pragma once
// The status of a job run: what every engine gives its run from how its items went,
// and how the job log and the mail name it.
#include <string>

#include "catalog/records.h"

// Partly succeeded also when no item counted either way.
inline int job_status_of(bool cancelled, bool any_succeeded, bool any_failed)
{
    if (cancelled) return JOB_STATE_CANCELED;
    if (any_succeeded && !any_failed) return JOB_STATE_SUCCEEDED;
    if (!any_succeeded && any_failed) return JOB_STATE_FAILED;
    return JOB_STATE_PARTLY;
}

// 1 "Some of database succeeded.", 2 "Failed", 3 "Canceled", else "Succeeded".
std::string job_status_text(int status);
// The job log's "[Succeeded]", "[No all succeeded.]", "[Failed]", "[Canceled]".
std::string job_status_mark(int status);
