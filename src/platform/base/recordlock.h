#pragma once

#include <cerrno>

#include <fcntl.h>
#include <sys/types.h>

namespace zav {

// The fcntl `command` with a lock of `type` on `length` bytes from `start`
// (0: to the end), again when a signal interrupts it; `lock` is what the
// kernel leaves in it. 0, or the errno of the failure (errno is set too).
inline int RecordLockCall(int fd, int command, short type, off_t start, off_t length, struct flock& lock)
{
    lock = {};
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

// Sets a record lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) on `length` bytes
// from `start` (0: to the end) of the file open on `fd`, through `command`
// (F_SETLK for the process's lock, F_OFD_SETLK for the open file
// description's), without waiting; again when a signal interrupts it.
// 0, or the errno of the refusal (errno is set too).
inline int TrySetRecordLock(int fd, int command, short type, off_t start, off_t length)
{
    struct flock lock {};
    return RecordLockCall(fd, command, type, start, length, lock);
}

// Whether a lock of another process, or of any open file description, on
// those bytes would keep a process's lock of `type` out, asked through
// F_GETLK, which takes nothing: the type of such a lock (F_RDLCK, F_WRLCK),
// F_UNLCK when there is none, -1 with errno set on failure.
inline short HeldRecordLock(int fd, short type, off_t start, off_t length)
{
    struct flock lock {};
    return RecordLockCall(fd, F_GETLK, type, start, length, lock) == 0 ? lock.l_type : short(-1);
}

}  // namespace zav
