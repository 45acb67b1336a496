#include "shell.h"

#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"
#include "platform/ui/dialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zav::shell {

namespace {

QString absoluteClean(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// True when `path` is `folder` or lies below it.
bool isInside(const QString& path, const QString& folder)
{
    const QString p = absoluteClean(path);
    const QString f = absoluteClean(folder);
    return p == f || f == u"/" || p.startsWith(f + u'/');
}

bool isRealFolder(const QFileInfo& info) { return info.isDir() && !info.isSymLink(); }

// Makes `to` a link with the target text of the link `from` (a relative
// target stays relative), replacing a file or link there.
FileResult copyLink(const QString& from, const QString& to)
{
    const FileResult failed{QStringLiteral("Fehler beim Kopieren der Verknüpfung: ") + from};
    const QByteArray source = QFile::encodeName(from);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(source.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return failed;
    target.truncate(length);
    const QFileInfo existing(to);
    if (isRealFolder(existing))
        return failed;
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(to))
        return failed;
    if (::symlink(target.constData(), QFile::encodeName(to).constData()) != 0)
        return failed;
    return {};
}

bool hasWildcard(const QString& name) { return name.contains(u'*') || name.contains(u'?'); }

QString moveError(const QString& from, const QString& to)
{
    return QStringLiteral("'%1' konnte nicht nach '%2' verschoben werden.").arg(from, to);
}

QString copyFileError(const QString& from) { return QStringLiteral("Fehler beim Kopieren der Datei: ") + from; }

// A file or folder moved in keeps what its maker gave it: the group of the
// folder it was made in, modes by the maker's umask. In a folder of the
// office's group it serves the group as one made there does; a folder's
// entries too. No link is followed.
void shareMoved(const QString& path)
{
    ShareWithFolderGroup(path);
    if (!isRealFolder(QFileInfo(path)))
        return;
    for (const QFileInfo& entry : entriesByName(path, QDir::AllEntries))
        shareMoved(entry.filePath());
}

FileResult moveEntry(const QFileInfo& source, const QString& target)
{
    const QString from = source.filePath();
    const QFileInfo targetInfo(target);
    if (isRealFolder(source)) {
        if (isInside(target, from))
            return {QStringLiteral("Das Verzeichnis '%1' kann nicht in sich selbst verschoben werden.").arg(from)};
        if (targetInfo.exists()) {
            if (!targetInfo.isDir())
                return {moveError(from, target)};
            const QDir into(target);
            for (const QFileInfo& entry : entriesByName(from, QDir::AllEntries)) {
                const FileResult result = moveEntry(entry, into.filePath(entry.fileName()));
                if (!result.ok())
                    return result;
            }
            if (!QDir().rmdir(from))
                return {moveError(from, target)};
            return {};
        }
        if (!MakeSharedPath(targetInfo.absolutePath()))
            return {moveError(from, target)};
        if (QDir().rename(from, target)) {
            shareMoved(target);
            return {};
        }
        // Another file system: copy, then delete. A copy that fails is taken
        // back whole: the target did not exist before.
        if (!copyFolder(from, target).ok()) {
            QDir(target).removeRecursively();
            return {moveError(from, target)};
        }
        if (!QDir(from).removeRecursively())
            return {moveError(from, target)};
        return {};
    }

    if (isRealFolder(targetInfo))
        return {moveError(from, target)};
    if (targetInfo.exists() && source.canonicalFilePath() == targetInfo.canonicalFilePath())
        return {};  // onto itself
    if (!MakeSharedPath(targetInfo.absolutePath()))
        return {moveError(from, target)};
    if ((targetInfo.exists() || targetInfo.isSymLink()) && !QFile::remove(target))
        return {moveError(from, target)};
    if (source.isSymLink() || !source.isFile()) {
        // A link moves as a link, whatever it points to: across file systems
        // it is made anew there, never read through. Anything else but a
        // regular file (a FIFO would block the copy) moves within its file
        // system only.
        const QByteArray fromName = QFile::encodeName(from);
        if (::rename(fromName.constData(), QFile::encodeName(target).constData()) != 0) {
            if (errno != EXDEV || !source.isSymLink() || !copyLink(from, target).ok())
                return {moveError(from, target)};
            if (::unlink(fromName.constData()) != 0) {
                QFile::remove(target);
                return {moveError(from, target)};
            }
        }
    } else if (!QFile::rename(from, target)) {  // copies and deletes across file systems
        return {moveError(from, target)};
    }
    shareMoved(target);
    return {};
}

// Whether `path` names a regular file that may be opened (or, for a program,
// run). A relative path would depend on the process's current directory, so
// it counts as a path that is not found.
OpenResult checkFile(const QString& path, bool program)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return OpenResult::PathNotFound;
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? OpenResult::FileNotFound : OpenResult::PathNotFound;
    if (!info.isFile())
        return OpenResult::NotOpened;
    if (!(program ? info.isExecutable() : info.isReadable()))
        return OpenResult::AccessDenied;
    return OpenResult::Opened;
}

// What xdg-mime answers, trimmed; none when it could not be run, failed or
// did not answer in time.
std::optional<QString> askXdgMime(const QStringList& arguments)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), arguments);
    if (!query.waitForStarted(3000))
        return std::nullopt;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

