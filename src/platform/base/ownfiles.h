#pragma once

// The program's own temporary files and folders: what is written under a
// temporary name and then renamed into place, and work folders. Their names
// say whose they are, ".zav-temp~<host>~<process>~<random>~<purpose>", so that
// no user's file can match them and a later run can tell a leftover of a
// killed program from the work of a program still running, here or on
// another workstation that shares the folder.
//
// A leftover is removed when its owner is gone (same host, no such process
// any more) or when it is older than a day (another host's, whose processes
// cannot be seen from here).

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zav {

// The marker every temporary name of the program begins with.
inline constexpr char16_t kOwnTempPrefix[] = u".zav-temp~";

// A new path in `folder` for a temporary file or folder of this process;
// `purpose` (usually the final file's name) ends the name, made harmless and
// followed by ".tmp", so that no listing by a file's ending takes it for one.
QString OwnTempPath(const QString& folder, const QString& purpose);

// True when `name` (a file name, not a path) is one OwnTempPath gives.
bool IsOwnTempName(const QString& name);

// True when `name` is one of OwnTempPath's names whose process ran on this
// host and has ended. A name of another host never counts as gone.
bool OwnTempOwnerGone(const QString& name);

// Removes the program's temporary entries directly in `folder` whose owner is
// gone or that were last changed more than a day before `now`; an entry of a
// live owner stays. Returns how many were removed.
int RemoveOwnLeftovers(const QString& folder, const QDateTime& now = QDateTime::currentDateTimeUtc());

// RemoveOwnLeftovers once per process and folder: for writers that write
// into the same folder again and again.
void RemoveOwnLeftoversOnce(const QString& folder);

// A work folder of the program's own in `parent`, removed with its contents
// when the object ends; leftovers of killed programs in `parent` go first.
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
};

// Writes `bytes` to `path` under a temporary name in its folder, synced, and
// renames it onto `path` only when complete: a failure or a kill leaves the
// old file as it was. Leftovers of killed writers in the folder are removed
// first (RemoveOwnLeftoversOnce). False with `error` set on failure.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Renames the finished `temp` to `path`: with `replace` over a file there,
// without it never (another workstation may have made the file meanwhile).
// Returns 0, or the errno of the failure (EEXIST: `path` exists); `temp` is
// gone afterwards either way.
int RenameIntoPlace(const QString& temp, const QString& path, bool replace);

// Copies the file `from` to `temp` (a new name, usually OwnTempPath's) in
// chunks, synced; the caller renames it into place. On failure nothing is
// left at `temp`; false with `error` set.
bool CopyFileTo(const QString& from, const QString& temp, QString* error = nullptr);

}  // namespace zav
