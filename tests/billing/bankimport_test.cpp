// The bank chain on a fresh database: reading run, take-over, bookings, accounts.
#include "bankchain_support.h"

#include "billing/accountassignment.h"
#include "billing/bookingtable.h"
#include "billing/bankimport.h"
#include "billing/bankstatement.h"
#include "billing/bookingwriter.h"
#include "billing/csvimport.h"
#include "core/storeddate.h"
#include "platform/db/table.h"

#include <QSet>

namespace zav::billing::test {
namespace {

using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Header row with six column names; the reading run expects six fields per line, so lines with
// another field count are named as skipped, as the one-click test shows.
const QByteArray kHeader = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r\n";
// Credit line whose purpose holds a ';' and is therefore quoted; it still splits into six fields,
// and its stored text keeps the quotes exactly as read.
const QByteArray kInsurer = "01.12.2026;01.12.2026;GUTSCHRIFT;\"GA000001 Schaden; RE 261201101\";;1.190,00\r\n";
// Same day, same text and same amount as kInsurer, only the purpose differs; the import must book
// both as separate payments.
const QByteArray kCustomer = "01.12.2026;01.12.2026;GUTSCHRIFT;GA000002 RE 261201102;;1.190,00\r\n";
// The bank quotes an empty last field, so it is not taken for a trailing ';'.
const QByteArray kPhone = "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;\"\"\r\n";

// Fixture adding the read-plus-take-over step and the scripted count message to the BankChain
// helpers that every test here uses.
class BankImport : public BankChain {
protected:
    // Reads and takes over `bytes` as one statement file.
    void readAndTakeOver(const QByteArray& bytes, const QString& name = "auszug.csv")
    {
        // Reading fills Bankauszug_tmp and the take-over moves its lines into Bankauszug_Text and
        // empties the temporary table, so the take-over must come second or it finds nothing.
        ReadBankStatement(session, {writeFile(name, bytes)});
        TakeOverStatementLines(session);
    }
    // Scripts the message the import shows with the number of added bookings; it must be queued
    // before the import runs because the dialog script is consumed in order.
    void expectImportCount(int added)
    {
        // The message text is only the decimal count, for example "3" after three bookings were
        // added.
        dialogs.expectMessage(QString::number(added), kImportCountCaption);
    }
};

// Only a .csv or .txt suffix is kept, in any letter case; a directory named like a CSV file and a
// file merely called csv are dropped, and the order of the kept paths is unchanged.
TEST_F(BankImport, FilePathsKeepCsvAndTxtInAnyLetterCase)
{
    EXPECT_EQ(StatementFilePaths({"/a/x.csv", "/a/Y.CSV", "/a/z.Txt", "/a/w.pdf", "/a.csv/w", "/a/csv"}),
              (QStringList{"/a/x.csv", "/a/Y.CSV", "/a/z.Txt"}));
}

// The phone debit occurs in both files, so the run stores it once and counts the second one as
// doubled, while the insurer credit is the only other stored line.
TEST_F(BankImport, ReadingRunStoresEachLineOnceAndProtocolsTheDoubles)
{
    const QString first = writeFile("eins.CSV", kHeader + kInsurer + kPhone);
    const QString second = writeFile("zwei.csv", kHeader + kPhone + "\r\nEndsaldo;;;;;\r\n");
    const ReadRunResult result = ReadBankStatement(session, {first, second});
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.doubled, 1);
    // Zeilennr numbers the stored lines across the whole run (1, 2), not the lines of each file.
    // The stored text is a canonical form: a quoted field holding ';' keeps its quotes, and the
    // quoted empty last field becomes empty with one more ';' appended.
    EXPECT_EQ(column("SELECT Zeilennr || '|' || Zeilentext FROM Bankauszug_tmp ORDER BY id"),
              (QStringList{"1|01.12.2026;01.12.2026;GUTSCHRIFT;\"GA000001 Schaden; RE 261201101\";;1.190,00",
                           "2|02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;"}));
    // The read protocol names the repeated line as already present and not imported, followed by
    // the second file's remaining text exactly as this expectation spells it.
    EXPECT_EQ(protocol(kReadProtocol),
              QString::fromUtf8("3; 02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;;; Buchung vorhanden,  "
                                "wurde nicht importiert\r\n"
                                "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben"
                                "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;\"\"Endsaldo;;;;;\r\n"));
}

// With a pattern of 0 the reading run warns and stores nothing, and lines already waiting in
// Bankauszug_tmp stay untouched rather than being cleared.
TEST_F(BankImport, WithoutPatternNothingIsReadAndTheUserIsTold)
{
    exec("INSERT INTO Bankauszug_tmp (Zeilennr, Zeilentext) VALUES (1, 'alt')");
    setPattern(0);
    dialogs.expectMessage(kNoStatementPattern, "Bankauszug", Buttons::Ok, Answer::Ok, Icon::Warning);
    EXPECT_EQ(ReadBankStatement(session, {writeFile("a.csv", kHeader + kInsurer)}).stored, 0);
    dialogs.verify();
    EXPECT_EQ(column("SELECT Zeilentext FROM Bankauszug_tmp"), QStringList{"alt"});
}

// Take-over compares lines by their canonical stored form, so the same two payments written with
// every field quoted are recognised as present and none is added.
TEST_F(BankImport, SecondTakeOverOfTheSameFileAddsNothing)
{
    readAndTakeOver(kHeader + kInsurer + kPhone);
    EXPECT_EQ(rows("Bankauszug_Text"), 2);
    EXPECT_EQ(rows("Bankauszug_tmp"), 0);
    EXPECT_EQ(column("SELECT Zeilentext FROM Bankauszug_Text WHERE Zeilentext LIKE '%Telekom%'"),
              QStringList{"02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;"});

    // The same lines again, this time with every field quoted.
    readAndTakeOver(kHeader + "\"01.12.2026\";\"01.12.2026\";\"GUTSCHRIFT\";\"GA000001 Schaden; RE 261201101\";\"\";"
                              "\"1.190,00\"\r\n" + kPhone);
    EXPECT_EQ(rows("Bankauszug_Text"), 2);
    // Each line already present gets a protocol row with its take-over number, its canonical text
    // and the remark that it was not taken over.
    EXPECT_EQ(protocol(kTakeOverProtocol),
              QString::fromUtf8("Zeile; Buchung; Bemerkung\r\n"
                                "1;01.12.2026;01.12.2026;GUTSCHRIFT;\"GA000001 Schaden; RE 261201101\";;1.190,00; "
                                "Buchung vorhanden, nicht übernommen\r\n"
                                "2;02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;; Buchung vorhanden, "
                                "nicht übernommen\r\n"));
}

// Lines are read with six fields but the pattern is changed to 5 before the take-over, so the
// take-over itself has to reject the line.
TEST_F(BankImport, LinesOfAnotherFieldCountAreProtocolledAsNoBookingAndNamed)
{
    ReadBankStatement(session, {writeFile("a.csv", kHeader + kPhone)});
    setPattern(5);
    // The warning carries the number of dropped lines (1), the expected field count (5) and each
    // dropped line with its own field count (6).
    dialogs.expectMessage(kTakeOverDroppedMessage.arg(1).arg(5).arg(
                              "Zeile 1 (6 Felder): 02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;"),
                          "Bankauszug", Buttons::Ok, Answer::Ok, Icon::Warning);
    const TakeOverResult result = TakeOverStatementLines(session);
    dialogs.verify();
    // The dropped line counts as noBooking, is not taken over, and is still removed from the
    // temporary table.
    EXPECT_EQ(result.noBooking, 1);
    EXPECT_EQ(rows("Bankauszug_Text"), 0);
    EXPECT_EQ(rows("Bankauszug_tmp"), 0);
    EXPECT_EQ(protocol(kTakeOverProtocol),
              QString::fromUtf8("Zeile; Buchung; Bemerkung\r\n"
                                "1;02.12.2026;02.12.2026;LASTSCHRIFT;Telekom O'Brien;-45,90;;;Keine Buchung\r\n"));
}

// Samples give credits with the insurer pattern the accounts 1200/8400 and tax key 3, and the
// phone debit 4920/1200 with tax key 9.
TEST_F(BankImport, TwoPaymentsOfOneDayAndAmountAreBothBookedAndAccountsAssigned)
{
    addSample("GA000000 RE 000000000", "1200", "8400", "3");
    addSample("Telekom", "4920", "1200", "9");
    readAndTakeOver(kHeader + kInsurer + kCustomer + kPhone);
    expectImportCount(3);
    const ImportResult result = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(result.added, 3);
    // Belegdatum is stored as an ISO day while Buchungsdatum keeps the read text; credits get ZTyp
    // ZE and debits ZA, and the debit amount loses its sign (-45,90 becomes 45,90). Status 1 marks
    // the account assignment done.
    EXPECT_EQ(column("SELECT Belegdatum || '|' || Buchungsdatum || '|' || Verwendungszweck || '|' || Buchungsbetrag "
                     "|| '|' || ZTyp || '|' || Sollkonto || '|' || Habenkonto || '|' || Steuerschluessel || '|' || "
                     "Status FROM Buchungen_Lexware ORDER BY ID"),
              (QStringList{"2026-12-01|01.12.2026|GA000001 Schaden; RE 261201101|1.190,00|ZE|1200|8400|3|1",
                           "2026-12-01|01.12.2026|GA000002 RE 261201102|1.190,00|ZE|1200|8400|3|1",
                           "2026-12-02|02.12.2026|Telekom O'Brien|45,90|ZA|4920|1200|9|1"}));
    // Every booked line is marked with Mark 1 so that a later import skips it.
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text ORDER BY id"), (QStringList{"1", "1", "1"}));
    // Only the first three protocol lines are compared: the header, the line written as column :
    // value pairs, and its outcome.
    EXPECT_EQ(protocol(kImportProtocol).section("\r\n", 0, 2),
              QString::fromUtf8("Zeile; Buchung; Bemerkung\r\n"
                                "Buchungstag : 01.12.2026;Valuta : 01.12.2026;Buchungstext : GUTSCHRIFT;"
                                "Verwendungszweck : GA000001 Schaden; RE 261201101;Soll : ;Haben : 1.190,00;\r\n"
                                "Buchung übernommen"));
}

// After a line is released for a new import, the repeat test must still find its existing booking
// and must not add a second one.
TEST_F(BankImport, AReleasedLineIsFoundBookedAndNotAddedTwice)
{
    addSample("Telefon", "4920", "1200");
    readAndTakeOver(kHeader + kPhone);
    expectImportCount(1);
    ImportStatementBookings(session, 1);

    // The statement-lines table is set to its only line, which is the line the release question
    // and the release are about.
    db::Table& lines = session.table(zav::db::kStatementLines);
    lines.first();
    dialogs.expectMessage(QString::fromUtf8("Die Zeile im Bankauszug wurde bereits als Buchung importiert. Geben Sie "
                                            "den Import dieser Zeile nur dann frei, wenn diese Buchung in der "
                                            "Buchungsdatei nicht vorhanden ist. Soll diese Zeile für den erneuten "
                                            "Import freigegeben werden ?? "),
                          "Erneuten Import in die Buchungsdatei freigeben ?", Buttons::YesNo, Answer::Yes,
                          Icon::Question)
        .expectMessage(QString::fromUtf8("Die Zeile im Bankauszug wurde für den erneuten Import freigegeben !! "), "");
    // Answering Yes sets the line's Mark back to 0 and returns true.
    EXPECT_TRUE(ReleaseStatementLine(session));
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text"), QStringList{"0"});

    // The stored amount lost its sign: the repetition is still recognised.
    expectImportCount(0);
    // The line offers -45,90 while the booking holds 45,90 with ZTyp ZA; the repeat test matches
    // them, counts one doubled line and marks the line handled again.
    const ImportResult again = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(again.doubled, 1);
    EXPECT_EQ(rows("Buchungen_Lexware"), 1);
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text"), QStringList{"1"});
    EXPECT_TRUE(protocol(kImportProtocol).endsWith(QString::fromUtf8("\r\nnicht übernommen, da Buchung bereits vorhanden\r\n")));
}

// The import first compares the stored column names with the current ones; after a switch to five
// columns it shows the structure message and stops.
TEST_F(BankImport, ChangedStructureStopsBeforeAnythingIsBooked)
{
    readAndTakeOver(kHeader + kInsurer + kPhone);
    setColumnNames({"Buchungstag", "Valuta", "Buchungstext", "Verwendungszweck", "Betrag"});
    dialogs.expectMessage(kStructureMessage, kStructureCaption);
    const ImportResult result = ImportStatementBookings(session, 1);
    dialogs.verify();
    // Nothing is booked and both lines keep Mark 0, so they can be imported once the structure
    // matches again.
    EXPECT_TRUE(result.structureChanged);
    EXPECT_EQ(rows("Buchungen_Lexware"), 0);
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text"), (QStringList{"0", "0"}));
}

// A value that does not fit its booking column refuses only its own line; the other lines of the
// same run are still booked.
TEST_F(BankImport, AValueLongerThanItsColumnRefusesOnlyItsLine)
{
    addSample("Telefon", "4920", "1200");
    // The second line's Valuta is a ten-character day plus " abends" (seven characters), 17
    // characters in all, against the 10 that Buchungsdatum holds.
    readAndTakeOver(kHeader + kPhone + "03.12.2026;03.12.2026 abends;GUTSCHRIFT;Zahlung;;5,00\r\n");
    expectImportCount(1);
    // The warning gives the number of refused lines and, for each, its line number and reason; the
    // same reason ends the import protocol.
    dialogs.expectMessage(kRefusedLinesMessage.arg(1).arg(QString::fromUtf8(
                              "Zeile 2: Der Text für das Feld \"Buchungsdatum\" ist 17 Zeichen lang; das Feld fasst "
                              "höchstens 10 Zeichen.")),
                          kStructureCaption, Buttons::Ok, Answer::Ok, Icon::Warning);
    const ImportResult result = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.refused, 1);
    // The booked line is marked 1 and the refused one stays 0, so it is offered again by the next
    // import.
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text ORDER BY id"), (QStringList{"1", "0"}));
    EXPECT_TRUE(protocol(kImportProtocol)
                    .endsWith(QString::fromUtf8("nicht übernommen, Der Text für das Feld \"Buchungsdatum\" ist 17 Zeichen "
                                                "lang; das Feld fasst höchstens 10 Zeichen.\r\n")));
}

