#include "scheduler/dir_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kChangeMask = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_CREATE | IN_ATTRIB;

}  // namespace

InotifyDirectoryWatch::InotifyDirectoryWatch() = default;

InotifyDirectoryWatch::~InotifyDirectoryWatch() { Stop(); }

bool InotifyDirectoryWatch::Start(const std::string& folder, std::function<void(bool, const std::string&)> on_event,
                                  std::string& error)
{
    Stop();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int code = 0;
    if (fd_ < 0) {
        code = errno;
    } else if (!addTree(folder, code)) {
        Stop();
    }
    if (fd_ < 0) {
        error = std::to_string(code);
        return false;
    }
    on_event_ = std::move(on_event);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

void InotifyDirectoryWatch::Stop()
{
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    folders_.clear();
    on_event_ = nullptr;
}

bool InotifyDirectoryWatch::addTree(const std::string& folder, int& error)
{
    const int wd = inotify_add_watch(fd_, folder.c_str(), kChangeMask | IN_ONLYDIR);
    if (wd < 0) {
        error = errno;
        return false;
    }
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    folders_[wd] = base;
    DIR* dir = opendir(base.c_str());
    if (!dir) return true;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_type != DT_DIR || !std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        int ignored = 0;
        addTree(base + entry->d_name, ignored);  // a folder that vanished meanwhile is no failure
    }
    closedir(dir);
    return true;
}

void InotifyDirectoryWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    std::string failure;
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
            failure = n < 0 ? std::strerror(errno) : "end of the change stream";
            break;
        }
        for (ssize_t pos = 0; pos < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true;  // changes were lost: treat them as one
                continue;
            }
            if (event->mask & IN_IGNORED) {
                const auto it = folders_.find(event->wd);
                if (it != folders_.end() && it == folders_.begin()) failure = "the watched folder is gone";
                folders_.erase(event->wd);
                continue;
            }
            changed = true;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len) {
                const auto it = folders_.find(event->wd);
                if (it != folders_.end()) {
                    int ignored = 0;
                    addTree(it->second + event->name, ignored);
                }
            }
        }
    }
    // A broken watch stays quiet until it is restarted.
    if (!failure.empty()) notifier_->setEnabled(false);
    // Copy: the callback may stop and restart this watch.
    auto report = on_event_;
    if (changed && report) report(false, {});
    if (!failure.empty() && report) report(true, failure);
}
