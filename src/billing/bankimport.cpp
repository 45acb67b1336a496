/*
 * Reads bank statement files into the scratch table `Bankauszug_tmp`, takes their well-formed
 * lines over into the stored lines of `Bankauszug_Text`, and books the stored lines not yet booked
 * through `BookingWriter`. The three steps run in this order: reading, take-over, booking. Each
 * inner step collects what it would report as `BoxPart` notes instead of opening a box. The public
 * wrappers show those notes in one box, and `ImportBankStatement` runs all three steps and shows a
 * single box at the end. The remaining functions release or delete stored lines, filter the
 * scratch table by line number, and keep the statement's field names and their mapping to booking
 * columns.
 */
#include "billing/bankimport.h"

#include "billing/accountassignment.h"
#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/bookingwriter.h"
#include "billing/protocolfile.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/base/regularfile.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace zav::billing {

using db::Filter;
using db::Table;

namespace {


// The display column holds 255 characters.
QString displayText(const QString& text) { return text.left(255); }


// The one box after a step of the chain, when it has something to say.
void tell(core::Session& session, const QList<BoxPart>& notes, const QString& caption)
{
    // Nothing is shown for an empty note list; otherwise every note goes into one warning box
    // built by `ClosingBoxText`.
    if (!notes.isEmpty())
        session.dialogs().message(ClosingBoxText(notes), caption, ui::Buttons::Ok, ui::Icon::Warning);
}

// Caption of the boxes after reading and after the take-over.
const QString kReadCaption = QStringLiteral("Bankauszug");

}  // namespace

// Shown by `StatementFieldCount` when the system entry is missing or gives no positive field
// count.
const QString kNoStatementPattern = QStringLiteral(
    "Der Aufbau Ihrer Bankauszüge ist noch nicht festgelegt (Eintrag 'Pattern1_Bankauszug' der Systemtabelle). "
    "Bitte öffnen Sie einen Bankauszug unter 'CVS Import Einstellungen' und setzen Sie die Feldnamen. "
    "Es wurde nichts eingelesen.");

// `%1` is the file in native separators, `%2` the field count; one such note is added for each
// read file that gave no statement line.
const QString kNoStatementLineMessage = QStringLiteral(
    "Die Datei %1 enthält keine Zeile eines Bankauszuges.\n\n"
    "Für \"Bankauszug importieren\" muss eine Zeile %2 durch Semikolon getrennte Felder haben und im ersten Feld "
    "mit einem Datum beginnen (TT.MM.JJ oder TT.MM.JJJJ).\n\n"
    "Bankauszüge in einem anderen Aufbau lesen Sie mit dem \"CSV Import\" ein (Reiter 'CVS Import Einstellungen').");
// `%1` is the number of skipped lines, `%2` the field count a line needs.
const QString kSkippedLinesMessage = QStringLiteral(
    "%1 Zeile(n) beginnen mit einem Datum, haben aber nicht %2 Felder (etwa ein Semikolon im Verwendungszweck "
    "ohne Anführungszeichen) und wurden nicht eingelesen. Einzelheiten stehen im Protokoll AccountImport.txt.\n%3");
// `%1` is the number of lines the take-over dropped, `%2` the field count the stored layout now
// sets.
const QString kTakeOverDroppedMessage = QStringLiteral(
    "%1 gelesene Zeile(n) haben nicht die %2 Felder, die der Aufbau des Bankauszuges inzwischen festlegt, und "
    "wurden nicht übernommen. Bitte lesen Sie die Datei erneut ein; Einzelheiten stehen im Protokoll "
    "AccountRead_Prot.txt.\n%3");

const QString kStructureMessage = QStringLiteral(
    " Die Struktur Ihres Bankauszuges hat sich verändert. Bitte öffnen Sie den neuen Bankauszug unter 'Import "
    "Einstellungen' und lesen Sie die neuen Feldnamen des neuen Bankauszuges ein. Anschliessend müssen Sie unter "
    "Felder-Zuornung die neuen Felder Bankauszug den Feldern Bankbuchungen zuordnen und wiederholen den Import des "
    "neuen Bankauszuges unter 'Import Bankauszug'");