// The one-click import chooses the files, reads, takes over and books in one call, and then names
// the skipped lines with their file name.
TEST_F(BankImport, OneClickImportNamesTheDatedLinesOfAnotherFieldCountAndProtocolsThem)
{
    addSample("Telefon", "4920", "1200");
    // A stray ';' in an unquoted purpose gives the payment a seventh field.
    const QString path = writeFile("auszug.csv", kHeader + kPhone +
                                                     "03.12.2026;03.12.2026;GUTSCHRIFT;Zahlung; Rest;;5,00\r\n");
    dialogs.expectFiles("Bankauszug lesen", {path})
        .expectMessage("1", kImportCountCaption)
        .expectMessage(kSkippedLinesMessage.arg(1).arg(6).arg(
                           "auszug.csv, Zeile 3 (7 Felder): 03.12.2026;03.12.2026;GUTSCHRIFT;Zahlung; Rest;;5,00"),
                       kStructureCaption, Buttons::Ok, Answer::Ok, Icon::Warning);
    const ImportResult result = ImportBankStatement(session, 1);
    dialogs.verify();
    EXPECT_EQ(result.added, 1);
    // The read protocol begins with the skipped line, its field count against the expected one,
    // and the remark that it was not imported.
    EXPECT_TRUE(protocol(kReadProtocol)
                    .startsWith(QString::fromUtf8("auszug.csv, Zeile 3; 03.12.2026;03.12.2026;GUTSCHRIFT;Zahlung; "
                                                  "Rest;;5,00; 7 Felder statt 6, wurde nicht importiert\r\n")));
}

