#include "calcimport/lineimport.h"

#include "calcimport/calculationtext.h"
#include "calcimport/datszf.h"
#include "casefile/reportnumbers.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace zav::calcimport {

using core::Session;

namespace {

QString systemText(Session& session, const char16_t* feld, bool memo, bool* found = nullptr)
{
    QString text, memoText;
    int integer = 0;
    const bool has = core::GetSystemEntryByFeld(session.system(), QString::fromUtf16(feld), text, memoText, integer);
    if (found)
        *found = has;
    return memo ? memoText : text;
}

bool reportExists(Session& session, const QString& number)
{
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT 1 FROM gafelder1 WHERE GutachtenNr = ? LIMIT 1"),
                                          {number});
    return q.next();
}

QString caseNumberMessage(const QString& name)
{
    return QStringLiteral("Der Fall \"%1\" trägt keine gültige Gutachtennummer (GA und sechs Ziffern) und wird "
                          "nicht importiert.")
        .arg(name);
}

}  // namespace

bool IsGaFolderName(const QString& text)
{
    if (text.size() != 8 || !text.startsWith(QStringLiteral("GA")))
        return false;
    for (int i = 2; i < 8; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

QStringList SubfolderNames(const QString& folder, const QString& filter)
{
    if (folder.isEmpty())
        return {};
    return core::ListDirEntries(folder, [&](const QString& name) {
        return (filter.isEmpty() || name.contains(filter)) && QFileInfo(QDir(folder).filePath(name)).isDir();
    });
}

QString ConfiguredExportRoot(Session& session)
{
    const QString root = systemText(session, kExportRootFeld, true).trimmed();
    if (root.isEmpty())
        return {};
    return QDir::cleanPath(QDir(session.AppDir).filePath(root));
}

LineImport::LineImport(Session& session, TransferHooks hooks) : m_session(session), m_hooks(std::move(hooks)) {}

bool LineImport::open(bool manual)
{
    m_exports.clear();
    QString root;
    if (manual) {
        root = m_session.dialogs().chooseFolder(QStringLiteral("DAT-Exportordner wählen"), m_session.AppDir);
    } else {
        root = ConfiguredExportRoot(m_session);
    }
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        m_session.dialogs().message(QString::fromUtf16(kNoExportRootMessage), QString::fromUtf16(kNoExportRootCaption));
        return false;
    }
    m_session.GlobalPaths.DatExportDir = root;
    m_exports = SubfolderNames(root);
    return true;
}

QStringList LineImport::chooseExport(const QString& name)
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    m_cases.clear();
    m_case = -1;
    m_drawn = 0;
    paths.ImportFolder = name;
    // Nothing of an earlier choice may reach this export's transfer.
    paths.SzfFile.clear();
    paths.SzfFileName.clear();
    paths.CalcTextFile.clear();
    if (!zav::IsPlainFolderName(name))
        return {};
    bool found = false;
    const QString szfExtension = systemText(m_session, kSzfExtensionFeld, false, &found);
    if (!found)
        return {};
    const QDir root(paths.DatExportDir);
    paths.SzfFileName = name + szfExtension;
    paths.SzfFile = root.filePath(paths.SzfFileName);
    QFile szf(paths.SzfFile);
    if (szf.open(QIODevice::ReadOnly))
        m_cases = DatCaseNames(szf.readAll());

    const QString calcExtension = systemText(m_session, kCalcExtensionFeld, false, &found);
    if (found) {
        paths.CalcTextFile = root.filePath(name + u'/' + name + calcExtension);
        QFile calc(paths.CalcTextFile);
        const QByteArray text = calc.open(QIODevice::ReadOnly) ? calc.readAll() : QByteArray();
        bool second = false;
        const QString calcExtension1 = systemText(m_session, kCalcExtension1Feld, false, &second);
        if (FileTextBetweenMarkers(text, QStringLiteral("$TITEL_TXT"), QStringLiteral("Kalkulation")).isEmpty() && second)
            paths.CalcTextFile = root.filePath(name + u'/' + name + calcExtension1);
    }
    return m_cases;
}

