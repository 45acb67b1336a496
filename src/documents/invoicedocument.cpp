#include "invoicedocument.h"

#include "casefile/customers.h"
#include "core/filehelpers.h"
#include "core/mergetable.h"
#include "core/money.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "documents/documentfile.h"
#include "documents/headerfooter.h"
#include "documents/markers.h"
#include "documents/mergedocument.h"
#include "documents/textblocks.h"
#include "documents/wordtables.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"

#include <optional>

namespace zav::documents {

using core::Money;
using core::Session;

namespace {

// The report column and heading of each statement column, in column order.
struct StatementColumn {
    const char* field;
    const char* heading;
    bool amount;
};
constexpr StatementColumn kStatementColumns[] = {
    {"GutachtenNr", "GutachtenNr", false},
    {"Vorname_Anspruchsteller_AST", "Vorname", false},
    {"Nachname_Anspruchsteller_AST", "Nachname", false},
    {"Schadennummer", "Schadennummer", false},
    {"Ereignis_vom_Unfalltag", "Unfall-Tag", false},
    {"Rechnungsnummer", "Rechnungs-Nr.", false},
    {"Druckdatum", "Rechnungsdatum", false},
    {"Versicherungsfall", "Bemerkung", false},
    {"Gebuehr_Brutto", "Betrag", true},
    {"Zahlungseingang", "Bezahlt", true},
    {"Forderung", "Forderung", true},
};

// An amount as the invoice shows it; an empty value stays empty.
QString amountText(const QVariant& value)
{
    return value.isNull() ? QString() : Money::fromDouble(value.toDouble()).toText();
}

std::optional<docx::Table> tableOf(docx::Document& document, const QString& marker)
{
    const int index = FindWordTableByTitle(document, marker);
    if (index == 0)
        return std::nullopt;
    return document.tables()[size_t(index - 1)];
}

// The document of the sender's kind: template and suffix.
std::pair<QString, QString> kindOf(const QString& senderName)
{
    if (senderName == kBookkeepingInvoiceSender)
        return {kBookkeepingInvoiceTemplate, kBookkeepingInvoiceSuffix};
    return {kInvoiceTemplate, kInvoiceSuffix};
}

}  // namespace

QString InvoiceCompanyLine(Session& session)
{
    const auto part = [&session](const char* key) { return CompanyValue(session, QString::fromLatin1(key)); };
    return part("Firma") + QStringLiteral(", ") + part("Vorname") + QStringLiteral(", ") + part("Name")
           + QStringLiteral(", ") + part("Strasse") + u' ' + part("Hausnummer") + QStringLiteral(", ")
           + part("Postleitzahl") + u' ' + part("Ort");
}

void FillListTable(docx::Table& table, const QList<ListColumn>& columns)
{
    const int k = columns.isEmpty() ? 0 : int(columns.front().texts.size());
    DeleteWordTableRows(table, 2, table.rowCount());
    AddWordTableRows(table, k + 2);
    for (const ListColumn& column : columns)
        FillWordTableColumn(table, 3, column.texts, column.column);
}

QList<ListColumn> AccountStatementColumns(Session& session)
{
    // A list of its own with the report list's rows, so the current report stays where it is.
    const db::Table& shown = session.table(db::kReports);
    db::Table list(session.database(), shown.tableName());
    list.setFilter(shown.filter());
    list.setFiltered(shown.isFiltered());
    list.setSort(shown.sort());
    list.open();

    QList<ListColumn> columns;
    for (int c = 0; c < int(std::size(kStatementColumns)); ++c)
        columns.append({c + 1, {QString::fromUtf8(kStatementColumns[c].heading)}});
    Money claims;
    for (list.first(); !list.eof(); list.next()) {
        for (int c = 0; c < int(std::size(kStatementColumns)); ++c) {
            const QString field = QString::fromLatin1(kStatementColumns[c].field);
            columns[c].texts << (kStatementColumns[c].amount ? amountText(list.value(field))
                                                             : core::FieldText(list, field));
        }
        claims += Money::fromDouble(list.value(QStringLiteral("Forderung")).toDouble());
    }
    columns[9].texts << QStringLiteral("Summe Forderung");
    columns[10].texts << claims.toText();
    return columns;
}

QList<ListColumn> InvoiceItemColumns(Session& session)
{
    QList<ListColumn> columns{{1, {}}, {3, {}}};
    const db::Table& report = session.table(db::kReports);
    if (!report.hasCurrentRow())
        return columns;
    // Read on its own, so the invoice page's item grid keeps its row.
    db::Table items(session.database(), db::kInvoiceItems.sql());
    items.setFilter(db::Filter::eq(QStringLiteral("Rechnungsnummer"),
                                   report.value(QStringLiteral("Rechnungsnummer")).toInt()));
    items.setFiltered(true);
    items.open();
    for (items.first(); !items.eof(); items.next()) {
        columns[0].texts << items.value(QStringLiteral("Artikelbeschreibung")).toString();
        columns[1].texts << Money::fromDouble(items.value(QStringLiteral("Summe_pos")).toDouble()).toText();
    }
    return columns;
}

QString CallWord4InvoiceClick(Session& session, shell::Desktop& desktop, const QString& senderName)
{
    casefile::PostCurrentCaseAndCustomer(session);
    db::Table& report = session.table(db::kReports);
    if (report.hasCurrentRow())
        report.editRecord({{QStringLiteral("Feld1"), InvoiceCompanyLine(session)}});

    const auto [templateFile, suffix] = kindOf(senderName);
    PendingDocument pending;
    const QString path = PrepareDocFromTemplate(session, templateFile, suffix, &pending);
    // The merge row is refilled also when no document was made.
    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    if (path.isEmpty())
        return {};

    const bool made = MakeMergedDocument(session, path, kInvoiceCaption, [&session](docx::Document& document) {
        InsertLogoIntoHeader(session, document);
        if (std::optional<docx::Table> statement = tableOf(document, kAccountStatementMarker))
            FillListTable(*statement, AccountStatementColumns(session));
        std::optional<docx::Table> items = tableOf(document, kOfferItemsMarker);
        if (!items)
            items = tableOf(document, kInvoiceItemsMarker);
        if (items)
            FillListTable(*items, InvoiceItemColumns(session));
    }, pending);
    if (!made)
        return {};
    core::OpenFileWithShell(path, desktop, session.dialogs());
    return path;
}

}  // namespace zav::documents
