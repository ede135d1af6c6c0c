#pragma once
// The status every engine gives its run from how its items went.
#include "catalog/records.h"

// Partly succeeded also when no item counted either way.
inline int job_status_of(bool cancelled, bool any_succeeded, bool any_failed)
{
    if (cancelled) return JOB_STATE_CANCELED;
    if (any_succeeded && !any_failed) return JOB_STATE_SUCCEEDED;
    if (!any_succeeded && any_failed) return JOB_STATE_FAILED;
    return JOB_STATE_PARTLY;
}
