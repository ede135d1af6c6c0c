#pragma once
// The folders a run made for its items. A run that ends leaving nothing in them
// (cancelled, killed by a stop signal, failed) takes them back, so a name rule with
// a folder per run leaves no empty folder behind; a folder that holds anything,
// this run's files or another's, stays.
#include <string>
#include <utility>
#include <vector>

#include "platform/empty_folders.h"

class TMadeFolders {
public:
    TMadeFolders() = default;
    TMadeFolders(const TMadeFolders&) = delete;
    TMadeFolders& operator=(const TMadeFolders&) = delete;
    ~TMadeFolders()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) remove_empty_folders(it->first, it->second);
    }
    // `folder` was made, and every level below `existed`, which was there before.
    void add(const std::string& folder, const std::string& existed) { made_.emplace_back(folder, existed); }

private:
    std::vector<std::pair<std::string, std::string>> made_;
};
