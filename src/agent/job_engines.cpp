#include "agent/job_engines.h"

#include "agent/backup_job.h"
#include "agent/job_log.h"
#include "agent/restore_job.h"
#include "agent/sync_job.h"
#include "catalog/records.h"

void run_job_engine(TtblJob& job, TJobContext* context)
{
    switch (job.jobtype) {
    case JOB_TYPE_BACKUP: run_backup_job(job, context); break;
    case JOB_TYPE_RESTORE: run_restore_job(job, context); break;
    case JOB_TYPE_SYNC: run_sync_job(job, context); break;
    default:
        // A job that runs nothing must not read as succeeded.
        write_error_line(context, "Unknown job type %d.", job.jobtype);
        job.status = JOB_STATE_FAILED;
        break;
    }
}
