#pragma once

// The program's contact with the desktop and with files outside the
// databases: opening a document with its program, starting a program, moving
// and copying files and folders. No shell ever parses a command line here:
// documents go to the desktop as file URLs and programs get argument lists.

#include <QDir>
#include <QFileInfoList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zav::ui {
class Dialogs;
}

namespace zav::shell {

// What the program asks of the desktop. The program uses SystemDesktop; tests
// replace it, so no test launches a real program.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Hands a URL to the desktop's handler for it; false when none could be started.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts `program` with `arguments` (never through a shell) and does not
    // wait for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
    // False when the desktop is known to have no program set up for the
    // file's type; true when it has one or cannot tell.
    virtual bool hasProgramFor(const QString& path)
    {
        Q_UNUSED(path);
        return true;
    }
};

// xdg-utils, QDesktopServices and QProcess.
class SystemDesktop final : public Desktop {
public:
    // A file goes to xdg-open, started on its own (no wait, no exit code
    // read); without xdg-open, and for other URLs, QDesktopServices decides.
    bool openUrl(const QUrl& url) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override;
    // Asks xdg-mime for the file's type as xdg-open will see it ("query
    // filetype"; where that gives nothing, the type QMimeDatabase guesses),
    // then for that type's default program. True when xdg-mime cannot answer.
    bool hasProgramFor(const QString& path) override;
};

enum class OpenResult {
    Opened,
    FileNotFound,  // the folder exists, the file does not
    PathNotFound,  // the file's folder does not exist (or the path is empty or relative)
    AccessDenied,  // the file exists but cannot be read (a program: cannot be run)
    NoProgram,     // the desktop has no program for the file's type
    NotOpened,     // no regular file (a folder, a device), or the desktop refused it
};

// Opens an existing, readable regular file, given by its full path, with the
// desktop's program for it. Nothing else is handed to the desktop.
OpenResult openDocument(Desktop& desktop, const QString& path);

// The message for a failed open, with `path` as given; empty for Opened.
QString openFailureText(OpenResult result, const QString& path);

// openDocument, and for a failure the message with the caption "Fehler", an
// error icon and an OK button. The caller goes on in every case.
void OpenFileWithShell(const QString& path, Desktop& desktop, ui::Dialogs& dialogs);

// Starts a program with an argument list; `workingFolder` may be empty.
// False when the program could not be started.
bool startProgram(Desktop& desktop, const QString& program, const QStringList& arguments,
                  const QString& workingFolder = {});

// Starts the program file `program`, given by its full path, when it is an
// existing regular file that may be run; a failure is shown as
// OpenFileWithShell shows it. True when the program was started.
bool startProgramFile(const QString& program, const QStringList& arguments, Desktop& desktop,
                      ui::Dialogs& dialogs);

// The outcome of a file operation: `error` is a German text for the user,
// empty on success. What was done before a failure stays done.
struct FileResult {
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Moves a file or folder, or every entry that a wildcard mask in the last
// part of `from` matches (letter case ignored) into the folder `to`. Silent
// and without questions:
// - `to` an existing folder: the source goes into it under its own name;
// - otherwise the source is renamed to `to` (missing parent folders are created);
// - where a folder arrives on a folder of the same name the two merge; a file
//   replaces a file of the same name.
// Works across file systems (copy, then delete; a copy that fails leaves
// nothing of itself behind). A link moves as a link, never read through; a
// FIFO or device moves within its file system only. A folder cannot be moved
// into itself.
FileResult moveFiles(const QString& from, const QString& to);

// Copies one file, replacing an existing target file.
FileResult copyFile(const QString& from, const QString& to);

// Copies one file to `to` only where no file is yet, for files that two
// workstations may make at once: the copy is written under a name of its own
// beside `to` and then put in place in one step that fails when `to` exists,
// so no one sees a half file and a file made meanwhile is never replaced.
enum class NewFile {
    Made,
    AlreadyThere,  // `to` existed or was made meanwhile; it is left as it is
    Failed,        // `error` says why; nothing is left behind
};
struct NewFileResult {
    NewFile outcome = NewFile::Failed;
    QString error;
};
// With `accessOf`, the new file takes that file's group and modes before it
// appears (platform/base/sharedaccess.h), as a file of a shared base folder.
NewFileResult copyToNewFile(const QString& from, const QString& to, const QString& accessOf = QString());

// Copies a folder tree into `target` (created when missing, kept when it
// exists): files of the same name are replaced, other files there stay.
// A link is copied as a link with the same target, never followed, whatever
// it points to (a link to an ancestor would recurse without end, one to a
// file outside would bring its content in). Entries are copied in name
// order; the first failure ends the copy.
FileResult copyFolder(const QString& source, const QString& target);

// The entries of `folder` that `filters` admit (hidden and system entries
// too, never "." and ".."), sorted by name with letter case ignored (ties in
// exact name order). `nameMasks` are wildcard masks matched ignoring case.
// An empty list when the folder cannot be read.
QFileInfoList entriesByName(const QString& folder, QDir::Filters filters, const QStringList& nameMasks = {});

}  // namespace zav::shell
