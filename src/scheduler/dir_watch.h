#pragma once
// Watches the schedule folder and every folder below it with inotify, on the
// event loop of the thread that starts it.
#include <map>
#include <memory>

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
    bool addTree(const std::string& folder, int& error);
    void readEvents();

    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(bool, const std::string&)> on_event_;
};
