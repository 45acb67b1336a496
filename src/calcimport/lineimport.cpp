#include "calcimport/lineimport.h"

#include "calcimport/calculationtext.h"
#include "calcimport/datszf.h"
#include "casefile/reportnumbers.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

// An export's way into its report folder, recorded with the report (a
// `System` row) until it is done.
const QString kPendingMoveFeld = QStringLiteral("DAT_Export_Uebernahme");
const QString kPendingMoveTyp = QStringLiteral("Import");

struct ExportMove {
    QString exportFolder;  // the export's folder below the root
    QString szfFile;
    QString szfFileName;
    bool move = true;  // else copied: the export's other cases are still to come
};

QString memoOf(const ExportMove& m)
{
    QJsonObject o;
    o.insert(QStringLiteral("folder"), m.exportFolder);
    o.insert(QStringLiteral("szf"), m.szfFile);
    o.insert(QStringLiteral("szfName"), m.szfFileName);
    o.insert(QStringLiteral("move"), m.move);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

ExportMove moveOf(const QString& memo)
{
    const QJsonObject o = QJsonDocument::fromJson(memo.toUtf8()).object();
    return {o.value(QStringLiteral("folder")).toString(), o.value(QStringLiteral("szf")).toString(),
            o.value(QStringLiteral("szfName")).toString(), o.value(QStringLiteral("move")).toBool(true)};
}

qint64 recordMove(Session& session, const QString& number, const ExportMove& m)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("INSERT INTO System (Feld, Typ, WertText, WertMemo) VALUES (?, ?, ?, ?)"),
        {kPendingMoveFeld, kPendingMoveTyp, number, memoOf(m)});
    return q.lastInsertId().toLongLong();
}

void forgetMove(Session& session, qint64 id)
{
    session.database().exec(QStringLiteral("DELETE FROM System WHERE ID = ? AND Feld = ?"), {id, kPendingMoveFeld});
}

