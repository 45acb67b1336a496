/*
 * File and folder helpers for the rest of the program. Text files are read with the Windows
 * runtime's text rules and decoded as UTF-8 or Windows-1252. Listings and searches go through
 * shell::entriesByName, and the case folder is looked up under the report folders root. Wrappers
 * show a shell operation's failure in a dialog. readText is the one reader behind both the line
 * readers and ReadWholeFile. GetCurrentCaseFolder also stores the folder it finds in the session's
 * CurrentCaseFolder.
 */
#include "filehelpers.h"

#include "core/session.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include "platform/ui/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace zav::core {

namespace {

// UTF-8 when the bytes are valid UTF-8 (a byte order mark is dropped),
// otherwise Windows-1252, the code page of files from Windows programs.
QString decodeText(const QByteArray& bytes)
{
    // Stateless: a Windows-1252 file ending in an umlaut must not read as UTF-8 cut short.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The whole buffer is decoded in one call. A single invalid sequence sets hasError, and then
    // the entire text is decoded again as Windows-1252 rather than mixing the two encodings.
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return FromWindows1252(bytes);
}

// A file read as a text file of the Windows runtime: a Ctrl-Z ends it and a
// carriage return before a line feed is dropped. False when it cannot be opened.
bool readText(const QString& path, QString& text)
{
    // An empty path or a folder counts as unopenable, so `text` is left unchanged.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // Everything from the first Ctrl-Z byte on is dropped before decoding, so bytes after it
    // cannot affect the UTF-8 test.
    const qsizetype end = bytes.indexOf('\x1a');
    if (end >= 0)
        bytes.truncate(end);
    text = decodeText(bytes);
    // Only CR LF pairs are folded; a lone carriage return stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return true;
}

QStringList readLines(const QString& path, QString& joined, bool skipComments)
{
    // `joined` is cleared first, so a failed read leaves it empty as well as returning no lines.
    joined.clear();
    QString text;
    if (!readText(path, text))
        return {};
    QStringList lines;
    // An empty file gives one empty line, and a text ending in a line feed gives an empty last
    // line.
    for (const QString& line : text.split(u'\n')) {
        // A line containing "//" anywhere is dropped whole and is also left out of `joined`.
        if (skipComments && line.contains(QStringLiteral("//")))
            continue;
        lines.append(line);
        // The lines are joined without separators, so "a\nb" gives "ab".
        joined += line;
    }
    return lines;
}

}  // namespace

QStringList ListDirEntries(const QString& folder, const std::function<bool(const QString&)>& accept)
{
    QStringList names;
    for (const QFileInfo& entry : shell::entriesByName(folder, QDir::AllEntries)) {
        // Without a filter every entry is kept, folders included, since AllEntries is listed.
        if (!accept || accept(entry.fileName()))
            names.append(entry.fileName());
    }
    return names;
}

QString FindCaseFolder(const QString& number, const QString& gaFolder)
{
    if (!IsPlainFolderName(number) || gaFolder.isEmpty())
        return {};
    for (const QFileInfo& entry : shell::entriesByName(gaFolder, QDir::Dirs)) {
        // The first folder whose name contains the number, matched case-sensitively, wins. The
        // result is a path to a subfolder named after the number, whose existence is not checked:
        // gaFolder "/p/GA", entry "A_123" and number "123" give "/p/GA/A_123/123".
        if (entry.fileName().contains(number, Qt::CaseSensitive))
            return QDir(gaFolder).filePath(entry.fileName()) + u'/' + number;
    }
    return {};
}

QString GetCurrentCaseFolder(const QString& number, const QString& gaFolder, const QString& reportsDir,
                             QString& currentCaseFolder)
{
    // An empty number returns empty and leaves `currentCaseFolder` as it was.
    if (number.isEmpty())
        return {};
    // `currentCaseFolder` is overwritten, with an empty string when nothing is found, and in that
    // case `reportsDir` is returned instead.
    currentCaseFolder = FindCaseFolder(number, gaFolder);
    return currentCaseFolder.isEmpty() ? reportsDir : currentCaseFolder;
}

