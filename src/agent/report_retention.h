#pragma once
// The rules of deleting old job reports that need no catalogue: the cutoff of
// a period and unit, and the sweep of the report folder.
#include "platform/datetime.h"
#include "platform/report_settings.h"

#include <functional>
#include <string>

class TStopEvent;

// now minus the period in the unit (months keep the day, clamped to the month's
// end). False, with the cutoff at `now` and an empty unit text, for a unit outside
// 0 to 4 or a period below 1: then nothing is old enough to delete.
bool report_cutoff(int unit, int period, TDateTime now, TDateTime& cutoff, std::string& unit_text);

// Level 0/1/2 and text of one job log line.
using TReportLineSink = std::function<void(int level, const std::string& text)>;

// Deletes every plain file of the folder last written before the cutoff, writing
// the notice or error line of each, until `stop` (when given) is set; returns how
// many were deleted, or -1 when the folder cannot be listed.
int sweep_report_folder(const std::string& folder, TDateTime cutoff, const TReportLineSink& line,
                        const TStopEvent* stop = nullptr);
