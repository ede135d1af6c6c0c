#include "platform/agent_slots.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TAgentSlot::~TAgentSlot() { release(); }

bool TAgentSlot::acquire(const std::string& lock_path, int count)
{
    release();
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0) return false;
    for (int i = 0; i < count; ++i) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = i;
        lock.l_len = 1;
        int rc;
        do {
            rc = ::fcntl(fd, F_OFD_SETLK, &lock);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            fd_ = fd;
            index_ = i;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES) break;
    }
    ::close(fd);
    return false;
}

void TAgentSlot::release()
{
    if (fd_ < 0) return;
    // Closing the only descriptor of this open file description drops its lock.
    ::close(fd_);
    fd_ = -1;
    index_ = -1;
}
