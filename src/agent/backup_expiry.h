#pragma once
// A job's own old backups go after a run: files older than the job's purge period
// are deleted with their tblbackups rows. Rows of other jobs and imports stay.
#include <cstdint>

#include "platform/datetime.h"

class TtblJob;
class TJobContext;

// The start time moved back by `period` steps of the unit (0 minutes, 1 hours,
// 2 days, 3 weeks, 4 calendar months); any other unit leaves it as it is.
TDateTime expiry_limit(TDateTime start_time, int32_t period, int32_t unit);
// "minute(s)" ... "month(s)", empty for any other unit.
const char* period_unit_word(int32_t unit);

// Acts only when the job's purge switch is exactly 1. Ends between two rows at a
// stop, and at a row the catalogue keeps; false when a stop cut it short.
bool purge_expired_backups(TtblJob& job, TJobContext* context);
