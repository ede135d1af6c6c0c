#pragma once
// Deleting the job reports older than the user's report settings at the end of a
// run: the catalogue rows with their files, then any other old file of the folder.
// The backup, restore and synchronisation engines call it; it writes its progress
// into the job log.
#include "agent/report_retention.h"

class TtblJob;
class TJobContext;

// Settings from "Halvora.ini" beside the programs. Ends between two rows or files at
// a stop, and at a row the catalogue keeps; false when a stop cut it short.
bool purge_old_reports(TtblJob& job, TJobContext* context);

// The same with the settings given and the cutoff taken from `now`.
bool purge_reports(TJobContext* context, const TReportSettings& settings, TDateTime now);
