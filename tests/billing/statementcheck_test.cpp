// The check of statement lines against bookings, and the CSV import.
#include "bankchain_support.h"

#include "billing/bookingtable.h"
#include "billing/csvimport.h"
#include "billing/statementcheck.h"

namespace zav::billing::test {
namespace {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

const QString kCorrectCaption = "Zahlungstyp korrigieren ????? ";
const QString kCountCaption = "korrigierte Buchungen aus dem Bankauszug :";

struct DirectionCase {
    const char* name;
    const char* soll;
    const char* haben;
    const char* type;      // ZTyp of the booking
    const char* question;  // empty: none asked
    Answer answer;
    const char* typeAfter;
    int corrections;
};

class Direction : public BankChain, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(Direction, TheStatementSignDecidesAndOnlyYesCorrects)
{
    const DirectionCase& c = GetParam();
    exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark) VALUES (1, ?, 1)",
         {QStringLiteral("01.12.26;01.12.2026;X;Miete;%1;\"%2\"").arg(c.soll, c.haben)});
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, ZTyp) VALUES ('2026-12-01', 'Miete', ?)",
         {c.type});
    if (*c.question)
        dialogs.expectMessage(c.question, kCorrectCaption, Buttons::YesNo, c.answer, Icon::Question);
    dialogs.expectMessage(QString::number(c.corrections), kCountCaption);
    EXPECT_EQ(CheckStatementAgainstBookings(session), c.corrections);
    dialogs.verify();
    EXPECT_EQ(column("SELECT ZTyp FROM Buchungen_Lexware"), QStringList{c.typeAfter});
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text"), QStringList{"1"});
}

INSTANTIATE_TEST_SUITE_P(
    StatementCheck, Direction,
    ::testing::Values(
        DirectionCase{"debit_minus_with_ZE_yes", "-800,00", "", "ZE",
                      "Unplausiblen Zahlungseingang gefunden, korrigieren ???", Answer::Yes, "ZA", 1},
        DirectionCase{"debit_minus_with_ZE_no", "-800,00", "", "ZE",
                      "Unplausiblen Zahlungseingang gefunden, korrigieren ???", Answer::No, "ZE", 0},
        DirectionCase{"debit_minus_with_ZA_asks_nothing", "-800,00", "", "ZA", "", Answer::Ok, "ZA", 0},
        DirectionCase{"credit_with_ZA_yes", "", "800,00", "ZA",
                      "Unplausiblen Zahlungsausgang gefunden, korrigieren ???", Answer::Yes, "ZE", 1},
        DirectionCase{"credit_with_ZE_asks_nothing", "", "800,00", "ZE", "", Answer::Ok, "ZE", 0},
        DirectionCase{"other_type_asks_nothing", "-1", "", "", "", Answer::Ok, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BankChain, ALineWithoutBookingIsReleasedShownAndProtocolled)
{
    const QString line = "02.12.2026;02.12.2026;X;Strom;-60,00;\"\"";
    exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark) VALUES (1, ?, 1)", {line});
    // Another day with the same purpose is no match.
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, ZTyp) VALUES ('2026-12-03', 'Strom', 'ZA')");
    dialogs.expectMessage(line, QString::fromUtf8("Keine Buchung gefunden für Zeile Bankauszug"))
        .expectMessage("0", kCountCaption);
    CheckStatementAgainstBookings(session);
    dialogs.verify();
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text"), QStringList{"0"});
    EXPECT_EQ(protocol(kCheckProtocol),
              line + QString::fromUtf8(";Keine Buchung gefunden !!, Bankauszugszeile wurde automatisch für den erneuten "
                                       "Import wieder freigegeben !! \r\n"));
}

