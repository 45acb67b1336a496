#include "reportnumbers.h"

#include "core/filehelpers.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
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

// A typed number more than this above the counter is taken only when the user confirms it.
constexpr int kFarAboveCounter = 100;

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

// The counter, read inside a transaction that took ga.mdb's write lock as it
// began (db::Transaction's default), so that no other connection can draw
// between this read and the caller's write.
std::optional<CounterRow> readCounter(db::Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, WertInteger FROM System WHERE Feld = ? ORDER BY ID LIMIT 1"),
                          {kCounterFeld});
    const db::RowReader r(q);
    if (!q.next())
        return std::nullopt;
    return CounterRow{r.value(u"ID").toLongLong(), r.value(u"WertInteger").toInt()};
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

// A number typed in place of the drawn one is taken when it belongs to a
// report or has a report folder already (the folder lookup would find only one
// of two folders for it, and an existing one may be another instance's, made a
// moment ago).
bool numberTaken(Session& session, const QString& number)
{
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT 1 FROM gafelder1 WHERE GutachtenNr = ? LIMIT 1"),
                                          {number});
    if (q.next())
        return true;
    return !core::FindCaseFolder(number, ReportFoldersRoot(session)).isEmpty();
}

ui::Notice takenNotice(int number)
{
    return {QStringLiteral("Die Gutachten-Nr. %1 ist bereits vergeben.").arg(ReportNumber(kReportPrefix, number)),
            kFolderInputCaption};
}

void sayTaken(Session& session, int number)
{
    takenNotice(number).show(session.dialogs());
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
            const shell::NewFile copied = shell::copyToNewFile(files[i], target).outcome;
            if (copied == shell::NewFile::AlreadyThere)
                dialogs.message(target + QStringLiteral(" existiert bereits !"),
                                QStringLiteral("Datei existiert bereits !"));
            else if (copied == shell::NewFile::Failed)
                dialogs.message(QStringLiteral("Die Datei ") + files[i]
                                    + QStringLiteral(" konnte nicht kopiert werden !"),
                                QStringLiteral("Fahrzeugbilder"));
            progress.setPosition(static_cast<int>(100 * i / count));
        }
    }
    progress.setPosition(0);
    progress.setVisible(false);
}

// Makes the folder `folderName` below the report folder root with its three
// sub-folders. The folders made are listed in `made` (outermost first) so that
// they can be removed again; on failure they are removed here and the path
// that could not be made is returned in `failed`.
QString makeFolders(Session& session, const QString& folderName, QStringList& made, QString& failed)
{
    const QString number = folderName.right(6);
    const QString folder = QDir(ReportFoldersRoot(session)).filePath(folderName);
    const QString numberFolder = folder + QStringLiteral("/GA") + number;
    auto fail = [&](const QString& path) {
        RemoveMadeFolders(made);
        made.clear();
        failed = path;
        return QString();
    };
    if (!QFileInfo(folder).isDir()) {
        // The parents (the folder GA itself) stay: they are no part of this report.
        if (!MakeSharedPath(folder) || !QFileInfo(folder).isDir())
            return fail(folder);
        made << folder;
    }
    for (const QString& sub : {numberFolder, folder + QStringLiteral("/Bilder"), folder + QStringLiteral("/WBW")}) {
        if (QFileInfo(sub).isDir())
            continue;
        if (!MakeSharedPath(sub))
            return fail(sub);
        made << sub;
    }
    return numberFolder;
}

QString folderFailedText(const QString& path)
{
    return QStringLiteral("Das Verzeichnis \"%1\" konnte nicht angelegt werden.").arg(path);
}