const QString kStructureCaption = QStringLiteral("Fehler beim Import des Bankauszuges !");
const QString kImportCountCaption = QStringLiteral("Erzeugte Buchungen aus dem Bankauszug :");
// `%1` is the number of lines `BookingWriter` refused; those lines keep `Mark` unset, so the next
// import tries them again.
const QString kRefusedLinesMessage = QStringLiteral(
    "%1 Zeile(n) des Bankauszuges wurden nicht übernommen, weil ein Wert fehlt oder nicht in seine Spalte passt. "
    "Die Zeilen bleiben für den nächsten Import frei; Einzelheiten stehen im Protokoll ImportLexBuchungen_Prot.txt."
    "\n%2");

// Takes the field count from the count of the system entry `Pattern1_Bankauszug`. It returns 0
// after a warning when the entry is absent or its count is not positive, and every caller stops on
// 0.
int StatementFieldCount(core::Session& session)
{
    QString text;
    QString memo;
    int count = 0;
    const bool found =
        core::GetSystemEntryByFeld(session.table(db::kSystem), QStringLiteral("Pattern1_Bankauszug"), text,
                                   memo, count);
    if (!found || count <= 0) {
        session.dialogs().message(kNoStatementPattern, QStringLiteral("Bankauszug"), ui::Buttons::Ok,
                                  ui::Icon::Warning);
        return 0;
    }
    return count;
}

// Keeps only paths with the suffix csv or txt in any letter case, in the order chosen; for example
// "a.CSV" is kept and "a.xls" dropped.
QStringList StatementFilePaths(const QStringList& chosen)
{
    QStringList paths;
    for (const QString& path : chosen) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0 || suffix.compare(u"txt", Qt::CaseInsensitive) == 0)
            paths << path;
    }
    return paths;
}

