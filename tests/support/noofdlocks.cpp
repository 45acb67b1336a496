// A kernel that refuses locks on open file descriptions (old kernels, some
// sandboxes), for second builds of the tests' helper programs: the program's
// own fcntl refuses those commands as such a kernel does and passes every
// other one on, the classic F_GETLK too.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using Fcntl = int (*)(int, int, ...);

bool refused(int cmd) { return cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_OFD_GETLK; }

// The refusal, or the call of the C library's `real`.
int call(Fcntl real, int fd, int cmd, void* arg)
{
    if (refused(cmd)) {
        errno = EINVAL;
        return -1;
    }
    return real(fd, cmd, arg);
}

}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    static const auto real = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, "fcntl"));
    return call(real, fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    static const auto real = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, "fcntl64"));
    return call(real, fd, cmd, arg);
}

}  // extern "C"
