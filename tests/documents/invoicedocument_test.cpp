/*
 * Tests the invoice documents: FillListTable growing a template table to fit a list of columns,
 * the columns built from invoice items and from the filtered report list for an account statement,
 * and the company line. It also tests CallWord4InvoiceClick, which makes, fills and opens a
 * document from the invoice or bookkeeping template. InvoiceDocumentTest gives the fixture report
 * invoice 260309101 with four items and adds two more reports, so the statement sums three
 * Forderung values. Each CallWord4InvoiceClick run expects a file dialog and two messages declared
 * on dialogs beforehand. DemoInvoiceTest fills the shipped template for demo reports and, when
 * LibreOffice is available, checks that the printed amounts add up.
 */
#include "documents/documentfile.h"
#include "documents/invoicedocument.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "reportfixture.h"
#include "support/recordingdesktop.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

// Title of the save dialog that each CallWord4InvoiceClick run expects.
const QString kSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei";
// The eleven headings the statement writes into its third row, one per column.
const QStringList kHeadings{"GutachtenNr", "Vorname",        "Nachname",  "Schadennummer", "Unfall-Tag", "Rechnungs-Nr.",
                            "Rechnungsdatum", "Bemerkung", "Betrag", "Bezahlt",       "Forderung"};

// Shorthand for the table's cell texts, row by row.
Rows texts(const docx::Table& table)
{
    return test::tableTexts(table);
}

// The report GA000123 (from the fixture) with invoice 260309101 and its items,
// and two more reports of another customer for the statement.
class InvoiceDocumentTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        db::Database& db = session.database();
        // Every gafelder1 row, that is the fixture's report, gets invoice 260309101 and a large
        // amount, so the money text 1234567,00 shows that no thousands separator is written.
        db.exec("UPDATE gafelder1 SET Rechnungsnummer = 260309101, Gebuehr_Brutto = 1234567, "
                "Zahlungseingang = 0, Forderung = 1234567");
        // Two more reports with open amounts 12345.67 and 100, so three report numbers start with
        // GA.
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Rechnungsnummer, Druckdatum, "
                "Gebuehr_Brutto, Zahlungseingang, Forderung) VALUES "
                "('GA000124', 'Meier', 260309102, '2026-03-10', 12345.67, 0, 12345.67), "
                "('GA000125', 'Schulz', 260309103, '2026-03-11', 123.5, 23.5, 100)");
        // Items are inserted in this order, and their texts are expected back in the same order.
        const double amounts[] = {123.5, 100, 12345.67, 1234567};
        for (int i = 0; i < 4; ++i)
            db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, ArtikelNr, Artikelbeschreibung, Summe_pos) "
                    "VALUES (260309101, ?, ?, ?)",
                    {QString("A%1").arg(i + 1), QString("Posten %1").arg(i + 1), amounts[i]});
        // An item of another invoice, which must not appear among the items.
        db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer, ArtikelNr, Artikelbeschreibung, Summe_pos) "
                "VALUES (999, 'X', 'fremd', 1)");
        // The reports table is reopened so it sees the inserted rows.
        session.table(zav::db::kReports).reopen();
        file = QDir(base.root()).filePath("t.docx");
    }

    // Writes a docx with a heading paragraph, optional extra body XML and the table, then opens
    // it; each call overwrites the same file.
    docx::Document open(const Rows& rows, const QString& before = {})
    {
        test::writeDocx(file, test::para("Rechnung") + before + test::table(rows));
        return docx::Document::open(file);
    }

    QString file;
};

