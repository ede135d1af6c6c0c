#include "backupset/optex.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/data_folder.h"
#include "platform/file_lock.h"
#include "platform/stop_event.h"

// One per lock file and process: an flock belongs to an open file description, so
// the threads of a process must share one descriptor and take turns on it here.
struct COptex::Shared {
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;  // default id: free within this process
    int recursion = 0;
    bool holds_file = false;  // the flock is taken (owner may still be acquiring it)
    int fd = -1;
    pid_t pid = 0;

    ~Shared() { close_lock_file(fd); }
};

namespace {

std::mutex g_registry_mutex;

std::map<std::string, std::weak_ptr<COptex::Shared>>& registry()
{
    static auto* map = new std::map<std::string, std::weak_ptr<COptex::Shared>>;
    return *map;
}

bool usableName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

COptex::COptex(const std::string& name, uint32_t spin_count, const std::string& folder)
{
    if (!usableName(name)) return;
    std::string dir = folder.empty() ? get_shared_data_path(kDataSubPath) : folder;
    add_trailing_backslash(dir);
    const std::string path = dir + name + ".lock";

    std::lock_guard<std::mutex> lock(g_registry_mutex);
    auto& slot = registry()[path];
    auto shared = slot.lock();
    // A forked child must not take over its parent's descriptor or ownership.
    if (!shared || shared->pid != this_process_id()) {
        const int fd = open_lock_file(path, 0660);
        if (fd < 0) return;
        shared = std::make_shared<Shared>();
        shared->fd = fd;
        shared->pid = this_process_id();
        slot = shared;
    }
    shared_ = std::move(shared);
    SetSpinCount(spin_count);
}

COptex::~COptex()
{
    if (!shared_) return;
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    shared_.reset();
}

bool COptex::IsValid() const { return shared_ != nullptr; }

// The kernel lock does not spin; the count is kept for callers that set it.
void COptex::SetSpinCount(uint32_t spin_count)
{
    if (std::thread::hardware_concurrency() != 1) spin_count_ = spin_count;
}

bool COptex::TryEnter()
{
    if (!shared_) return false;
    Shared& s = *shared_;
    const auto me = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.owner == me) {
        ++s.recursion;
        return true;
    }
    if (s.owner != std::thread::id()) return false;
    if (!lock_whole_file(s.fd, TLockWait::kNoWait)) return false;
    s.owner = me;
    s.recursion = 1;
    s.holds_file = true;
    return true;
}

void COptex::Enter() { Enter(nullptr); }

bool COptex::Enter(const TStopEvent* stop)
{
    // A stoppable wait looks at the stop this often.
    constexpr auto kStep = std::chrono::milliseconds(20);
    if (!shared_) return false;
    Shared& s = *shared_;
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.owner == me) {
        ++s.recursion;
        return true;
    }
    const auto free_here = [&] { return s.owner == std::thread::id(); };
    if (stop == nullptr) {
        s.released.wait(lock, free_here);
    } else {
        while (!s.released.wait_for(lock, kStep, free_here))
            if (stop->grace_over()) return false;
    }
    // Claim it for this thread before waiting on the other processes, so the
    // other threads here wait on the condition instead of on the file.
    s.owner = me;
    lock.unlock();
    bool taken = false;
    if (stop == nullptr) {
        taken = lock_whole_file(s.fd, TLockWait::kWait);
    } else {
        while (!(taken = lock_whole_file(s.fd, TLockWait::kNoWait)) && errno == EWOULDBLOCK && !stop->grace_over())
            std::this_thread::sleep_for(kStep);
    }
    lock.lock();
    if (!taken) {
        s.owner = std::thread::id();
        s.released.notify_one();
        return false;
    }
    s.recursion = 1;
    s.holds_file = true;
    return true;
}

void COptex::Leave()
{
    if (!shared_) return;
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.owner != std::this_thread::get_id() || !s.holds_file) return;
    if (--s.recursion > 0) return;
    unlock_whole_file(s.fd);
    s.holds_file = false;
    s.owner = std::thread::id();
    s.released.notify_one();
}
