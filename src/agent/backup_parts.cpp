#include "agent/backup_parts.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include "backupset/stream.h"
#include "platform/data_folder.h"
#include "platform/file_lock.h"
#include "platform/file_names.h"
#include "platform/part_files.h"

namespace fs = std::filesystem;

namespace {

std::string part_suffix(int32_t jobid) { return "." + std::to_string(jobid) + ".part"; }

// Beside a final name while a writer holds it: empty, and no job's own.
constexpr char kClaimSuffix[] = ".claim.part";

// A short name of its own: any archive name that fits the file system must do.
constexpr char kSpillStem[] = "dump";
constexpr char kSpillExtension[] = ".spill";

bool all_digits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The temporary files this process is filling and the claims of their final names,
// each with the descriptor that holds its lock. The lock belongs to that descriptor
// alone, so the writers may open and close the file as they like; the kernel lets go
// of it when the process dies.
class PartLocks {
public:
    void hold(const std::string& part, int fd)
    {
        std::lock_guard guard(mutex_);
        fds_[part] = fd;
    }
    void release(const std::string& part)
    {
        std::lock_guard guard(mutex_);
        auto it = fds_.find(part);
        if (it == fds_.end()) return;
        close_lock_file(it->second);
        fds_.erase(it);
    }
    // The descriptor that holds `part`, -1 when none does.
    int held(const std::string& part)
    {
        std::lock_guard guard(mutex_);
        auto it = fds_.find(part);
        return it == fds_.end() ? -1 : it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, int> fds_;
};

PartLocks& part_locks()
{
    static PartLocks locks;
    return locks;
}

}  // namespace

std::string backup_part_path(const std::string& final_path, int32_t jobid)
{
    return part_name_beside(final_path, part_suffix(jobid));
}

namespace {

// claim_part_file, which tries again when a run that ended in the folder took it
// back empty, or a clean-up removed the new file before its lock was taken.
TPartClaim claim_again_when_lost(const std::string& path, int& fd, int& code, unsigned mode)
{
    for (int tries = 0;; ++tries) {
        const TPartClaim claim = claim_part_file(path, fd, code, mode);
        const bool folder_gone = claim == TPartClaim::kFailed && code == ENOENT;
        if ((claim != TPartClaim::kLost && !folder_gone) || tries == 100) return claim;
        if (folder_gone && !create_dir_tree(folder_part(path))) return claim;
    }
}

// Lets go of a claim this process holds, and of its file.
void drop_claim(const std::string& claim)
{
    if (part_locks().held(claim) < 0) return;
    remove_name(claim);
    part_locks().release(claim);
}

// With `claim_final` the final name is claimed first, so that no writer of any job
// picks it while this one fills its temporary file.
std::string reserve_part(const std::string& stem, const std::string& extension, int32_t jobid, bool claim_final,
                         std::string& error, unsigned mode, const TNameHeld& held = nullptr)
{
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? stem + extension : stem + " (" + std::to_string(n) + ")" + extension;
        const std::string claim = backup_claim_path(name);
        int fd = -1, code = 0;
        if (claim_final) {
            const TPartClaim claimed = claim_again_when_lost(claim, fd, code, mode);
            if (claimed == TPartClaim::kExists || claimed == TPartClaim::kLost) continue;
            if (claimed == TPartClaim::kFailed) {
                error = system_error_text(code);
                return "";
            }
            part_locks().hold(claim, fd);
        }
        // Looked at only once claimed: a writer publishes before it lets go of its claim.
        const bool exists = name_exists(name);
        const int looked = errno;
        if (exists || looked != ENOENT) {
            drop_claim(claim);
            if (exists) continue;
            error = system_error_text(looked);
            return "";
        }
        if (held && held(name)) {
            drop_claim(claim);
            continue;
        }
        const std::string part = backup_part_path(name, jobid);
        const TPartClaim taken = claim_again_when_lost(part, fd, code, mode);
        if (taken == TPartClaim::kTaken) {
            part_locks().hold(part, fd);
            return name;
        }
        drop_claim(claim);
        // A part of the job under this name that a killed run left: the next name.
        if (taken == TPartClaim::kExists || taken == TPartClaim::kLost) continue;
        error = system_error_text(code);
        return "";
    }
    error = system_error_text(EEXIST);
    return "";
}

}  // namespace

std::string backup_claim_path(const std::string& final_path) { return part_name_beside(final_path, kClaimSuffix); }

std::string reserve_backup_part(const std::string& stem, const std::string& extension, int32_t jobid,
                                std::string& error, const TNameHeld& held)
{
    return reserve_part(stem, extension, jobid, true, error, 0666, held);
}

// A spill file never takes its final name: no claim to make.
std::string reserve_spill_part(const std::string& folder, int32_t jobid, std::string& error)
{
    return reserve_part(folder + kSpillStem, kSpillExtension, jobid, false, error, 0600);
}

// "dump.spill.<job id>.part" or "dump (<n>).spill.<job id>.part".
bool is_spill_part_name(const std::string& name)
{
    const std::string part = ".part", marker = std::string(kSpillExtension) + ".";
    if (!name.ends_with(part)) return false;
    const std::string bare = name.substr(0, name.size() - part.size());
    const size_t at = bare.rfind(marker);
    if (at == std::string::npos || !all_digits(bare.substr(at + marker.size()))) return false;
    const std::string stem = bare.substr(0, at), numbered = std::string(kSpillStem) + " (";
    if (stem == kSpillStem) return true;
    return stem.starts_with(numbered) && stem.ends_with(")") &&
           all_digits(stem.substr(numbered.size(), stem.size() - numbered.size() - 1));
}

bool publish_backup_part(const std::string& final_path, int32_t jobid, std::string& error)
{
    const std::string part = backup_part_path(final_path, jobid);
    // The part lies beside its final name, so this is a rename that replaces nothing.
    const bool published = move_file_no_replace(part, final_path);
    if (!published) {
        error = system_error_text(errno);
        remove_name(part);
    }
    part_locks().release(part);
    // Only now: until the name is filled, no other writer may pick it.
    drop_claim(backup_claim_path(final_path));
    return published;
}

void discard_backup_part(const std::string& final_path, int32_t jobid)
{
    const std::string part = backup_part_path(final_path, jobid);
    remove_name(part);
    part_locks().release(part);
    drop_claim(backup_claim_path(final_path));
}

std::vector<std::string> remove_leftover_parts(const std::string& folder, int32_t jobid, int depth)
{
    std::vector<std::string> removed;
    const std::string suffix = part_suffix(jobid);
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it.depth() >= depth) it.disable_recursion_pending();
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string path = it->path().string();
        // A dead writer's claim goes unsaid: it held no data. One with content is none of ours.
        if (path.ends_with(kClaimSuffix)) {
            if (it->file_size(ec) == 0) remove_unheld_part_file(path);
            continue;
        }
        const bool ours = path.ends_with(suffix) || is_spill_part_name(it->path().filename().string());
        if (ours && remove_unheld_part_file(path)) removed.push_back(path);
    }
    return removed;
}
