#pragma once
// Deleting old job reports at the end of a run: the catalogue rows with their
// files, then any other old file of the report folder.
class TJobContext;

// Writes its progress into the job log.
void purge_old_reports(TJobContext* thread);
