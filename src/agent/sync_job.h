#pragma once
// The synchronisation engine: a job of type 2 pipes the dump of each item from the
// source server into `mysql` on the target, in keep mode also into a copy that is
// recorded like a backup; old backups and reports are purged after the items.
#include <cstdint>

class TtblJob;
class TJobContext;
class DB_SYNC_DATA;
struct TSyncPlan;

// The job status (0 succeeded, 1 partly, 2 failed, 3 cancelled), also kept in the job.
int run_sync_job(TtblJob& job, TJobContext* context);

bool prepare_sync_job(TtblJob& job, TJobContext* context, TSyncPlan& plan);
bool read_source_version(TJobContext* context, DB_SYNC_DATA& item);
int run_sync_items(TtblJob& job, TJobContext* context, TSyncPlan& plan);
