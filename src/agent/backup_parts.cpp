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

// A short name of its own: any archive name that fits the file system must do.
constexpr char kSpillStem[] = "dump";
constexpr char kSpillExtension[] = ".spill";

bool all_digits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The temporary files this process is filling, each with the descriptor that holds
// its lock. The lock belongs to that descriptor alone, so the writers may open and
// close the file as they like; the kernel lets go of it when the process dies.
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

std::string reserve_backup_part(const std::string& stem, const std::string& extension, int32_t jobid,
                                std::string& error, unsigned mode)
{
    int lost = 0;
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? stem + extension : stem + " (" + std::to_string(n) + ")" + extension;
        if (name_exists(name)) continue;
        if (errno != ENOENT) {
            error = system_error_text(errno);
            return "";
        }
        const std::string part = backup_part_path(name, jobid);
        int fd = -1, code = 0;
        const TPartClaim claim = claim_part_file(part, fd, code, mode);
        // A run that ended in this folder may have taken it back, empty, after this
        // run had made sure of it.
        if (claim == TPartClaim::kFailed && code == ENOENT && ++lost < 100 && create_dir_tree(folder_part(part))) {
            --n;
            continue;
        }
        if (claim == TPartClaim::kFailed) {
            error = system_error_text(code);
            return "";
        }
        if (claim == TPartClaim::kExists) continue;
        if (claim == TPartClaim::kLost) {
            // Removed under us by a clean-up: the name itself is still free.
            if (++lost < 100) --n;
            continue;
        }
        part_locks().hold(part, fd);
        // Another run of the job may have published this name between the first
        // look and the claim: its file is never replaced.
        if (name_exists(name)) {
            discard_backup_part(name, jobid);
            continue;
        }
        return name;
    }
    error = system_error_text(EEXIST);
    return "";
}

std::string reserve_spill_part(const std::string& folder, int32_t jobid, std::string& error)
{
    return reserve_backup_part(folder + kSpillStem, kSpillExtension, jobid, error, 0600);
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
    return published;
}

void discard_backup_part(const std::string& final_path, int32_t jobid)
{
    const std::string part = backup_part_path(final_path, jobid);
    remove_name(part);
    part_locks().release(part);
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
        const bool ours = path.ends_with(suffix) || is_spill_part_name(it->path().filename().string());
        if (ours && remove_unheld_part_file(path)) removed.push_back(path);
    }
    return removed;
}