// Returns false after a box when the file cannot be read, and `text` is then left as it was. On
// success the undecoded-line list is cleared before `DecodeBankFile` fills it.
bool ReadStatementFile(core::Session& session, const QString& path, QString& text, QList<int>* undecodedLines)
{
    // Never through a link, never waiting on a pipe under the statement's name.
    const std::optional<QByteArray> contents = ReadRegularFile(path);
    if (!contents) {
        session.dialogs().message(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path),
                                  kReadCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    if (undecodedLines)
        undecodedLines->clear();
    text = DecodeBankFile(*contents, undecodedLines);
    return true;
}

namespace {

// The reading run without its box: what it would say is in `notes`.
ReadRunResult readBankStatement(core::Session& session, const QStringList& paths)
{
    // When the field count is 0 the default result is returned: nothing is stored and there are no
    // notes, because `StatementFieldCount` has already shown its box.
    ReadRunResult result;
    const int fieldCount = StatementFieldCount(session);
    if (fieldCount == 0)
        return result;
    QStringList texts;
    QStringList readPaths;
    QList<QList<int>> undecoded;  // per file read
    // A file that fails to read is left out of all three lists, so `texts`, `readPaths` and
    // `undecoded` stay index-aligned and a line's `file` index fits each of them.
    for (const QString& path : paths) {
        QString text;
        QList<int> lines;
        if (ReadStatementFile(session, path, text, &lines)) {
            texts << text;
            readPaths << path;
            undecoded << lines;
        }
    }
    const StatementReading reading = ReadStatementLines(texts, fieldCount);

    QStringList protocol;
    qsizetype nextSkipped = 0;
    auto protocolSkipped = [&](int readBefore) {
        for (; nextSkipped < reading.skipped.size() && reading.skipped[nextSkipped].readBefore <= readBefore;
             ++nextSkipped) {
            const SkippedStatementLine& line = reading.skipped[nextSkipped];
            QString text = line.text;
            text.replace(u'\n', u' ');
            protocol << QStringLiteral("%1, Zeile %2; %3; %4 Felder statt %5, wurde nicht importiert")
                            .arg(QFileInfo(readPaths[line.file]).fileName())
                            .arg(line.line + 1)
                            .arg(text)
                            .arg(line.fields)
                            .arg(fieldCount);
        }
    };
    db::Database& db = session.database();
    {
        // Emptying and refilling the scratch table happen in one transaction that takes its write
        // lock at once.
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        db.exec(QStringLiteral("DELETE FROM Bankauszug_tmp"));
        db::Statement insert(db,
                             QStringLiteral("INSERT INTO Bankauszug_tmp (Zeilennr, Zeilentext, Zeilentext2) "
                                            "VALUES (?, ?, ?)"));
        for (qsizetype i = 0; i < reading.lines.size(); ++i) {
            protocolSkipped(int(i));
            const ReadStatementLine& line = reading.lines[i];
            // A doubled line is written to the protocol and counted but not stored.
            if (line.doubled) {
                protocol << QStringLiteral("%1; %2;; Buchung vorhanden,  wurde nicht importiert")
                                .arg(line.number)
                                .arg(line.text);
                ++result.doubled;
                continue;
            }
            // `Zeilentext2` gets the display form, cut to 255 characters.
            insert.bindAll({line.number, line.text, displayText(line.text)});
            insert.step();
            insert.reset();
            ++result.stored;
        }
        transaction.commit();
    }
    // Writes the skipped lines that came after the last read line.
    protocolSkipped(int(reading.lines.size()));
    result.skipped = int(reading.skipped.size());
    auto where = [&](int file, int line) {
        return QStringLiteral("%1, Zeile %2").arg(QFileInfo(readPaths[file]).fileName()).arg(line + 1);
    };
    // The lines read whose text holds a byte read as Windows-1252 beside UTF-8
    // letters; a file's lines and its undecoded lines are both in file order.
    QStringList undecodedRead;
    // `next[f]` is a cursor into file f's undecoded line numbers, so each list is walked only
    // once. A read line spans `line` to `lastLine`, and it counts when an undecoded number falls
    // in that span; for example, undecoded {3, 7} and a line spanning 2 to 4 match at 3.
    QList<qsizetype> next(undecoded.size(), 0);
    for (const ReadStatementLine& line : reading.lines) {
        const QList<int>& broken = undecoded[line.file];
        qsizetype& i = next[line.file];
        while (i < broken.size() && broken[i] < line.line)
            ++i;
        if (i < broken.size() && broken[i] <= line.lastLine) {
            undecodedRead << where(line.file, line.line);
            protocol << QStringLiteral("%1; %2; Bytes als Windows-1252 gelesen").arg(undecodedRead.last(), line.text);
        }
    }
    // The protocol ends with the last file's text, its lines joined.
    if (!texts.isEmpty())
        protocol << StatementTextLines(texts.last()).join(QString());
    WriteBankProtocol(session, QString::fromLatin1(kReadProtocol), protocol);
    // The scratch table is reopened without its filter so that it shows the lines just stored.
    Table& tmp = session.table(db::kStatementScratch);
    tmp.setFiltered(false);
    core::ReopenAdoTable(tmp);
    // `linesPerFile` is indexed like `readPaths`, so only files that were read get a note.
    for (qsizetype file = 0; file < readPaths.size(); ++file) {
        if (reading.linesPerFile[file] == 0)
            result.notes << BoxPart{
                kNoStatementLineMessage.arg(QDir::toNativeSeparators(readPaths[file])).arg(fieldCount), {}, {}};
    }
    if (!reading.skipped.isEmpty()) {
        QStringList lines;
        for (const SkippedStatementLine& line : reading.skipped)
            lines << QStringLiteral("%1 (%2 Felder): %3").arg(where(line.file, line.line)).arg(line.fields).arg(
                ShownLine(line.text));
        result.notes << BoxPart{kSkippedLinesMessage.arg(reading.skipped.size()).arg(fieldCount), lines,
                                QString::fromLatin1(kReadProtocol)};
    }
    if (!undecodedRead.isEmpty())
        result.notes << BoxPart{kUndecodedLinesMessage, undecodedRead, QString::fromLatin1(kReadProtocol)};
    return result;
}

// Returns nullopt when the user chose no file, and nothing is read then. If the suffix check
// leaves no path, the reading still runs with an empty list and empties the scratch table.
std::optional<ReadRunResult> readAccount(core::Session& session)
{
    const QStringList chosen =
        session.dialogs().openFiles(QStringLiteral("Bankauszug lesen"), session.DbDir, QStringLiteral("CSV-Filter (*.csv *.CSV *.txt *.TXT)"));
    if (chosen.isEmpty())
        return std::nullopt;
    return readBankStatement(session, StatementFilePaths(chosen));
}

}  // namespace

// Public forms of the reading steps: each shows the collected notes in one box under
// `kReadCaption`.
ReadRunResult ReadBankStatement(core::Session& session, const QStringList& paths)
{
    ReadRunResult result = readBankStatement(session, paths);
    tell(session, result.notes, kReadCaption);
    return result;
}

std::optional<ReadRunResult> ReadAccount(core::Session& session)
{
    std::optional<ReadRunResult> result = readAccount(session);
    if (result)
        tell(session, result->notes, kReadCaption);
    return result;
}

namespace {

// The take-over without its box: what it would say is in `notes`.
TakeOverResult takeOverStatementLines(core::Session& session)
{
    // Returns the empty result when the field count is 0, as the reading does.
    TakeOverResult result;
    const int fieldCount = StatementFieldCount(session);
    if (fieldCount == 0)
        return result;
    QStringList protocol{QStringLiteral("Zeile; Buchung; Bemerkung")};
    QStringList dropped;
    db::Database& db = session.database();
    {
        // The whole take-over runs in one immediate transaction, and the scratch table is emptied
        // inside it, before the commit.
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        // Every stored line is in its stored form already: the lines that begin
        // alike (with the same day) are read through their index and compared exactly.
        db::Statement stored(db, QStringLiteral("SELECT Zeilentext FROM Bankauszug_Text WHERE "
                                                "substr(Zeilentext, 1, 10) = substr(?, 1, 10)"));
        // A line standing k times stands for k payments: its occurrences in
        // this run beyond those stored before are taken over.
        QHash<QString, int> storedBefore;
        QHash<QString, int> occurrences;
        // Counts once per canonical text how many stored lines match it and caches that count
        // before any insert of this run. It returns true while the text's occurrence number in
        // this run stays within that count. Example: a text stored twice and read three times is
        // reported present twice and taken over the third time.
        auto present = [&](const QString& text) {
            auto count = storedBefore.find(text);
            if (count == storedBefore.end()) {
                // The line as stored before: in an earlier reading of its letters, or
                // with the carriage return a file's last line kept.
                QSet<QString> forms{text};
                for (const QString& form : core::EarlierUnmarkedReadings(text))
                    forms.insert(form);
                // The forms are copied into a list before inserting, so the set is not changed
                // while it is iterated; each form also gets a variant ending in a carriage return.
                for (const QString& form : QList<QString>(forms.cbegin(), forms.cend()))
                    forms.insert(form + u'\r');
                int found = 0;
                // The query preselects stored lines by their first ten characters, and only an
                // exact match with one of the forms counts.
                stored.bindAll({text});
                while (stored.step())
                    found += forms.contains(stored.text(0)) ? 1 : 0;
                stored.reset();
                count = storedBefore.insert(text, found);
            }
            return ++occurrences[text] <= *count;
        };
        struct Row {
            qint64 id;
            int number;
            QString text;
        };
        QVector<Row> rows;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT id, Zeilennr, Zeilentext FROM Bankauszug_tmp ORDER BY id"));
            const db::RowReader r(q);
            const int id = r.column(u"id"), number = r.column(u"Zeilennr"), text = r.column(u"Zeilentext");
            while (q.next())
                rows.push_back({q.value(id).toLongLong(), q.value(number).toInt(), q.value(text).toString()});
        }
        db::Statement mark(db, QStringLiteral("UPDATE Bankauszug_tmp SET ToTransfer = 1 WHERE id = ?"));
        db::Statement insert(db,
                             QStringLiteral("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark, Zeilentext2) "
                                            "VALUES (?, ?, 0, ?)"));
        // Each row is split to the field count and put in canonical form. A row with a different
        // field count is dropped and noted. Any other row is marked `ToTransfer`, then counted as
        // present or inserted.
        for (const Row& row : rows) {
            const QStringList fields = SplitStatementFieldsTo(fieldCount, row.text);
            const QString text = CanonicalStatementLine(fields);
            QString outcome;
            if (fields.size() != fieldCount) {
                outcome = QString::fromUtf8(kNoBooking);
                ++result.noBooking;
                dropped << QStringLiteral("Zeile %1 (%2 Felder): %3").arg(row.number).arg(fields.size()).arg(
                    ShownLine(text));
            } else {
                mark.bindAll({row.id});
                mark.step();
                mark.reset();
                if (present(text)) {
                    outcome = QString::fromUtf8(kAlreadyPresent);
                    ++result.present;
                } else {
                    insert.bindAll({row.number, text, displayText(text)});
                    insert.step();
                    insert.reset();
                    outcome = QString::fromUtf8(kTakenOver);
                    ++result.takenOver;
                }
            }
            protocol << QStringLiteral("%1;%2;%3").arg(row.number).arg(text, outcome);
        }
        // The scratch table is emptied whatever each row's outcome was, so a dropped row has to be
        // read again.
        db.exec(QStringLiteral("DELETE FROM Bankauszug_tmp"));
        transaction.commit();
    }
    WriteBankProtocol(session, QString::fromLatin1(kTakeOverProtocol), protocol);
    core::ReopenAdoTable(session.table(db::kStatementScratch));
    // The stored lines are reopened without a filter, ordered by `id`, so that the new lines show.
    core::ReopenUnfiltered(session.table(db::kStatementLines), QStringLiteral("id"));
    if (!dropped.isEmpty())
        result.notes << BoxPart{kTakeOverDroppedMessage.arg(dropped.size()).arg(fieldCount), dropped,
                                QString::fromLatin1(kTakeOverProtocol)};
    return result;
}

}  // namespace

