/*
 * Tries bytes 0 to count-1 of the lock file in order and keeps the descriptor open only while one
 * of them is locked; release, also run by the destructor, closes it.
 */
#include "platform/agent_slots.h"

#include <cerrno>

#include "platform/file_lock.h"

TAgentSlot::~TAgentSlot() { release(); }

bool TAgentSlot::acquire(const std::string& lock_path, int count)
{
    release();
    int fd = open_lock_file(lock_path, 0660);
    if (fd < 0) return false;
    int error = EAGAIN;
    for (int i = 0; i < count; ++i) {
        if (lock_file_byte(fd, i)) {
            fd_ = fd;
            index_ = i;
            return true;
        }
        // EAGAIN or EACCES means another holder has that byte; any other error ends the search.
        if (errno != EAGAIN && errno != EACCES) {
            error = errno;
            break;
        }
    }
    close_lock_file(fd);
    // Set after closing, which may change errno.
    errno = error;
    return false;
}

void TAgentSlot::release()
{
    if (fd_ < 0) return;
    // Closing the only descriptor of this open file description drops its lock.
    close_lock_file(fd_);
    fd_ = -1;
    index_ = -1;
}