bool LineImport::chooseCase(int index)
{
    m_case = -1;
    m_drawn = 0;
    m_session.GlobalPaths.ImportGaNr.clear();
    if (index < 0 || index >= m_cases.size())
        return false;
    const QString name = m_cases[index];
    if (IsGaFolderName(name)) {
        m_session.GlobalPaths.ImportGaNr = name;
    } else if (name.startsWith(casefile::kReportPrefix)) {
        m_session.dialogs().message(caseNumberMessage(name), QString::fromUtf16(kImportErrorCaption));
        return false;
    } else {
        m_drawn = casefile::GetLastGANr(m_session) % (casefile::kLastReportNumber + 1) + 1;
        m_session.GlobalPaths.ImportGaNr = casefile::ReportNumber(casefile::kReportPrefix, m_drawn);
    }
    m_case = index;
    return true;
}

bool LineImport::everyOtherCaseImported() const
{
    for (int i = 0; i < m_cases.size(); ++i) {
        if (i != m_case && !(IsGaFolderName(m_cases[i]) && reportExists(m_session, m_cases[i])))
            return false;
    }
    return true;
}

void LineImport::bringExportIntoReportFolder(bool move)
{
    const core::GlobalPaths& paths = m_session.GlobalPaths;
    const QString exportFolder = QDir(paths.DatExportDir).filePath(paths.ImportFolder);
    const QString target = paths.CurrentCaseFolder;
    ui::Dialogs& dialogs = m_session.dialogs();
    if (!QDir().mkpath(target)) {
        dialogs.message(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(target), QStringLiteral("Fehler"),
                        ui::Buttons::Ok, ui::Icon::Error);
        return;
    }
    const QString szfTarget = QDir(target).filePath(paths.SzfFileName);
    if (move) {
        if (QFileInfo(exportFolder).isDir() && core::ShellMoveFiles(exportFolder, target, dialogs) != 0)
            return;
        core::ShellMoveFiles(paths.SzfFile, szfTarget, dialogs);
        return;
    }
    shell::FileResult r;
    if (QFileInfo(exportFolder).isDir())
        r = shell::copyFolder(exportFolder, QDir(target).filePath(paths.ImportFolder));
    if (r.ok())
        r = shell::copyFile(paths.SzfFile, szfTarget);
    if (!r.ok())
        dialogs.message(r.error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
}

TransferOutcome LineImport::start()
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    if (m_case < 0 || paths.SzfFile.isEmpty())
        return TransferOutcome::NoFile;
    // Another program instance may have taken the proposed number meanwhile.
    if (m_drawn > 0) {
        m_drawn = casefile::GetLastGANr(m_session) % (casefile::kLastReportNumber + 1) + 1;
        paths.ImportGaNr = casefile::ReportNumber(casefile::kReportPrefix, m_drawn);
    }
    // Read, mapped and converted first: a refused export asks nothing and changes nothing.
    LineFormatSource source = LineFormatSource::fromFiles(paths.SzfFile, m_case, paths.CalcTextFile);
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> prepared = PrepareTransfer(m_session, source, outcome);
    if (!prepared)
        return outcome;
    const QString number = paths.ImportGaNr;
    if (reportExists(m_session, number) && prepared->mappedNumber.isEmpty()) {
        m_session.dialogs().message(QString::fromUtf16(kNoReportNumberMessage), QString::fromUtf16(kImportErrorCaption));
        return TransferOutcome::Refused;
    }

    // A drawn number is taken from the counter in the transfer's write, and
    // the report folder made there, once the number is the transfer's own.
    TransferTarget target;
    target.drawNumber = m_drawn > 0;
    const QString reportsRoot = casefile::ReportFoldersRoot(m_session);
    paths.CurrentCaseFolder = core::FindCaseFolder(number, reportsRoot);
    if (paths.CurrentCaseFolder.isEmpty()) {
        const QString folderName = casefile::ReportFolderNameFor(m_session, number);
        if (casefile::AskForReportFolder(m_session, folderName))
            target.folderName = folderName;
    }

    outcome = TransferIntoNewReport(m_session, *prepared, target, m_hooks);
    if (outcome == TransferOutcome::Exists)
        outcome = TransferIntoExistingReport(m_session, *prepared, target, m_hooks);
    if (outcome != TransferOutcome::Created && outcome != TransferOutcome::Updated)
        return outcome;

    if (!target.folderName.isEmpty())
        paths.CurrentCaseFolder = core::FindCaseFolder(number, reportsRoot);
    if (!paths.CurrentCaseFolder.isEmpty())
        bringExportIntoReportFolder(m_cases.size() <= 1 || everyOtherCaseImported());
    return outcome;
}

}  // namespace zav::calcimport
