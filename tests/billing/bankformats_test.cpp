// Statement files in the layouts German banks export, each through the route
// that reads it: every payment booked once with its exact cents, sign and
// purpose; the next statement adds only its new payment; reading a file again
// adds nothing. And files that hold no statement at all, on both routes.
#include "bankchain_support.h"

#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/csvimport.h"

namespace zav::billing::test {
namespace {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Statement reads through ReadBankStatement, TakeOverStatementLines and ImportStatementBookings
// using the stored field count and column names; Csv reads the file into a grid, takes its column
// names from the name line and books from the grid.
enum class Route { Statement, Csv };

// One bank layout: the bytes of two statements that share one payment, the configuration its route
// needs and the bookings expected after each file.
struct LayoutCase {
    const char* name;
    Route route;
    QByteArray first;
    QByteArray next;  // the last payment of `first` again and one new payment
    // Statement route: the stored column names; CSV route: the names read from the name line.
    QStringList columns;
    // Zero-based: the preamble case uses 11, since its header is the twelfth line after eleven
    // lines of account data, the blank line included; the other cases use 0.
    int nameLine;  // CSV route: "Zeile Feldnamen"
    QList<QPair<QString, QString>> assignment;
    // Amounts are always stored without a sign, with the direction in ZTyp: ZE incoming, ZA
    // outgoing, so "-35,90" becomes "35,90|ZA". The amount keeps its digits as written, "1190,00"
    // without and "1.190,00" with the thousands dot.
    QStringList booked;  // Belegdatum|Verwendungszweck|Buchungsbetrag|ZTyp after the first file
    QString added;       // the one booking the next file adds
};

// Eleven lines of account data before the header; UTF-8 with a byte order mark; four-digit years.
const QByteArray kPreamble =
    "\xEF\xBB\xBF"
    "Kontoauszug;;;;\r\n"
    "Kontoinhaber;Sachverst\xC3\xA4ndigenb\xC3\xBCro Muster;;;\r\n"
    "IBAN;DE44500105175407324931;;;\r\n"
    "BIC;INGDDEFFXXX;;;\r\n"
    "Kontoart;Girokonto;;;\r\n"
    "W\xC3\xA4hrung;EUR;;;\r\n"
    "Zeitraum;01.12.2026;31.12.2026;;\r\n"
    "Kontostand vom 30.11.2026;12.000,00;;;\r\n"
    "Kontostand vom 31.12.2026;13.154,10;;;\r\n"
    "Anzahl Ums\xC3\xA4tze;3;;;\r\n"
    "\r\n"
    "Buchungstag;Wertstellung;Buchungstext;Verwendungszweck;Betrag\r\n";
// Two payments, one incoming and one outgoing; the next file repeats the outgoing one and adds a
// purpose with an apostrophe.
const QByteArray kPreambleFirst = kPreamble +
                                  "01.12.2026;01.12.2026;Gutschrift;GA000001 RE 261201101 M\xC3\xBCller;1.190,00\r\n"
                                  "02.12.2026;02.12.2026;Lastschrift;Deutsche Post Porto;-35,90\r\n";
const QByteArray kPreambleNext = kPreamble +
                                 "02.12.2026;02.12.2026;Lastschrift;Deutsche Post Porto;-35,90\r\n"
                                 "03.12.2026;03.12.2026;Gutschrift;O'Brien GA000003;450,00\r\n";

// Savings-bank layout: the account first, every field quoted, Windows-1252, two-digit years.
const QByteArray kAccountFirstHeader =
    "\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
    "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"Betrag\";\"Waehrung\";\"Info\"\r\n";
// The purpose holds a semicolon inside quotes, which must stay one field: it is booked as "Porto;
// Briefmarken".
const QByteArray kAccountFirstPorto =
    "\"DE44500105175407324931\";\"02.12.26\";\"02.12.26\";\"FOLGELASTSCHRIFT\";\"Porto; Briefmarken\";"
    "\"Deutsche Post AG\";\"DE02120300000000202051\";\"-35,90\";\"EUR\";\"Umsatz gebucht\"\r\n";
// The payer's name holds a Windows-1252 byte; that column isn't assigned and doesn't appear in the
// bookings.
const QByteArray kAccountFirstFirst =
    kAccountFirstHeader +
    "\"DE44500105175407324931\";\"01.12.26\";\"01.12.26\";\"GUTSCHR. UEBERWEISUNG\";\"GA000002 RE 261201102\";"
    "\"Anna M\xFCller\";\"DE12500105170648489890\";\"1190,00\";\"EUR\";\"Umsatz gebucht\"\r\n" +
    kAccountFirstPorto;
// The new payment is a bank fee with a negative amount and two empty quoted fields.
const QByteArray kAccountFirstNext =
    kAccountFirstHeader + kAccountFirstPorto +
    "\"DE44500105175407324931\";\"03.12.26\";\"03.12.26\";\"ENTGELTABSCHLUSS\";\"Kontof\xFChrung\";\"\";\"\";"
    "\"-12,50\";\"EUR\";\"Umsatz gebucht\"\r\n";

// Unsigned amounts with their direction in a column of their own; Windows-1252.
const QByteArray kDirectionHeader = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Umsatz;S/H\r\n";
// An unsigned amount marked S is booked as outgoing, 35,90 with ZA.
const QByteArray kDirectionPorto = "02.12.2026;02.12.2026;Lastschrift;Porto Deutsche Post;35,90;S\r\n";
// The third line carries both a minus and S and is still booked once as 3,00 with ZA. The literal
// is split after \xFC because a hex escape takes every following hex digit, and "c" is one.
const QByteArray kDirectionFirst = kDirectionHeader + "01.12.2026;01.12.2026;Gutschrift;GA000004 Kr\xF6ger;734,50;H\r\n" +
                                   kDirectionPorto +
                                   "05.12.2026;05.12.2026;Storno;R\xFC" "cklastschrift Geb\xFChr;-3,00;S\r\n";
// The direction field is an empty quoted field; the payment of 250,00 is booked as incoming.
const QByteArray kDirectionNext = kDirectionHeader + kDirectionPorto +
                                  "04.12.2026;04.12.2026;Gutschrift;GA000005;250,00;\"\"\r\n";  // empty: as written

// Cooperative-bank layout: the purpose over two quoted lines; UTF-8 with a byte order mark; two-digit years.
const QByteArray kTwoLineHeader =
    "\xEF\xBB\xBF\"Buchungstag\";\"Valuta\";\"Auftraggeber/Zahlungsempf\xC3\xA4nger\";"
    "\"Vorgang/Verwendungszweck\";\"Umsatz\"\r\n";
// The quoted purpose runs over a CRLF and holds doubled quotes for one literal quote plus a
// semicolon; the expected booking keeps a "\n" and a single quote.
const QByteArray kTwoLinePhone =
    "\"02.12.26\";\"02.12.26\";\"Telekom\";\"Lastschrift\r\nRechnung 12/2026 \"\"Mobil\"\"; Kunde 4711\";\"-45,90\"\r\n";
const QByteArray kTwoLineFirst =
    kTwoLineHeader +
    "\"01.12.26\";\"01.12.26\";\"HUK-COBURG\";\"Gutschrift\r\nGA000006 Schaden 2026/4711\";\"1.190,00\"\r\n" +
    kTwoLinePhone;
const QByteArray kTwoLineNext =
    kTwoLineHeader + kTwoLinePhone + "\"03.12.26\";\"03.12.26\";\"Berger\";\"Gutschrift\r\nGA000007\";\"300,00\"\r\n";

// Both two-line cases share these expectations, so the statement and the CSV route must give
// identical bookings for the same file.
const QStringList kTwoLineBooked{"2026-12-01|Gutschrift\nGA000006 Schaden 2026/4711|1.190,00|ZE",
                                 "2026-12-02|Lastschrift\nRechnung 12/2026 \"Mobil\"; Kunde 4711|45,90|ZA"};
const QString kTwoLineAdded = "2026-12-03|Gutschrift\nGA000007|300,00|ZE";

// Five cases; the two-line layout goes through both routes. On the statement route the columns are
// the names stored by the test, shorter than the file's headers, while on the CSV route they must
// equal the headers read.
const LayoutCase kLayouts[] = {
    {"preamble_block_csv",
     Route::Csv,
     kPreambleFirst,
     kPreambleNext,
     {"Buchungstag", "Wertstellung", "Buchungstext", "Verwendungszweck", "Betrag"},
     11,
     {{"Belegdatum", "Buchungstag"},
      {"Buchungsdatum", "Wertstellung"},
      {"Buchungstext", "Buchungstext"},
      {"Verwendungszweck", "Verwendungszweck"},
      {"Buchungsbetrag", "Betrag"}},
     {QString::fromUtf8("2026-12-01|GA000001 RE 261201101 Müller|1.190,00|ZE"),
      "2026-12-02|Deutsche Post Porto|35,90|ZA"},
     "2026-12-03|O'Brien GA000003|450,00|ZE"},
    {"account_first_csv",
     Route::Csv,
     kAccountFirstFirst,
     kAccountFirstNext,
     {"Auftragskonto", "Buchungstag", "Valutadatum", "Buchungstext", "Verwendungszweck",
      "Beguenstigter/Zahlungspflichtiger", "Kontonummer/IBAN", "Betrag", "Waehrung", "Info"},
     0,
     {{"Belegdatum", "Buchungstag"},
      {"Buchungsdatum", "Valutadatum"},
      {"Buchungstext", "Buchungstext"},
      {"Verwendungszweck", "Verwendungszweck"},
      {"Buchungsbetrag", "Betrag"}},
     {"2026-12-01|GA000002 RE 261201102|1190,00|ZE", "2026-12-02|Porto; Briefmarken|35,90|ZA"},
     QString::fromUtf8("2026-12-03|Kontoführung|12,50|ZA")},
    {"debit_credit_column_statement",
     Route::Statement,
     kDirectionFirst,
     kDirectionNext,
     {"Buchungstag", "Valuta", "Buchungstext", "Verwendungszweck", "Umsatz", "S/H"},
     0,
     {{"Belegdatum", "Buchungstag"},
      {"Buchungsdatum", "Valuta"},
      {"Buchungstext", "Buchungstext"},
      {"Verwendungszweck", "Verwendungszweck"},
      {"Buchungsbetrag", "Umsatz"},
      {"Soll/Haben", "S/H"}},
     {QString::fromUtf8("2026-12-01|GA000004 Kröger|734,50|ZE"), "2026-12-02|Porto Deutsche Post|35,90|ZA",
      QString::fromUtf8("2026-12-05|Rücklastschrift Gebühr|3,00|ZA")},
     "2026-12-04|GA000005|250,00|ZE"},
    {"two_line_purpose_statement",
     Route::Statement,
     kTwoLineFirst,
     kTwoLineNext,
     {"Buchungstag", "Valuta", "Auftraggeber", "Verwendungszweck", "Umsatz"},
     0,
     {{"Belegdatum", "Buchungstag"},
      {"Buchungsdatum", "Valuta"},
      {"Buchungstext", "Auftraggeber"},
      {"Verwendungszweck", "Verwendungszweck"},
      {"Buchungsbetrag", "Umsatz"}},
     kTwoLineBooked,
     kTwoLineAdded},
    {"two_line_purpose_csv",
     Route::Csv,
     kTwoLineFirst,
     kTwoLineNext,
     {"Buchungstag", "Valuta", QString::fromUtf8("Auftraggeber/Zahlungsempfänger"), "Vorgang/Verwendungszweck",
      "Umsatz"},
     0,
     {{"Belegdatum", "Buchungstag"},
      {"Buchungsdatum", "Valuta"},
      {"Buchungstext", QString::fromUtf8("Auftraggeber/Zahlungsempfänger")},
      {"Verwendungszweck", "Vorgang/Verwendungszweck"},
      {"Buchungsbetrag", "Umsatz"}},
     kTwoLineBooked,
     kTwoLineAdded},
};

// The case chosen by the parameter decides both the route and the expected bookings.
class BankLayouts : public BankChain, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // Reads `bytes` through the case's route; `added` is the number of bookings it must add.
    void import(const QByteArray& bytes, const QString& name, int added)
    {
        // Both branches book from the same written file; only the statement route shows the count
        // message, so only it expects one.
        const LayoutCase& c = GetParam();
        const QString path = writeFile(name, bytes);
        if (c.route == Route::Statement) {
            ReadBankStatement(session, {path});
            TakeOverStatementLines(session);
            dialogs.expectMessage(QString::number(added), kImportCountCaption);
            EXPECT_EQ(ImportStatementBookings(session, 1).added, added);
        } else {
            QString text;
            ASSERT_TRUE(ReadStatementFile(session, path, text));
            // ';' separates fields and '"' quotes them; the case's name line decides where the
            // column names stand.
            const CsvGrid grid = ReparseCsvGrid(text, {u';', "\"", true, c.nameLine});
            SetCsvFieldNames(session, grid, c.nameLine);
            // The names read from the file must equal the case's columns before any booking is
            // made.
            EXPECT_EQ(StatementColumnNames(session), c.columns);
            EXPECT_EQ(BookingsFromCsvGrid(session, grid, c.nameLine, path).added, added);
        }
        dialogs.verify();
    }
    QStringList bookings()
    {
        return column("SELECT Belegdatum || '|' || Verwendungszweck || '|' || Buchungsbetrag || '|' || ZTyp FROM "
                      "Buchungen_Lexware ORDER BY ID");
    }
};

TEST_P(BankLayouts, EveryPaymentOnceWithItsCentsSignAndPurpose)
{
    const LayoutCase& c = GetParam();
    // One sample purpose with its accounts is stored before each run.
    addSample("Muster", "1200", "8400");
    if (c.route == Route::Statement) {
        // Only the statement route needs a stored field count and column names; the count is the
        // number of columns, e.g. six for the S/H layout.
        setPattern(int(c.columns.size()));
        setColumnNames(c.columns);
    }
    setAssignment(c.assignment);

    import(c.first, "erster.csv", int(c.booked.size()));
    EXPECT_EQ(bookings(), c.booked);

    import(c.next, "zweiter.csv", 1);
    EXPECT_EQ(bookings(), c.booked + QStringList{c.added});

    import(c.first, "erster.csv", 0);
    EXPECT_EQ(bookings().size(), c.booked.size() + 1);
    if (c.route == Route::Statement) {
        // The statement route also stores each distinct line once: repeated lines add no row to
        // Bankauszug_Text.
        EXPECT_EQ(rows("Bankauszug_Text"), c.booked.size() + 1);
    }
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Banks, BankLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that hold no statement ----------------------------------------------------------------

// A PDF renamed to .csv, with the zero bytes and binary stream of a real one.
const char kPdfBytes[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                         "2 0 obj\n<< /Length 12 /Filter /FlateDecode >>\nstream\nx\x9C\x03\x00;\x00\x01\x01\n"
                         "endstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
// The explicit length keeps the embedded zero bytes, which building from a plain char pointer
// would cut off at the first one; the minus one drops the literal's terminating zero.
const QByteArray kPdf(kPdfBytes, sizeof kPdfBytes - 1);

struct NoStatementCase {
    const char* name;
    QByteArray bytes;
};

// An empty file, a PDF renamed to .csv and a letter with a semicolon and a Windows-1252 byte; the
// letter's literal is split after \xFC because "b" would otherwise extend the hex escape.
const NoStatementCase kNoStatements[] = {
    {"empty", ""},
    {"pdf_renamed", kPdf},
    {"letter", "Sehr geehrte Damen und Herren,\r\nanbei unsere Rechnung; bitte \xFC" "berweisen Sie bis 15.12.2026.\r\n"},
};

class NoStatement : public BankChain, public ::testing::WithParamInterface<NoStatementCase> {};

// The warning names the file and the field count of six that SetUp stored. Taking over and
// importing still run afterwards and book nothing, with the import count shown as "0".
TEST_P(NoStatement, StatementRouteNamesTheFileAndWhatALineMustLookLike)
{
    addSample("Muster", "1200", "8400");
    const QString path = writeFile(QString::fromLatin1(GetParam().name) + ".csv", GetParam().bytes);
    dialogs.expectMessage(kNoStatementLineMessage.arg(path).arg(6), "Bankauszug", Buttons::Ok, Answer::Ok,
                          Icon::Warning);
    EXPECT_EQ(ReadBankStatement(session, {path}).stored, 0);
    dialogs.verify();
    TakeOverStatementLines(session);
    dialogs.expectMessage("0", kImportCountCaption);
    ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(rows("Buchungen_Lexware"), 0);
}

TEST_P(NoStatement, CsvRouteNamesTheFileAndBooksNothing)
{
    addSample("Muster", "1200", "8400");
    const QString path = writeFile(QString::fromLatin1(GetParam().name) + ".csv", GetParam().bytes);
    QString text;
    ASSERT_TRUE(ReadStatementFile(session, path, text));
    const CsvGrid grid = ReparseCsvGrid(text, {u';', "\"", true, 0});
    SetCsvFieldNames(session, grid, 0);
    dialogs.expectMessage(kNoCsvBookingMessage.arg(path), "CSV Import", Buttons::Ok, Answer::Ok, Icon::Warning, true);
    EXPECT_EQ(BookingsFromCsvGrid(session, grid, 0, path).added, 0);
    dialogs.verify();
    EXPECT_EQ(rows("Buchungen_Lexware"), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, NoStatement, ::testing::ValuesIn(kNoStatements),
                         [](const auto& info) { return std::string(info.param.name); });

// Savings banks put the account first: no line of theirs begins with a date, so
// "Bankauszug importieren" names the file and points to the CSV route, which
// reads it (account_first_csv above).
TEST_F(BankChain, AccountFirstLayoutIsSentToTheCsvRoute)
{
    // No line of this layout begins with a date, so the statement route stores nothing and shows
    // the same warning as for a file that holds no statement.
    const QString path = writeFile("sparkasse.csv", kAccountFirstFirst);
    dialogs.expectMessage(kNoStatementLineMessage.arg(path).arg(6), "Bankauszug", Buttons::Ok, Answer::Ok,
                          Icon::Warning);
    EXPECT_EQ(ReadBankStatement(session, {path}).stored, 0);
    dialogs.verify();
    // The warning text itself directs the user to "CSV Import", the route that reads this layout.
    EXPECT_TRUE(kNoStatementLineMessage.contains(QString::fromUtf8("mit dem \"CSV Import\" ein")));
}

}  // namespace
}  // namespace zav::billing::test
