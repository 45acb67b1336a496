/*
 * Turns a delimited bank statement file into bookings. ReadCsvGrid gives a first semicolon split
 * in which every record is a row. ReparseCsvGrid splits the file again with the user's settings
 * and keeps only records with the statement's field count, listing the others as skipped.
 * SetCsvFieldNames stores the names and a date/text pattern taken from the row below the names
 * line. BookingsFromCsvGrid maps columns through FieldmappingLexware, passes each row below the
 * names to one BookingWriter inside one Immediate transaction, then writes the protocol, shows one
 * closing box and runs the account assignment.
 */
#include "billing/csvimport.h"

#include "billing/accountassignment.h"
#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/bookingwriter.h"
#include "billing/protocolfile.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>

#include <algorithm>

namespace zav::billing {

const QString kNoDelimiter = QStringLiteral("Bitte wählen Sie zuerst ein Trennzeichen.");
const QString kNoOtherDelimiter =
    QStringLiteral("Geben Sie zuerst das Trennzeichen ein und wiederholen den Vorgang!");

// Other takes the first character typed; empty text and None give a null QChar, for which
// ReparseCsvGrid returns an empty grid.
QChar CsvDelimiterChar(CsvDelimiter box, const QString& other)
{
    switch (box) {
    case CsvDelimiter::Semicolon:
        return u';';
    case CsvDelimiter::Tab:
        return u'\t';
    case CsvDelimiter::Blank:
        return u' ';
    case CsvDelimiter::Comma:
        return u',';
    case CsvDelimiter::Other:
        return other.isEmpty() ? QChar() : other.at(0);
    case CsvDelimiter::None:
        break;
    }
    return {};
}

const QString kNoCsvBookingMessage = QStringLiteral(
    "Aus der Datei %1 wurde keine Buchung erzeugt: keine Zeile unter der Zeile mit den Feldnamen ergibt eine "
    "Buchung mit Belegdatum und Buchungsbetrag. Bitte prüfen Sie Trennzeichen, Textqualifizierer, \"Zeile "
    "Feldnamen\" und die Feld-Zuordnung.");

QString CsvGrid::cell(int row, int column) const
{
    // Out-of-range indices, negative ones included, read as an empty cell, so short rows and a
    // missing sample row give empty text.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

int CsvGrid::recordAt(int line) const
{
    const auto after = std::upper_bound(recordLines.cbegin(), recordLines.cend(), line);
    return int(after - recordLines.cbegin()) - 1;
}

namespace {

CsvGrid splitCsv(const QString& text, QChar delimiter, QChar qualifier, bool removeQualifier,
                 QStringList* recordTexts = nullptr, QVector<bool>* droppedEmptyLast = nullptr)
{
    // The optional recordTexts and droppedEmptyLast stay parallel to records, one entry per
    // record.
    CsvGrid grid;
    for (const StatementRecord& record : StatementRecords(text, delimiter, qualifier)) {
        bool dropped = false;
        grid.records << SplitStatementFields(record.text, delimiter, qualifier, removeQualifier, &dropped);
        grid.recordLines << record.line;
        if (recordTexts)
            *recordTexts << record.text;
        if (droppedEmptyLast)
            *droppedEmptyLast << dropped;
    }
    return grid;
}

// The field count of the statement in `records` whose names stand in record
// `names` (ReparseCsvGrid).
int statementFieldCount(const QVector<QStringList>& records, const QVector<bool>& droppedEmptyLast, int names,
                        QChar qualifier)
{
    auto fits = [&](qsizetype i, qsizetype count) {
        const qsizetype n = records[i].size();
        // A record fits when it has exactly `count` fields, or one fewer when the split dropped an
        // empty last field.
        return n == count || (droppedEmptyLast[i] && n + 1 == count);
    };
    auto isDate = [&](QString field) {
        // Only a leading qualifier is removed before the date test, so a quoted date still counts
        // as a date.
        if (!qualifier.isNull() && field.startsWith(qualifier))
            field.remove(0, 1);
        return core::MatchesDatePatternShort(field) || core::MatchesDatePatternLong(field);
    };
    // `names` is -1 when the names line lies before every record, so counting starts at the first
    // record.
    const int from = std::max(0, names);
    if (from < records.size()) {
        const QStringList& header = records[from];
        // The names record decides when it has at least two fields, none of them a date, and some
        // later record fits its size. For example, 5 names and a later 5-field record give 5.
        if (header.size() >= 2 && std::none_of(header.cbegin(), header.cend(), isDate)) {
            for (qsizetype i = from + 1; i < records.size(); ++i) {
                if (fits(i, header.size()))
                    return int(header.size());
            }
        }
    }
    QMap<qsizetype, int> frequency;
    for (qsizetype i = from; i < records.size(); ++i) {
        const qsizetype n = records[i].size();
        if (n == 0)
            continue;
        // A record that dropped an empty last field votes for its size and for its size + 1.
        ++frequency[n];
        if (droppedEmptyLast[i])
            ++frequency[n + 1];
    }
    qsizetype count = 0;
    int most = 0;
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it) {
        // Strict > with QMap's ascending keys makes a tie go to the smaller count: three records
        // of 4 fields and three of 6 give 4. No non-empty record gives 0.
        if (it.value() > most) {
            most = it.value();
            count = it.key();
        }
    }
    return int(count);
}

// The grid's first row after the record on file line `nameLine`.
int firstRowAfter(const CsvGrid& grid, int nameLine)
{
    const int names = grid.recordAt(nameLine);
    // With no names record, `after` is -1 and every row follows it. Otherwise it is the first row
    // whose file line is past the names record's line.
    const int after = names < 0 ? -1 : grid.recordLines[names];
    const auto row = std::upper_bound(grid.lines.cbegin(), grid.lines.cend(), after);
    return int(row - grid.lines.cbegin());
}

QStringList namesAt(const CsvGrid& grid, int nameLine)
{
    const int names = grid.recordAt(nameLine);
    return names < 0 ? QStringList() : grid.records[names];
}

}  // namespace

CsvGrid ReadCsvGrid(const QString& text)
{
    // Fixed semicolon and double quote, with qualifiers kept; columns is the widest row.
    CsvGrid grid = splitCsv(text, u';', u'"', false);
    grid.rows = grid.records;
    grid.lines = grid.recordLines;
    for (const QStringList& row : grid.rows)
        grid.columns = std::max(grid.columns, int(row.size()));
    return grid;
}

CsvGrid ReparseCsvGrid(const QString& text, const CsvSettings& settings)
{
    if (settings.delimiter.isNull())
        return {};
    const QChar qualifier = settings.qualifier.isEmpty() ? QChar() : settings.qualifier.at(0);
    QStringList recordTexts;
    QVector<bool> dropped;
    CsvGrid grid = splitCsv(text, settings.delimiter, qualifier, settings.removeQualifier, &recordTexts, &dropped);
    // The expected count is taken from the record holding the configured names line.
    const int expected = statementFieldCount(grid.records, dropped, grid.recordAt(settings.nameLine), qualifier);
    for (qsizetype i = 0; i < grid.records.size(); ++i) {
        // A row whose last field is empty and unquoted is a row too (a debit without its credit).
        if (dropped[i] && grid.records[i].size() + 1 == expected)
            grid.records[i] = SplitStatementFieldsTo(expected, recordTexts[i], settings.delimiter, qualifier,
                                                     settings.removeQualifier);
        // expected > 0 keeps a file with no usable record from accepting empty ones; empty records
        // are dropped without being listed as skipped.
        if (grid.records[i].size() == expected && expected > 0) {
            grid.rows << grid.records[i];
            grid.lines << grid.recordLines[i];
        } else if (!grid.records[i].isEmpty()) {
            grid.skipped.append({grid.recordLines[i], int(grid.records[i].size()), recordTexts[i]});
        }
    }
    grid.columns = expected;
    return grid;
}

void SetCsvFieldNames(core::Session& session, const CsvGrid& grid, int nameLine)
{
    const QStringList names = namesAt(grid, nameLine);
    const int sampleRow = firstRowAfter(grid, nameLine);
    QString pattern;
    QVector<StatementColumn> columns;
    // Every column adds "D;" or "A;" from its sample, named or not, so three columns with a date
    // first give "D;A;A;"; only named columns are stored.
    for (int c = 0; c < grid.columns; ++c) {
        const QString name = names.value(c);
        const QString sample = grid.cell(sampleRow, c);
        const bool date = core::MatchesDatePatternShort(sample) || core::MatchesDatePatternLong(sample);
        pattern += date ? QStringLiteral("D;") : QStringLiteral("A;");
        if (!name.isEmpty())
            columns.append({name, sample});
    }
    StoreStatementColumns(session, columns);
    core::UpsertSystemRow(session.table(db::kSystem), core::SystemKey(QStringLiteral("Pattern1_Bankauszug"), QString()),
                          {{QStringLiteral("Feld"), QStringLiteral("Pattern1_Bankauszug")},
                           {QStringLiteral("Typ"), QString()},
                           {QStringLiteral("WertMemo"), pattern},
                           {QStringLiteral("WertInteger"), grid.columns}});
}

CsvImportResult BookingsFromCsvGrid(core::Session& session, const CsvGrid& grid, int nameLine,
                                    const QString& fileName, const QList<int>& undecodedLines)
{
    CsvImportResult result;
    db::Database& db = session.database();
    QList<QPair<QString, QString>> mapping;
    {
        // Rows with an empty Feldzuordnung are left out; ORDER BY ID gives the writing order of
        // each booking's texts.
        QSqlQuery q = db.exec(QStringLiteral("SELECT FeldName, Feldzuordnung FROM FieldmappingLexware ORDER BY ID"));
        const db::RowReader r(q);
        const int name = r.column(u"FeldName"), target = r.column(u"Feldzuordnung");
        while (q.next()) {
            if (!q.value(target).toString().isEmpty())
                mapping.append({q.value(name).toString(), q.value(target).toString()});
        }
    }
    const QStringList names = namesAt(grid, nameLine);
    // The first column of a name counts, as the grid finds it.
    QHash<QString, int> columnOf;
    for (int c = 0; c < names.size(); ++c) {
        // When a name repeats, its first column wins and later ones are never read.
        if (!columnOf.contains(names[c]))
            columnOf.insert(names[c], c);
    }
    // The rows refused and the records skipped, by file line, for the one box at the end.
    QList<QPair<int, QString>> notTaken;
    const int namesRecord = grid.recordAt(nameLine);
    // -1 when there is no names record, so every skipped and undecoded line is reported.
    const int afterLine = namesRecord < 0 ? -1 : grid.recordLines[namesRecord];
    // A line as the statement roads name it: the file and the line from 1, as an editor shows it.
    const QString file = QFileInfo(fileName).fileName();
    auto where = [&](int line) { return QStringLiteral("%1, Zeile %2").arg(file).arg(line + 1); };
    for (const CsvGrid::Skipped& skipped : grid.skipped) {
        // Skipped records on or above the names line are header matter and are not reported.
        if (skipped.line > afterLine) {
            result.skipped << QStringLiteral("%1 (%2 Felder): %3").arg(where(skipped.line)).arg(skipped.fields).arg(
                ShownLine(skipped.text));
            notTaken.append({skipped.line, result.skipped.last()});
        }
    }
    // Run as a lambda so that returning the notice leaves the scope: the transaction is dropped
    // uncommitted and the progress is hidden before the notice shows.
    const std::optional<ui::Notice> refusal = [&]() -> std::optional<ui::Notice> {
        ui::ProgressShown progress(session.progress());
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        BookingWriter writer(session);
        QStringList columns;
        for (const auto& entry : mapping)
            columns << entry.first;
        const QString unknown = writer.unknownColumn(columns);
        // An unknown column stops the import before any row is written; the result keeps zero
        // counts.
        if (!unknown.isEmpty())
            return ui::Notice{BookingWriter::unknownColumnText(unknown), QStringLiteral("CSV Import"), ui::Icon::Warning};
        // The grid's first row is the mapped column names, followed by each row's texts, refused
        // rows included.
        result.bookingGrid << columns;
        const int first = firstRowAfter(grid, nameLine);
        const int last = int(grid.rows.size()) - 1;
        for (int row = first; row <= last; ++row) {
            QHash<QString, QString> values;
            for (auto it = columnOf.cbegin(); it != columnOf.cend(); ++it)
                values.insert(it.key(), grid.cell(row, it.value()));
            BookingTexts texts;
            QStringList shown;
            for (const auto& [column, assigned] : mapping) {
                texts.append({column, LookupByTokens(values, assigned)});
                shown << texts.last().second;
            }
            result.bookingGrid << shown;
            const BookingWriter::Result written = writer.add(texts);
            if (written.outcome == BookingWriter::Outcome::Added)
                ++result.added;
            else if (written.outcome == BookingWriter::Outcome::Doubled)
                ++result.doubled;
            else {
                result.refused << QStringLiteral("%1: %2").arg(where(grid.lines[row]), written.reason);
                notTaken.append({grid.lines[row], result.refused.last()});
            }
            // qint64 keeps the product from overflowing. With first 2 and last 11 there are 10
            // rows; row 2 shows 10 and row 11 shows 100.
            session.progress().setPosition(int(qint64(row - first + 1) * 100 / (last - first + 1)));
        }
        transaction.commit();
        return std::nullopt;
    }();
    if (refusal) {
        refusal->show(session.dialogs());
        return result;
    }
    QList<BoxPart> said;
    const QString protocolName = QString::fromLatin1(kCsvProtocol);
    // Said when nothing was added or found doubled, even when every row was refused.
    if (result.added == 0 && result.doubled == 0)
        said << BoxPart{kNoCsvBookingMessage.arg(QDir::toNativeSeparators(fileName)), {}, {}};
    QStringList protocol;
    if (!notTaken.isEmpty()) {
        // Sorting by file line merges skipped and refused rows into file order; stable_sort keeps
        // entries of one line in the order they were added.
        std::stable_sort(notTaken.begin(), notTaken.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList lines;
        for (const auto& entry : notTaken)
            lines << entry.second;
        said << BoxPart{QStringLiteral("Nicht übernommen:\n%1"), lines, protocolName};
        protocol << lines;
    }
    QStringList undecoded;
    for (const int line : undecodedLines) {
        // Undecoded lines on or above the names line are not reported.
        if (line > afterLine) {
            undecoded << where(line);
            protocol << undecoded.last() + QStringLiteral(": Bytes als Windows-1252 gelesen");
        }
    }
    if (!undecoded.isEmpty())
        said << BoxPart{kUndecodedLinesMessage, undecoded, protocolName};
    // Written even when the protocol is empty.
    WriteBankProtocol(session, protocolName, protocol);
    if (!said.isEmpty())
        session.dialogs().message(ClosingBoxText(said), QStringLiteral("CSV Import"), ui::Buttons::Ok,
                                  ui::Icon::Warning);
    // Reached only after a committed run; an unknown column returns earlier without assigning
    // accounts.
    AutoAssignBookingAccounts(session);
    return result;
}

}  // namespace zav::billing
