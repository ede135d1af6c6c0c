#pragma once
// Watches the schedule folder and every folder below it, on the event loop of the
// thread that starts it.
#include <map>
#include <memory>

#include "platform/folder_changes.h"
#include "scheduler/service_host.h"

class QSocketNotifier;

class InotifyDirectoryWatch : public DirectoryWatch {
public:
    InotifyDirectoryWatch();
    ~InotifyDirectoryWatch() override;
    bool Start(const std::string& folder, std::function<void(bool failure, const std::string& why)> on_event,
               std::string& error) override;
    void Stop() override;

private:
    // The folder's watch number, or -1 with errno set.
    int addTree(const std::string& folder);
    void readEvents();

    TFolderChanges changes_;
    int root_watch_ = -1;
    std::map<int, std::string> folders_;  // watch number -> folder
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(bool, const std::string&)> on_event_;
};
