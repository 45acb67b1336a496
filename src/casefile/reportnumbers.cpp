#include "reportnumbers.h"

#include "core/filehelpers.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace zav::casefile {

using core::Session;
using db::DbError;
using ui::Answer;
using ui::Buttons;

namespace {

const QString kCounterFeld = QStringLiteral("LAST_GA_NR");
const QString kCurrentFolderFeld = QStringLiteral("Aktueller Gutachtenpfad");
const QString kDatPathFeld = QStringLiteral("DAT-Pfad");

const QString kNewReportQuestion = QStringLiteral("Wollen Sie neue Verzeichnisse für das Gutachten anlegen ??");
const QString kNewReportCaption = QStringLiteral("Neues Gutachten mit DAT erstellen");
const QString kFolderInputCaption = QStringLiteral("Neues Verzeichnis für das Gutachten anlegen ");
const QString kFolderInputPrompt = QStringLiteral("Bitte geben Sie den Verzeichnisnamen ein :");
const QString kCreateCaption = QStringLiteral("Gutachten anlegen ?");

QString counterExhaustedText()
{
    return QStringLiteral("Es kann keine weitere Gutachten-Nummer vergeben werden: der Zähler LAST_GA_NR hat den "
                          "Höchstwert %1 erreicht.")
        .arg(kLastReportNumber);
}

// The counter stands for the last six digits of its value (the digits of the
// numbers it hands out); a negative value counts as 0.
int counterValue(int stored)
{
    return stored < 0 ? 0 : stored % (kLastReportNumber + 1);
}

db::Filter systemKey(const QString& feld)
{
    return db::Filter::eq(QStringLiteral("Feld"), feld);
}

struct CounterRow {
    qint64 id = 0;
    int value = 0;  // as stored
};

// Takes the database's write lock before the counter is read, so no other
// connection can draw between this read and the caller's write. Call it
// inside a transaction, before anything else of it reads.
std::optional<CounterRow> lockCounter(db::Database& db)
{
    db.exec(QStringLiteral("UPDATE System SET WertInteger = WertInteger WHERE Feld = ?"), {kCounterFeld});
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, WertInteger FROM System WHERE Feld = ? ORDER BY ID LIMIT 1"),
                          {kCounterFeld});
    if (!q.next())
        return std::nullopt;
    return CounterRow{q.value(0).toLongLong(), q.value(1).toInt()};
}

void storeCounter(db::Database& db, qint64 id, int value)
{
    db.exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE ID = ?"), {value, id});
}

// The six digits at the end of a folder name, as a number; nullopt when the
// name does not end in six digits.
std::optional<int> trailingNumber(const QString& name)
{
    const QString digits = name.right(6);
    if (digits.size() != 6 || !core::IsDigitsOnly(digits))
        return std::nullopt;
    return digits.toInt();
}

// The number belongs to a report, or to a report folder other than
// `folderName` (one made earlier whose report is not imported yet): a second
// folder for it would never be found by the folder lookup.
bool numberTaken(Session& session, const QString& number, const QString& folderName)
{
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT 1 FROM gafelder1 WHERE GutachtenNr = ? LIMIT 1"),
                                          {number});
    if (q.next())
        return true;
    const QString root = ReportFoldersRoot(session);
    const QString found = core::FindCaseFolder(number, root);
    return !found.isEmpty() && found != QDir(root).filePath(folderName) + u'/' + number;
}

void recordCurrentFolder(Session& session, const QString& path)
{
    core::UpsertSystemRow(session.system(), systemKey(kCurrentFolderFeld),
                          {{QStringLiteral("Feld"), kCurrentFolderFeld}, {QStringLiteral("WertText"), path}});
}