TEST_F(BankChain, ValuesDoNotCarryOverFromALongerLine)
{
    exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark) VALUES (1, ?, 1), (2, ?, 1)",
         {"01.12.2026;01.12.2026;X;Miete;-800,00;\"\"", "01.12.2026;01.12.2026;X;Miete"});
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, ZTyp) VALUES ('2026-12-01', 'Miete', 'ZA')");
    // The short line has no debit: incoming against ZA, so it asks; the longer line did not.
    dialogs.expectMessage("01.12.2026;01.12.2026;X;Miete",
                          QString::fromUtf8("Ungleiche Anzahl der Werte und Spalten für Bankauszugzeile "))
        .expectMessage("Unplausiblen Zahlungsausgang gefunden, korrigieren ???", kCorrectCaption, Buttons::YesNo,
                       Answer::No, Icon::Question)
        .expectMessage("0", kCountCaption);
    CheckStatementAgainstBookings(session);
    dialogs.verify();
}

// CSV import -----------------------------------------------------------------------------------

const QString kCsv = QString::fromUtf8(
    "Umsätze Girokonto\r\n"
    "Datum,Wert,Text,Zweck,Soll,Haben\r\n"
    "01.12.2026,01.12.2026,GUTSCHRIFT,\"GA000001, RE 261201101\",,\"1.190,00\"\r\n"
    "01.12.2026,01.12.2026,GUTSCHRIFT,\"GA000002, RE 261201102\",,\"1.190,00\"\r\n"
    // The same payment twice in one file: two payments.
    "01.12.2026,01.12.2026,GUTSCHRIFT,\"GA000002, RE 261201102\",,\"1.190,00\"\r\n"
    "02.12.2026,02.12.2026,LASTSCHRIFT,Telekom,\"-45,90\",\"\"\r\n");

