#pragma once

#include <cerrno>

#include <fcntl.h>
#include <sys/types.h>

namespace zav {

// Sets a record lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) on `length` bytes
// from `start` (0: to the end) of the file open on `fd`, through `command`
// (F_SETLK for the process's lock, F_OFD_SETLK for the open file
// description's), without waiting; again when a signal interrupts it.
// 0, or the errno of the refusal (errno is set too).
inline int TrySetRecordLock(int fd, int command, short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int result = 0;
    do {
        result = ::fcntl(fd, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace zav
