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
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"

#include <QSqlQuery>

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

QString CsvGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

CsvGrid ReadCsvGrid(const QString& text)
{
    CsvGrid grid;
    for (const QString& line : StatementTextLines(text)) {
        grid.rows << SplitStatementFields(line, u';', u'"', false);
        grid.columns = std::max(grid.columns, int(grid.rows.last().size()));
    }
    return grid;
}

CsvGrid ReparseCsvGrid(const QString& text, const CsvSettings& settings)
{
    CsvGrid grid;
    if (settings.delimiter.isNull())
        return grid;
    const QChar qualifier = settings.qualifier.isEmpty() ? QChar() : settings.qualifier.at(0);
    QVector<QStringList> split;
    for (const QString& line : StatementTextLines(text))
        split << SplitStatementFields(line, settings.delimiter, qualifier, settings.removeQualifier);
    int expected = 0;
    for (int i = std::max(0, settings.nameRow); i < split.size(); ++i)
        expected = std::max(expected, int(split[i].size()));
    for (const QStringList& fields : split) {
        if (fields.size() == expected && expected > 0)
            grid.rows << fields;
    }
    grid.columns = expected;
    return grid;
}

void SetCsvFieldNames(core::Session& session, const CsvGrid& grid, int nameRow)
{
    QString pattern;
    QVector<StatementColumn> columns;
    for (int c = 0; c < grid.columns; ++c) {
        const QString name = grid.cell(nameRow, c);
        const QString sample = grid.cell(nameRow + 1, c);
        const bool date = core::MatchesDatePatternShort(sample) || core::MatchesDatePatternLong(sample);
        pattern += date ? QStringLiteral("D;") : QStringLiteral("A;");
        if (!name.isEmpty())
            columns.append({name, sample});
    }
    StoreStatementColumns(session, columns);
    core::UpsertSystemRow(session.table(QStringLiteral("uni")), core::SystemKey(QStringLiteral("Pattern1_Bankauszug"), QString()),
                          {{QStringLiteral("Feld"), QStringLiteral("Pattern1_Bankauszug")},
                           {QStringLiteral("Typ"), QString()},
                           {QStringLiteral("WertMemo"), pattern},
                           {QStringLiteral("WertInteger"), grid.columns}});
}

CsvImportResult BookingsFromCsvGrid(core::Session& session, const CsvGrid& grid, int nameRow)
{
    CsvImportResult result;
    db::Database& db = session.database();
    QList<QPair<QString, QString>> mapping;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT FeldName, Feldzuordnung FROM FieldmappingLexware ORDER BY ID"));
        while (q.next()) {
            if (!q.value(1).toString().isEmpty())
                mapping.append({q.value(0).toString(), q.value(1).toString()});
        }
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
        const int first = nameRow + 1;
        const int last = int(grid.rows.size()) - 1;
        for (int row = first; row <= last; ++row) {
            // The first column of a name counts, as the grid finds it.
            QHash<QString, QString> values;
            for (int c = 0; c < grid.columns; ++c) {
                const QString name = grid.cell(nameRow, c);
                if (!values.contains(name))
                    values.insert(name, grid.cell(row, c));
            }
            BookingTexts texts;
            QStringList shown;
            for (const auto& [column, names] : mapping) {
                texts.append({column, LookupByTokens(values, names)});
                shown << texts.last().second;
            }
            result.bookingGrid << shown;
            const BookingWriter::Result written = writer.add(texts);
            if (written.outcome == BookingWriter::Outcome::Added)
                ++result.added;
            else if (written.outcome == BookingWriter::Outcome::Doubled)
                ++result.doubled;
            else
                result.refused << QStringLiteral("Zeile %1: %2").arg(row).arg(written.reason);
            session.progress().setPosition(int(qint64(row - first + 1) * 100 / (last - first + 1)));
        }
        transaction.commit();
        return std::nullopt;
    }();
    if (refusal) {
        refusal->show(session.dialogs());
        return result;
    }
    if (!result.refused.isEmpty())
        session.dialogs().message(QStringLiteral("Nicht übernommen:\n") + result.refused.join(u'\n'),
                                  QStringLiteral("CSV Import"), ui::Buttons::Ok, ui::Icon::Warning);
    AutoAssignBookingAccounts(session);
    return result;
}

}  // namespace zav::billing