QString GetCurrentCaseFolder(Session& session)
{
    db::Table& reports = session.table(db::kReports);
    // recNo() >= 0 stands for a current row; a closed table gives an empty number and so an empty
    // result.
    const QString number = reports.isOpen() && reports.recNo() >= 0
                               ? reports.value(QStringLiteral("GutachtenNr")).toString()
                               : QString();
    return GetCurrentCaseFolder(number, session.layout().reportFoldersRoot(), session.GlobalPaths.ReportsDir,
                                session.GlobalPaths.CurrentCaseFolder);
}

QString CurrentReportDialogFolder(Session& session)
{
    const QString caseFolder = GetCurrentCaseFolder(session);
    db::Table& reports = session.table(db::kReports);
    // A stored InitialDir that is not blank wins over the case folder. Backslashes become slashes,
    // so "C:\GA\x" is returned as "C:/GA/x".
    QString stored = reports.hasCurrentRow() ? reports.value(QStringLiteral("InitialDir")).toString() : QString();
    stored.replace(u'\\', u'/');
    return stored.trimmed().isEmpty() ? caseFolder : stored;
}

QStringList ReadTextLines(const QString& path, QString& joined) { return readLines(path, joined, false); }

QStringList ReadTextLinesSkipComments(const QString& path, QString& joined)
{
    return readLines(path, joined, true);
}

QString ReadWholeFile(const QString& path)
{
    QString text;
    readText(path, text);
    return text;
}

void SplitByString(const QString& text, const QString& separator, QStringList& pieces)
{
    // `pieces` is only ever appended to. When the separator does not occur, nothing is added, not
    // even the whole text; empty parts are kept, so "a;;b" adds "a", "" and "b".
    if (separator.isEmpty() || !text.contains(separator))
        return;
    pieces.append(text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive));
}

int ShellMoveFiles(const QString& from, const QString& to, ui::Dialogs& dialogs)
{
    const shell::FileResult result = shell::moveFiles(from, to);
    // Returns 0 on success, and 1 after showing the shell's error text.
    if (result.ok())
        return 0;
    dialogs.message(result.error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
    return 1;
}

QString FindSubfolder(const QString& start, const QString& name)
{
    if (start.isEmpty() || name.isEmpty() || !QFileInfo(start).isDir())
        return {};
    const QDir dir(start);
    for (const QFileInfo& entry : shell::entriesByName(start, QDir::Dirs)) {
        if (entry.fileName() == name)
            return dir.filePath(name);
        // A symbolic link is not descended into, but its own name can still match, because the
        // name test comes first.
        if (entry.isSymLink())
            continue;
        // The search is depth first, so a match under an earlier entry wins over a direct child
        // listed later.
        const QString found = FindSubfolder(dir.filePath(entry.fileName()), name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QStringList ListFiles(const QString& folder, const QString& mask, ui::Dialogs& dialogs)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // A missing folder shows a message and returns an empty list, the same result as a folder
        // with no matching files.
        dialogs.message(QStringLiteral("Das Verzeichnis existiert nicht."), QString());
        return {};
    }
    // "*.*" is the Windows way to say every name, with or without a dot.
    const QString pattern = mask.isEmpty() || mask == u"*.*" ? QStringLiteral("*") : mask;
    const QDir dir(folder);
    QStringList paths;
    for (const QFileInfo& entry : shell::entriesByName(folder, QDir::Files, {pattern}))
        paths.append(dir.filePath(entry.fileName()));
    return paths;
}

bool CopyFolder(const QString& source, const QString& target, ui::Dialogs& dialogs)
{
    const shell::FileResult result = shell::copyFolder(source, target);
    if (!result.ok())
        dialogs.message(result.error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
    return result.ok();
}

bool FileExistsByOpen(const QString& path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    QFile file(path);
    // A file counts as existing only if it can be opened for reading.
    return file.open(QIODevice::ReadOnly);
}

bool IsDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString FileExtension(const QString& path)
{
    // Both kinds of separator are considered: "a.b\c" has no extension, "x.tar.gz" gives "gz", and
    // a trailing dot gives an empty extension.
    const qsizetype lastSeparator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < lastSeparator)
        return {};
    return path.mid(dot + 1);
}

qint64 FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    // Returns -1 for an empty path, a missing file or a folder.
    return !path.isEmpty() && info.isFile() ? info.size() : -1;
}

}  // namespace zav::core
