#pragma once
// A file written under a temporary name is created exclusively and locked (flock)
// by its writer until it takes its final name or is removed. The kernel lets go of
// the lock when the writer dies, even by SIGKILL, so a clean-up tells a dead
// writer's leftover (its lock can be taken) from a living writer's file.
#include <string>

enum class TPartClaim {
    kTaken,   // created and locked
    kExists,  // the name is taken
    kLost,    // a clean-up removed the new file before its lock was taken: try again
    kFailed,  // `error` holds the system's error number
};

// Creates `path` exclusively (never through a link) with `mode` less the umask, for
// reading and writing, and locks it. kTaken: `fd` is the new file; the lock lasts
// while it or a duplicate of it stays open.
TPartClaim claim_part_file(const std::string& path, int& fd, int& error, unsigned mode = 0666);

// Removes `path` when it is a regular file whose lock no writer holds; the lock is
// taken before the name is looked at once more, so a file that took its final name
// meanwhile stays.
bool remove_unheld_part_file(const std::string& path);

// `path` + `suffix`, with the last level cut where it would outgrow the file
// system's limit on a name (NAME_MAX bytes). The cut text is replaced by "~" and a
// digest of the whole name, so two long names that share their start keep apart,
// and the suffix stays whole, so a clean-up still finds the file by it.
std::string part_name_beside(const std::string& path, const std::string& suffix);

// Whether a name is one that part_name_beside cut (it ends in "~" and the digest).
bool part_name_was_cut(const std::string& name);
