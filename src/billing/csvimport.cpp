#include "billing/csvimport.h"

#include "billing/accountassignment.h"
#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/bookingwriter.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QSqlQuery>

#include <algorithm>

namespace zav::billing {

const QString kNoDelimiter = QStringLiteral("Bitte wählen Sie zuerst ein Trennzeichen.");
const QString kNoOtherDelimiter =
    QStringLiteral("Geben Sie zuerst das Trennzeichen ein und wiederholen den Vorgang!");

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
                 QStringList* recordTexts = nullptr)
{
    CsvGrid grid;
    for (const StatementRecord& record : StatementRecords(text, delimiter, qualifier)) {
        grid.records << SplitStatementFields(record.text, delimiter, qualifier, removeQualifier);
        grid.recordLines << record.line;
        if (recordTexts)
            *recordTexts << record.text;
    }
    return grid;
}

// The grid's first row after the record on file line `nameLine`.
int firstRowAfter(const CsvGrid& grid, int nameLine)
{
    const int names = grid.recordAt(nameLine);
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
    CsvGrid grid = splitCsv(text, settings.delimiter, qualifier, settings.removeQualifier, &recordTexts);
    int expected = 0;
    for (qsizetype i = std::max(0, grid.recordAt(settings.nameLine)); i < grid.records.size(); ++i)
        expected = std::max(expected, int(grid.records[i].size()));
    for (qsizetype i = 0; i < grid.records.size(); ++i) {
        // A row whose last field is empty and unquoted is a row too (a debit without its credit).
        if (grid.records[i].size() + 1 == expected)
            grid.records[i] = SplitStatementFieldsTo(expected, recordTexts[i], settings.delimiter, qualifier,
                                                     settings.removeQualifier);
        if (grid.records[i].size() == expected && expected > 0) {
            grid.rows << grid.records[i];
            grid.lines << grid.recordLines[i];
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
                                    const QString& fileName)
{
    CsvImportResult result;
    db::Database& db = session.database();
    QList<QPair<QString, QString>> mapping;
    {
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
        if (!columnOf.contains(names[c]))
            columnOf.insert(names[c], c);
    }
    const std::optional<ui::Notice> refusal = [&]() -> std::optional<ui::Notice> {
        ui::ProgressShown progress(session.progress());
        db::Transaction transaction(db, {}, db::Transaction::Lock::Immediate);
        BookingWriter writer(session);
        QStringList columns;
        for (const auto& entry : mapping)
            columns << entry.first;
        const QString unknown = writer.unknownColumn(columns);
        if (!unknown.isEmpty())
            return ui::Notice{BookingWriter::unknownColumnText(unknown), QStringLiteral("CSV Import"), ui::Icon::Warning};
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
            else
                // Counted as "Zeile Feldnamen" counts, from 0.
                result.refused << QStringLiteral("Zeile %1: %2").arg(grid.lines[row]).arg(written.reason);
            session.progress().setPosition(int(qint64(row - first + 1) * 100 / (last - first + 1)));
        }
        transaction.commit();
        return std::nullopt;
    }();
    if (refusal) {
        refusal->show(session.dialogs());
        return result;
    }
    QStringList said;
    if (result.added == 0 && result.doubled == 0)
        said << kNoCsvBookingMessage.arg(QDir::toNativeSeparators(fileName));
    if (!result.refused.isEmpty())
        said << QStringLiteral("Nicht übernommen:\n") + RefusedLinesList(result.refused);
    if (!said.isEmpty())
        session.dialogs().message(said.join(QStringLiteral("\n\n")), QStringLiteral("CSV Import"), ui::Buttons::Ok,
                                  ui::Icon::Warning);
    AutoAssignBookingAccounts(session);
    return result;
}

}  // namespace zav::billing