TEST_F(InvoiceDocumentTest, RowsAreCountedAsForThreeAndFiveRowTemplates)
{
    const QStringList title{"Rechnungspositionen", "", ""};
    const QStringList heads{"Leistung", "Menge", "Betrag"};
    const QStringList model{"Muster", "1", "0,00"};
    // Column numbers count from 1: item names go into the first cell and amounts into the third.
    const QList<ListColumn> twoItems{{1, {"Posten 1", "Posten 2"}}, {3, {"123,50", "100,00"}}};
    // Two items in a three-row template end as six rows. The model row takes the first item and
    // keeps its other text "1", the second item gets a row without the model's texts, and two
    // empty rows follow.
    const Rows expected{title, heads, {"Posten 1", "1", "123,50"}, {"Posten 2", "", "100,00"}, {"", "", ""},
                        {"", "", ""}};
    struct Case {
        QString label;
        Rows table;
        QList<ListColumn> columns;
        Rows expected;
    } cases[] = {
        {"3 rows, 2 items", {title, heads, model}, twoItems, expected},
        {"5 rows, 2 items: rows 3 and 4 go first", {title, heads, {"alt 3", "x", "y"}, {"alt 4", "", ""}, model},
         twoItems, expected},
        {"3 rows, no items", {title, heads, model}, {{1, {}}, {3, {}}}, {title, heads, model, {"", "", ""}}},
        {"2 rows, 1 item: the heading row is the model", {title, heads}, {{1, {"Posten 1"}}, {3, {"5,00"}}},
         {title, heads, {"Posten 1", "", "5,00"}, {"", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Each case rewrites the file and takes its only table.
        docx::Document document = open(c.table);
        docx::Table table = document.tables().front();
        FillListTable(table, c.columns);
        EXPECT_EQ(texts(table), c.expected);
    }
}

TEST_F(InvoiceDocumentTest, ItemAmountsAreMoneyTextsOfTheCurrentInvoice)
{
    // Only items of invoice 260309101 appear: names for column 1 and amounts for column 3, in
    // insertion order and as comma money text.
    const QList<ListColumn> columns = InvoiceItemColumns(session);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].column, 1);
    EXPECT_EQ(columns[0].texts, (QStringList{"Posten 1", "Posten 2", "Posten 3", "Posten 4"}));
    EXPECT_EQ(columns[1].column, 3);
    // 1234567 prints as 1234567,00: two decimals, a comma and no grouping.
    EXPECT_EQ(columns[1].texts, (QStringList{"123,50", "100,00", "12345,67", "1234567,00"}));
}

TEST_F(InvoiceDocumentTest, TheStatementListsTheShownReportsAndLeavesTheCurrentOne)
{
    db::Table& reports = session.table(zav::db::kReports);
    // The current report is remembered so it can be restored after the filtered cases.
    reports.moveTo(1);
    const QString current = reports.value("GutachtenNr").toString();
    // rows is the filled table's row count: title and head rows, the headings row, one row per
    // report, the sum row and an empty last row, i.e. 2 + 1 + 3 + 1 + 1 = 8 for three reports and
    // 5 for none. sum is 1234567 + 12345.67 + 100 = 1247012,67.
    struct Case {
        QString label;
        db::Filter filter;
        int rows;
        QString sum;
    } cases[] = {
        {"three reports", db::Filter::like("GutachtenNr", "GA", db::Filter::Match::StartsWith), 8, "1247012,67"},
        {"no report", db::Filter::eq("GutachtenNr", "GA999999"), 5, "0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // A second filtered view of gafelder1, opened beside the session's reports table.
        db::Table list(session.database(), "gafelder1");
        list.setFilter(c.filter);
        list.setFiltered(true);
        list.open();
        // The report list as the user filtered it, standing on its second row.
        reports.setFilter(c.filter);
        reports.setFiltered(true);
        // Move only when there is a second row; the no-report filter leaves none.
        if (reports.recordCount() > 1)
            reports.moveTo(1);
        const int position = reports.recNo();

        const QList<ListColumn> columns = AccountStatementColumns(session);
        // Building the columns must leave the reports cursor where it was.
        EXPECT_EQ(reports.recNo(), position);
        // An eleven-column template: a title row, a head row and an empty model row.
        docx::Document document = open({QStringList(11, "Konto-Auszug"), QStringList(11, "Kopf"), QStringList(11, "")});
        docx::Table table = document.tables().front();
        FillListTable(table, columns);
        const Rows rows = texts(table);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows[2], kHeadings);
        // The sum row is second to last, with its label in column 10, its total in column 11 and
        // the first nine cells empty.
        const QStringList sumRow = rows[c.rows - 2];
        EXPECT_EQ(sumRow.mid(9), (QStringList{"Summe Forderung", c.sum}));
        EXPECT_EQ(sumRow.mid(0, 9), QStringList(9, ""));
        EXPECT_EQ(rows.last(), QStringList(11, ""));
    }
    // Restore the unfiltered list and the report that was current before the cases.
    reports.setFiltered(false);
    reports.locate("GutachtenNr", current);

    // The shown rows in the list's order, amounts as money text.
    reports.setFilter(db::Filter::like("GutachtenNr", "GA", db::Filter::Match::StartsWith));
    reports.setFiltered(true);
    // A descending sort checks that the statement follows the list's order, not the stored order.
    reports.setSort("GutachtenNr DESC");
    reports.moveTo(2);
    const QList<ListColumn> columns = AccountStatementColumns(session);
    // The cursor stands on GA000123 and is still there after the columns are built.
    EXPECT_EQ(reports.value("GutachtenNr").toString(), "GA000123");
    // Each column starts with its heading, followed by one text per shown report.
    EXPECT_EQ(columns[0].texts, (QStringList{"GutachtenNr", "GA000125", "GA000124", "GA000123"}));
    EXPECT_EQ(columns[2].texts, (QStringList{"Nachname", "Schulz", "Meier", "O'Brien"}));
    EXPECT_EQ(columns[5].texts.value(1), "260309103");
    // The stored ISO date prints day first, with dots.
    EXPECT_EQ(columns[6].texts.value(1), "11.03.2026");
    EXPECT_EQ(columns[8].texts, (QStringList{"Betrag", "123,50", "12345,67", "1234567,00"}));
    // The Bezahlt column ends with the sum row's label and the Forderung column with its total:
    // 100 + 12345.67 + 1234567 = 1247012,67.
    EXPECT_EQ(columns[9].texts, (QStringList{"Bezahlt", "23,50", "0,00", "0,00", "Summe Forderung"}));
    EXPECT_EQ(columns[10].texts, (QStringList{"Forderung", "100,00", "12345,67", "1234567,00", "1247012,67"}));
}

TEST_F(InvoiceDocumentTest, TheCompanyLineKeepsItsSeparatorsAroundEmptyParts)
{
    // Parts of the company line are joined with ", ", while street and house number are joined
    // with a space.
    EXPECT_EQ(InvoiceCompanyLine(session),
              "Kfz-Sachverständigenbüro Südvorstadt, Thomas, Berger, Karl-Liebknecht-Straße 12a, 04107 Leipzig");
    session.database().exec("DELETE FROM System WHERE Typ = 'Benutzer-Konfiguration-Firma' "
                            "AND Feld IN ('Vorname', 'Hausnummer')");
    // With first name and house number deleted, the separators stay: an empty part sits between
    // two commas, and a space trails the street.
    EXPECT_EQ(InvoiceCompanyLine(session),
              "Kfz-Sachverständigenbüro Südvorstadt, , Berger, Karl-Liebknecht-Straße , 04107 Leipzig");
}

TEST_F(InvoiceDocumentTest, TheFeeInvoiceIsMadeFilledAndOpened)
{
    test::RecordingDesktop desktop;
    db::Table& reports = session.table(zav::db::kReports);
    // The first report is current, so the file name starts with GA000123.
    reports.first();
    // The fixture's invoice address is filled in so the document body can be checked for it.
    fillInvoiceAddress();
    const QString target = QDir(base.root()).filePath("GA000123-Rechnung.docx");
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath(kInvoiceTemplate), "Dateipfad quelle :");
    // The call returns the saved path; for this sender the source-path message names the fee
    // invoice template.
    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, "CallWord4Invoice"), target);
    dialogs.verify();
    EXPECT_EQ(desktop.opened, QStringList{target});
    EXPECT_EQ(reports.value("GutachtenNr").toString(), "GA000123");
    // The company line is also stored in Feld1 of the current report.
    EXPECT_EQ(reports.value("Feld1").toString(),
              "Kfz-Sachverständigenbüro Südvorstadt, Thomas, Berger, Karl-Liebknecht-Straße 12a, 04107 Leipzig");

    docx::Document document = docx::Document::open(target);
    Rows items;
    // The items table is the one whose first cell starts with Rechnungspositionen.
    for (const docx::Table& t : document.tables())
        if (t.cell(1, 1).text().startsWith("Rechnungspositionen"))
            items = texts(t);
    // The four items land in rows 3 to 6, and the last row stays empty.
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[2], (QStringList{"Posten 1", "", "123,50"}));
    EXPECT_EQ(items[5], (QStringList{"Posten 4", "", "1234567,00"}));
    EXPECT_EQ(items[7], (QStringList{"", "", ""}));
    // The merge row for printing is copied to gaP.gaFelderDruck and carries the company line.
    QSqlQuery merged = session.database().exec("SELECT GutachtenNr, Feld1 FROM gaP.gaFelderDruck");
    ASSERT_TRUE(merged.next());
    EXPECT_EQ(merged.value(0).toString(), "GA000123");
    EXPECT_TRUE(merged.value(1).toString().startsWith("Kfz-Sachverständigenbüro Südvorstadt, Thomas"));

    // The shipped invoice goes to the invoice address under the company line, not to the client.
    const QJsonObject read = test::readBack(target);
    const QMap<QString, QString> fields = test::fieldResults(read["body"]);
    EXPECT_EQ(fields.value("Feld1"),
              "Kfz-Sachverständigenbüro Südvorstadt, Thomas, Berger, Karl-Liebknecht-Straße 12a, 04107 Leipzig");
    // No merge field of the result ends in _AG.
    for (const QString& field : fields.keys())
        EXPECT_FALSE(field.endsWith("_AG")) << field.toStdString();
    EXPECT_TRUE(read["body"]["text"].toString().contains(kInvoiceAddressLines))
        << read["body"]["text"].toString().toStdString();
}