TakeOverResult TakeOverStatementLines(core::Session& session)
{
    TakeOverResult result = takeOverStatementLines(session);
    tell(session, result.notes, kReadCaption);
    return result;
}

// Acts only when the current stored line has `Mark` set and the user answers Yes. Clearing `Mark`
// puts the line back among those the booking import selects. Returns true only when the line was
// released.
bool ReleaseStatementLine(core::Session& session)
{
    Table& lines = session.table(db::kStatementLines);
    if (!lines.hasCurrentRow() || !lines.value(QStringLiteral("Mark")).toBool())
        return false;
    const ui::Answer answer = session.dialogs().message(
        QStringLiteral("Die Zeile im Bankauszug wurde bereits als Buchung importiert. Geben Sie den Import dieser "
                       "Zeile nur dann frei, wenn diese Buchung in der Buchungsdatei nicht vorhanden ist. Soll diese "
                       "Zeile für den erneuten Import freigegeben werden ?? "),
        QStringLiteral("Erneuten Import in die Buchungsdatei freigeben ?"), ui::Buttons::YesNo, ui::Icon::Question);
    if (answer != ui::Answer::Yes)
        return false;
    lines.editRecord({{QStringLiteral("Mark"), false}});
    session.dialogs().message(QStringLiteral("Die Zeile im Bankauszug wurde für den erneuten Import freigegeben !! "),
                              QString());
    return true;
}