// The amount sign is replaced here by a separate S/H column, so the direction comes from that
// column instead.
TEST_F(BankImport, ABookingNeedsDateAndAmountAndAKnownDirection)
{
    addSample("Telefon", "4920", "1200");
    setColumnNames({"Buchungstag", "Valuta", "Buchungstext", "Verwendungszweck", "Betrag", "SH"});
    setAssignment({{"Belegdatum", "Buchungstag"},
                   {"Buchungstext", "Buchungstext"},
                   {"Buchungsbetrag", "Betrag"},
                   {"Soll/Haben", "SH"}});
    // The first line has X as direction, the second has an empty amount, and only the third (S
    // with 20,00) is a valid debit.
    readAndTakeOver(kHeader + "01.12.2026;01.12.2026;GUTSCHRIFT;a;10,00;X\r\n"
                              "02.12.2026;02.12.2026;GUTSCHRIFT;b;;H\r\n"
                              "03.12.2026;03.12.2026;LASTSCHRIFT;c;20,00;S\r\n");
    expectImportCount(1);
    dialogs.expectMessage(kRefusedLinesMessage.arg(2).arg(QString::fromUtf8(
                              "Zeile 1: Soll/Haben: \"X\" ist weder S noch H\n"
                              "Zeile 2: Das Feld \"Buchungsbetrag\" ist leer; eine Buchung braucht Belegdatum und "
                              "Buchungsbetrag.")),
                          kStructureCaption, Buttons::Ok, Answer::Ok, Icon::Warning);
    const ImportResult result = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(result.refused, 2);
    // S turns the 20,00 into a ZA booking, while the two refused lines leave no row in the
    // bookings table.
    EXPECT_EQ(column("SELECT Buchungsbetrag || '|' || ZTyp FROM Buchungen_Lexware"), QStringList{"20,00|ZA"});
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text ORDER BY id"), (QStringList{"0", "0", "1"}));

    // Without an assigned date no line becomes a booking.
    setAssignment({{"Buchungstext", "Buchungstext"}, {"Buchungsbetrag", "Betrag"}});
    expectImportCount(0);
    dialogs.expectMessage(kRefusedLinesMessage.arg(2).arg(QString::fromUtf8(
                              "Zeile 1: Das Feld \"Belegdatum\" ist leer; eine Buchung braucht Belegdatum und "
                              "Buchungsbetrag.\n"
                              "Zeile 2: Das Feld \"Belegdatum\" ist leer; eine Buchung braucht Belegdatum und "
                              "Buchungsbetrag.")),
                          kStructureCaption, Buttons::Ok, Answer::Ok, Icon::Warning);
    ImportStatementBookings(session, 1);
    dialogs.verify();
    // The earlier booking remains the only one in the table.
    EXPECT_EQ(rows("Buchungen_Lexware"), 1);
}