TEST_F(InvoiceDocumentTest, TheBookingsPageMakesTheBookkeepingInvoiceAndACancelEndsQuietly)
{
    test::RecordingDesktop desktop;
    const QString target = QDir(base.root()).filePath("GA000123-Rng-Buchhaltung.docx");
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath(kBookkeepingInvoiceTemplate), "Dateipfad quelle :");
    // The bookkeeping sender makes its own file name and reads the bookkeeping template.
    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, kBookkeepingInvoiceSender), target);
    dialogs.verify();

    // Cancelled: the company line is stored and the merge row copied all the same.
    session.database().exec("DELETE FROM gaP.gaFelderDruck");
    session.database().exec("UPDATE gafelder1 SET Feld1 = '' ");
    session.table(zav::db::kReports).reopen();
    // An empty choice in the save dialog cancels; the call returns an empty path and raises no
    // further message.
    dialogs.expectFile(kSaveTitle, "");
    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, "BBT_Rng_druck"), "");
    dialogs.verify();
    // Only the first file was opened; the cancelled run opened nothing.
    EXPECT_EQ(desktop.opened, QStringList{target});
    // Feld1 was written again before the cancel took effect.
    EXPECT_FALSE(session.table(zav::db::kReports).value("Feld1").toString().isEmpty());
    QSqlQuery merged = session.database().exec("SELECT COUNT(*) FROM gaP.gaFelderDruck");
    ASSERT_TRUE(merged.next());
    // The merge row was copied once more despite the cancel.
    EXPECT_EQ(merged.value(0).toInt(), 1);
}