// After a Yes, deletes every stored statement line and reopens the table; the bookings table is
// not touched.
bool DeleteStatementLines(core::Session& session)
{
    const ui::Answer answer = session.dialogs().message(
        QStringLiteral("Sollen alle Zeilen des Bankauszuges gelöscht werden? Die Buchungen bleiben erhalten."),
        QStringLiteral("Bankauszug löschen"), ui::Buttons::YesNo, ui::Icon::Question);
    if (answer != ui::Answer::Yes)
        return false;
    session.database().exec(QStringLiteral("DELETE FROM Bankauszug_Text"));
    core::ReopenAdoTable(session.table(db::kStatementLines));
    return true;
}

// Takes the field names from the current scratch row's `Zeilentext`, drops empty names and stores
// the rest with no mapping. Without a current row it does nothing.
void ReadStatementFieldNames(core::Session& session)
{
    Table& tmp = session.table(db::kStatementScratch);
    if (!tmp.hasCurrentRow())
        return;
    QVector<StatementColumn> columns;
    for (const QString& name : SplitStatementFields(tmp.value(QStringLiteral("Zeilentext")).toString())) {
        if (!name.isEmpty())
            columns.append({name, QString()});
    }
    StoreStatementColumns(session, columns);
}

// The filter on `lineNumber` is set only when the scratch table has rows once its filter is
// cleared; otherwise the table stays unfiltered.
void ShowReadLine(core::Session& session, int lineNumber)
{
    Table& tmp = session.table(db::kStatementScratch);
    if (core::ClearFilterAndCount(tmp) > 0)
        core::SetFilterAndCount(tmp, Filter::eq(QStringLiteral("Zeilennr"), lineNumber));
}

// Shows the line numbered `lineNumber` and reads its fields as the new field names; an empty
// scratch table changes nothing.
void NewStatementFieldNames(core::Session& session, int lineNumber)
{
    Table& tmp = session.table(db::kStatementScratch);
    if (core::ClearFilterAndCount(tmp) == 0)
        return;
    core::SetFilterAndCount(tmp, Filter::eq(QStringLiteral("Zeilennr"), lineNumber));
    ReadStatementFieldNames(session);
}

// Filters the scratch table to line numbers from `begin` to `end`, both included.
void ShowReadLineRange(core::Session& session, int begin, int end)
{
    Table& tmp = session.table(db::kStatementScratch);
    if (core::ClearFilterAndCount(tmp) > 0)
        core::SetFilterAndCount(tmp, Filter::ge(QStringLiteral("Zeilennr"), begin)
                                         && Filter::le(QStringLiteral("Zeilennr"), end));
}

