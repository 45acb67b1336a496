#pragma once

// The program's own temporary files and folders: what is written under a
// temporary name and then renamed into place, and work folders. Their names
// begin with ".zav-temp~", so that no user's file can match them.
//
// Whose such an entry is, the file system itself says: its owner holds a
// lock on it for as long as it lives (a lock on a byte of the file, far from
// those SQLite locks, on the file's own open file description, so that no
// close of another descriptor of the file ends it), and a lock dies with its
// process, on this workstation or another that shares the folder. A
// leftover is removed only when that lock can be taken: no name, clock or
// process list decides. A folder is held through a file inside it, and a
// "-journal" beside a file goes with it.
//
// Where the kernel or file system refuses locks on an open file description
// (old kernels, some sandboxes), the owner holds its entry by a whole-file
// lock (flock) instead, and a remover takes both kinds (the byte through a
// classic record lock where its own kernel refuses the other kind) before it
// removes anything. A file SQLite opens never gets a whole-file lock; where
// it cannot be held otherwise, like any file that neither kind holds, it is
// named with "~unheld~" after the marker and no remover removes it: such a
// leftover of a killed program stays until a user deletes it.

#include <QByteArray>
#include <QString>

namespace zav {

// The marker every temporary name of the program begins with.
inline constexpr char16_t kOwnTempPrefix[] = u".zav-temp~";

// True when `name` (a file name, not a path) begins with the marker.
bool IsOwnTempName(const QString& name);

// Whether SQLite opens a temporary file (it is then never held by a
// whole-file lock, see OwnTempFile).
enum class TempUse { Plain, Database };

// A new, empty file of this process's own in `folder`, held until it is
// renamed into place (RenameIntoPlace) or the object ends, which removes it.
// Its name ends with `purpose` (usually the final file's name), made
// harmless and followed by ".tmp", so that no listing by a file's ending
// takes it for one. The file may be opened and closed freely meanwhile.
class OwnTempFile {
public:
    OwnTempFile(const QString& folder, const QString& purpose, TempUse use = TempUse::Plain);
    ~OwnTempFile();
    OwnTempFile(const OwnTempFile&) = delete;
    OwnTempFile& operator=(const OwnTempFile&) = delete;
    // False when no file could be made (errorString() says why).
    bool isValid() const { return m_lock >= 0; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Removes the file, and a journal SQLite left beside it, and lets go.
    void remove();

private:
    friend int RenameIntoPlace(OwnTempFile& temp, const QString& path, bool replace);
    void letGo();

    QString m_path;
    QString m_error;
    int m_lock = -1;
};

// Removes the program's temporary entries directly in `folder` whose owner
// has gone (their lock can be taken); a live owner's stay, this process's
// own too. Returns how many were removed.
int RemoveOwnLeftovers(const QString& folder);

// RemoveOwnLeftovers once per process and folder: for writers that write
// into the same folder again and again.
void RemoveOwnLeftoversOnce(const QString& folder);

// A work folder of the program's own in `parent`, held like an OwnTempFile
// and removed with its contents when the object ends; leftovers of killed
// programs in `parent` go first. It holds the hidden file that keeps it
// (named with the marker) beside what is put into it.
class OwnTempFolder {
public:
    explicit OwnTempFolder(const QString& purpose, const QString& parent = QString());  // empty: the system's
    ~OwnTempFolder();
    OwnTempFolder(const OwnTempFolder&) = delete;
    OwnTempFolder& operator=(const OwnTempFolder&) = delete;
    // False when the folder could not be made; path() then names it all the same.
    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_valid = false;
    int m_lock = -1;
};

// Writes `bytes` to `path` under a temporary name in its folder, synced, and
// renames it onto `path` only when complete: a failure or a kill leaves the
// old file as it was. Leftovers of killed writers in the folder are removed
// first (RemoveOwnLeftoversOnce). False with `error` set on failure.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames the finished `temp` to `path`: with `replace` over a file there,
// without it never (another workstation may have made the file meanwhile).
// Returns 0, or the errno of the failure (EEXIST: `path` exists); `temp` is
// gone afterwards either way and the object holds nothing.
int RenameIntoPlace(OwnTempFile& temp, const QString& path, bool replace);
// The same for a finished file inside a work folder of the program's own.
int RenameIntoPlace(const QString& temp, const QString& path, bool replace);

// Copies the file `from` to `temp` (an OwnTempFile's path), in chunks,
// synced; the caller renames it into place. False with `error` set on
// failure, the caller's OwnTempFile then removes what was written.
bool CopyFileTo(const QString& from, const QString& temp, QString* error = nullptr);

}  // namespace zav
