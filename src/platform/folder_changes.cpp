/*
 * Wraps one non-blocking inotify descriptor: Open creates it, Watch adds folders to it, and Read
 * drains every queued event into TFolderChange records until the kernel has none left.
 */
#include "platform/folder_changes.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>

#include "platform/fd_io.h"

namespace {

constexpr uint32_t kChangeMask = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB;

TFolderChange change_of(const inotify_event& event)
{
    TFolderChange change;
    change.watch = event.wd;
    if (event.mask & IN_Q_OVERFLOW)
        change.kind = TFolderChange::TKind::kLost;
    else if (event.mask & IN_IGNORED)
        change.kind = TFolderChange::TKind::kWatchEnded;
    if (event.len > 0) change.name = event.name;
    // Only a created or moved-in entry flagged as a directory, and carrying a name, counts as a
    // new folder.
    change.new_folder = (event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0;
    return change;
}

}  // namespace

bool TFolderChanges::Open()
{
    Close();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return fd_ >= 0;
}

void TFolderChanges::Close() { close_and_clear(fd_); }

int TFolderChanges::Watch(const std::string& folder)
{
    return ::inotify_add_watch(fd_, folder.c_str(), kChangeMask | IN_ONLYDIR);
}

bool TFolderChanges::Read(std::vector<TFolderChange>& changes, std::string& failure)
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const int64_t n = read_some(fd_, buffer, sizeof buffer);
        // EAGAIN on the non-blocking descriptor means the queue is drained, which is success.
        if (n < 0 && errno == EAGAIN) return true;
        if (n <= 0) {
            failure = n < 0 ? std::strerror(errno) : "end of the change stream";
            return false;
        }
        for (int64_t pos = 0; pos < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            // Each event is a fixed header followed by len bytes of padded name, so the next event
            // starts after both.
            pos += static_cast<int64_t>(sizeof(inotify_event) + event->len);
            changes.push_back(change_of(*event));
        }
    }
}
