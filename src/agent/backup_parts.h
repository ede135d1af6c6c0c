#pragma once
// A backup file is written under a temporary name beside its final one and takes
// the final name only when its item succeeded, so a killed, cancelled or failed
// item never leaves a file that passes for a whole backup. The temporary name
// carries the job's id, and its writer holds a lock on it until the file is
// settled: a later run of the job clears what a killed run left, never the file of
// a run that is still writing.
#include <cstdint>
#include <string>
#include <vector>

// "<final>.<job id>.part", the final name cut to keep it a legal name (the part
// name of any final name that fits the file system fits too).
std::string backup_part_path(const std::string& final_path, int32_t jobid);

// Picks `stem + extension`, or "stem (2)" + extension, "(3)" ... when that exists or
// another writer fills it, creates its temporary file exclusively and locks it until
// it is published or discarded. Returns the final name, or empty with the system's
// reason in `error`.
std::string reserve_backup_part(const std::string& stem, const std::string& extension, int32_t jobid,
                                std::string& error, unsigned mode = 0666);

// The spill file of an archive writer in `folder` (ending in "/"), reserved as a
// backup's temporary file is but readable by its owner alone: its name for
// backup_part_path and discard_backup_part, or empty with the reason in `error`.
std::string reserve_spill_part(const std::string& folder, int32_t jobid, std::string& error);
// Whether a file name is that of a spill file, whichever job's.
bool is_spill_part_name(const std::string& name);

// Gives the finished temporary file its final name, never replacing a file; false
// with the system's reason in `error` (the temporary file is then removed).
bool publish_backup_part(const std::string& final_path, int32_t jobid, std::string& error);
// Removes the temporary file of an item that did not succeed.
void discard_backup_part(const std::string& final_path, int32_t jobid);

// The job's temporary files, and the spill files of any job, under `folder` down to
// `depth` folder levels that no living writer holds, left by a run that was killed;
// returns the paths removed.
std::vector<std::string> remove_leftover_parts(const std::string& folder, int32_t jobid, int depth);
