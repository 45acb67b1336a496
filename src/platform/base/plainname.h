#pragma once

#include <QString>

namespace zav {

// True when `name` can only name one entry of a folder: not empty, not "." or
// "..", not beginning with ":", and without "/", "\" or control characters.
// Every name that comes from outside (configuration, typed, read from a file)
// passes this before it becomes part of a path or of an attached database's
// name.
bool IsPlainFolderName(const QString& name);

}  // namespace zav