void showFailure(OpenResult result, const QString& path, ui::Dialogs& dialogs)
{
    if (result != OpenResult::Opened)
        dialogs.message(openFailureText(result, path), QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
}

}  // namespace

bool SystemDesktop::openUrl(const QUrl& url)
{
    // A file goes to xdg-open, for whose view of it hasProgramFor asked.
    // Started on its own and never watched: outside GNOME and KDE it runs as
    // long as the program it opened, and its exit hours later says nothing
    // about this open.
    if (url.isLocalFile() && QProcess::startDetached(QStringLiteral("xdg-open"), {url.toLocalFile()}))
        return true;
    return QDesktopServices::openUrl(url);
}

bool SystemDesktop::hasProgramFor(const QString& path)
{
    // The type xdg-open goes by (outside GNOME and KDE file(1)'s, from the
    // content); where xdg-mime cannot tell it, the guess from the extension.
    QString type = askXdgMime({QStringLiteral("query"), QStringLiteral("filetype"), path})
                       .value_or(QString())
                       .section(u';', 0, 0)
                       .trimmed();
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(path).name();
    // Without an answer (no xdg-mime, so no xdg-open either) the desktop's open says the rest.
    const std::optional<QString> program = askXdgMime({QStringLiteral("query"), QStringLiteral("default"), type});
    return !program || !program->isEmpty();
}

bool SystemDesktop::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

OpenResult openDocument(Desktop& desktop, const QString& path)
{
    const OpenResult check = checkFile(path, false);
    if (check != OpenResult::Opened)
        return check;
    if (!desktop.hasProgramFor(path))
        return OpenResult::NoProgram;
    return desktop.openUrl(QUrl::fromLocalFile(path)) ? OpenResult::Opened : OpenResult::NotOpened;
}

QString openFailureText(OpenResult result, const QString& path)
{
    switch (result) {
    case OpenResult::Opened:
        return {};
    case OpenResult::FileNotFound:
        return QStringLiteral("Die angegebene Datei '") + path + QStringLiteral("' wurde nicht gefunden!");
    case OpenResult::PathNotFound:
        return QStringLiteral("Der Pfad zur Datei '") + path + QStringLiteral("' wurde nicht gefunden!");
    case OpenResult::AccessDenied:
        return QStringLiteral("Der Zugriff auf die Datei '") + path
               + QStringLiteral("' wurde vom Betriebssystem verweigert!");
    case OpenResult::NoProgram:
        return QStringLiteral("Der angegebene Dateityp ist auf Ihrem Computer keiner Anwendung zugeordnet!");
    case OpenResult::NotOpened:
        break;
    }
    return QStringLiteral("Datei '") + path + QStringLiteral("' konnte nicht geöffnet werden!");
}

void OpenFileWithShell(const QString& path, Desktop& desktop, ui::Dialogs& dialogs)
{
    showFailure(openDocument(desktop, path), path, dialogs);
}

bool startProgram(Desktop& desktop, const QString& program, const QStringList& arguments,
                  const QString& workingFolder)
{
    if (program.isEmpty())
        return false;
    return desktop.startDetached(program, arguments, workingFolder);
}

bool startProgramFile(const QString& program, const QStringList& arguments, Desktop& desktop,
                      ui::Dialogs& dialogs)
{
    OpenResult result = checkFile(program, true);
    if (result == OpenResult::Opened && !startProgram(desktop, program, arguments))
        result = OpenResult::NotOpened;
    showFailure(result, program, dialogs);
    return result == OpenResult::Opened;
}

