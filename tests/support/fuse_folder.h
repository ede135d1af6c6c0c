#pragma once
// A FUSE file system over a new folder, served by a thread of the test: for all
// the system can tell a folder on another machine, as one of sshfs is. It holds
// nothing and answers what a look at its root needs. Mounting needs root, as the
// tmpfs of SmallDisk does; unmounted however the test ends.
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace halvora::test {

class FuseFolder {
public:
    explicit FuseFolder(const std::string& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        const std::string options = "fd=" + std::to_string(fd_) +
                                    ",rootmode=40755,user_id=" + std::to_string(::getuid()) +
                                    ",group_id=" + std::to_string(::getgid());
        if (::mount("halvora-test", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            error_ = errno;
            return;
        }
        mounted_ = true;
        server_ = std::thread([this] { Serve(); });
    }
    ~FuseFolder()
    {
        // Unmounting ends the connection, and with it the server's read.
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        if (server_.joinable()) server_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    FuseFolder(const FuseFolder&) = delete;
    FuseFolder& operator=(const FuseFolder&) = delete;

    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }

private:
    void Serve()
    {
        std::vector<char> buffer(1 << 17);
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == ENOENT)) continue;  // ENOENT: an interrupted request
            if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;
            fuse_in_header in;
            std::memcpy(&in, buffer.data(), sizeof in);
            Answer(in, buffer.data() + sizeof in);
        }
    }

    void Answer(const fuse_in_header& in, const char* arg)
    {
        switch (in.opcode) {
        case FUSE_INIT: {
            fuse_init_in init;
            std::memcpy(&init, arg, sizeof init);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = FUSE_KERNEL_MINOR_VERSION;
            out.max_readahead = init.max_readahead;
            out.max_write = 4096;
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            out.attr.ino = FUSE_ROOT_ID;
            out.attr.mode = S_IFDIR | 0755;
            out.attr.nlink = 2;
            out.attr.uid = ::getuid();
            out.attr.gid = ::getgid();
            out.attr.blksize = 4096;
            return Reply(in, 0, &out, sizeof out);
        }
        case FUSE_ACCESS: return Reply(in, 0, nullptr, 0);
        case FUSE_LOOKUP: return Reply(in, -ENOENT, nullptr, 0);
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: return;  // answered by no reply
        default: return Reply(in, -ENOSYS, nullptr, 0);
        }
    }

    void Reply(const fuse_in_header& in, int error, const void* body, size_t size)
    {
        std::vector<char> message(sizeof(fuse_out_header) + size);
        fuse_out_header out{static_cast<uint32_t>(message.size()), error, in.unique};
        std::memcpy(message.data(), &out, sizeof out);
        if (size) std::memcpy(message.data() + sizeof out, body, size);
        // A failed write means the request is gone (interrupted); nothing to do.
        [[maybe_unused]] const ssize_t written = ::write(fd_, message.data(), message.size());
    }

    std::string folder_;
    int fd_ = -1;
    bool mounted_ = false;
    int error_ = 0;
    std::thread server_;
};

}  // namespace halvora::test