// A base where a file's last line was stored with its carriage return (line
// and booking): the same line from the next statement, ending in CR LF, is
// that payment, also after the statement lines were deleted, and on the CSV road.
TEST_F(BankImport, ALineStoredWithTheCarriageReturnOfItsFileIsNoNewPayment)
{
    addSample("Muster", "1200", "8400");
    // The stored text ends in a bare CR and the booking amount carries the same CR, as if the last
    // line of an earlier file had kept it.
    const QString stored = "02.12.2026;02.12.2026;GUTSCHRIFT;GA000002;;190,00\r";
    exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark, Zeilentext2) VALUES (1, ?, 1, ?)", {stored, stored});
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Buchungstext, Verwendungszweck, Buchungsbetrag, "
         "ZTyp, Status, GAZuordnung) VALUES ('2026-12-02', '02.12.2026', 'GUTSCHRIFT', 'GA000002', ?, 'ZE', 1, '')",
         {QStringLiteral("190,00\r")});
    const QByteArray file = kHeader + "02.12.2026;02.12.2026;GUTSCHRIFT;GA000002;;190,00\r\n";
    // Reading the same line ending in CR LF is recognised as the stored one, so no second
    // statement line is taken over.
    readAndTakeOver(file);
    EXPECT_EQ(rows("Bankauszug_Text"), 1);
    expectImportCount(0);
    ImportStatementBookings(session, 1);
    dialogs.verify();

    // With the statement lines gone, the line is taken over again and offered for booking; the
    // repeat test must match it against the booking whose amount ends in CR.
    exec("DELETE FROM Bankauszug_Text");
    readAndTakeOver(file);
    expectImportCount(0);
    EXPECT_EQ(ImportStatementBookings(session, 1).doubled, 1);
    dialogs.verify();

    // The same file is parsed by the CSV road with ';' as separator and '"' as quote, and it must
    // reach the same verdict: zero added and one doubled.
    const CsvGrid grid = ReparseCsvGrid(QString::fromLatin1(file), {u';', "\"", true, 0});
    const CsvImportResult csv = BookingsFromCsvGrid(session, grid, 0, "umsatz.csv");
    EXPECT_EQ(csv.added, 0);
    EXPECT_EQ(csv.doubled, 1);
    EXPECT_EQ(rows("Buchungen_Lexware"), 1);
}

// A start line of 2 books only lines whose Zeilennr is at least 2, so the insurer line keeps Mark
// 0.
TEST_F(BankImport, StartLineLeavesEarlierLinesUnbooked)
{
    addSample("Telefon", "4920", "1200");
    readAndTakeOver(kHeader + kInsurer + kPhone);
    expectImportCount(1);
    ImportStatementBookings(session, 2);
    dialogs.verify();
    EXPECT_EQ(column("SELECT Mark FROM Bankauszug_Text ORDER BY id"), (QStringList{"0", "1"}));
}

// Deleting asks first; No returns false and keeps the lines, Yes removes every statement line but
// leaves the bookings.
TEST_F(BankImport, DeletingTheStatementLinesAsksFirstAndKeepsTheBookings)
{
    addSample("Telefon", "4920", "1200");
    readAndTakeOver(kHeader + kPhone);
    expectImportCount(1);
    ImportStatementBookings(session, 1);
    const QString question = QString::fromUtf8("Sollen alle Zeilen des Bankauszuges gelöscht werden? Die Buchungen "
                                               "bleiben erhalten.");
    dialogs.expectMessage(question, QString::fromUtf8("Bankauszug löschen"), Buttons::YesNo, Answer::No,
                          Icon::Question);
    EXPECT_FALSE(DeleteStatementLines(session));
    EXPECT_EQ(rows("Bankauszug_Text"), 1);
    dialogs.expectMessage(question, QString::fromUtf8("Bankauszug löschen"), Buttons::YesNo, Answer::Yes,
                          Icon::Question);
    EXPECT_TRUE(DeleteStatementLines(session));
    dialogs.verify();
    EXPECT_EQ(rows("Bankauszug_Text"), 0);
    EXPECT_EQ(rows("Buchungen_Lexware"), 1);
}

