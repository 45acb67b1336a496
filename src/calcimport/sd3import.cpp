#include "calcimport/sd3import.h"

#include "calcimport/datszf.h"
#include "calcimport/lineimport.h"
#include "calcimport/sd3xml.h"
#include "calcimport/xmlflatten.h"
#include "casefile/reportnumbers.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/base/sharedaccess.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zav::calcimport {

using core::Session;

namespace {

// `WertText` of a `System` row; false when there is no such row.
bool systemText(Session& session, const char16_t* feld, QString& text)
{
    QString memo;
    int integer = 0;
    return core::GetSystemEntryByFeld(session.system(), QString::fromUtf16(feld), text, memo, integer);
}

constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::Hidden | QDir::System;

void findFiles(const QString& folder, const QString& text, QStringList& files)
{
    for (const QFileInfo& entry : shell::entriesByName(folder, kEverything)) {
        if (entry.isSymLink())
            continue;
        const QString path = QDir(folder).filePath(entry.fileName());
        if (entry.isDir())
            findFiles(path, text, files);
        else if (text.isEmpty() || path.contains(text, Qt::CaseInsensitive))
            files << path;
    }
}

QString copyInto(const QString& source, const QString& target)
{
    const QFileInfo targetInfo(target);
    // A link where the folder belongs would lead the copy elsewhere.
    if (targetInfo.isSymLink() && !QFile::remove(target))
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(target);
    if (!MakeSharedPath(target))
        return QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(target);
    for (const QFileInfo& entry : shell::entriesByName(source, kEverything)) {
        if (entry.isSymLink())
            continue;
        const QString from = QDir(source).filePath(entry.fileName());
        const QString to = QDir(target).filePath(entry.fileName());
        if (entry.isDir()) {
            const QString error = copyInto(from, to);
            if (!error.isEmpty())
                return error;
        } else if (entry.isFile()) {
            const shell::FileResult r = shell::copyFile(from, to);
            if (!r.ok())
                return r.error;
        }
    }
    return {};
}

}  // namespace

QStringList FindFilesRecursive(const QString& folder, const QString& text)
{
    QStringList files;
    if (!folder.isEmpty() && !QFileInfo(folder).isSymLink())
        findFiles(folder, text, files);
    return files;
}

QString CopyExportFolder(const QString& source, const QString& target)
{
    const QFileInfo info(source);
    if (source.isEmpty() || info.isSymLink() || !info.isDir())
        return QStringLiteral("Der Exportordner %1 kann nicht gelesen werden.").arg(source);
    if (target.isEmpty())
        return QStringLiteral("Fehler beim Erstellen des Zielverzeichnisses.");
    const QString from = QDir::cleanPath(QDir(source).absolutePath());
    const QString to = QDir::cleanPath(QDir(target).absolutePath());
    if (to == from || to.startsWith(from + u'/'))
        return QStringLiteral("Das Zielverzeichnis '%1' liegt im Quellverzeichnis '%2'.").arg(target, source);
    return copyInto(source, target);
}

Sd3Import::Sd3Import(Session& session, TransferHooks hooks, Sd3ImportSteps steps)
    : m_session(session), m_hooks(std::move(hooks)), m_steps(std::move(steps))
{
}

bool Sd3Import::open()
{
    m_folders.clear();
    m_files.clear();
    m_file.clear();
    m_folder.clear();
    m_number.clear();
    QString root;
    if (!systemText(m_session, kSd3RootFeld, root))
        return false;
    m_session.GlobalPaths.DatExportDir = root;
    m_root = root;
    QString filter;
    if (!systemText(m_session, kSd3FolderFeld, filter))
        return true;  // without the row no folder qualifies
    for (const QString& name : SubfolderNames(root, filter)) {
        if (!QFileInfo(QDir(root).filePath(name)).isSymLink())
            m_folders << name;
    }
    return true;
}

QStringList Sd3Import::chooseFolder(const QString& name)
{
    m_files.clear();
    m_file.clear();
    if (!m_folders.contains(name))
        return {};
    const QString folder = QDir(m_root).filePath(name);
    QString text;
    if (!systemText(m_session, kSd3FileFeld, text))
        return {};
    m_files = FindFilesRecursive(folder, text);
    m_session.GlobalPaths.ImportFolder = m_folder = folder;
    return m_files;
}