FileResult moveFiles(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return {moveError(from, to)};
    const QString source = QDir::cleanPath(from);
    const QString destination = QDir::cleanPath(to);
    const QFileInfo sourceInfo(source);
    const QString name = sourceInfo.fileName();

    if (hasWildcard(name)) {
        const QString folder = sourceInfo.path();
        if (!QFileInfo(folder).isDir())
            return {QStringLiteral("Das Verzeichnis '%1' wurde nicht gefunden.").arg(folder)};
        const QFileInfoList entries = entriesByName(folder, QDir::AllEntries, {name});
        if (entries.isEmpty())
            return {};
        if (!MakeSharedPath(destination))
            return {moveError(from, to)};
        const QDir into(destination);
        for (const QFileInfo& entry : entries) {
            const FileResult result = moveEntry(entry, into.filePath(entry.fileName()));
            if (!result.ok())
                return result;
        }
        return {};
    }

    if (!sourceInfo.exists() && !sourceInfo.isSymLink())
        return {QStringLiteral("Die Datei oder das Verzeichnis '%1' wurde nicht gefunden.").arg(from)};
    const QString target = QFileInfo(destination).isDir() ? QDir(destination).filePath(name) : destination;
    return moveEntry(sourceInfo, target);
}

FileResult copyFile(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    const QFileInfo target(to);
    if (!source.isFile() || target.isDir())
        return {copyFileError(from)};
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        return {};
    // Under a temporary name of the program's own until complete; the file
    // it replaces stays as it was until then.
    OwnTempFile part(target.absolutePath(), target.fileName());
    if (!part.isValid() || !CopyFileTo(from, part.path()) || RenameIntoPlace(part, to, true) != 0)
        return {copyFileError(from)};
    return {};
}

NewFileResult copyToNewFile(const QString& from, const QString& to, const QString& accessOf)
{
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return {NewFile::AlreadyThere, {}};
    const QString failed = QStringLiteral("Die Datei '%1' kann nicht nach '%2' kopiert werden").arg(from, to);
    if (!QFileInfo(from).isFile())
        return {NewFile::Failed, failed + QStringLiteral(": die Quelldatei fehlt.")};
    // Another workstation may be copying to the same name: each uses its own.
    OwnTempFile part(QFileInfo(to).absolutePath(), QFileInfo(to).fileName());
    if (!part.isValid() || !CopyFileTo(from, part.path()))
        return {NewFile::Failed, failed + u'.'};
    if (!accessOf.isEmpty())
        TakeAccessOf(part.path(), accessOf, 0666);
    const int cause = RenameIntoPlace(part, to, false);
    if (cause == 0)
        return {NewFile::Made, {}};
    if (cause == EEXIST)
        return {NewFile::AlreadyThere, {}};
    return {NewFile::Failed, failed + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause))};
}

FileResult copyFolder(const QString& source, const QString& target)
{
    const QString createError = QStringLiteral("Fehler beim Erstellen des Zielverzeichnisses.");
    if (target.isEmpty())
        return {createError};
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || !sourceInfo.isDir() || !sourceInfo.isReadable())
        return {QStringLiteral("Fehler beim Öffnen des Quellverzeichnisses.")};
    if (isInside(target, source))
        return {QStringLiteral("Das Zielverzeichnis '%1' liegt im Quellverzeichnis '%2'.").arg(target, source)};
    if (!MakeSharedPath(target))
        return {createError};

    const QDir into(target);
    for (const QFileInfo& entry : entriesByName(source, QDir::AllEntries)) {
        const QString to = into.filePath(entry.fileName());
        FileResult result;
        if (entry.isSymLink())
            result = copyLink(entry.filePath(), to);
        else if (entry.isDir())
            result = copyFolder(entry.filePath(), to);
        else
            result = copyFile(entry.filePath(), to);
        if (!result.ok())
            return result;
    }
    return {};
}

QFileInfoList entriesByName(const QString& folder, QDir::Filters filters, const QStringList& nameMasks)
{
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    dir.setFilter(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    dir.setNameFilters(nameMasks);  // QDir matches name filters ignoring case by default
    dir.setSorting(QDir::Unsorted);
    QFileInfoList entries = dir.entryInfoList();
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int folded = QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.fileName() < b.fileName();
    });
    return entries;
}

}  // namespace zav::shell
