#include "billing/invoicebook.h"

#include "billing/textexport.h"
#include "core/bookingcodes.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>

namespace zav::billing {

using db::Filter;

namespace {

const QString kReports = QStringLiteral("gafelder1");
const QString kReportNumber = QStringLiteral("GutachtenNr");

using Value = std::function<QVariant(const QString& column)>;

// Unset money reads as 0, as the books always wrote it.
QString bookMoney(const QVariant& value)
{
    return ExportMoney(value.isNull() ? QVariant(0.0) : value);
}

// The first row of `table` (by `order`) that `filter` passes, its `columns`;
// empty when none does.
QSqlQuery firstRow(core::Session& session, const QString& table, const QString& columns, const Filter& filter,
                   const QString& order)
{
    QVariantList values;
    const QString where =
        filter.toSql([](const QString& column) { return u'"' + column + u'"'; }, values);
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3 ORDER BY %4 LIMIT 1").arg(columns, table, where, order), values);
    return q;
}

// The report fields both report books share, from `value`.
QString reportBookLine(const Value& value)
{
    return ExportValue(value(kReportNumber).toString()) + u';' + ExportValue(value("Rechnungsnummer").toString())
           + u';' + ExportDate(value("Druckdatum")) + u';' + bookMoney(value("Gebuehr_Brutto")) + u';'
           + ExportValue(value("Vorname_Anspruchsteller_AST").toString()) + u';'
           + ExportValue(value("Nachname_Anspruchsteller_AST").toString()) + u';'
           + ExportValue(value("Firma_AST").toString()) + u';' + bookMoney(value("Zahlungseingang")) + u';'
           + ExportDate(value("Datum_ZE"));
}

QString invoiceBookLine(core::Session& session, const Value& value)
{
    QString line = ExportValue(value(kReportNumber).toString()) + u';'
                   + ExportValue(value("Rechnungsnummer").toString()) + u';' + ExportDate(value("Druckdatum"))
                   + u';' + ExportValue(value("Versicherungsfall").toString()) + u';'
                   + bookMoney(value("Gebuehr_Brutto")) + u';'
                   + ExportValue(value("Vorname_Anspruchsteller_AST").toString()) + u';'
                   + ExportValue(value("Nachname_Anspruchsteller_AST").toString()) + u';'
                   + ExportValue(value("Firma_AG").toString()) + u';' + bookMoney(value("Zahlungseingang")) + u';'
                   + ExportDate(value("Datum_ZE")) + u';' + ExportValue(value("Feld2").toString());
    QStringList booking = BookingOfReport(session, value(kReportNumber).toString(), value("Rechnungsnummer"));
    if (booking.isEmpty())
        booking.fill(QString(), 5);
    for (const QString& field : booking)
        line += u';' + ExportValue(field);
    return line;
}

}  // namespace

QStringList BookingOfReport(core::Session& session, const QString& reportNumber, const QVariant& invoiceNumber)
{
    const QString columns = QStringLiteral("Buchungsdatum, Verwendungszweck, ID, Buchungsbetrag, GAZuordnung");
    const QString order = QStringLiteral("Belegdatum, ID");
    const QString bookings = core::kBookingTable;
    // An empty report number would find every unassigned booking, invoice
    // number 0 every booking with a 0 in its text.
    QSqlQuery q;
    if (!reportNumber.isEmpty())
        q = firstRow(session, bookings, columns, Filter::eq(QStringLiteral("GAZuordnung"), reportNumber), order);
    if (!q.isActive() || !q.next()) {
        const QString number = invoiceNumber.toString().trimmed();
        if (number.isEmpty() || number == QLatin1String("0"))
            return {};
        q = firstRow(session, bookings, columns, Filter::like(QStringLiteral("Buchungstext"), number), order);
        if (!q.next())
            return {};
    }
    QStringList fields;
    for (int i = 0; i < 5; ++i)
        fields << q.value(i).toString();
    return fields;
}

QString ReportBookText(core::Session& session, ReportBook kind)
{
    db::Table& reports = session.table(kReports);
    QString text;
    if (kind == ReportBook::ByBookings) {
        text = kReportBookHeader + kLineEnd;
        const db::Table& bookings = session.table(core::kBookingTable);
        const int assignment = bookings.fieldIndex(QStringLiteral("GAZuordnung"));
        QStringList columns;
        for (const db::FieldInfo& field : reports.fields())
            columns << u'"' + field.name + u'"';
        for (int row = 0; row < bookings.recordCount(); ++row) {
            const QString report = bookings.valueAt(row, assignment).toString();
            QSqlQuery q;
            if (!report.isEmpty())
                q = firstRow(session, kReports, columns.join(u','), Filter::eq(kReportNumber, report),
                             QStringLiteral("rowid"));
            const bool found = q.isActive() && q.next();
            const QSqlRecord record = found ? q.record() : QSqlRecord();
            text += reportBookLine([&](const QString& column) {
                        return found ? record.value(column) : QVariant();
                    })
                    + kLineEnd;
        }
        return text;
    }

    if (kind == ReportBook::Invoices)
        reports.setSort(QStringLiteral("Zahlungseingang"));
    text = (kind == ReportBook::Invoices ? kInvoiceBookHeader : kReportBookClaimHeader) + kLineEnd;
    for (int row = 0; row < reports.recordCount(); ++row) {
        const Value value = [&](const QString& column) { return reports.valueAt(row, reports.fieldIndex(column)); };
        if (kind == ReportBook::Invoices)
            text += invoiceBookLine(session, value);
        else
            text += reportBookLine(value) + u';' + ExportValue(value("Schadennummer").toString());
        text += kLineEnd;
    }
    return text;
}

bool SaveReportBook(core::Session& session, ReportBook kind)
{
    QString path;
    if (kind == ReportBook::Invoices) {
        path = QDir(session.DbDir).filePath(kInvoiceBookFile);
    } else {
        path = AskExportFile(session, QStringLiteral("Text (*.txt)"));
        if (path.isEmpty())
            return false;
    }
    return WriteExportFile(session, path, ReportBookText(session, kind));
}

}  // namespace zav::billing