QString Sd3Import::chooseFile(const QString& path)
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    m_file.clear();
    m_number.clear();
    paths.ImportGaNr.clear();
    paths.Sd3ReportNr.clear();
    if (!m_files.contains(path))
        return {};
    m_file = path;
    QFile file(path);
    // Decoded as the reader decodes it: an export in UTF-16 names its number too.
    const QString text = file.open(QIODevice::ReadOnly) ? DecodeXmlText(file.readAll()) : QString();
    const QString number =
        core::TextBetweenMarkers(text, QStringLiteral("<ns2:Description>"), QStringLiteral("</ns2:Description>"));
    paths.Sd3ReportNr = number;
    paths.ImportGaNr = m_number = number;
    return number;
}

TransferOutcome Sd3Import::start()
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    ui::Dialogs& dialogs = m_session.dialogs();
    const QString caption = QString::fromUtf16(kImportErrorCaption);
    // Listed without links; one put in its place since is not read either.
    if (m_file.isEmpty() || QFileInfo(m_file).isSymLink())
        return TransferOutcome::NoFile;
    // This panel's choice, not what the line-format panel set into the shared paths since.
    paths.DatExportDir = m_root;
    paths.ImportFolder = m_folder;
    paths.ImportGaNr = paths.Sd3ReportNr = m_number;
    const QString number = m_number;
    if (!IsGaFolderName(number)) {
        dialogs.message(QString::fromUtf16(kSd3BadNumberMessage).arg(number), caption);
        return TransferOutcome::Refused;
    }

    // Read, mapped and converted first: a refused export asks nothing and
    // changes nothing, and the folder, the photos and the pages must not go
    // to another report than the mapped number's.
    QList<DatEntry> rows;
    if (!ReadSd3XmlRows(m_session, m_file, rows))
        return TransferOutcome::NoFile;
    Sd3XmlSource source(std::move(rows));
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> prepared = PrepareTransfer(m_session, source, outcome);
    if (!prepared)
        return outcome;
    if (prepared->number != number) {
        dialogs.message(QString::fromUtf16(kSd3NumberMismatchMessage).arg(number, prepared->number), caption);
        return TransferOutcome::Refused;
    }

    // The export folder is checked before any report folder is made for it.
    const QFileInfo exportFolder(m_folder);
    if (m_folder.isEmpty() || exportFolder.isSymLink() || !exportFolder.isDir() || !exportFolder.isReadable()) {
        dialogs.message(QStringLiteral("Der Exportordner %1 kann nicht gelesen werden.").arg(m_folder),
                        QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return TransferOutcome::Refused;
    }
    const QString reportsRoot = casefile::ReportFoldersRoot(m_session);
    paths.CurrentCaseFolder = core::FindCaseFolder(number, reportsRoot);
    if (paths.CurrentCaseFolder.isEmpty()) {
        casefile::AutoCreateGAPathes(m_session, number);
        paths.CurrentCaseFolder = core::FindCaseFolder(number, reportsRoot);
    }
    // Without a report folder (declined) only the calculation is taken over.
    if (!paths.CurrentCaseFolder.isEmpty()) {
        const QString error = CopyExportFolder(paths.ImportFolder, paths.CurrentCaseFolder);
        if (!error.isEmpty()) {
            dialogs.message(error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
            return TransferOutcome::Refused;
        }
        // From the copy, which holds no links. An export without its photo
        // folder "Static" is said so, as the listing of a missing folder says.
        if (m_steps.photos) {
            if (core::FindSubfolder(paths.CurrentCaseFolder, QStringLiteral("Static")).isEmpty())
                dialogs.message(QStringLiteral("Das Verzeichnis existiert nicht."), QString());
            else
                m_steps.photos(paths.CurrentCaseFolder, number);
        }
        if (m_steps.calculationPages)
            m_steps.calculationPages(paths.CurrentCaseFolder, number);
    }

    const TransferTarget target = Sd3TransferTarget(number);
    outcome = TransferIntoNewReport(m_session, *prepared, target, m_hooks);
    if (outcome == TransferOutcome::Exists)
        outcome = TransferIntoExistingReport(m_session, *prepared, target, m_hooks);
    if (outcome == TransferOutcome::Created || outcome == TransferOutcome::Updated)
        NormalizeImportedDates(m_session, number);
    return outcome;
}

TransferOutcome Sd3Import::loadManually()
{
    TransferOutcome outcome = ImportSd3XmlIntoNewCase(m_session, QString(), m_hooks);
    if (outcome == TransferOutcome::Exists)
        outcome = ImportSd3XmlIntoExistingCase(m_session, m_hooks);
    if (outcome == TransferOutcome::Created || outcome == TransferOutcome::Updated)
        NormalizeImportedDates(m_session, m_session.CurrentGutachtenNr);
    return outcome;
}

}  // namespace zav::calcimport
