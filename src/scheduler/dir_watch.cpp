/*
 * Keeps a tree of watches through TFolderChanges, one per folder, and reports changes and failures
 * to the callback given to Start. folders_ maps each watch number to its folder path, so a folder
 * created later can be watched under its parent's path. The QSocketNotifier calls readEvents when
 * the change descriptor is readable. Start always begins with Stop, so each restart drops the old
 * watches, map and notifier.
 */
#include "scheduler/dir_watch.h"

#include <QSocketNotifier>
#include <cerrno>
#include <vector>

#include "platform/file_names.h"

InotifyDirectoryWatch::InotifyDirectoryWatch() = default;

InotifyDirectoryWatch::~InotifyDirectoryWatch() { Stop(); }

bool InotifyDirectoryWatch::Start(const std::string& folder, std::function<void(bool, const std::string&)> on_event,
                                  std::string& error)
{
    Stop();
    // Opening the change source or watching the root folder may fail; either way errno becomes the
    // error text, and the partial state is cleared.
    if (!changes_.Open() || (root_watch_ = addTree(folder)) < 0) {
        error = std::to_string(errno);  // before Stop, which may change errno
        Stop();
        return false;
    }
    on_event_ = std::move(on_event);
    notifier_ = std::make_unique<QSocketNotifier>(changes_.Descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    return true;
}

void InotifyDirectoryWatch::Stop()
{
    notifier_.reset();
    changes_.Close();
    root_watch_ = -1;
    folders_.clear();
    on_event_ = nullptr;
}

int InotifyDirectoryWatch::addTree(const std::string& folder)
{
    const int watch = changes_.Watch(folder);
    if (watch < 0) return -1;
    std::string base = folder;
    // The trailing slash lets child names be appended directly: "/x/Schedule" becomes
    // "/x/Schedule/", and child "a" gives "/x/Schedule/a".
    if (base.empty() || base.back() != '/') base += '/';
    folders_[watch] = base;
    std::vector<TFolderEntry> entries;
    list_folder(base, entries);
    for (const TFolderEntry& entry : entries) {
        // A folder that vanished meanwhile is no failure.
        if (entry.is_folder) addTree(base + entry.name);
    }
    return watch;
}

void InotifyDirectoryWatch::readEvents()
{
    std::vector<TFolderChange> changes;
    std::string failure;
    changes_.Read(changes, failure);
    bool changed = false;
    for (const TFolderChange& change : changes) {
        switch (change.kind) {
        case TFolderChange::TKind::kLost: changed = true; break;  // lost changes count as one
        case TFolderChange::TKind::kWatchEnded:
            // Only the root's ended watch is a failure; a subfolder's is just forgotten.
            if (change.watch == root_watch_) failure = "the watched folder is gone";
            folders_.erase(change.watch);
            break;
        case TFolderChange::TKind::kChanged:
            changed = true;
            // A new subfolder is added under its parent's stored path; an unknown parent watch is
            // skipped.
            if (change.new_folder) {
                const auto it = folders_.find(change.watch);
                if (it != folders_.end()) addTree(it->second + change.name);
            }
            break;
        }
    }
    // A broken watch stays quiet until it is restarted.
    if (!failure.empty()) notifier_->setEnabled(false);
    // Copy: the callback may stop and restart this watch.
    auto report = on_event_;
    // However many changes one read holds, the callback hears of them once, before any failure.
    if (changed && report) report(false, {});
    if (!failure.empty() && report) report(true, failure);
}
