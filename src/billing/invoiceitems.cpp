/*
 * Implements the invoice items of a report, the article list they are taken from and the copying
 * of an invoice address into the current report. Items belong to a report only through its invoice
 * number, so each path that adds or changes an item first checks that the number is positive and,
 * where it acts on an existing item, that the item carries the same number. Every item change ends
 * in recalcFee, which recomputes the fee from the fee table and then refilters the items table.
 * The state shared is the current rows of the session's report, item, article and customer tables.
 */
#include "invoiceitems.h"

#include "billing/invoicereport.h"
#include "billing/reportfee.h"
#include "core/currentreport.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <array>

namespace zav::billing {

using core::Money;
using core::Session;
using db::Table;

namespace {

// Column name shared by the report table and the items table; it is the only link between a report
// and its items.
const QString kInvoiceNumber = QStringLiteral("Rechnungsnummer");

// The invoice address columns and where each source keeps the same line.
struct AddressLine {
    // The report's column that receives the line.
    const char* target;
    // Where the current customer row (`Kunden`) keeps the line.
    const char* customer;
    // Where the report row itself keeps the client's line (`_AG`).
    const char* client;
};
// Each row maps one line in three columns; seven rows give the seven values that
// CopyInvoiceAddress posts in one edit.
constexpr std::array<AddressLine, 7> kAddress{{
    {"Firma_RG", "Firma_AST", "Firma_AG"},
    {"Anrede_RG", "Anrede_Anspruchsteller_AST", "Anrede_AG"},
    {"Vorname_RG", "Vorname_Anspruchsteller_AST", "Vorname_AG"},
    {"Nachname_RG", "Nachname_Anspruchsteller_AST", "Nachname_AG"},
    {"Strasse_Nr_RG", "Strasse_AST", "Strasse_Nr_AG"},
    {"Postleitzahl_RG", "Postleitzahl_AST", "Postleitzahl_AG"},
    {"Ort_RG", "Ort_AST", "Ort_AG"},
}};

// The grid shows the items of the invoice number the report holds now, which
// may have been drawn after the report was selected.
void showItemsOf(Session& session, qint64 invoiceNumber)
{
    // Replaces the items filter; with number 0 the grid lists the items numbered 0.
    core::SetFilterAndCount(session.table(db::kInvoiceItems), db::Filter::eq(kInvoiceNumber, invoiceNumber));
}

bool recalcFee(Session& session, Table& report)
{
    // Both values are read before the computation, so the refilter below uses the number the
    // report held at the call.
    const QString reportNumber = report.value(QStringLiteral("GutachtenNr")).toString();
    const qint64 invoiceNumber = report.value(kInvoiceNumber).toLongLong();
    // The filter is set whether or not the computation succeeds; its result is passed on
    // unchanged.
    const bool done = Calc_GA_Gebuehr(session, reportNumber, FeeMode::FeeTable);
    showItemsOf(session, invoiceNumber);
    return done;
}

}  // namespace

bool TakeArticleAsItem(Session& session)
{
    Table* report = CurrentInvoiceReport(session, kItemsCaption);
    if (!report)
        return false;
    // A null or non-numeric `Rechnungsnummer` reads as 0 and is refused like an explicit 0.
    const qint64 invoiceNumber = report->value(kInvoiceNumber).toLongLong();
    if (invoiceNumber <= 0) {
        session.dialogs().message(kNoInvoiceNumber, kItemsCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    Table& articles = session.table(db::kArticles);
    if (!articles.hasCurrentRow()) {
        session.dialogs().message(kNoArticle, kItemsCaption);
        return false;
    }
    const QVariant price = articles.value(QStringLiteral("Einzelpreis"));
    // A null `Einzelpreis` becomes the default Money instead of being converted.
    const Money unitPrice = price.isNull() ? Money() : Money::fromDouble(price.toDouble());
    // Unit price and sum come from the same Money value, so both columns store the same amount.
    session.table(db::kInvoiceItems).appendRecord({
        {kInvoiceNumber, invoiceNumber},
        {QStringLiteral("ArtikelNr"), articles.value(QStringLiteral("ID")).toString()},
        {QStringLiteral("Artikelbeschreibung"), articles.value(QStringLiteral("Artikelbeschreibung"))},
        {QStringLiteral("Stueckpreis"), unitPrice.toDouble()},
        {QStringLiteral("Menge"), 1},
        {QStringLiteral("Summe_pos"), unitPrice.toDouble()},  // quantity 1
    });
    // The fee result is not checked: the item stays added and true is returned even when the
    // computation fails.
    recalcFee(session, *report);
    return true;
}

void RemoveInvoiceItem(Session& session)
{
    Table* report = CurrentInvoiceReport(session, kItemsCaption);
    if (!report)
        return;
    Table& items = session.table(db::kInvoiceItems);
    // The grid may stand on another report's item (a table left unfiltered):
    // that item is not this report's to remove.
    const qint64 invoiceNumber = report->value(kInvoiceNumber).toLongLong();
    // The question is asked only after the three checks pass; a refused item gets no question and
    // no message.
    if (items.hasCurrentRow() && invoiceNumber > 0 && items.value(kInvoiceNumber).toLongLong() == invoiceNumber
        && session.dialogs().message(kRemoveItemQuestion, QString(), ui::Buttons::YesNo) == ui::Answer::Yes)
        items.remove();
    // Runs after No, after a refused item and after a removal alike.
    recalcFee(session, *report);
}

void ShowInvoiceItemsOfCurrentReport(Session& session)
{
    Table& items = session.table(db::kInvoiceItems);
    if (!items.isOpen())
        return;  // the connect opens it afresh, and the report table before it
    // With no current report the number is 0, so the grid is filtered to items numbered 0.
    const qint64 invoiceNumber = core::HaveCurrentReport(session)
                                     ? session.table(db::kReports).value(kInvoiceNumber).toLongLong()
                                     : 0;
    // Every post of the report row asks again; the grid keeps its row then.
    // The report selection and the documents filter by the number as int.
    const db::Filter shown = items.filter();
    // The same number set as int gives a different filter, so both forms count as already shown;
    // only then is the grid left alone.
    if (items.isFiltered()
        && (shown == db::Filter::eq(kInvoiceNumber, invoiceNumber)
            || shown == db::Filter::eq(kInvoiceNumber, int(invoiceNumber))))
        return;
    showItemsOf(session, invoiceNumber);
}

bool RecalcFeeAfterItemEdit(Session& session)
{
    // An empty or blank report number counts as no current report.
    if (core::CurrentReportNumber(session).trimmed().isEmpty())
        return false;
    Table& report = session.table(db::kReports);
    Table& items = session.table(db::kInvoiceItems);
    const qint64 invoiceNumber = report.value(kInvoiceNumber).toLongLong();
    // Each refusal here returns false with no message.
    if (invoiceNumber <= 0 || !items.hasCurrentRow() || items.value(kInvoiceNumber).toLongLong() != invoiceNumber)
        return false;
    return recalcFee(session, report);
}

void NewArticle(Session& session)
{
    Table& articles = session.table(db::kArticles);
    // Example: current article ID 17 gives a new row with `ArtikelNr` "17"; an empty list gives
    // "0".
    const qint64 current = articles.hasCurrentRow() ? articles.value(QStringLiteral("ID")).toLongLong() : 0;
    articles.appendRecord({{QStringLiteral("ArtikelNr"), QString::number(current)}});
}

bool DeleteArticle(Session& session)
{
    Table& articles = session.table(db::kArticles);
    // Without a current article no question is asked.
    if (!articles.hasCurrentRow()
        || session.dialogs().message(kDeleteArticleQuestion, QString(), ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    articles.remove();
    return true;
}

void CopyInvoiceAddress(Session& session, AddressSource source)
{
    const QString caption = QStringLiteral("Rechnungsadresse");
    Table* report = CurrentInvoiceReport(session, caption);
    if (!report)
        return;
    // For AddressSource::Client the source stays the report row itself, so only the customer
    // source needs another table.
    Table* from = report;
    if (source == AddressSource::Customer) {
        from = &session.table(db::kCustomers);
        if (!from->hasCurrentRow()) {
            session.dialogs().message(kNoCustomer, caption);
            return;
        }
    }
    Table::Values values;
    for (const AddressLine& line : kAddress) {
        // Picks the column of the chosen source; the target column is the same for both.
        const char* column = source == AddressSource::Customer ? line.customer : line.client;
        // Every value is stored as text; a null source column becomes an empty text.
        values.append({QString::fromLatin1(line.target), from->value(QString::fromLatin1(column)).toString()});
    }
    // All seven columns go into one edit of the report row.
    report->editRecord(values);
}

}  // namespace zav::billing