// Offers to copy vehicle photos into `photoFolder`; files there are never replaced.
void offerPhotoCopy(Session& session, const QString& photoFolder)
{
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(QStringLiteral("Wollen Sie die Fahrzeugbilder in das Verzeichnis übertragen ??"),
                        QStringLiteral("Fahrzeugbilder in das Verzeichnis übertragen ???"), Buttons::YesNo)
        != Answer::Yes)
        return;
    const QStringList files = dialogs.openFiles(
        QStringLiteral("Bitte markieren Sie alle Fahrzeugbilder, die übertragen werden sollen"), QString(),
        QStringLiteral("Fahrzeugbilder (*.jpg *.jpeg *.bmp *.gif *.png *.JPG *.JPEG *.BMP *.GIF *.PNG)"));
    ui::Progress& progress = session.progress();
    if (!files.isEmpty()) {
        progress.setPosition(0);
        progress.setVisible(true);
        const auto count = files.size();
        for (qsizetype i = 0; i < count; ++i) {
            const QString target = photoFolder + u'/' + QFileInfo(files[i]).fileName();
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                dialogs.message(target + QStringLiteral(" existiert bereits !"),
                                QStringLiteral("Datei existiert bereits !"));
            else if (!QFile::copy(files[i], target))
                dialogs.message(QStringLiteral("Die Datei ") + files[i]
                                    + QStringLiteral(" konnte nicht kopiert werden !"),
                                QStringLiteral("Fahrzeugbilder"));
            progress.setPosition(static_cast<int>(100 * i / count));
        }
    }
    progress.setPosition(0);
    progress.setVisible(false);
}

// Asks for the folder name, draws the number and makes the folder; the part
// that "GA anlegen" and "DAT" share. `wholeName` is true when the user types
// the whole folder name, date part included.
void createReportFromInput(Session& session, bool wholeName)
{
    ui::Dialogs& dialogs = session.dialogs();
    const int n = DrawReportNumber(session);
    const QString datePart = FolderDatePart(session.now().date());
    const QString proposal = (wholeName ? datePart + u'-' : QString()) + kReportPrefix + ReportDigits(n);
    const QString typed = dialogs.inputBox(kFolderInputCaption, kFolderInputPrompt, proposal);
    const QString folderName = wholeName ? typed : datePart + u'-' + typed;

    // A number typed in place of the drawn one must be free.
    const std::optional<int> typedNumber = trailingNumber(folderName);
    if (typedNumber && *typedNumber != n
        && numberTaken(session, ReportNumber(kReportPrefix, *typedNumber), folderName)) {
        ReleaseReportNumber(session, n);
        dialogs.message(QStringLiteral("Die Gutachten-Nr. %1 ist bereits vergeben.")
                            .arg(ReportNumber(kReportPrefix, *typedNumber)),
                        kFolderInputCaption);
        return;
    }

    if (CreateReportDirectories(session, true, folderName).isEmpty()) {
        ReleaseReportNumber(session, n);
        return;
    }
    if (typedNumber && *typedNumber > n)
        SetLastGANr(session, *typedNumber);
}

}  // namespace

QString ReportDigits(int n)
{
    return core::PadLeft(core::IntToStdString(n), 6, u'0').right(6);
}

QString ReportNumber(const QString& prefix, int n)
{
    return prefix + ReportDigits(n);
}

