#pragma once
// One running copy per user: an flock on "<name>.lock" in $XDG_RUNTIME_DIR (or
// a private /tmp/halvora-<uid> folder), held for the process's life. The file
// is opened close-on-exec, so an agent started by the holder never inherits the
// lock and keeps it after the holder is gone; the kernel drops it when the
// holder dies, however it dies.
#include <string>

// $XDG_RUNTIME_DIR when it names a folder, else a private /tmp/halvora-<uid> (made
// 0700 when missing, refused unless it is the user's alone); empty when neither is
// usable.
std::string user_runtime_folder();

class TSingleInstance {
public:
    enum class State {
        Held,           // this process is the one instance
        HeldElsewhere,  // another process runs
        Unavailable,    // no usable lock folder or file: run unguarded
    };

    explicit TSingleInstance(const std::string& name);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    State state() const { return state_; }
    const std::string& path() const { return path_; }

    // "<lock folder>/<name>.lock"; empty when no safe folder exists.
    static std::string LockPath(const std::string& name);

private:
    State state_ = State::Unavailable;
    std::string path_;
    int fd_ = -1;
};
