#pragma once
// A fixed number of places for concurrently running processes, held as byte-range
// locks on one file. The kernel drops an open-file-description lock when its last
// descriptor closes, so a crashed or killed holder never keeps its place.
#include <string>

class TAgentSlot {
public:
    TAgentSlot() = default;
    ~TAgentSlot();
    TAgentSlot(const TAgentSlot&) = delete;
    TAgentSlot& operator=(const TAgentSlot&) = delete;

    // Takes the first free place of `count` in `lock_path` (created when missing).
    // False with errno set: EAGAIN when every place is held, else why the file
    // cannot serve.
    bool acquire(const std::string& lock_path, int count);
    void release();

    bool held() const { return fd_ >= 0; }
    int index() const { return index_; }

private:
    int fd_ = -1;
    int index_ = -1;
};