TEST_F(BankImport, FieldNamesFromAReadLineAndAssignmentByDoubleClick)
{
    ReadBankStatement(session, {writeFile("a.csv", kHeader + kPhone)});
    NewStatementFieldNames(session, 1);
    EXPECT_EQ(StatementColumnNames(session),
              (QStringList{"02.12.2026", "02.12.2026", "LASTSCHRIFT", "Telekom O'Brien", "-45,90"}));
    db::Table& names = session.table(zav::db::kStatementFields);
    db::Table& mapping = session.table(zav::db::kStatementFieldMapping);
    // Both tables are reopened so their cursors see the rows just written, then placed on the
    // amount name and the first mapping row.
    names.reopen();
    mapping.reopen();
    names.last();
    mapping.first();
    // Assigning writes the current field name into the current mapping row, as the next check
    // shows.
    AssignStatementField(session);
    EXPECT_EQ(column("SELECT Feldzuordnung FROM FieldmappingLexware ORDER BY ID").first(), "-45,90");
}

// What is new, not what is stored ---------------------------------------------------------------

// The repeat test reads only the bookings of the new one's day and decides as a
// full read of every booking did: the old way is the reference, case by case.
TEST_F(BankImport, RepeatTestReadsItsDayAndDecidesAsAFullRead)
{
    // Stored bookings covering each case: a day with a time, NULL and empty Belegdatum, NULL
    // Buchungsdatum, a signed unassigned debit, a day in the older dd.MM.yyyy form, and two
    // identical parking debits.
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, Buchungsbetrag, "
         "ZTyp) VALUES ('2026-12-01', '01.12.2026', 'GA1', 'GUTSCHRIFT', '1.190,00', NULL), "
         "('2026-12-02 10:30:00', '02.12.2026', 'Telekom', 'LASTSCHRIFT', '45,90', 'ZA'), "
         "(NULL, '03.12.2026', 'ohne Datum', 'X', '1,00', NULL), "
         "('', '03.12.2026', 'leeres Datum', 'X', '1,00', NULL), "
         "('2026-12-04', NULL, 'ohne Valuta', 'X', '2,00', NULL), "
         "('2026-12-05', '05.12.2026', 'Miete', 'Dauerauftrag', '-800,00', NULL), "
         "('07.12.2026', '07.12.2026', 'alte Form', 'X', '4,00', NULL), "
         "('2026-12-08', '08.12.2026', 'Parken', 'KARTE', '2,50', 'ZA'), "
         "('2026-12-08', '08.12.2026', 'Parken', 'KARTE', '2,50', 'ZA')");
    // Candidate whose day fills both Belegdatum and Buchungsdatum, the way a statement line
    // assigned to both would.
    const auto booking = [](const QString& day, const QString& purpose, const QString& text, const QString& amount) {
        return BookingTexts{{"Belegdatum", day}, {"Buchungsdatum", day}, {"Verwendungszweck", purpose},
                            {"Buchungstext", text}, {"Buchungsbetrag", amount}};
    };
    // Each candidate is paired by position with an entry of `expected` below.
    const QList<BookingTexts> candidates{
        booking("01.12.2026", "GA1", "GUTSCHRIFT", "1.190,00"),
        booking("01.12.2026", "GA1", "Gutschrift", "1.190,00"),     // case differs: new
        booking("02.12.2026", "Telekom", "LASTSCHRIFT", "-45,90"),  // stored with a time, assigned: "ZA", sign gone
        booking("02.12.2026", "Telekom", "LASTSCHRIFT", "45,90"),   // a credit of the same amount: new
        booking("03.12.2026", "ohne Datum", "X", "1,00"),
        {{"Belegdatum", "04.12.2026"}, {"Verwendungszweck", "ohne Valuta"}, {"Buchungstext", "X"},
         {"Buchungsbetrag", "2,00"}},  // NULL and unassigned Buchungsdatum alike
        booking("05.12.2026", "Miete", "Dauerauftrag", "800,00"),   // unassigned debit stored: a credit is new
        booking("05.12.2026", "Miete", "Dauerauftrag", "-800,00"),  // the debit itself
        booking("06.12.2026", "neu", "X", "3,00"),
        booking("06.12.2026", "neu", "X", "3,00"),  // added just before: a second payment
        booking("07.12.2026", "alte Form", "X", "4,00"),  // stored as a German day by an older base
        booking("08.12.2026", "Parken", "KARTE", "-2,50"),
        booking("08.12.2026", "Parken", "KARTE", "-2,50"),
        booking("08.12.2026", "Parken", "KARTE", "-2,50"),  // one more than stored
    };
    // The full read: every stored booking's key counted; the n-th occurrence
    // of a key in the run repeats a booking while n stored ones have it.
    QHash<QString, int> stored;
    {
        // Reference count: every stored booking's key is built from its day normalised by
        // StoredDay to ISO, so the time-suffixed and German-form days give the same key as a plain
        // ISO day.
        QSqlQuery q = exec("SELECT Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, Buchungsbetrag, ZTyp "
                           "FROM Buchungen_Lexware");
        while (q.next()) {
            const QString key = BookingRepeatKey(core::StoredDay(q.value(0)).toString(Qt::ISODate),
                                                 q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                                 q.value(4).toString(), q.value(5).toString());
            // Rows whose key comes out empty are not counted, which is why the stored rows without
            // a usable day never make a candidate a repeat.
            if (!key.isEmpty())
                ++stored[key];
        }
    }
    QHash<QString, int> offered;
    // The writer runs inside one immediate transaction, so each add is seen by the following
    // candidates in the same run.
    db::Transaction transaction(db(), {}, db::Transaction::Lock::Immediate);
    BookingWriter writer(session);
    // Traced example: the three parking offers have stored count 2, so offers 1 and 2 are repeats
    // and offer 3 is new (true, true, false).
    const QVector<bool> expected{true, false, true,  false, false, true, false,
                                 true, false, false, true,  true,  true, false};
    ASSERT_EQ(expected.size(), candidates.size());
    for (int i = 0; i < candidates.size(); ++i) {
        QHash<QString, QString> v;
        for (const auto& [column, text] : candidates[i])
            v.insert(column, text);
        // The candidate's day is parsed as dd.MM.yyyy and passed to the key in ISO form, the same
        // form the stored days were normalised to.
        const QDate day = QDate::fromString(v.value("Belegdatum"), "dd.MM.yyyy");
        const QString key = BookingRepeatKey(day.toString(Qt::ISODate), v.value("Buchungsdatum"),
                                             v.value("Verwendungszweck"), v.value("Buchungstext"),
                                             v.value("Buchungsbetrag"));
        // The n-th offer of a key repeats a booking while n is at most the number stored; a key
        // stored zero times is always new, which makes both equal new offers of the sixth day
        // false.
        const bool fullReadRepeat = ++offered[key] <= stored.value(key);
        const BookingWriter::Result result = writer.add(candidates[i]);
        // The writer's day-limited check must agree with the full read for every candidate; the
        // index is streamed so a failure names its case.
        EXPECT_EQ(result.outcome == BookingWriter::Outcome::Doubled, fullReadRepeat) << i;
        EXPECT_EQ(fullReadRepeat, expected[i]) << i;
    }
}

