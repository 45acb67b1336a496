#pragma once

// The file and folder helpers every subsystem uses: listing folders, finding a
// report's folder, reading text files, moving and copying, small file tests.
//
// No helper reads or changes the process's current directory: folders are
// passed in (the reports folder, the folder "GA" next to the executable) and
// paths come back whole. Listings are sorted by name, letter case ignored, and
// file masks ignore letter case. Text files are read as UTF-8, or as
// Windows-1252 when they are no valid UTF-8 (files written by Windows programs).

#include "platform/base/plainname.h"
#include "platform/shell/shell.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zav::ui {
class Dialogs;
}

namespace zav::core {

// Opens a document with the desktop; the failure messages go through Dialogs.
using shell::OpenFileWithShell;

using zav::IsPlainFolderName;

// The names of the entries of `folder` that `accept` admits (every entry when
// it is empty), sorted by name; "." and ".." are never listed. Empty when the
// folder cannot be read.
QStringList ListDirEntries(const QString& folder, const std::function<bool(const QString&)>& accept = {});

// The folder of a report below `gaFolder` (the folder "GA" next to the
// executable): the first sub-folder, in name order, whose name contains
// `number` (letter case counts), followed by "/" and `number` (the report's
// document folder, which need not exist). Empty when none matches, when the
// number is empty or no plain name, and when `gaFolder` is empty or missing.
QString FindCaseFolder(const QString& number, const QString& gaFolder);

// The folder of the report `number` (the current report's `GutachtenNr`):
// `currentCaseFolder` (GlobalPaths' `CurrentCaseFolder`) := FindCaseFolder,
// and the result is that folder, or `reportsDir` when there is none. An empty
// number returns an empty text and leaves `currentCaseFolder` alone. The
// current directory is not touched; callers use the returned path.
QString GetCurrentCaseFolder(const QString& number, const QString& gaFolder, const QString& reportsDir,
                             QString& currentCaseFolder);
class Session;
// The folder of the session's current report: GetCurrentCaseFolder for the
// `GutachtenNr` of the current `gafelder1` row, below the session's folder
// "GA" next to the executable, with GlobalPaths' ReportsDir as the fallback,
// setting GlobalPaths' CurrentCaseFolder. Empty when there is no current
// report or it has no number.
QString GetCurrentCaseFolder(Session& session);

// Where a file dialog for the current report starts: the report's folder as
// its row stores it (`InitialDir`, written with either separator), else the
// folder GetCurrentCaseFolder gives (which it also sets as the current case folder).
QString CurrentReportDialogFolder(Session& session);

// The lines of a text file (split at line feeds; a carriage return before a
// line feed dropped; a Ctrl-Z ends the file), and in `joined` all of them
// joined without separators. A last line break gives one more, empty, line.
// A file that cannot be opened gives no lines and an empty `joined`.
QStringList ReadTextLines(const QString& path, QString& joined);
// The same without every line that contains "//" anywhere.
QStringList ReadTextLinesSkipComments(const QString& path, QString& joined);
// The whole file as text, read the same way; empty when it cannot be opened.
QString ReadWholeFile(const QString& path);

// Appends the pieces of `text` between the occurrences of `separator` (empty
// pieces between adjacent separators too). A text without the separator
// appends nothing; a separator at the start or end gives an empty first or
// last piece.
void SplitByString(const QString& text, const QString& separator, QStringList& pieces);

// Moves a file, a folder or the entries matching a wildcard mask, silently and
// without questions (see shell::moveFiles). A failure is shown with the
// caption "Fehler". Returns 0 on success, otherwise 1.
int ShellMoveFiles(const QString& from, const QString& to, ui::Dialogs& dialogs);

// Depth-first search, in name order, for a folder named exactly `name` (letter
// case counts) below `start`; its path, or an empty text when there is none or
// `start` is no folder. Folder links are not followed.
QString FindSubfolder(const QString& start, const QString& name);

// The paths of the files (hidden ones too, never folders) in `folder` whose
// names match `mask` ("*.jpg" also matches "A.JPG"; "*.*" matches every
// name), in name order. A missing folder shows "Das Verzeichnis existiert
// nicht." and gives an empty list.
QStringList ListFiles(const QString& folder, const QString& mask, ui::Dialogs& dialogs);

// Copies a folder tree into `target`, replacing files of the same name and
// keeping other files there. The first failure ends the copy, is shown with
// the caption "Fehler" and gives false; what was copied before stays.
bool CopyFolder(const QString& source, const QString& target, ui::Dialogs& dialogs);

// True when `path` is a file that can be opened for reading (not a folder).
bool FileExistsByOpen(const QString& path);
// True when `path` names an existing folder (or a link to one).
bool IsDirectory(const QString& path);
// The text after the last "." of the path's last part (split at "/" and "\"),
// empty when that part has no "." ("a.b/file" gives "").
QString FileExtension(const QString& path);
// The size of a file in bytes (64-bit); -1 when there is no such file.
qint64 FileSizeOf(const QString& path);

}  // namespace zav::core
