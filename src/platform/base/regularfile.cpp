/*
 * Reads a file by name only when both the name and what was opened are regular files. A link or
 * anything else is refused before and after open. It then reads in 64 KiB chunks until end of
 * file, a read error or `limit` bytes.
 */
#include "platform/base/regularfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

std::optional<QByteArray> ReadRegularFile(const QString& path, qsizetype limit)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return std::nullopt;
    // O_NONBLOCK keeps open from waiting if a FIFO replaced the name after lstat; the fstat below
    // then refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        QByteArray bytes;
        bytes.reserve(limit < 0 ? qsizetype(opened.st_size) : std::min(limit, qsizetype(opened.st_size)));
        constexpr qsizetype kChunk = 64 * 1024;
        bool failed = false;
        while (limit < 0 || bytes.size() < limit) {
            // With limit 100000 and 65536 bytes read, the last chunk asks for 34464.
            const qsizetype want = limit < 0 ? kChunk : std::min(kChunk, limit - bytes.size());
            const qsizetype had = bytes.size();
            bytes.resize(had + want);
            const ssize_t n = ::read(fd, bytes.data() + had, size_t(want));
            if (n < 0 && errno == EINTR) {
                bytes.truncate(had);
                continue;
            }
            // Keeps only the bytes read; 0 (end of file) ends the loop without failure.
            bytes.truncate(had + (n > 0 ? n : 0));
            if (n <= 0) {
                failed = n < 0;
                break;
            }
        }
        // A read error returns nullopt, never partial contents.
        if (!failed)
            contents = std::move(bytes);
    }
    ::close(fd);
    return contents;
}

}  // namespace zav