TEST_F(InvoiceDocumentTest, ATemplateWithAStatementAndOfferItemsFillsBothAndKeepsTheCurrentReport)
{
    // The footer is a five-by-five table and the header a one-cell table, the shapes the footer
    // lines and the logo need.
    const QString footer = test::table(QList<QStringList>(5, QStringList(5, "")));
    const QString header = test::table({{""}});
    // This file replaces the bookkeeping template in the templates folder, with a statement table,
    // an invoice items table and an offer items table.
    test::writeDocx(QDir(templates).filePath(kBookkeepingInvoiceTemplate),
                    test::para("Buchhaltung") + test::table({QStringList(11, "Konto-Auszug"), kHeadings, QStringList(11, "")})
                        + test::table({{"Rechnungspositionen", "", ""}, {"a", "b", "c"}, {"", "", ""}})
                        + test::table({{"Angebots-Positionen", "", ""}, {"a", "b", "c"}, {"", "", ""}}),
                    header, footer);
    db::Table& reports = session.table(zav::db::kReports);
    reports.locate("GutachtenNr", "GA000123");
    // The report's position must be the same after the run.
    const int position = reports.recNo();
    test::RecordingDesktop desktop;
    const QString target = QDir(base.root()).filePath("GA000123-Rng-Buchhaltung.docx");
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath(kBookkeepingInvoiceTemplate), "Dateipfad quelle :");
    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, kBookkeepingInvoiceSender), target);
    dialogs.verify();
    EXPECT_EQ(reports.recNo(), position);
    EXPECT_EQ(reports.value("GutachtenNr").toString(), "GA000123");

    docx::Document document = docx::Document::open(target);
    const Rows statement = texts(document.tables()[0]);
    ASSERT_EQ(statement.size(), 8);
    EXPECT_EQ(statement[2], kHeadings);
    // The same total as in the statement test: the three reports' Forderung summed.
    EXPECT_EQ(statement[6].mid(9), (QStringList{"Summe Forderung", "1247012,67"}));
    // The offer's table is taken first; the invoice's stays as it was.
    EXPECT_EQ(texts(document.tables()[1]).size(), 3);
    // The offer table grows to eight rows, with the items starting in row 3.
    const Rows offer = texts(document.tables()[2]);
    ASSERT_EQ(offer.size(), 8);
    EXPECT_EQ(offer[2], (QStringList{"Posten 1", "", "123,50"}));
}

