#pragma once
// The purges at the end of a run, above the backup expiry and the report retention.
class TtblJob;
class TJobContext;

// The job's expired backups when `backups`, then the old reports. A stop that cuts
// either short cancels the run.
void purge_after_run(TtblJob& job, TJobContext* context, bool backups);