// Statement lines handled by an earlier import stand for their bookings: a new
// line of the same payment is another payment.
TEST_F(BankImport, HandledLinesKeepTheirBookingsFromCountingAsRepeats)
{
    // One parking booking exists; the handled line counted below stands for it, so it must not
    // turn a new offer into a repeat.
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, Buchungsbetrag, "
         "ZTyp) VALUES ('2026-12-08', '08.12.2026', 'Parken', 'KARTE', '2,50', 'ZA')");
    const BookingTexts parking{{"Belegdatum", "08.12.2026"}, {"Buchungsdatum", "08.12.2026"},
                               {"Verwendungszweck", "Parken"}, {"Buchungstext", "KARTE"},
                               {"Buchungsbetrag", "-2,50"}};
    db::Transaction transaction(db(), {}, db::Transaction::Lock::Immediate);
    BookingWriter writer(session);
    // A handled line uses up one stored booking of its key, which leaves none for the next offer.
    writer.countHandled(parking);
    // A line lacking the other fields has no key, so counting it changes nothing.
    writer.countHandled({{"Belegdatum", "08.12.2026"}});  // refused: counts nothing
    // Both offers are added: the first because the only stored booking is taken by the handled
    // line, and the second because that first add does not make a repeat either.
    EXPECT_EQ(writer.add(parking).outcome, BookingWriter::Outcome::Added);
    EXPECT_EQ(writer.add(parking).outcome, BookingWriter::Outcome::Added);
}

// A booking already there that a handled line stands for is no repeat of a
// new line: the handled lines of its day are found wherever the assignment
// takes the day from, and each counts once.
TEST_F(BankImport, HandledLinesOfARepeatedDayAreFoundWhereverTheDayStands)
{
    // Each case sets which column holds Belegdatum, an optional handled line, the day and number
    // of bookings already there, and the new line, then states how many bookings the import must
    // add.
    const struct {
        const char* name;
        const char* day;       // the assignment of Belegdatum
        const char* handled;   // a handled line, or none
        const char* booked;    // the day of the bookings of the payment already there
        int stored;            // their number
        const char* newLine;
        int added;
    } cases[] = {
        {"first_column_two_digit_years", "Buchungstag", "01.12.26;02.12.26;x;x;GA1;1.190,00", "2026-12-01", 1,
         "01.12.26;03.12.26;y;y;GA1;1.190,00", 1},
        {"first_column_a_booking_no_line_stands_for", "Buchungstag", nullptr, "2026-12-01", 1,
         "01.12.26;03.12.26;y;y;GA1;1.190,00", 0},
        {"another_column", "Valuta", "30.11.2026;01.12.2026;x;x;GA1;1.190,00", "2026-12-01", 1,
         "01.12.2026;01.12.2026;y;y;GA1;1.190,00", 1},
        {"another_column_one_digit_day_and_month", "Valuta", "30.11.2026;1.2.2026;x;x;GA1;1.190,00", "2026-02-01", 1,
         "01.02.2026;01.02.2026;y;y;GA1;1.190,00", 1},
        {"joined_columns", "Tag+Jahr", "30.11.2026;30.11.2026;01.12.;2026;GA1;1.190,00", "2026-12-01", 1,
         "02.12.2026;02.12.2026;01.12.;2026;GA1;1.190,00", 1},
        // "01.12.2020" begins with both forms of its day, "01.12.20" and "01.12.2020"; the second
        // booking is no line's (another road's), so the new line repeats it.
        {"a_line_found_by_both_forms_counts_once", "Buchungstag", "01.12.2020;02.12.2020;x;x;GA1;1.190,00",
         "2020-12-01", 2, "01.12.2020;03.12.2020;y;y;GA1;1.190,00", 0},
    };
    addSample("Muster", "1200", "8400");
    setColumnNames({"Buchungstag", "Valuta", "Tag", "Jahr", "Verwendungszweck", "Betrag"});
    // Both tables are emptied for each case so that no earlier case's lines or bookings leak into
    // the next one.
    for (const auto& c : cases) {
        exec("DELETE FROM Bankauszug_Text");
        exec("DELETE FROM Buchungen_Lexware");
        // "Tag+Jahr" joins two columns into the day, which shows that handled lines are found
        // wherever the assignment takes the day from.
        setAssignment({{"Belegdatum", c.day}, {"Verwendungszweck", "Verwendungszweck"}, {"Buchungsbetrag", "Betrag"}});
        if (c.handled)
            exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark) VALUES (1, ?, 1)", {c.handled});
        for (int i = 0; i < c.stored; ++i)
            exec("INSERT INTO Buchungen_Lexware (Belegdatum, Verwendungszweck, Buchungsbetrag) VALUES (?, 'GA1', "
                 "'1.190,00')",
                 {c.booked});
        exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Mark) VALUES (2, ?, 0)", {c.newLine});
        dialogs.expectMessage(QString::number(c.added), kImportCountCaption);
        // Traced example of the last case: there are two stored bookings, and the one handled
        // line, found under both forms of its day, counts once; one booking is left unaccounted,
        // so the new line repeats it and 0 are added.
        EXPECT_EQ(ImportStatementBookings(session, 1).added, c.added) << c.name;
        dialogs.verify();
    }
}

