#include "agent/run_end_purges.h"

#include "agent/backup_expiry.h"
#include "agent/report_purge.h"
#include "catalog/records.h"

void purge_after_run(TtblJob& job, TJobContext* context, bool backups)
{
    // A stop ends a purge between two rows, as it ends a run between two items.
    if ((backups && !purge_expired_backups(job, context)) || !purge_old_reports(job, context))
        job.status = JOB_STATE_CANCELED;
}