// The demo's invoices as an office prints them: the shipped template filled
// by the invoice generator, printed through LibreOffice.
class DemoInvoiceTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        // Demo rows replace the fixture's data, and the reports table is reopened to see them.
        useDemoRows();
        session.table(zav::db::kReports).reopen();
    }

    // Locates the report, runs the fee invoice with the expected dialogs, verifies them and
    // returns the written path.
    QString makeInvoice(const QString& report)
    {
        EXPECT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", report));
        const QString target = QDir(base.root()).filePath(report + "-Rechnung.docx");
        dialogs.expectFile(kSaveTitle, target);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(kInvoiceTemplate), "Dateipfad quelle :");
        test::RecordingDesktop desktop;
        EXPECT_EQ(CallWord4InvoiceClick(session, desktop, "CallWord4Invoice"), target);
        dialogs.verify();
        return target;
    }
};

// An amount as printed ("1.190,00") in cents.
qint64 cents(const QString& amount)
{
    // Dots and commas are removed, so "1.190,00" becomes 119000; this needs exactly two decimals,
    // which kAmount and amountAfter ensure.
    QString digits = amount;
    return digits.remove(u'.').remove(u',').toLongLong();
}

// A German money amount: one to three digits, dot-grouped thousands, a comma and two decimals.
const QRegularExpression kAmount(R"((\d{1,3}(?:\.\d{3})*,\d{2}))");

// The amount printed right after `label`, in cents; -1 when there is none.
qint64 amountAfter(const QString& text, const QString& label)
{
    // The label is escaped so its dots and brackets match literally; one space, the amount, one
    // space and the euro sign must follow it.
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(label) + R"( (\d{1,3}(?:\.\d{3})*,\d{2}) €)").match(text);
    return m.hasMatch() ? cents(m.captured(1)) : -1;
}