// The take-over finds a stored line by its exact stored form, as re-splitting every stored line did.
TEST_F(BankImport, TakeOverFindsStoredLinesAsAFullReadDid)
{
    // Besides plain lines, one purpose holds a quoted ';' and another a quoted CR LF inside the
    // field.
    const QByteArray lines = "01.12.2026;01.12.2026;GUTSCHRIFT;\"Rechnung 1; Rest\";;1.190,00\r\n"
                             "02.12.2026;02.12.2026;LASTSCHRIFT;\"Porto\r\nBrief\";-1,00;\"\"\r\n"
                             "03.12.2026;03.12.2026;GUTSCHRIFT;O'Brien;;5,00\r\n";
    readAndTakeOver(kHeader + lines);
    // In the second file the first line is fully quoted and the second has LF where the first file
    // had CR LF; the last two differ only in letter case or a trailing blank.
    const QByteArray again = "\"01.12.2026\";\"01.12.2026\";\"GUTSCHRIFT\";\"Rechnung 1; Rest\";\"\";\"1.190,00\"\r\n"
                             "02.12.2026;02.12.2026;LASTSCHRIFT;\"Porto\nBrief\";-1,00;\"\"\r\n"
                             "03.12.2026;03.12.2026;Gutschrift;O'Brien;;5,00\r\n"    // case differs: new
                             "03.12.2026;03.12.2026;GUTSCHRIFT;O'Brien ;;5,00\r\n";  // blank differs: new
    // The old way: every stored line split and put in its stored form.
    QSet<QString> present;
    // Reference: every stored line is re-split and put back into canonical form, and each new
    // line's text is looked up in that set.
    for (const QString& stored : column("SELECT Zeilentext FROM Bankauszug_Text"))
        present.insert(CanonicalStatementLine(SplitStatementFields(stored)));
    QVector<bool> oldPresent;
    for (const ReadStatementLine& line : ReadStatementLines({QString::fromLatin1(again)}, 6).lines)
        oldPresent << present.contains(line.text);
    // Quoting and the line break inside a field do not make a line new, while letter case and
    // blanks do.
    EXPECT_EQ(oldPresent, (QVector<bool>{true, true, false, false}));

    // The real take-over, which matches lines by their exact stored form, must give the same
    // verdict: 2 present and 2 new, for 3 + 2 = 5 lines.
    ReadBankStatement(session, {writeFile("wieder.csv", again)});
    const TakeOverResult result = TakeOverStatementLines(session);
    EXPECT_EQ(result.present, 2);
    EXPECT_EQ(result.takenOver, 2);
    EXPECT_EQ(rows("Bankauszug_Text"), 5);
}

TEST_F(BankImport, ImportQueriesUseTheirIndexes)
{
    // Each query is paired with the index its plan must name; char(1114111) is the highest Unicode
    // code point, so `>= p AND < p || char(1114111)` selects every text that starts with p.
    const QList<QPair<QString, QString>> plans{
        {"SELECT Zeilentext FROM Bankauszug_Text WHERE substr(Zeilentext, 1, 10) = substr(?, 1, 10)",
         "IX_Bankauszug_Text_Anfang"},
        {"SELECT id, Zeilennr, Zeilentext FROM Bankauszug_Text WHERE +Zeilennr >= ? AND NOT COALESCE(Mark, 0) ORDER "
         "BY id",
         "IX_Bankauszug_Text_Unbooked"},
        {"SELECT Zeilentext FROM Bankauszug_Text WHERE substr(Zeilentext, 1, 10) = substr(?, 1, 10) AND "
         "COALESCE(Mark, 0)",
         "IX_Bankauszug_Text_Anfang"},
        {"SELECT id, Zeilentext FROM Bankauszug_Text WHERE substr(Zeilentext, 1, 10) >= ? AND "
         "substr(Zeilentext, 1, 10) < ? || char(1114111) AND COALESCE(Mark, 0)",
         "IX_Bankauszug_Text_Anfang"},
        {"SELECT Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, Buchungsbetrag, ZTyp FROM "
         "Buchungen_Lexware WHERE (Belegdatum >= '2026-12-01' AND Belegdatum < '2026-12-01' || char(1114111)) OR "
         "(Belegdatum >= '01.12.2026' AND Belegdatum < '01.12.2026' || char(1114111))",
         "IX_Buchungen_Lexware_Belegdatum"},
        {"SELECT ID, Verwendungszweck, Buchungsbetrag, Status FROM Buchungen_Lexware WHERE \"Status\" IS NULL OR "
         "\"Status\" NOT IN (1, 2) ORDER BY ID",
         "IX_Buchungen_Lexware_New"},
    };
    for (const auto& [sql, index] : plans) {
        // Each '?' is bound to 1 so the plan can be prepared; column 3 of SQLite's EXPLAIN QUERY
        // PLAN rows holds the detail text that names the index used.
        QSqlQuery q = exec("EXPLAIN QUERY PLAN " + sql, QVariantList(sql.count('?'), 1));
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + '\n';
        EXPECT_TRUE(plan.contains(index)) << sql.toStdString() << "\n" << plan.toStdString();
    }
}

