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

// A file or folder the program makes (documents, PDFs, exported photos,
// archive pages, report folders) in a folder its group may write, as the
// office's group may write the base folder, serves that group as well: it
// takes the folder's group, and the group gets what the owner has (read and
// write, a folder also its entry), whatever the account's umask; a folder
// keeps the setgid bit its parent has. Nothing in a folder the group may not
// write (a private one: the account's other files stay as its umask makes
// them) nor in one with the sticky bit (/tmp, where the group is nobody's
// office). Never follows a link at `path`.
void ShareWithFolderGroup(const QString& path, const QString& folder);
// The same, with `path`'s own folder.
void ShareWithFolderGroup(const QString& path);

// QDir::mkpath, every folder it makes shared with its parent's group as above.
bool MakeSharedPath(const QString& path);

}  // namespace zav