// Brings the export into the report folder `target`. A part that is gone
// already (a move finished before, by this or another program) is skipped.
// False, after a message, when a part could not be brought.
bool bringExport(const ExportMove& m, const QString& target, ui::Dialogs& dialogs)
{
    if (!MakeSharedPath(target)) {
        dialogs.message(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(target), QStringLiteral("Fehler"),
                        ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
    const QString exportName = QFileInfo(m.exportFolder).fileName();
    const QString szfTarget = QDir(target).filePath(m.szfFileName);
    const bool haveFolder = QFileInfo(m.exportFolder).isDir();
    const bool haveSzf = QFileInfo::exists(m.szfFile);
    if (m.move) {
        if (haveFolder && core::ShellMoveFiles(m.exportFolder, target, dialogs) != 0)
            return false;
        return !haveSzf || core::ShellMoveFiles(m.szfFile, szfTarget, dialogs) == 0;
    }
    shell::FileResult r;
    if (haveFolder)
        r = shell::copyFolder(m.exportFolder, QDir(target).filePath(exportName));
    if (r.ok() && haveSzf)
        r = shell::copyFile(m.szfFile, szfTarget);
    if (!r.ok())
        dialogs.message(r.error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
    return r.ok();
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

int FinishPendingExportMoves(Session& session)
{
    QList<QPair<qint64, QPair<QString, QString>>> pending;
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT ID, WertText, WertMemo FROM System WHERE Feld = ? ORDER BY ID"), {kPendingMoveFeld});
        const db::RowReader r(q);
        const int id = r.column(u"ID"), report = r.column(u"WertText"), move = r.column(u"WertMemo");
        while (q.next())
            pending.append({q.value(id).toLongLong(), {q.value(report).toString(), q.value(move).toString()}});
    }
    const QString reportsRoot = casefile::ReportFoldersRoot(session);
    int left = 0;
    for (const auto& [id, row] : pending) {
        // Without its report folder there is nowhere to bring the export.
        const QString folder = core::FindCaseFolder(row.first, reportsRoot);
        if (folder.isEmpty() || bringExport(moveOf(row.second), folder, session.dialogs()))
            forgetMove(session, id);
        else
            ++left;
    }
    return left;
}

QStringList PendingExportFolders(Session& session)
{
    QStringList folders;
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT WertMemo FROM System WHERE Feld = ?"),
                                          {kPendingMoveFeld});
    while (q.next())
        folders << QDir::cleanPath(moveOf(q.value(0).toString()).exportFolder);
    return folders;
}

LineImport::LineImport(Session& session, TransferHooks hooks) : m_session(session), m_hooks(std::move(hooks)) {}

bool LineImport::open(bool manual)
{
    m_exports.clear();
    // An import killed after its commit left its export behind: it goes now,
    // before the list shows it and it could be imported a second time.
    FinishPendingExportMoves(m_session);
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
    m_root = root;
    m_folder.clear();
    m_szfFile.clear();
    m_szfFileName.clear();
    m_calcTextFile.clear();
    m_number.clear();
    m_exports = SubfolderNames(root);
    // An export whose way into its report folder is still to finish was imported already.
    const QStringList pending = PendingExportFolders(m_session);
    m_exports.removeIf([&](const QString& name) { return pending.contains(QDir::cleanPath(QDir(root).filePath(name))); });
    return true;
}

QStringList LineImport::chooseExport(const QString& name)
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    m_cases.clear();
    m_case = -1;
    m_drawn = 0;
    paths.ImportFolder = name;
    paths.DatExportDir = m_root;
    // Nothing of an earlier choice may reach this export's transfer.
    paths.SzfFile.clear();
    paths.SzfFileName.clear();
    paths.CalcTextFile.clear();
    const auto keep = qScopeGuard([&] {
        m_folder = paths.ImportFolder;
        m_szfFile = paths.SzfFile;
        m_szfFileName = paths.SzfFileName;
        m_calcTextFile = paths.CalcTextFile;
        m_number.clear();
    });
    if (!zav::IsPlainFolderName(name))
        return {};
    bool found = false;
    const QString szfExtension = systemText(m_session, kSzfExtensionFeld, false, &found);
    if (!found)
        return {};
    const QDir root(m_root);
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
    m_number.clear();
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
    m_number = m_session.GlobalPaths.ImportGaNr;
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

TransferOutcome LineImport::start()
{
    core::GlobalPaths& paths = m_session.GlobalPaths;
    // This panel's choice, not what the DAT3 panel set into the shared paths since.
    paths.DatExportDir = m_root;
    paths.ImportFolder = m_folder;
    paths.SzfFile = m_szfFile;
    paths.SzfFileName = m_szfFileName;
    paths.CalcTextFile = m_calcTextFile;
    paths.ImportGaNr = m_number;
    if (m_case < 0 || paths.SzfFile.isEmpty())
        return TransferOutcome::NoFile;
    // Another program instance may have taken the proposed number meanwhile.
    if (m_drawn > 0) {
        m_drawn = casefile::GetLastGANr(m_session) % (casefile::kLastReportNumber + 1) + 1;
        paths.ImportGaNr = m_number = casefile::ReportNumber(casefile::kReportPrefix, m_drawn);
    }
    // Read, mapped and converted first: a refused export asks nothing and changes nothing.
    LineFormatSource source = LineFormatSource::fromFiles(paths.SzfFile, m_case, paths.CalcTextFile);
    TransferOutcome outcome;
    const std::optional<PreparedTransfer> prepared = PrepareTransfer(m_session, source, outcome);
    if (!prepared)
        return outcome;
    const QString number = paths.ImportGaNr;
    if (reportExists(m_session, number) && prepared->mappedNumber.isEmpty()) {
        // A number proposed from the counter is taken: that, not the calculation, is what is wrong.
        m_session.dialogs().message(m_drawn > 0 ? QString::fromUtf16(kProposedNumberTakenMessage).arg(number)
                                                : QString::fromUtf16(kNoReportNumberMessage),
                                    QString::fromUtf16(kImportErrorCaption));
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

    // A commit and a file move cannot be one step: the move is recorded with
    // the report and done after the commit, or by the next import or start
    // when this program ends in between; the export is never imported twice.
    qint64 recorded = 0;
    ExportMove exportMove{QDir(paths.DatExportDir).filePath(paths.ImportFolder), paths.SzfFile, paths.SzfFileName};
    if (!paths.CurrentCaseFolder.isEmpty() || !target.folderName.isEmpty()) {
        target.alsoInWrite = [&](Session& session) {
            exportMove.move = m_cases.size() <= 1 || everyOtherCaseImported();
            recorded = recordMove(session, number, exportMove);
        };
    }
    outcome = TransferIntoNewReport(m_session, *prepared, target, m_hooks);
    if (outcome == TransferOutcome::Exists)
        outcome = TransferIntoExistingReport(m_session, *prepared, target, m_hooks);
    if (outcome != TransferOutcome::Created && outcome != TransferOutcome::Updated)
        return outcome;

    if (!target.folderName.isEmpty())
        paths.CurrentCaseFolder = core::FindCaseFolder(number, reportsRoot);
    if (recorded > 0 && !paths.CurrentCaseFolder.isEmpty()
        && bringExport(exportMove, paths.CurrentCaseFolder, m_session.dialogs()))
        forgetMove(m_session, recorded);
    return outcome;
}

}  // namespace zav::calcimport