TEST(CsvGridTest, DelimiterBoxesQualifierAndTitleLines)
{
    EXPECT_EQ(CsvDelimiterChar(CsvDelimiter::Tab, {}), QChar(u'\t'));
    EXPECT_EQ(CsvDelimiterChar(CsvDelimiter::Other, "|x"), QChar(u'|'));
    EXPECT_TRUE(CsvDelimiterChar(CsvDelimiter::Other, {}).isNull());
    EXPECT_TRUE(CsvDelimiterChar(CsvDelimiter::None, {}).isNull());

    const CsvGrid first = ReadCsvGrid(kCsv);
    EXPECT_EQ(first.rows.size(), 6);

    const CsvGrid kept = ReparseCsvGrid(kCsv, {u',', "\"", false, 0});
    ASSERT_EQ(kept.rows.size(), 5);  // the title line is gone
    EXPECT_EQ(kept.lines, (QVector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(kept.columns, 6);
    EXPECT_EQ(kept.cell(1, 3), "\"GA000001, RE 261201101\"");
    const CsvGrid removed = ReparseCsvGrid(kCsv, {u',', "\"", true, 0});
    EXPECT_EQ(removed.cell(1, 3), "GA000001, RE 261201101");
    EXPECT_EQ(removed.cell(4, 5), "");
    EXPECT_TRUE(ReparseCsvGrid(kCsv, {QChar(), "\"", true, 0}).rows.isEmpty());
}

// The field count of the grid: the header's when the name line holds names
// that a later line matches, else the count most lines have; one line with a
// stray delimiter never decides it.
TEST(CsvGridTest, TheFieldCountIsTheHeadersElseTheOneMostLinesHave)
{
    const QString header = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r\n";
    const QString parking = "04.12.2026;04.12.2026;KARTENZAHLUNG;Parkhaus;-2,50;\"\"\r\n";
    const QString phone = "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom;-45,90;\r\n";  // empty last field unquoted
    const QString rent = "06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"\r\n";  // seven fields
    const QString credit = "01.12.2026;01.12.2026;GUTSCHRIFT;GA000001;;1.190,00\r\n";
    const struct {
        const char* name;
        QString text;
        int nameLine;
        int columns;
        QVector<int> lines;  // the file lines shown
        QVector<QPair<int, int>> skipped;  // file line, field count
    } cases[] = {
        {"header_and_a_line_with_a_stray_delimiter", header + parking + phone + rent, 0, 6, {0, 1, 2}, {{3, 7}}},
        {"the_stray_line_before_the_others", header + rent + parking + phone, 0, 6, {0, 2, 3}, {{1, 7}}},
        {"no_header_the_count_most_lines_have", parking + rent + phone + credit, 0, 6, {0, 2, 3}, {{1, 7}}},
        {"no_header_two_counts_as_often_the_smaller", parking + rent, 0, 6, {0}, {{1, 7}}},
        {"no_header_every_line_ending_in_the_delimiter", "01.12.2026;a;1,00;\r\n02.12.2026;b;2,00;\r\n", 0, 3,
         {0, 1}, {}},
        {"debits_with_an_open_end_count_for_the_credits_count", phone + phone + credit, 0, 6, {0, 1, 2}, {}},
        // A header no line matches names no statement of these lines.
        {"header_of_fewer_names_than_the_lines_have", "Datum;Text;Soll;Haben;Info\r\n" + credit + credit, 0, 6,
         {1, 2}, {{0, 5}}},
        {"names_further_down", "Umsatzliste;Girokonto\r\n\r\n" + header + parking + rent, 2, 6, {2, 3},
         {{0, 2}, {4, 7}}},
    };
    for (const auto& c : cases) {
        const CsvGrid grid = ReparseCsvGrid(c.text, {u';', "\"", true, c.nameLine});
        EXPECT_EQ(grid.columns, c.columns) << c.name;
        EXPECT_EQ(grid.lines, c.lines) << c.name;
        QVector<QPair<int, int>> skipped;
        for (const CsvGrid::Skipped& s : grid.skipped)
            skipped.append({s.line, s.fields});
        EXPECT_EQ(skipped, c.skipped) << c.name;
        for (const QStringList& row : grid.rows)
            EXPECT_EQ(row.size(), c.columns) << c.name;
    }
}

// The count the statement road then requires is the header's too, and the CSV
// road names the skipped line.
TEST_F(BankChain, CsvStoresTheHeadersCountAndNamesTheLineItSkips)
{
    addSample("Muster", "1200", "8400");
    setAssignment({{"Belegdatum", "Buchungstag"},
                   {"Verwendungszweck", "Verwendungszweck"},
                   {"Buchungsbetrag", "Soll+Haben"}});
    const QString text = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r\n"
                         "06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"\r\n"
                         "04.12.2026;04.12.2026;KARTENZAHLUNG;Parkhaus;-2,50;\"\"\r\n";
    const CsvGrid grid = ReparseCsvGrid(text, {u';', "\"", true, 0});
    SetCsvFieldNames(session, grid, 0);
    EXPECT_EQ(column("SELECT WertInteger || '|' || WertMemo FROM System WHERE Feld = 'Pattern1_Bankauszug'"),
              QStringList{"6|D;D;A;A;A;A;"});
    const QString skipped = QString::fromUtf8(
        "umsatz.csv, Zeile 2 (7 Felder): 06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"");
    dialogs.expectMessage(QString::fromUtf8("Nicht übernommen:\n") + skipped, "CSV Import",
                          Buttons::Ok, Answer::Ok, Icon::Warning);
    const CsvImportResult result = BookingsFromCsvGrid(session, grid, 0, "umsatz.csv");
    dialogs.verify();
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.skipped, QStringList{skipped});
    EXPECT_EQ(column("SELECT Verwendungszweck || '|' || Buchungsbetrag FROM Buchungen_Lexware"),
              QStringList{"Parkhaus|2,50"});
}

TEST_F(BankChain, CsvFieldNamesStoreNamesSamplesAndThePattern)
{
    const CsvGrid grid = ReparseCsvGrid(kCsv, {u',', "\"", true, 1});
    SetCsvFieldNames(session, grid, 1);
    EXPECT_EQ(StatementColumnNames(session), (QStringList{"Datum", "Wert", "Text", "Zweck", "Soll", "Haben"}));
    EXPECT_EQ(column("SELECT WertInteger || '|' || WertMemo FROM System WHERE Feld = 'Pattern1_Bankauszug'"),
              QStringList{"6|D;D;A;A;A;A;"});
}

TEST_F(BankChain, CsvBookingsEveryMappingRowEveryPaymentAndAccounts)
{
    addSample("GA000000, RE 000000000", "1200", "8400", "3");
    addSample("Telekom", "4920", "1200", "9");
    // The first assignment row is written too.
    setAssignment({{"Verwendungszweck", "Zweck"},
                   {"Belegdatum", "Datum"},
                   {"Buchungsdatum", "Wert"},
                   {"Buchungstext", "Text"},
                   {"Buchungsbetrag", "Soll+Haben"}});
    const CsvGrid grid = ReparseCsvGrid(kCsv, {u',', "\"", true, 1});
    const CsvImportResult result = BookingsFromCsvGrid(session, grid, 1, "umsatz.csv");
    EXPECT_EQ(result.added, 4);
    EXPECT_EQ(result.doubled, 0);
    ASSERT_EQ(result.bookingGrid.size(), 5);
    EXPECT_EQ(result.bookingGrid[0],
              (QStringList{"Verwendungszweck", "Belegdatum", "Buchungsdatum", "Buchungstext", "Buchungsbetrag"}));
    EXPECT_EQ(result.bookingGrid[4],
              (QStringList{"Telekom", "02.12.2026", "02.12.2026", "LASTSCHRIFT", "-45,90"}));
    EXPECT_EQ(column("SELECT Verwendungszweck || '|' || Buchungsbetrag || '|' || ZTyp || '|' || Sollkonto FROM "
                     "Buchungen_Lexware ORDER BY ID")
                  .join(u'\n'),
              QStringList({"GA000001, RE 261201101|1.190,00|ZE|1200", "GA000002, RE 261201102|1.190,00|ZE|1200",
                           "GA000002, RE 261201102|1.190,00|ZE|1200", "Telekom|45,90|ZA|4920"})
                  .join(u'\n'));
    // The same file again adds nothing and deletes nothing.
    EXPECT_EQ(BookingsFromCsvGrid(session, grid, 1, "umsatz.csv").added, 0);
    EXPECT_EQ(rows("Buchungen_Lexware"), 4);
}

TEST_F(BankChain, CsvNameLineIsTheFileLineOfTheNames)
{
    addSample("x", "1", "2");
    setAssignment({{"Belegdatum", "Datum"},
                   {"Buchungstext", "Text"},
                   {"Verwendungszweck", "Zweck"},
                   {"Buchungsbetrag", "Soll+Haben"}});
    // Line 0 is the title: its one field names no assigned column, so no row has a date.
    const CsvGrid title = ReparseCsvGrid(kCsv, {u',', "\"", true, 0});
    dialogs.expectMessage(kNoCsvBookingMessage.arg("umsatz.csv") +
                              QString::fromUtf8("\n\nNicht übernommen:\numsatz.csv, Zeile 2: Das Feld \"Belegdatum\" ist "
                                                "leer; eine Buchung braucht Belegdatum und Buchungsbetrag.\numsatz.csv, "
                                                "Zeile 3: "),
                          "CSV Import", Buttons::Ok, Answer::Ok, Icon::Warning, true);
    EXPECT_EQ(BookingsFromCsvGrid(session, title, 0, "umsatz.csv").added, 0);
    dialogs.verify();
    EXPECT_EQ(rows("Buchungen_Lexware"), 0);

    const CsvGrid names = ReparseCsvGrid(kCsv, {u',', "\"", true, 1});
    const CsvImportResult result = BookingsFromCsvGrid(session, names, 1, "umsatz.csv");
    EXPECT_EQ(result.added, 4);
    EXPECT_EQ(result.doubled, 0);
}

}  // namespace
}  // namespace zav::billing::test
