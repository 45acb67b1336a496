#include "billing/invoicebook.h"

#include "billing/textexport.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"

#include <QSqlQuery>

namespace zav::billing {

using db::Filter;

namespace {

const QString kReportNumber = db::kReports.key();

using F = ExportForm;

// The report columns of the invoice book, then those of the report books.
const QList<ExportColumn> kInvoiceColumns{
    {kReportNumber}, {QStringLiteral("Rechnungsnummer")}, {QStringLiteral("Druckdatum"), F::Date},
    {QStringLiteral("Versicherungsfall")}, {QStringLiteral("Gebuehr_Brutto"), F::Amount},
    {QStringLiteral("Vorname_Anspruchsteller_AST")}, {QStringLiteral("Nachname_Anspruchsteller_AST")},
    {QStringLiteral("Firma_AG")}, {QStringLiteral("Zahlungseingang"), F::Amount},
    {QStringLiteral("Datum_ZE"), F::Date}, {QStringLiteral("Feld2")}};
const QList<ExportColumn> kReportColumns{
    {kReportNumber}, {QStringLiteral("Rechnungsnummer")}, {QStringLiteral("Druckdatum"), F::Date},
    {QStringLiteral("Gebuehr_Brutto"), F::Amount}, {QStringLiteral("Vorname_Anspruchsteller_AST")},
    {QStringLiteral("Nachname_Anspruchsteller_AST")}, {QStringLiteral("Firma_AST")},
    {QStringLiteral("Zahlungseingang"), F::Amount}, {QStringLiteral("Datum_ZE"), F::Date}};

// The first row of `table` (by `order`) that `filter` passes, its `columns`;
// positioned before it, and no row when none passes.
QSqlQuery firstRow(core::Session& session, const db::TableName& table, const QStringList& columns, const Filter& filter,
                   const QString& order)
{
    QVariantList values;
    const auto quoted = [](const QString& column) { return u'"' + column + u'"'; };
    QStringList names;
    for (const QString& column : columns)
        names << quoted(column);
    const QString where = filter.toSql(quoted, values);
    return session.database().exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                                       .arg(names.join(u", "), quoted(table.sql()), where, order),
                                   values);
}

}  // namespace

QStringList BookingOfReport(core::Session& session, const QString& reportNumber, const QVariant& invoiceNumber)
{
    const QStringList columns{QStringLiteral("Buchungsdatum"), QStringLiteral("Verwendungszweck"), QStringLiteral("ID"),
                              QStringLiteral("Buchungsbetrag"), QStringLiteral("GAZuordnung")};
    const QString order = QStringLiteral("Belegdatum, ID");
    // An empty report number would find every unassigned booking, invoice
    // number 0 every booking with a 0 in its text.
    QSqlQuery q;
    if (!reportNumber.isEmpty())
        q = firstRow(session, db::kBookings, columns, Filter::eq(QStringLiteral("GAZuordnung"), reportNumber),
                     order);
    if (!q.isActive() || !q.next()) {
        const QString number = invoiceNumber.toString().trimmed();
        if (number.isEmpty() || number == QLatin1String("0"))
            return {};
        q = firstRow(session, db::kBookings, columns, Filter::like(QStringLiteral("Buchungstext"), number),
                     order);
        if (!q.next())
            return {};
    }
    const db::RowReader r(q);
    QStringList fields;
    for (const QString& column : columns)
        fields << r.value(column).toString();
    return fields;
}

QString ReportBookText(core::Session& session, ReportBook kind)
{
    db::Table& reports = session.table(db::kReports);
    if (kind == ReportBook::ByBookings) {
        // Each listed booking's report, looked up without filtering the report list.
        const db::Table& bookings = session.table(db::kBookings);
        const int assignment = bookings.fieldIndex(QStringLiteral("GAZuordnung"));
        const QStringList names = ExportColumnNames(kReportColumns);
        QString text = kReportBookHeader + kLineEnd;
        for (int row = 0; row < bookings.recordCount(); ++row) {
            const QString report = bookings.valueAt(row, assignment).toString();
            QVector<QVariant> values(names.size());
            QSqlQuery q;
            if (!report.isEmpty())
                q = firstRow(session, db::kReports, names, Filter::eq(kReportNumber, report), QStringLiteral("rowid"));
            if (q.isActive() && q.next()) {
                const db::RowReader r(q);
                for (int i = 0; i < names.size(); ++i)
                    values[i] = r.value(names[i]);
            }
            text += ExportLine(kReportColumns, values) + kLineEnd;
        }
        return text;
    }

    const bool invoices = kind == ReportBook::Invoices;
    if (invoices)
        reports.setSort(QStringLiteral("Zahlungseingang"));
    const QList<ExportColumn> columns =
        invoices ? kInvoiceColumns : kReportColumns + QList<ExportColumn>{{QStringLiteral("Schadennummer")}};
    QStringList lines(reports.recordCount());
    reports.forEachRow(ExportColumnNames(columns), [&](int row, const QVector<QVariant>& values) {
        QString line = ExportLine(columns, values);
        if (invoices) {
            QStringList booking = BookingOfReport(session, values[0].toString(), values[1]);
            if (booking.isEmpty())
                booking.fill(QString(), 5);
            for (const QString& field : booking)
                line += u';' + SheetValue(field);
        }
        lines[row] = line + kLineEnd;
    });
    return (invoices ? kInvoiceBookHeader : kReportBookClaimHeader) + kLineEnd + lines.join(QString());
}

bool SaveReportBook(core::Session& session, ReportBook kind)
{
    const QString path = ExportFilePath(session, kind == ReportBook::Invoices ? kInvoiceBookFile : QString(),
                                        QStringLiteral("Text (*.txt)"));
    return !path.isEmpty() && WriteExportFile(session, path, ReportBookText(session, kind));
}

}  // namespace zav::billing
