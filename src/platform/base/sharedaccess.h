#pragma once

// A file the program makes in a base folder serves every user account that
// works on the base, as the main database does. A folder without the setgid
// bit gives a new file its maker's primary group, which the other accounts
// of the office's group may not share: the file takes the group of the
// model (ga.mdb) instead, as its owner may give it any group it belongs to,
// and, made by root, the model's owner too. A refusal leaves the file as its
// folder made it (a file system without owners, a maker outside the group).

#include <QString>

#include <sys/types.h>

namespace zav {

// Gives the file open on `fd` the group (root: owner and group) of `model`
// and its permission bits within `modes`. Nothing when `model` is missing.
void TakeAccessOf(int fd, const QString& model, mode_t modes);
// The same for the file at `path`, without following a link there (another
// account may have renamed one onto the name) and without a descriptor whose
// close would drop this process's locks on the file.
void TakeAccessOf(const QString& path, const QString& model, mode_t modes);

}  // namespace zav
