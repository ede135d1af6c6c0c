#pragma once
// Hands a loaded job to the engine of its type. The backup, restore and
// synchronisation engines are entered from here and nowhere else; each returns
// after setting the job status and stops early with 3 when the run is asked to.
class TtblJob;
class TJobContext;

void run_job_engine(TtblJob& job, TJobContext* context);
