#pragma once
// A backup file is written under a temporary name beside its final one and takes
// the final name only when its item succeeded, so a killed, cancelled or failed
// item never leaves a file that passes for a whole backup. The temporary name
// carries the job's id, and its writer holds a lock on it until the file is
// settled: a later run of the job clears what a killed run left, never the file of
// a run that is still writing. Meanwhile the writer holds the final name by a claim,
// an empty file beside it that it made exclusively and locks, so that no other run,
// of this job or another, picks that name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "<final>.<job id>.part", the final name cut to keep it a legal name (the part
// name of any final name that fits the file system fits too).
std::string backup_part_path(const std::string& final_path, int32_t jobid);

// "<final>.claim.part", cut as a part name is: the claim of a final name.
std::string backup_claim_path(const std::string& final_path);

// Whether a name is held elsewhere than on the disk, such as by a catalogue row.
using TNameHeld = std::function<bool(const std::string& name)>;

// Claims `stem + extension`, or "stem (2)" + extension, "(3)" ... when that exists,
// another writer holds it or `held` (when given) says so, and creates its temporary
// file exclusively; both stay locked until the backup is published or discarded.
// Returns the final name, or empty with the system's reason in `error`.
std::string reserve_backup_part(const std::string& stem, const std::string& extension, int32_t jobid,
                                std::string& error, const TNameHeld& held = nullptr);

// The spill file of an archive writer in `folder` (ending in "/"), reserved as a
// backup's temporary file is but readable by its owner alone: its name for
// backup_part_path and discard_backup_part, or empty with the reason in `error`.
std::string reserve_spill_part(const std::string& folder, int32_t jobid, std::string& error);
// Whether a file name is that of a spill file, whichever job's.
bool is_spill_part_name(const std::string& name);

// Gives the finished temporary file its final name, never replacing a file, and
// lets go of the claim; false with the system's reason in `error` (the temporary
// file is then removed).
bool publish_backup_part(const std::string& final_path, int32_t jobid, std::string& error);
// Removes the temporary file of an item that did not succeed, and its claim.
void discard_backup_part(const std::string& final_path, int32_t jobid);

// The job's temporary files, and the spill files and claims of any job, under
// `folder` down to `depth` folder levels that no living writer holds, left by a run
// that was killed; returns the paths removed but the claims.
std::vector<std::string> remove_leftover_parts(const std::string& folder, int32_t jobid, int depth);