// Writes the current field name into the current mapping row's `Feldzuordnung`; it needs a current
// row in both tables.
void AssignStatementField(core::Session& session)
{
    Table& names = session.table(db::kStatementFields);
    Table& mapping = session.table(db::kStatementFieldMapping);
    if (!names.hasCurrentRow() || !mapping.hasCurrentRow())
        return;
    mapping.editRecord({{QStringLiteral("Feldzuordnung"), names.value(QStringLiteral("FeldName")).toString()}});
}

namespace {

// Where the lines write the day of their booking: the statement's first
// column, any one column, or (joined from several) anywhere.
enum class DayColumn { First, One, Joined };

// Only mapping entries keyed "Belegdatum", in any letter case, decide. A '+' in the value gives
// Joined. A value whose last occurrence among the names is the first column gives First; for
// example, names [Datum, Betrag] give First, while [Datum, X, Datum] give One.
DayColumn dayColumn(const QStringList& names, const QMap<QString, QString>& assignment)
{
    for (auto it = assignment.cbegin(); it != assignment.cend(); ++it) {
        if (it.key().compare(u"Belegdatum", Qt::CaseInsensitive) != 0)
            continue;
        if (it.value().contains(u'+'))
            return DayColumn::Joined;
        // Of two columns of one name the later gives the value.
        if (!names.isEmpty() && names.lastIndexOf(it.value()) == 0)
            return DayColumn::First;
    }
    return DayColumn::One;
}

// Whether `line` writes one of `days` (day * 100 + month) as "d.M." with one
// or two digits each, as a date field of that day does.
bool writesDayOf(QStringView line, const QSet<int>& days)
{
    // For each '.' with a digit on both sides, the day comes from one or two digits before it and
    // the month from one or two digits after it, and another '.' must follow. For example "3.12."
    // gives 312 and "15.1.2024" gives 1501.
    const qsizetype n = line.size();
    auto digit = [&](qsizetype k) { return k >= 0 && k < n && line[k] >= u'0' && line[k] <= u'9'; };
    auto value = [&](qsizetype k) { return int(line[k].unicode() - u'0'); };
    for (qsizetype i = 1; i + 2 < n; ++i) {
        if (line[i] != u'.' || !digit(i - 1) || !digit(i + 1))
            continue;
        const int day = value(i - 1) + (digit(i - 2) ? 10 * value(i - 2) : 0);
        int month = value(i + 1);
        qsizetype k = i + 2;
        if (digit(k))
            month = 10 * month + value(k++);
        if (k < n && line[k] == u'.' && days.contains(day * 100 + month))
            return true;
    }
    return false;
}

// Calls `count` once with the text of every handled statement line whose
// booking may fall on one of `days` (ISO). A day in the first column is found
// through the index on the lines' beginnings (the reading keeps only lines
// beginning "DD.DD.DD", so such a day begins "dd.MM.yy" or "dd.MM.yyyy");
// elsewhere the handled lines are read once and those writing one of the
// days kept; a day joined from several columns keeps them all.
template <typename Count>
void countHandledLines(db::Database& db, const QSet<QString>& days, DayColumn column, Count count)
{
    // The range test `>= form` and `< form || char(1114111)` acts as a prefix match on the first
    // ten characters, and only lines with `Mark` set are read. Each day is tried in both forms,
    // and `counted` keeps a line that matches both from being counted twice.
    if (column == DayColumn::First) {
        db::Statement handled(db, QStringLiteral("SELECT id, Zeilentext FROM Bankauszug_Text WHERE "
                                                 "substr(Zeilentext, 1, 10) >= ?1 AND substr(Zeilentext, 1, 10) < "
                                                 "?1 || char(1114111) AND COALESCE(Mark, 0)"));
        QSet<qint64> counted;  // "01.12.2020" begins with "01.12.20" too
        for (const QString& iso : days) {
            const QDate day = QDate::fromString(iso, Qt::ISODate);
            for (const QString& form : {QStringLiteral("dd.MM.yy"), QStringLiteral("dd.MM.yyyy")}) {
                handled.bindAll({day.toString(form)});
                while (handled.step()) {
                    if (!counted.contains(handled.int64(0))) {
                        counted.insert(handled.int64(0));
                        count(handled.text(1));
                    }
                }
                handled.reset();
            }
        }
        return;
    }
    // The day is kept as day * 100 + month with no year, so a handled line of the same day in
    // another year also passes. With Joined every handled line passes.
    QSet<int> written;
    for (const QString& iso : days) {
        const QDate day = QDate::fromString(iso, Qt::ISODate);
        written.insert(day.day() * 100 + day.month());
    }
    db::Statement handled(db, QStringLiteral("SELECT Zeilentext FROM Bankauszug_Text WHERE COALESCE(Mark, 0)"));
    while (handled.step()) {
        const QString text = handled.text(0);
        if (column == DayColumn::Joined || writesDayOf(text, written))
            count(text);
    }
}

// `notes`: what the steps before said, for the one box after the count.
ImportResult importStatementBookings(core::Session& session, int beginLine, QList<BoxPart> notes)
{
    ImportResult result;
    db::Database& db = session.database();
    // A row without a name gives no column.
    QStringList names = StatementColumnNames(session);
    names.removeAll(QString());
    // Of two rows for one booking column the later counts; columns in name order.
    QMap<QString, QString> assignment;
    {
        // Rows are read in `ID` order and `QMap::insert` overwrites, so the later row for a name
        // wins.
        QSqlQuery q = db.exec(QStringLiteral("SELECT FeldName, Feldzuordnung FROM FieldmappingLexware ORDER BY ID"));
        const db::RowReader r(q);
        const int name = r.column(u"FeldName"), target = r.column(u"Feldzuordnung");
        while (q.next())
            assignment.insert(q.value(name).toString(), q.value(target).toString());
    }
    // Names mapped to no booking column are removed, so they are neither looked up nor checked.
    for (auto it = assignment.begin(); it != assignment.end();) {
        if (it.value().isEmpty())
            it = assignment.erase(it);
        else
            ++it;
    }

    QStringList protocol{QStringLiteral("Zeile; Buchung; Bemerkung")};
    QStringList refused;
    // The lambda returns a notice when nothing may be booked; it then returns before the commit.
    // The progress display lasts as long as the lambda runs.
    const std::optional<ui::Notice> refusal = [&]() -> std::optional<ui::Notice> {
        ui::ProgressShown shown(session.progress());
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        BookingWriter writer(session);
        // A booking column the writer does not know stops the whole import before any line is
        // read.
        const QString unknown = writer.unknownColumn(assignment.keys());
        if (!unknown.isEmpty())
            return ui::Notice{BookingWriter::unknownColumnText(unknown), kStructureCaption, ui::Icon::Warning};
        struct Line {
            qint64 id;
            int number;
            QString text;
            QStringList fields;
        };
        QVector<Line> lines;
        {
            // Only stored lines numbered at least `beginLine` that are not yet booked (`Mark`
            // unset) are read, in `id` order.
            QSqlQuery q = db.exec(
                // Through the index of the unbooked lines ("+" keeps the line-number index out).
                QStringLiteral("SELECT id, Zeilennr, Zeilentext FROM Bankauszug_Text WHERE +Zeilennr >= ? AND NOT "
                               "COALESCE(Mark, 0) ORDER BY id"),
                {beginLine});
            const db::RowReader r(q);
            const int id = r.column(u"id"), number = r.column(u"Zeilennr"), text = r.column(u"Zeilentext");
            while (q.next()) {
                const QString lineText = q.value(text).toString();
                lines.push_back({q.value(id).toLongLong(), q.value(number).toInt(), lineText,
                                 SplitStatementFields(lineText)});
            }
        }
        // Every line is checked before the first booking, so a changed statement stores nothing.
        for (const Line& line : lines) {
            if (line.fields.size() != names.size()) {
                result.structureChanged = true;
                return ui::Notice{kStructureMessage, kStructureCaption};
            }
        }
        // Maps each name to its field, then gives every booking column the value `LookupByTokens`
        // finds for its mapping, which may join several columns.
        auto textsOf = [&](const QStringList& fields) {
            QHash<QString, QString> values;
            for (int i = 0; i < names.size(); ++i)
                values.insert(names[i], fields[i]);
            BookingTexts texts;
            for (auto it = assignment.cbegin(); it != assignment.cend(); ++it)
                texts.append({it.key(), LookupByTokens(values, it.value())});
            return texts;
        };
        {
            // Handled lines stand for bookings already there, so those bookings are
            // no repeat of a payment that came with a later file. Only a key that
            // bookings stored before have needs them, and only the handled lines
            // of its day, read by their key as the new lines are.
            QSet<QString> days;
            // Collects the days of the new lines that `storedDay` reports; when there are none,
            // the handled lines are not read at all.
            for (const Line& line : lines) {
                const QString day = writer.storedDay(textsOf(line.fields));
                if (!day.isEmpty())
                    days.insert(day);
            }
            if (!days.isEmpty())
                countHandledLines(db, days, dayColumn(names, assignment), [&](const QString& text) {
                    const QStringList fields = SplitStatementFields(text);
                    if (fields.size() == names.size())
                        writer.countHandled(textsOf(fields), &days);
                });
        }
        db::Statement mark(db, QStringLiteral("UPDATE Bankauszug_Text SET Mark = 1 WHERE id = ?"));
        int passed = 0;
        // For each line the protocol first gets its name and value pairs, then the outcome of
        // `writer.add`. Added and doubled lines get `Mark` set; a refused line keeps it unset and
        // stays for the next import.
        for (const Line& line : lines) {
            QString first;
            for (int i = 0; i < names.size(); ++i)
                first += names[i] + QStringLiteral(" : ") + line.fields[i] + u';';
            protocol << first;
            const BookingWriter::Result written = writer.add(textsOf(line.fields));
            switch (written.outcome) {
            case BookingWriter::Outcome::Added:
                ++result.added;
                protocol << QString::fromUtf8(kTakenOver);
                break;
            case BookingWriter::Outcome::Doubled:
                ++result.doubled;
                protocol << QString::fromUtf8(kImportDoubled);
                break;
            case BookingWriter::Outcome::Refused:
                ++result.refused;
                refused << QStringLiteral("Zeile %1: %2").arg(line.number).arg(written.reason);
                protocol << QStringLiteral("nicht übernommen, %1").arg(written.reason);
                break;
            }
            if (written.outcome != BookingWriter::Outcome::Refused) {
                mark.bindAll({line.id});
                mark.step();
                mark.reset();
            }
            // The count is widened to qint64 before multiplying by 100. Inside the loop `lines`
            // has at least one entry, so the division is never by zero.
            session.progress().setPosition(int(qint64(++passed) * 100 / lines.size()));
        }
        transaction.commit();
        return std::nullopt;
    }();
    // When nothing was booked, no protocol or count box follows; the reason goes first in the one
    // box, before the notes of the earlier steps.
    if (refusal) {
        // One box: why nothing was booked, then what the steps before could not read.
        notes.prepend(BoxPart{refusal->text, {}, {}});
        session.dialogs().message(ClosingBoxText(notes), refusal->caption, ui::Buttons::Ok, refusal->icon);
        return result;
    }
    // On success the protocol is written and the count of added bookings is shown, 0 included,
    // before the box with the notes.
    WriteBankProtocol(session, QString::fromLatin1(kImportProtocol), protocol);
    session.dialogs().message(QString::number(result.added), kImportCountCaption);
    if (result.refused > 0)
        notes << BoxPart{kRefusedLinesMessage.arg(result.refused), refused, QString::fromLatin1(kImportProtocol)};
    tell(session, notes, kStructureCaption);
    core::ReopenAdoTable(session.table(db::kStatementLines));
    // Accounts are assigned automatically, and then the bookings are sorted by `Belegdatum`.
    const int assigned = AutoAssignBookingAccounts(session);
    Table& bookings = session.table(db::kBookings);
    bookings.setIndexFieldNames(QStringLiteral("Buchungsdatum"));
    // An assignment reopened the bookings in their sort; reading every booking
    // again for the same order would cost what is stored, not what is new.
    if (assigned == 0 || bookings.sort() != QStringLiteral("Belegdatum"))
        bookings.setSort(QStringLiteral("Belegdatum"));
    return result;
}

}  // namespace

// The booking step alone, with no notes from earlier steps.
ImportResult ImportStatementBookings(core::Session& session, int beginLine)
{
    return importStatementBookings(session, beginLine, {});
}

// If the file dialog is cancelled, nothing is read, but the take-over and the booking still run on
// what the scratch and stored tables hold. The notes of all three steps end in one box.
ImportResult ImportBankStatement(core::Session& session, int beginLine)
{
    const std::optional<ReadRunResult> read = readAccount(session);
    QList<BoxPart> notes = read ? read->notes : QList<BoxPart>();
    notes << takeOverStatementLines(session).notes;
    return importStatementBookings(session, beginLine, notes);
}

}  // namespace zav::billing