// Makes the report folder with its three sub-folders and records the number
// sub-folder in System, under the database's write lock: a `claimed` number
// (typed in place of the drawn one) is checked to be free and the counter
// raised to it in the same transaction, so that of two instances only one
// gets it. On any failure (said to the user once the lock is given back)
// nothing stays: the folders made here are removed again and the counter is
// not raised. Returns the number
// sub-folder, or an empty text.
QString makeReportFolder(Session& session, const QString& folderName, std::optional<int> claimed)
{
    db::Database& db = session.database();
    QString numberFolder;
    const std::optional<ui::Notice> refusal = [&]() -> std::optional<ui::Notice> {
        db::Transaction transaction(db);
        const std::optional<CounterRow> counter = readCounter(db);
        if (claimed) {
            if (numberTaken(session, ReportNumber(kReportPrefix, *claimed)))
                return takenNotice(*claimed);
            if (counter && counterValue(counter->value) < *claimed)
                storeCounter(db, counter->id, *claimed);
        }
        QStringList made;
        QString failed;
        numberFolder = makeFolders(session, folderName, made, failed);
        if (numberFolder.isEmpty())
            return ui::Notice{folderFailedText(failed), kCreateCaption};
        try {
            recordCurrentFolder(session, numberFolder);
            transaction.commit();
        } catch (...) {
            RemoveMadeFolders(made);
            throw;
        }
        return std::nullopt;
    }();
    if (refusal) {
        refusal->show(session.dialogs());
        return {};
    }
    return numberFolder;
}