// Account assignment --------------------------------------------------------------------------

TEST_F(BankImport, AssignmentTakesTheFirstOfEqualSamplesAndLeavesAssignedBookingsAlone)
{
    // The two samples differ only in their last letter, and "Miete Dezembex" is equally far from
    // both, so the first sample added must win.
    addSample("Miete Dezember", "4210", "1200");
    addSample("Miete Dezembes", "9999", "9999");
    // A trailing minus marks a debit; Status 0 and '' count as unassigned and get accounts, while
    // Status 2 is left alone.
    exec("INSERT INTO Buchungen_Lexware (Verwendungszweck, Buchungsbetrag, Status) VALUES "
         "('Miete Dezembex', '800,00-', NULL), ('Miete Dezember', '1.250,00', 0), ('x', '-5', 2), "
         "('Miete', '3', '')");
    // Three bookings are assigned: the debit as ZA with its amount written without the minus
    // (800,00), the two others as ZE. The Status 2 row stays unassigned, so its concatenation is
    // NULL and reads as empty.
    EXPECT_EQ(AutoAssignBookingAccounts(session), 3);
    EXPECT_EQ(column("SELECT Sollkonto || '|' || Buchungsbetrag || '|' || ZTyp || '|' || Status FROM "
                     "Buchungen_Lexware ORDER BY ID"),
              (QStringList{"4210|800,00|ZA|1", "4210|1.250,00|ZE|1", "", "4210|3|ZE|1"}));
}

TEST_F(BankImport, WithoutSamplesBookingsStayNewAndTheUserIsTold)
{
    // Without any sample the assignment warns with the number of bookings still waiting (1),
    // returns 0 and leaves amount, ZTyp and Status unchanged.
    exec("INSERT INTO Buchungen_Lexware (Verwendungszweck, Buchungsbetrag) VALUES ('Miete', '-800,00')");
    dialogs.expectMessage(kNoSampleBookings.arg(1), "Buchungserkennung", Buttons::Ok, Answer::Ok, Icon::Warning);
    EXPECT_EQ(AutoAssignBookingAccounts(session), 0);
    dialogs.verify();
    EXPECT_EQ(column("SELECT Buchungsbetrag || '|' || COALESCE(ZTyp, '-') || '|' || COALESCE(Status, '-') FROM "
                     "Buchungen_Lexware"),
              QStringList{"-800,00|-|-"});
}

TEST_F(BankImport, ClosestBookingSkipsEmptyKeys)
{
    // The report's name is empty and its invoice number is 0; only the claim number is a usable
    // key, and it is closest to the second booking's text.
    exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungstext) VALUES ('2026-12-01', 'x'), "
         "('2026-12-02', '4711-A8'), ('2026-12-03', 'Huber')");
    exec("INSERT INTO gafelder1 (Nr, GutachtenNr, Schadennummer, Nachname_Anspruchsteller_AST, Rechnungsnummer) "
         "VALUES (1, 'GA000001', '4711-AB', '', 0)");
    session.table(zav::db::kReports).reopen();
    const qint64 id = FindClosestLexwareBooking(session);
    EXPECT_EQ(id, 2);
    // After the search the bookings table holds a single record.
    EXPECT_EQ(session.table(zav::db::kBookings).recordCount(), 1);
}

TEST_F(BankImport, RecognitionWordsAreAddedToTheCurrentSampleAndDetached)
{
    addSample("Miete", "4210", "1200");
    session.table(zav::db::kBookingPatterns).reopen();
    const QString caption = "Buchungserkennungskriterium eingeben:";
    const QString prompt = "Bitte geben Sie ein neues Buchungserkennungskriterium ein ! ";
    // The first prompt returns an empty text, so nothing is stored and false is returned; the
    // second one stores MIETE.
    dialogs.expectInput(caption, prompt, QString()).expectInput(caption, prompt, QString("MIETE"));
    EXPECT_FALSE(AddRecognitionWord(session));
    EXPECT_TRUE(AddRecognitionWord(session));
    dialogs.verify();
    // The word is linked to the ID of the current sample booking.
    EXPECT_EQ(column("SELECT ID_Buchung || '|' || Kriterium FROM Musterbuchung_Kriterium"),
              QStringList{column("SELECT ID FROM Musterbuchungen_Lexware").first() + "|MIETE"});
    session.table(zav::db::kBookingPatternWords).first();
    // Removing a word does not delete its row; it sets ID_Buchung to -1, which detaches the word
    // from its sample.
    RemoveRecognitionWord(session);
    EXPECT_EQ(column("SELECT ID_Buchung FROM Musterbuchung_Kriterium"), QStringList{"-1"});

    // The edit-distance display shows its result as a message under the percentage caption; here
    // the text is 1.
    dialogs.expectMessage("1", QString::fromUtf8("Übereinstimmung in %: "));
    ShowEditDistanceSample(session);
}

}  // namespace
}  // namespace zav::billing::test
