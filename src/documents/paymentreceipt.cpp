/*
 * Builds the payment receipt PDF for the current report. ProfilePdfBlocks reads a text profile's
 * rows into layout blocks and expands their markers, and ReportPayment finds the report's booking
 * through its own queries. PrintPaymentReceiptPdf appends the payment line to each block, sets the
 * blocks on one page through the PDF writer and saves the result under the name from
 * PaymentReceiptFileName. That name joins the report's date, appraiser, report number and invoice
 * number; only the appraiser part is cleaned, and PrintFolderFile checks the whole.
 */
#include "paymentreceipt.h"

#include "core/bookingcodes.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/texthelpers.h"
#include "documents/markers.h"
#include "documents/textblocks.h"
#include "platform/base/sharedaccess.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"

#include <QDir>
#include <QSqlQuery>

#include <cstdio>

namespace zav::documents {

using core::Session;

namespace {

// Takes the query by value and reads only its first row; with no row the caller falls back to
// another search or to empty texts.
std::optional<ReceiptPayment> firstPayment(QSqlQuery query)
{
    const db::RowReader r(query);
    if (!query.next())
        return std::nullopt;
    return ReceiptPayment{r.value(u"Buchungsdatum").toString(), r.value(u"Buchungsbetrag").toString()};
}

}  // namespace

QVector<TextBausteinAttribute> ProfilePdfBlocks(Session& session, int profileId)
{
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT text, name, Schriftart, Justierung, Schriftgrad, Zeilenabstand, Rand_Links "
                       "FROM Texte_GA WHERE id_Profile = ? ORDER BY rowid"),
        {profileId});
    QVector<TextBausteinAttribute> blocks;
    const db::RowReader r(q);
    // Column positions are looked up once by name, so the loop reads each value by index.
    const int text = r.column(u"text"), name = r.column(u"name"), font = r.column(u"Schriftart"),
              alignment = r.column(u"Justierung"), size = r.column(u"Schriftgrad"),
              spacing = r.column(u"Zeilenabstand"), margin = r.column(u"Rand_Links");
    while (q.next()) {
        TextBausteinAttribute block;
        block.text = q.value(text).toString();
        block.name = q.value(name).toString();
        block.Schriftart = q.value(font).toString();
        block.Justierung = q.value(alignment).toString();
        block.Schriftgrad = q.value(size).toInt();
        block.Zeilenabstand = q.value(spacing).toInt();
        block.Rand_Links = q.value(margin).toInt();
        blocks.append(block);
    }
    // Expanded once all rows are read: an expansion reads other tables.
    for (TextBausteinAttribute& block : blocks)
        block.text = ExpandMarkers(session, block.text);
    return blocks;
}

ReceiptPayment ReportPayment(Session& session)
{
    const db::Table& report = session.table(db::kReports);
    // Without a current row there are no report values to search by, so the payment is empty.
    if (!report.hasCurrentRow())
        return {};
    const QVariant bankId = report.value(QStringLiteral("Bank_ID"));
    // A Bank_ID that names no booking falls through to the search by report number instead of
    // giving up.
    if (!bankId.isNull())
        if (auto payment = firstPayment(session.database().exec(
                QStringLiteral("SELECT Buchungsdatum, Buchungsbetrag FROM Buchungen_Lexware WHERE ID = ?"), {bankId})))
            return *payment;
    const QString number = report.value(QStringLiteral("GutachtenNr")).toString();
    // An empty number would take the bookings that belong to no report.
    if (number.isEmpty())
        return {};
    return firstPayment(session.database().exec(
                            QStringLiteral("SELECT Buchungsdatum, Buchungsbetrag FROM Buchungen_Lexware "
                                           "WHERE GAZuordnung = ? ORDER BY Belegdatum, ID LIMIT 1"),
                            {number}))
        .value_or(ReceiptPayment{});
}

QString PaymentLine(const ReceiptPayment& payment)
{
    // With an empty payment the line still appears, with a blank date and amount.
    return QStringLiteral("\nZahlungseingang am  ") + payment.Buchungsdatum + QStringLiteral(" : ")
           + payment.Buchungsbetrag;
}

QString ReceiptDatePart(const QString& dateText)
{
    QStringList pieces;
    // Example: "3.4.25" splits into 3, 4 and 25 and gives "2543"; any pieces after the third are
    // ignored.
    core::Tokenize(dateText, pieces, QStringLiteral("."));
    if (pieces.size() < 3)
        return QStringLiteral("XXXXXXXX");
    return pieces[2] + pieces[1] + pieces[0];
}

QString PlainNamePart(const QString& name)
{
    QString plain;
    // Example: "Dr. Meier/Schulz" gives "Dr MeierSchulz"; letters outside ASCII, such as umlauts,
    // are kept.
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
            plain += c;
    return plain;
}

QString PaymentReceiptFileName(Session& session)
{
    db::Table& report = session.table(db::kReports);
    // The report number goes in unchanged; PrintFolderFile checks the finished name as a whole. A
    // Rechnungsnummer that is not a number is written as 0.
    return ReceiptDatePart(core::GetFieldAccType(session, report, QStringLiteral("Datum_ZE"))) + u'-'
           + PlainNamePart(report.value(QStringLiteral("Sachverstaendiger")).toString()) + u'-'
           + report.value(QStringLiteral("GutachtenNr")).toString() + QStringLiteral("-Rng-")
           + QString::number(report.value(QStringLiteral("Rechnungsnummer")).toInt()) + QStringLiteral("-Z1.pdf");
}

QString PrintPaymentReceiptPdf(Session& session)
{
    QVector<TextBausteinAttribute> blocks = ProfilePdfBlocks(session, GetStandardProfileId(session));
    const QString line = PaymentLine(ReportPayment(session));

    PdfWriterState state;
    // The text "1" stands in for a path here, and ReportPdfNotMade recognizes it.
    if (!state.document) {
        std::fputs("error: cannot create PdfDoc object\n", stdout);
        return QStringLiteral("1");
    }
    // Every block starts at the last block's margin; without blocks nothing is set.
    NewPdfPage(state, blocks.isEmpty() ? int(kPageMargin) : blocks.last().Rand_Links);
    for (TextBausteinAttribute& block : blocks) {
        // The payment line is appended to every block, so a profile with three blocks prints it
        // three times.
        block.text += line;
        WritePdfTextBlock(state, block);
    }
    // The name is built and checked only after the page is set, so an unusable report number
    // throws before anything is saved.
    state.fileName = PrintFolderFile(session, PaymentReceiptFileName(session));
    MakeSharedPath(session.GlobalPaths.PrintDir);
    // The save replaces an earlier receipt only once the new one is written whole.
    state.document->save(state.fileName);
    session.progress().setStatus(QStringLiteral("Datei gespeichert unter ") + state.fileName);
    return state.fileName;
}

}  // namespace zav::documents
