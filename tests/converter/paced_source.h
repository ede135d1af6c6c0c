#pragma once
// A plain backup that arrives slowly: a named pipe that a thread fills with the data
// at a steady pace, from the start again for every new reader. A conversion of it
// runs for as long as the data takes, so a test can act while it runs.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/fd_io.h"

namespace halvora::test {

class PacedSource {
public:
    // `piece` bytes every `pause`: 64 KiB every 10 ms by default, about 6 MB a second.
    PacedSource(std::string path, std::string data, size_t piece = 65536,
                std::chrono::milliseconds pause = std::chrono::milliseconds(10))
        : path_(std::move(path)), data_(std::move(data)), piece_(piece), pause_(pause)
    {
        std::signal(SIGPIPE, SIG_IGN);  // a reader that went away is an error, not the end
        ::mkfifo(path_.c_str(), 0600);
        feeder_ = std::thread([this] { feed(); });
    }
    ~PacedSource()
    {
        stop_ = true;
        feeder_.join();
    }
    const std::string& path() const { return path_; }

private:
    void feed()
    {
        while (!stop_) {
            // Without a reader the open fails at once: try again until one comes.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            ::fcntl(fd, F_SETFL, 0);
            bool whole = true;
            for (size_t at = 0; at < data_.size() && !stop_ && whole; at += piece_) {
                whole = write_all(fd, data_.data() + at, std::min(piece_, data_.size() - at));
                std::this_thread::sleep_for(pause_);
            }
            // The reader sees the end only when no writer is left: wait until it took
            // everything, close, and give it time to see that before opening again.
            // A reader that went away leaves its part in the pipe: close at once.
            int left = 0;
            while (whole && !stop_ && ::ioctl(fd, FIONREAD, &left) == 0 && left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string path_;
    std::string data_;
    size_t piece_;
    std::chrono::milliseconds pause_;
    std::atomic<bool> stop_{false};
    std::thread feeder_;
};

}  // namespace halvora::test
