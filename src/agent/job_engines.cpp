#include "agent/job_engines.h"

#include "agent/backup_job.h"
#include "agent/job_log.h"
#include "agent/restore_job.h"
#include "agent/sync_job.h"
#include "catalog/records.h"

void run_job_engine(TtblJob& job, TJobContext* context)
{
    switch (job.jobtype) {
    case TJobType::Backup: run_backup_job(job, context); return;
    case TJobType::Restore: run_restore_job(job, context); return;
    case TJobType::Sync: run_sync_job(job, context); return;
    }
    // A stored code of no type: a job that runs nothing must not read as succeeded.
    write_error_line(context, "Unknown job type %d.", job_type_code(job.jobtype));
    job.status = JOB_STATE_FAILED;
}