// The printed invoice lists the fee, then the items, and the net total is
// their sum, to which the tax adds up to the total; no bordered table prints
// as an empty box (python-docx reads which tables and rows print).
TEST_F(DemoInvoiceTest, ThePrintedInvoiceAddsUpAndPrintsNoEmptyBox)
{
    struct Case {
        const char* report;
        const char* printed;  // the lines from the fee to the total, as pdftotext reads them
    };
    // GA000004 has no items, so its fee 617,23 is also the net and 617,23 + 117,27 gives the total
    // 734,50.
    const Case cases[] = {
        {"GA000001", "Gutachtenhonorar (netto) 975,00 € Leistung Betrag (EUR) Porto- und Telefonkosten pauschal 25,00 "
                     "Netto: 1.000,00 € MwSt.: 190,00 € Gesamtbetrag: 1.190,00 €"},
        {"GA000002", "Gutachtenhonorar (netto) 905,00 € Leistung Betrag (EUR) Lichtbilder je Stück 70,00 "
                     "Porto- und Telefonkosten pauschal 25,00 Netto: 1.000,00 € MwSt.: 190,00 € "
                     "Gesamtbetrag: 1.190,00 €"},
        {"GA000004", "Gutachtenhonorar (netto) 617,23 € Leistung Betrag (EUR) Netto: 617,23 € MwSt.: 117,27 € "
                     "Gesamtbetrag: 734,50 €"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const QString file = makeInvoice(c.report);

        const QJsonObject read = test::readBack(file, QStringLiteral(VISIBLE_READER_SCRIPT));
        const QJsonArray tables = read["tables"].toArray();
        // There is one bordered flag per table.
        ASSERT_EQ(read["bordered"].toArray().size(), tables.size());
        for (int t = 0; t < int(tables.size()); ++t) {
            // Only bordered tables can print an empty box, and rows hidden whole are skipped as
            // well.
            if (!read["bordered"][t].toBool())
                continue;
            const QJsonArray rows = tables[t].toArray();
            for (int r = 0; r < int(rows.size()); ++r) {
                if (read["hiddenRows"][t][r].toBool())
                    continue;
                bool shows = false;
                for (const QJsonValue cell : rows[r].toArray())
                    shows = shows || !cell["shown"].toString().trimmed().isEmpty() || cell["pictures"].toInt() > 0;
                EXPECT_TRUE(shows) << "table " << t + 1 << " (" << rows[0][0]["text"].toString().trimmed().toStdString()
                                   << ") prints row " << r + 1 << " as an empty box";
            }
        }
        // No block marker text may remain in the document.
        EXPECT_FALSE(read["text"].toString().contains("Textbaustein"));

        // Without LibreOffice the printed checks are skipped for this report only.
        if (test::libreOffice().isEmpty())
            continue;
        const QString text = test::pdfText(test::convertWithLibreOffice(file, "pdf", QDir(base.root()).filePath("pdf")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.printed))) << text.toStdString();
        const qint64 fee = amountAfter(text, "Gutachtenhonorar (netto)");
        const qint64 net = amountAfter(text, "Netto:");
        const qint64 tax = amountAfter(text, "MwSt.:");
        const qint64 total = amountAfter(text, "Gesamtbetrag:");
        // All four amounts must be found before they are compared.
        ASSERT_TRUE(fee > 0 && net > 0 && tax > 0 && total > 0) << text.toStdString();
        // The items are the amounts between the items heading and the net line; the fee before it
        // and the net after it are outside this span.
        const qsizetype from = text.indexOf("Betrag (EUR)");
        const qsizetype to = text.indexOf("Netto:");
        ASSERT_TRUE(from > 0 && to > from);
        qint64 items = 0;
        for (const QRegularExpressionMatch& m : kAmount.globalMatch(text.mid(from, to - from)))
            items += cents(m.captured(1));
        // Fee plus items gives net, e.g. 975,00 + 25,00 = 1.000,00 for GA000001.
        EXPECT_EQ(fee + items, net);
        // Net plus tax gives the total, e.g. 1.000,00 + 190,00 = 1.190,00.
        EXPECT_EQ(net + tax, total);
    }
}

}  // namespace
