#include "agent/job_engines.h"

#include "agent/backup_job.h"
#include "agent/job_log.h"
#include "agent/job_thread.h"
#include "agent/restore_job.h"
#include "catalog/records.h"

void run_job_engine(TtblJob& job, TJobThread* thread)
{
    switch (job.jobtype) {
    case JOB_TYPE_BACKUP:
        run_backup_job(job, thread);
        break;
    case JOB_TYPE_RESTORE:
        run_restore_job(job, thread);
        break;
    // The synchronisation engine (run_sync_job) is still to come.
    case JOB_TYPE_SYNC:
        write_error_line(thread, "Job type %s is not supported by this agent.", job_type_text(job.jobtype).c_str());
        job.status = JOB_STATE_FAILED;
        break;
    default:
        // A job that runs nothing must not read as succeeded.
        write_error_line(thread, "Unknown job type %d.", job.jobtype);
        job.status = JOB_STATE_FAILED;
        break;
    }
}
