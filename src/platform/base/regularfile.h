#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zav {

// The contents of the regular file at `path`, at most `limit` bytes (all when
// negative), for files others write (a statement, a lock file): read without
// following a link and without waiting, since a pipe or device under the name
// would block the reader for good; the type is checked again on what was
// opened, as the name may have been replaced meanwhile. Nullopt for a missing
// name, anything but a regular file, or a read error.
std::optional<QByteArray> ReadRegularFile(const QString& path, qsizetype limit = -1);

}  // namespace zav