QString FolderDatePart(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString ReportFoldersRoot(const Session& session)
{
    return session.layout().reportFoldersRoot();
}

int GetLastGANr(Session& session)
{
    db::Table& uni = session.system();
    const int value = core::SetFilterAndCount(uni, systemKey(kCounterFeld)) > 0
                          ? uni.value(QStringLiteral("WertInteger")).toInt()
                          : 0;
    core::ClearFilterAndCount(uni);
    return value;
}

void SetLastGANr(Session& session, int n)
{
    if (n > kLastReportNumber)
        throw DbError(counterExhaustedText());
    db::Database& db = session.database();
    db::Transaction transaction(db);
    const std::optional<CounterRow> row = lockCounter(db);
    if (!row || counterValue(row->value) >= n)
        return;
    storeCounter(db, row->id, n);
    transaction.commit();
}

int DrawReportNumber(Session& session)
{
    db::Database& db = session.database();
    db::Transaction transaction(db);
    const std::optional<CounterRow> row = lockCounter(db);
    if (!row)
        throw DbError(QStringLiteral("Der Zähler für die Gutachten-Nummern (System-Eintrag LAST_GA_NR) fehlt."));
    const int last = counterValue(row->value);
    if (last >= kLastReportNumber)
        throw DbError(counterExhaustedText());
    storeCounter(db, row->id, last + 1);
    QSqlQuery q = db.exec(QStringLiteral("SELECT WertInteger FROM System WHERE ID = ?"), {row->id});
    const int drawn = q.next() ? q.value(0).toInt() : 0;
    transaction.commit();
    return drawn;
}

bool ReleaseReportNumber(Session& session, int n)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("UPDATE System SET WertInteger = ? WHERE ID = (SELECT min(ID) FROM System WHERE Feld = ?) "
                       "AND WertInteger = ?"),
        {n - 1, kCounterFeld, n});
    return q.numRowsAffected() == 1;
}

QString CreateReportDirectories(Session& session, bool ask, const QString& folderName)
{
    ui::Dialogs& dialogs = session.dialogs();
    if (!zav::IsPlainFolderName(folderName)) {
        dialogs.message(QStringLiteral("Der Verzeichnisname \"%1\" ist ungültig: er darf weder leer sein noch "
                                       "\"/\" oder \"\\\" enthalten.")
                            .arg(folderName),
                        kCreateCaption);
        return {};
    }
    const QString number = folderName.right(6);
    if (ask) {
        if (dialogs.message(QStringLiteral("Wollen das neue Gutachten GA") + number
                                + QStringLiteral(" und die zugehörigen Verzeichnisse anlegen?"),
                            kCreateCaption, Buttons::YesNo)
            != Answer::Yes)
            return {};
        dialogs.message(QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : GA") + number,
                        QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation"));
    }

    const QString folder = QDir(ReportFoldersRoot(session)).filePath(folderName);
    const QString numberFolder = folder + QStringLiteral("/GA") + number;
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir()) {
        dialogs.message(QStringLiteral("Das Verzeichnis \"%1\" konnte nicht angelegt werden.").arg(folder),
                        kCreateCaption);
        return {};
    }
    for (const QString& sub : {numberFolder, folder + QStringLiteral("/Bilder"), folder + QStringLiteral("/WBW")})
        QDir().mkdir(sub);
    recordCurrentFolder(session, numberFolder);

    const QString photoFolder = folder + QStringLiteral("/Bilder");
    if (QFileInfo(photoFolder).isDir())
        offerPhotoCopy(session, photoFolder);
    return numberFolder;
}

void AutoCreateGAPathes(Session& session, const QString& gaNr)
{
    const QString number = gaNr.startsWith(kReportPrefix) ? gaNr : kReportPrefix + gaNr;
    CreateReportDirectories(session, true, FolderDatePart(session.now().date()) + u'-' + number);
}

void CallDat(Session& session)
{
    if (session.dialogs().message(kNewReportQuestion, kNewReportCaption, Buttons::YesNo) != Answer::Yes)
        return;
    createReportFromInput(session, false);
}

void CallDAT1(Session& session, shell::Desktop& desktop)
{
    ui::Dialogs& dialogs = session.dialogs();
    if (dialogs.message(kNewReportQuestion, kNewReportCaption, Buttons::YesNo) == Answer::Yes)
        createReportFromInput(session, true);

    db::Table& uni = session.system();
    const bool found = core::SetFilterAndCount(uni, systemKey(kDatPathFeld)) > 0;
    const QString program = found ? uni.value(QStringLiteral("WertText")).toString() : QString();
    core::ClearFilterAndCount(uni);
    if (!found) {
        dialogs.message(QStringLiteral("Der DAT-Pfad ist ungültig. Bitte wenden Sie sich an den Administrator"),
                        QString());
        return;
    }
    shell::startProgramFile(program, {}, desktop, dialogs);
}

}  // namespace zav::casefile