// What follows a report folder made after the question: the file reference
// to use in the calculation program and the offer to copy photos.
void afterFolderMade(Session& session, const QString& numberFolder)
{
    session.dialogs().message(
        QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : GA") + numberFolder.right(6),
        QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation"));
    const QString photoFolder = QFileInfo(numberFolder).path() + QStringLiteral("/Bilder");
    if (QFileInfo(photoFolder).isDir())
        offerPhotoCopy(session, photoFolder);
}

bool refuseFolderName(Session& session, const QString& folderName)
{
    if (zav::IsPlainFolderName(folderName))
        return false;
    session.dialogs().message(QStringLiteral("Der Verzeichnisname \"%1\" ist ungültig: er darf weder leer sein noch "
                                             "\"/\" oder \"\\\" enthalten.")
                                  .arg(folderName),
                              kCreateCaption);
    return true;
}

bool askForFolder(Session& session, const QString& folderName)
{
    return session.dialogs().message(QStringLiteral("Wollen das neue Gutachten GA") + folderName.right(6)
                                         + QStringLiteral(" und die zugehörigen Verzeichnisse anlegen?"),
                                     kCreateCaption, Buttons::YesNo)
           == Answer::Yes;
}

// CreateReportDirectories, with the number `claimed` in place of a drawn one
// (see makeReportFolder).
QString createReportFolder(Session& session, bool ask, const QString& folderName, std::optional<int> claimed)
{
    if (refuseFolderName(session, folderName) || (ask && !askForFolder(session, folderName)))
        return {};
    const QString numberFolder = makeReportFolder(session, folderName, claimed);
    if (numberFolder.isEmpty())
        return {};
    // The file reference is told only for a report that now has its folder.
    if (ask)
        afterFolderMade(session, numberFolder);
    else if (const QString photoFolder = QFileInfo(numberFolder).path() + QStringLiteral("/Bilder");
             QFileInfo(photoFolder).isDir())
        offerPhotoCopy(session, photoFolder);
    return numberFolder;
}

// Asks for the folder name, draws the number and makes the folder; the part
// that "GA anlegen" and "DAT" share. `wholeName` is true when the user types
// the whole folder name, date part included. A number that is not used goes
// back to the counter.
void createReportFromInput(Session& session, bool wholeName)
{
    ui::Dialogs& dialogs = session.dialogs();
    const int n = DrawReportNumber(session);
    const QString datePart = FolderDatePart(session.now().date());
    const QString proposal = (wholeName ? datePart + u'-' : QString()) + kReportPrefix + ReportDigits(n);
    const QString typed = dialogs.inputBox(kFolderInputCaption, kFolderInputPrompt, proposal);
    const QString folderName = wholeName ? typed : datePart + u'-' + typed;

    // A number typed in place of the drawn one must be free; one far above
    // the counter (a typo such as GA999999 would end the numbering) is asked for.
    std::optional<int> claimed = trailingNumber(folderName);
    if (claimed == n)
        claimed.reset();
    if (claimed) {
        if (numberTaken(session, ReportNumber(kReportPrefix, *claimed))) {
            ReleaseReportNumber(session, n);
            sayTaken(session, *claimed);
            return;
        }
        const int counter = n - 1;
        if (*claimed - counter > kFarAboveCounter
            && dialogs.message(QStringLiteral("Die Nummer %1 liegt %2 über dem Zähler. Trotzdem verwenden ?")
                                   .arg(ReportNumber(kReportPrefix, *claimed))
                                   .arg(*claimed - counter),
                               kFolderInputCaption, Buttons::YesNo)
                   != Answer::Yes) {
            ReleaseReportNumber(session, n);
            return;
        }
    }
    if (createReportFolder(session, true, folderName, claimed).isEmpty())
        ReleaseReportNumber(session, n);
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
    // A counter is never kept: another workstation moves it on.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT WertInteger FROM System WHERE Feld = ? ORDER BY ID LIMIT 1"), {kCounterFeld});
    return q.next() ? q.value(0).toInt() : 0;
}

void SetLastGANr(Session& session, int n)
{
    if (n > kLastReportNumber)
        throw DbError(counterExhaustedText());
    db::Database& db = session.database();
    db::Transaction transaction(db);
    const std::optional<CounterRow> row = readCounter(db);
    if (!row || counterValue(row->value) >= n)
        return;
    storeCounter(db, row->id, n);
    transaction.commit();
}

int DrawReportNumber(Session& session)
{
    db::Database& db = session.database();
    db::Transaction transaction(db);
    const std::optional<CounterRow> row = readCounter(db);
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
    return createReportFolder(session, ask, folderName, std::nullopt);
}

QString ReportFolderNameFor(Session& session, const QString& gaNr)
{
    const QString number = gaNr.startsWith(kReportPrefix) ? gaNr : kReportPrefix + gaNr;
    return FolderDatePart(session.now().date()) + u'-' + number;
}

bool AskForReportFolder(Session& session, const QString& folderName)
{
    return !refuseFolderName(session, folderName) && askForFolder(session, folderName);
}

MadeReportFolder MakeReportFolderInTransaction(Session& session, const QString& folderName)
{
    MadeReportFolder result;
    QString failed;
    result.numberFolder = makeFolders(session, folderName, result.made, failed);
    if (result.numberFolder.isEmpty())
        throw DbError(folderFailedText(failed));
    try {
        recordCurrentFolder(session, result.numberFolder);
    } catch (...) {
        RemoveMadeFolders(result.made);
        throw;
    }
    return result;
}

void RemoveMadeFolders(const QStringList& made)
{
    // Innermost first; a folder something was put into meanwhile stays.
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
}

void AfterReportFolderMade(Session& session, const QString& numberFolder)
{
    afterFolderMade(session, numberFolder);
}

void AutoCreateGAPathes(Session& session, const QString& gaNr)
{
    CreateReportDirectories(session, true, ReportFolderNameFor(session, gaNr));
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
    if (dialogs.message(kNewReportQuestion, kNewReportCaption, Buttons::YesNo) == Answer::Yes) {
        // No number to draw still lets the user into the calculation program.
        try {
            createReportFromInput(session, true);
        } catch (const DbError& e) {
            dialogs.error(e.message());
        }
    }

    QString program, memo;
    int number = 0;
    if (!core::GetSystemEntryByFeld(session.system(), kDatPathFeld, program, memo, number)) {
        dialogs.message(QStringLiteral("Der DAT-Pfad ist ungültig. Bitte wenden Sie sich an den Administrator"),
                        QString());
        return;
    }
    shell::startProgramFile(program, {}, desktop, dialogs);
}

}  // namespace zav::casefile
