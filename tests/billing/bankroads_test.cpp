// Statement files as banks write them, through every road from a file to
// bookings: the one-click import, "Bankauszug lesen" / "Daten übernehmen" /
// "Import", and the CSV import. Each case imports its files one after the
// other and names the bookings that must stand afterwards: no payment lost,
// none merged with another, none booked twice, every text as written.
#include "bankchain_support.h"

#include "billing/bankimportpage.h"
#include "billing/bankstatement.h"
#include "billing/bookingtable.h"
#include "billing/csvimport.h"
#include "billing/paymentmatching.h"
#include "support/boxfit.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::billing::test {
namespace {

enum class Road { OneClick, Steps, Csv };

// The boxes after a file's import that name what was not read or booked; empty: none.
struct Boxes {
    QString oneClick;     // after the count
    QString stepsRead;    // "Bankauszug lesen"
    QString stepsImport;  // "Import", after the count
    QString csv;          // "Buchungen erzeugen"
};

struct RoadCase {
    const char* name;
    QList<QByteArray> files;  // imported one after the other
    QList<int> added;         // the bookings each file adds
    QStringList booked;       // Belegdatum|Verwendungszweck|Buchungsbetrag|ZTyp afterwards, in ID order
    QList<Boxes> boxes = {};  // for each file; none when missing
    // The statement's column names and the assignment, when not the fixture's.
    QStringList columns = {};
    QList<QPair<QString, QString>> assignment = {};
    // The CSV road keeps no statement lines: it cannot tell a later file's
    // second equal payment from the first payment read again.
    bool statementRoadsOnly = false;
    // When given: reports GA000001.. with a claim of 1.000,00 each, "Alle Zahlungseingänge automatisch
    // buchen" after every file, and "GutachtenNr|Zahlungseingang" of every report afterwards.
    QStringList credits = {};
};

void PrintTo(const RoadCase& c, std::ostream* out) { *out << c.name; }

const QByteArray kHeader = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r\n";
const QByteArray kCredit = "01.12.2026;01.12.2026;GUTSCHRIFT;GA000001 RE 261201101;;1.190,00\r\n";
// A debit whose empty credit column is written as nothing after the last ';'.
const QByteArray kDebitOpenEnd = "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom Mobilfunk;-45,90;\r\n";
// A deposit paid out and the same amount paid back on one day.
const QByteArray kDepositOut = "03.12.2026;03.12.2026;UMBUCHUNG;Zahlung Kaution;-45,90;\"\"\r\n";
const QByteArray kDepositBack = "03.12.2026;03.12.2026;UMBUCHUNG;Zahlung Kaution;;45,90\r\n";
// Two parking fees of one day: the layout has no reference column to tell them apart.
const QByteArray kParking = "04.12.2026;04.12.2026;KARTENZAHLUNG;Parkhaus am Markt;-2,50;\"\"\r\n";
const QByteArray kCinema = "05.12.2026;05.12.2026;KARTENZAHLUNG;Kino;-9,00;\"\"\r\n";

const QString kCreditBooked = "2026-12-01|GA000001 RE 261201101|1.190,00|ZE";
const QString kParkingBooked = "2026-12-04|Parkhaus am Markt|2,50|ZA";

// The rent's purpose holds an unquoted ';': seven fields.
const QByteArray kRentStray = "06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"\r\n";
// And without the empty credit: six fields, the columns shifted from the purpose on.
const QByteArray kRentShifted = "07.12.2026;07.12.2026;DAUERAUFTRAG;Miete; Juli;-800,00\r\n";

// Functions: the messages are another file's constants, not yet made while this file's are.
Boxes rentStrayBoxes()
{
    const QString named = kSkippedLinesMessage.arg(1).arg(6).arg(
        "auszug1.csv, Zeile 4 (7 Felder): 06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"");
    return Boxes{named, named, {},
                 QString::fromUtf8("Nicht übernommen:\nauszug1.csv, Zeile 4 (7 Felder): "
                                   "06.12.2026;06.12.2026;DAUERAUFTRAG;Miete; Juni;-800,00;\"\"")};
}
Boxes rentShiftedBoxes()
{
    const QString refused = kRefusedLinesMessage.arg(1).arg(
        QString::fromUtf8("Zeile 2: Buchungsbetrag: \" Juli-800,00\" ist kein Betrag"));
    return Boxes{refused, {}, refused,
                 QString::fromUtf8("Nicht übernommen:\nauszug1.csv, Zeile 3: Buchungsbetrag: \" Juli-800,00\" ist kein "
                                   "Betrag")};
}

// UTF-8 whose last sequence a program cut: "ä" whole, the "ü" of "Müller" cut.
const QByteArray kUtf8Cut = kHeader + "01.12.2026;01.12.2026;GUTSCHRIFT;J\xC3\xBCrgen M\xC3\xBCller GA000001;;1.190,00\r\n"
                            "02.12.2026;02.12.2026;LASTSCHRIFT;B\xC3\xA4" "ckerei M\xC3;-12,40;\"\"\r\n";
Boxes utf8CutBoxes()
{
    const QString named = kUndecodedLinesMessage.arg("auszug1.csv, Zeile 3");
    return Boxes{named, named, {}, named};
}

// A second payer's payment of the same day, purpose, text and amount; the payer column is not assigned.
const QStringList kPayerColumns{"Buchungstag", "Auftraggeber", "Buchungstext", "Verwendungszweck", "Soll", "Haben"};
const QList<QPair<QString, QString>> kPayerAssignment{{"Belegdatum", "Buchungstag"},
                                                      {"Buchungsdatum", "Buchungstag"},
                                                      {"Buchungstext", "Buchungstext"},
                                                      {"Verwendungszweck", "Verwendungszweck"},
                                                      {"Buchungsbetrag", "Soll+Haben"}};
const QByteArray kPayerHeader = "Buchungstag;Auftraggeber;Buchungstext;Verwendungszweck;Soll;Haben\r\n";
QByteArray payerLine(const QByteArray& day, const QByteArray& payer)
{
    return day + ";" + payer + ";GUTSCHRIFT;GA000001 RE 261201101;;1.190,00\r\n";
}
// The same with the day of the booking from "Valuta" and "Buchungstag" not assigned: the payments were
// booked on two days with one value date.
const QList<QPair<QString, QString>> kValutaAssignment{{"Belegdatum", "Valuta"},
                                                       {"Buchungstext", "Buchungstext"},
                                                       {"Verwendungszweck", "Verwendungszweck"},
                                                       {"Buchungsbetrag", "Soll+Haben"}};

const std::vector<RoadCase>& roadCases()
{
    static const std::vector<RoadCase> cases{
    {"empty_unquoted_last_field_is_a_field", {kHeader + kCredit + kDebitOpenEnd}, {2},
     {kCreditBooked, "2026-12-02|Telekom Mobilfunk|45,90|ZA"}},
    // Control: a file whose every line ends in ';' reads as before.
    {"every_line_ending_in_the_delimiter",
     {"Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben;\r\n"
      "01.12.2026;01.12.2026;GUTSCHRIFT;GA000001 RE 261201101;;1.190,00;\r\n"
      "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom Mobilfunk;-45,90;;\r\n"},
     {2},
     {kCreditBooked, "2026-12-02|Telekom Mobilfunk|45,90|ZA"}},
    {"debit_and_credit_of_one_amount_are_two_bookings", {kHeader + kDepositOut + kDepositBack}, {2},
     {"2026-12-03|Zahlung Kaution|45,90|ZA", "2026-12-03|Zahlung Kaution|45,90|ZE"}},
    // The debit's booking has its accounts (amount without sign, ZTyp "ZA") when the credit comes.
    {"credit_after_the_assigned_debit_is_a_booking",
     {kHeader + kDepositOut, kHeader + kDepositOut + kDepositBack},
     {1, 1},
     {"2026-12-03|Zahlung Kaution|45,90|ZA", "2026-12-03|Zahlung Kaution|45,90|ZE"}},
    {"utf8_without_byte_order_mark",
     {kHeader + "01.12.2026;01.12.2026;GUTSCHRIFT;J\xC3\xBCrgen M\xC3\xBCller GA000001;;1.190,00\r\n"},
     {1},
     {QString::fromUtf8("2026-12-01|Jürgen Müller GA000001|1.190,00|ZE")}},
    // Control: Windows-1252 as before.
    {"windows_1252",
     {kHeader + "01.12.2026;01.12.2026;GUTSCHRIFT;J\xFCrgen M\xFCller GA000001 \x80;;1.190,00\r\n"},
     {1},
     {QString::fromUtf8("2026-12-01|Jürgen Müller GA000001 €|1.190,00|ZE")}},
    {"two_equal_payments_in_one_file_are_two_bookings", {kHeader + kParking + kParking}, {2},
     {kParkingBooked, kParkingBooked}},
    // Statements overlap: a later file adds only the occurrences beyond those already booked.
    {"overlapping_files_add_only_further_occurrences",
     {kHeader + kParking + kParking, kHeader + kParking + kParking + kCinema, kHeader + kParking,
      kHeader + kParking + kParking + kParking, kHeader + kParking + kParking + kCinema},
     {2, 1, 0, 1, 0},
     {kParkingBooked, kParkingBooked, "2026-12-05|Kino|9,00|ZA", kParkingBooked}},
    // The header's six fields are the count: the rent line is named, the others booked as written.
    {"a_stray_delimiter_leaves_the_other_lines", {kHeader + kParking + kDebitOpenEnd + kRentStray}, {2},
     {kParkingBooked, "2026-12-02|Telekom Mobilfunk|45,90|ZA"}, {rentStrayBoxes()}},
    // Six fields, but shifted: the amount column holds no amount.
    {"a_shifted_line_is_refused_for_its_amount", {kHeader + kParking + kRentShifted}, {1}, {kParkingBooked},
     {rentShiftedBoxes()}},
    {"utf8_with_one_cut_sequence_keeps_the_whole_letters", {kUtf8Cut}, {2},
     {QString::fromUtf8("2026-12-01|Jürgen Müller GA000001|1.190,00|ZE"),
      QString::fromUtf8("2026-12-02|Bäckerei MÃ|12,40|ZA")},
     {utf8CutBoxes()}},
    {"second_payer_with_two_digit_years",
     {kPayerHeader + payerLine("01.12.26", "Anna Berger"), kPayerHeader + payerLine("01.12.26", "Bernd Kurz")},
     {1, 1},
     {kCreditBooked, kCreditBooked},
     {},
     kPayerColumns,
     kPayerAssignment,
     true},
    // Control: four-digit years.
    {"second_payer_with_four_digit_years",
     {kPayerHeader + payerLine("01.12.2026", "Anna Berger"), kPayerHeader + payerLine("01.12.2026", "Bernd Kurz")},
     {1, 1},
     {kCreditBooked, kCreditBooked},
     {},
     kPayerColumns,
     kPayerAssignment,
     true},
    {"second_payment_of_a_value_date",
     {kHeader + "30.11.2026;01.12.2026;GUTSCHRIFT;GA000001 RE 261201101;;1.190,00\r\n",
      kHeader + "01.12.2026;01.12.2026;GUTSCHRIFT;GA000001 RE 261201101;;1.190,00\r\n"},
     {1, 1},
     {kCreditBooked, kCreditBooked},
     {},
     {},
     kValutaAssignment,
     true},
    // A spreadsheet saved "CSV (Macintosh)": every line, also the one inside the quotes, ends in a lone CR.
    {"lines_ending_in_a_lone_carriage_return",
     {"Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r"
      "01.12.2026;01.12.2026;GUTSCHRIFT;\"GA000001\rRE 261201101\";;1.190,00\r"
      "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom Mobilfunk;-45,90;\r"},
     {2},
     {"2026-12-01|GA000001\nRE 261201101|1.190,00|ZE", "2026-12-02|Telekom Mobilfunk|45,90|ZA"}},
    // Controls: a byte order mark, quotes doubled and a ';' inside them, the amounts' forms, no last line end.
    {"marks_quotes_and_amount_forms",
     {"\xEF\xBB\xBF" + kHeader +
      "\"01.12.2026\";\"01.12.2026\";\"GUTSCHRIFT\";\"GA000001; \"\"RE\"\" 261201101\";\"\";\"1.190,00\"\r\n"
      "02.12.26;02.12.26;A;Tausender;-1.234,56;\"\"\r\n"
      "02.12.26;02.12.26;A;Minus hinten;1234,56-;\"\"\r\n"
      "02.12.26;02.12.26;A;Plus;;+12,00\r\n"
      "02.12.26;02.12.26;A;Offenes Ende;-45,90;"},
     {5},
     {"2026-12-01|GA000001; \"RE\" 261201101|1.190,00|ZE", "2026-12-02|Tausender|1.234,56|ZA",
      "2026-12-02|Minus hinten|1234,56|ZA", "2026-12-02|Plus|+12,00|ZE", "2026-12-02|Offenes Ende|45,90|ZA"}},
    // Control: the same line read again is no second payment.
    {"the_same_line_again_is_no_second_payment",
     {kPayerHeader + payerLine("01.12.26", "Anna Berger"), kPayerHeader + payerLine("01.12.26", "Anna Berger")},
     {1, 0},
     {kCreditBooked},
     {},
     kPayerColumns,
     kPayerAssignment},
    };
    return cases;
}

// Daily exports as banks write them: each day's file holds the days before it.
// The payments' purposes name their reports, which the automatic matching credits.
const QList<QPair<QString, QString>> kDayAssignment{{"Belegdatum", "Buchungstag"},
                                                    {"Buchungsdatum", "Valuta"},
                                                    {"Buchungstext", "Buchungstext+Verwendungszweck"},
                                                    {"Verwendungszweck", "Verwendungszweck"},
                                                    {"Buchungsbetrag", "Soll+Haben"}};
QByteArray dayLine(int day, const QByteArray& purpose, const QByteArray& amount, const QByteArray& end = "\r\n")
{
    const QByteArray date = QByteArray::number(day).rightJustified(2, '0') + ".12.2026";
    return date + ";" + date + ";GUTSCHRIFT;" + purpose + ";;" + amount + end;
}
QString dayBooked(int day, const char* purpose, const char* amount)
{
    return QStringLiteral("2026-12-%1|%2|%3|ZE").arg(day, 2, 10, QChar(u'0')).arg(QString::fromUtf8(purpose),
                                                                                 QString::fromLatin1(amount));
}
// The box that names the lines read with a byte of no UTF-8 letter; the CSV road names them alike.
Boxes undecodedBoxes(const QString& lines)
{
    const QString named = kUndecodedLinesMessage.arg(lines);
    return Boxes{named, named, {}, named};
}

const QByteArray kMueller = dayLine(1, "GA000001 M\xC3\xBCller", "100,00");
const QByteArray kJuergenMueller = dayLine(1, "GA000001 J\xC3\xBCrgen M\xC3\xBCller", "100,00");
const QByteArray kCutM = dayLine(2, "GA000002 Zahlung M\xC3", "50,00");
const QByteArray kCutB = dayLine(2, "GA000003 B\xC3", "30,00");
const QByteArray kBaecker = dayLine(3, "GA000004 B\xC3\xA4" "cker", "40,00");
const QByteArray kGross = dayLine(1, "GA000001 \x84Gro\xDF\x93", "100,00");
const QByteArray kVoss = dayLine(2, "GA000002 Vo\xDF\xA0GmbH", "50,00");
const QByteArray kFuss = dayLine(3, "GA000003 Fu\xDF\x85", "30,00");
const QByteArray kCrHeader = "Buchungstag;Valuta;Buchungstext;Verwendungszweck;Soll;Haben\r";

const std::vector<RoadCase>& dayCases()
{
    static const std::vector<RoadCase> cases{
    // Day 2 holds as many cut bytes as whole letters: its first line reads as on day 1.
    {"utf8_cut_as_often_as_it_has_letters", {kHeader + kMueller, kHeader + kMueller + kCutM,
                                             kHeader + kMueller + kCutM + kBaecker},
     {1, 1, 1},
     {dayBooked(1, "GA000001 Müller", "100,00"), dayBooked(2, "GA000002 Zahlung MÃ", "50,00"),
      dayBooked(3, "GA000004 Bäcker", "40,00")},
     {{}, undecodedBoxes("auszug2.csv, Zeile 3"), undecodedBoxes("auszug3.csv, Zeile 3")}, {}, kDayAssignment, false,
     {"GA000001|100.00", "GA000002|50.00", "GA000003|0.00", "GA000004|40.00"}},
    {"utf8_two_letters_and_two_cuts", {kHeader + kJuergenMueller, kHeader + kJuergenMueller + kCutM + kCutB},
     {1, 2},
     {dayBooked(1, "GA000001 Jürgen Müller", "100,00"), dayBooked(2, "GA000002 Zahlung MÃ", "50,00"),
      dayBooked(2, "GA000003 BÃ", "30,00")},
     {{}, undecodedBoxes("auszug2.csv, Zeile 3\nauszug2.csv, Zeile 4")}, {}, kDayAssignment, false,
     {"GA000001|100.00", "GA000002|50.00", "GA000003|30.00", "GA000004|0.00"}},
    // Its smallest form: a one-line export with one letter and one cut, then an overlapping one.
    {"utf8_one_letter_one_cut_then_overlapping",
     {kHeader + dayLine(1, "GA000001 J\xC3\xBCrgen M\xC3", "100,00"),
      kHeader + dayLine(1, "GA000001 J\xC3\xBCrgen M\xC3", "100,00") + kBaecker},
     {1, 1},
     {dayBooked(1, "GA000001 Jürgen MÃ", "100,00"), dayBooked(3, "GA000004 Bäcker", "40,00")},
     {undecodedBoxes("auszug1.csv, Zeile 2"), undecodedBoxes("auszug2.csv, Zeile 2")}, {}, kDayAssignment, false,
     {"GA000001|100.00", "GA000002|0.00", "GA000003|0.00", "GA000004|40.00"}},
    // Cut more often than it has whole letters: the letters stay whole all the same.
    {"utf8_cut_more_often_than_it_has_letters",
     {kHeader + kMueller + kCutM + kCutB, kHeader + kMueller + kCutM + kCutB + kBaecker},
     {3, 1},
     {dayBooked(1, "GA000001 Müller", "100,00"), dayBooked(2, "GA000002 Zahlung MÃ", "50,00"),
      dayBooked(2, "GA000003 BÃ", "30,00"), dayBooked(3, "GA000004 Bäcker", "40,00")},
     {undecodedBoxes("auszug1.csv, Zeile 3\nauszug1.csv, Zeile 4"),
      undecodedBoxes("auszug2.csv, Zeile 3\nauszug2.csv, Zeile 4")},
     {}, kDayAssignment, false, {"GA000001|100.00", "GA000002|50.00", "GA000003|30.00", "GA000004|40.00"}},
    // Windows-1252 whose "ß" stands before a byte that would continue a UTF-8 sequence; no box.
    {"windows_1252_letters_before_quotes_and_spaces",
     {kHeader + kGross + kVoss, kHeader + kGross + kVoss + kFuss},
     {2, 1},
     {dayBooked(1, "GA000001 „Groß“", "100,00"), dayBooked(2, "GA000002 Voß\u00A0GmbH", "50,00"),
      dayBooked(3, "GA000003 Fuß…", "30,00")},
     {}, {}, kDayAssignment, false, {"GA000001|100.00", "GA000002|50.00", "GA000003|30.00", "GA000004|0.00"}},
    // The last line ends in a lone CR on day 1, in CR LF on day 2.
    {"last_line_ending_in_a_carriage_return",
     {kHeader + kMueller + dayLine(2, "GA000002", "190,00", "\r"),
      kHeader + kMueller + dayLine(2, "GA000002", "190,00") + kBaecker},
     {2, 1},
     {dayBooked(1, "GA000001 Müller", "100,00"), dayBooked(2, "GA000002", "190,00"),
      dayBooked(3, "GA000004 Bäcker", "40,00")},
     {}, {}, kDayAssignment, false, {"GA000001|100.00", "GA000002|190.00", "GA000003|0.00", "GA000004|40.00"}},
    // "CSV (Macintosh)": lone CR lines, one cell holding a line break (Alt+Enter) as a line feed.
    {"lone_cr_lines_with_a_line_feed_in_a_cell",
     {kCrHeader + dayLine(1, "\"GA000001\nRate\"", "100,00", "\r") + dayLine(2, "GA000002", "50,00", "\r"),
      kCrHeader + dayLine(1, "\"GA000001\nRate\"", "100,00", "\r") + dayLine(2, "GA000002", "50,00", "\r") +
          dayLine(3, "GA000004", "40,00", "\r")},
     {2, 1},
     {dayBooked(1, "GA000001\nRate", "100,00"), dayBooked(2, "GA000002", "50,00"), dayBooked(3, "GA000004", "40,00")},
     {}, {}, kDayAssignment, false, {"GA000001|100.00", "GA000002|50.00", "GA000003|0.00", "GA000004|40.00"}},
    // A base where an earlier reading stored a tie file as Windows-1252 (made here
    // from the garbled text's UTF-8), then the same line as the bank wrote it.
    {"base_with_a_booking_stored_garbled_then_the_line_again",
     {kHeader + dayLine(1, "GA000001 M\xC3\x83\xC2\xBCller", "100,00"), kHeader + kMueller + kBaecker},
     {1, 1},
     {dayBooked(1, "GA000001 MÃ¼ller", "100,00"), dayBooked(3, "GA000004 Bäcker", "40,00")},
     {}, {}, kDayAssignment, false, {"GA000001|100.00", "GA000002|0.00", "GA000003|0.00", "GA000004|40.00"}},
    {"base_with_a_cut_line_stored_garbled_then_the_line_again",
     {kHeader + dayLine(1, "GA000001 J\xC3\x83\xC2\xBCrgen M\xC3\x83", "100,00"),
      kHeader + dayLine(1, "GA000001 J\xC3\xBCrgen M\xC3", "100,00") + kBaecker},
     {1, 1},
     {dayBooked(1, "GA000001 JÃ¼rgen MÃ", "100,00"), dayBooked(3, "GA000004 Bäcker", "40,00")},
     {{}, undecodedBoxes("auszug2.csv, Zeile 2")}, {}, kDayAssignment, false,
     {"GA000001|100.00", "GA000002|0.00", "GA000003|0.00", "GA000004|40.00"}},
    };
    return cases;
}

// The roads driven on the bank pages by their buttons, as a user takes them.
class BankRoads : public BankChain, public ::testing::WithParamInterface<std::tuple<RoadCase, Road>> {
protected:
    void SetUp() override
    {
        BankChain::SetUp();
        const RoadCase& c = std::get<0>(GetParam());
        if (!c.columns.isEmpty())
            setColumnNames(c.columns);
        if (!c.assignment.isEmpty())
            setAssignment(c.assignment);
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    QStringList columns() const
    {
        const RoadCase& c = std::get<0>(GetParam());
        return c.columns.isEmpty() ? kColumns : c.columns;
    }
    void expectBox(const QString& text, const QString& caption)
    {
        if (!text.isEmpty())
            dialogs.expectMessage(text, caption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    }
    template <typename T>
    T* widget(const char* name)
    {
        T* found = pages->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* button) { widget<QAbstractButton>(button)->click(); }

    void import(const QByteArray& bytes, const QString& name, int added, const Boxes& boxes)
    {
        const Road road = std::get<1>(GetParam());
        const QString path = writeFile(name, bytes);
        const int before = rows("Buchungen_Lexware");
        if (road == Road::OneClick) {
            dialogs.expectFiles("Bankauszug lesen", {path}).expectMessage(QString::number(added), kImportCountCaption);
            expectBox(boxes.oneClick, kStructureCaption);
            click("BT_AccountImport");
        } else if (road == Road::Steps) {
            dialogs.expectFiles("Bankauszug lesen", {path});
            expectBox(boxes.stepsRead, "Bankauszug");
            click("BitBtn24");
            dialogs.verify();
            click("BTN_AccountSave");
            dialogs.expectMessage(QString::number(added), kImportCountCaption);
            expectBox(boxes.stepsImport, kStructureCaption);
            click("LexImport");
        } else {
            dialogs.expectFile(QString::fromUtf8("CSV-Datei öffnen"), path);
            click("LoadCSV");
            if (!widget<QCheckBox>("CB_CSV_DelimiterSemikolon")->isChecked())
                click("CB_CSV_DelimiterSemikolon");
            // Ticked, the qualifier is removed; each click reads the file again.
            if (widget<QCheckBox>("CB_CSV_Textqualifier")->isChecked())
                click("CB_CSV_Textqualifier");
            click("CB_CSV_Textqualifier");
            click("BBT_CSV_FieldSet");
            EXPECT_EQ(StatementColumnNames(session), columns());
            expectBox(boxes.csv, "CSV Import");
            click("BitBtn51");
        }
        dialogs.verify();
        EXPECT_EQ(rows("Buchungen_Lexware") - before, added) << name.toStdString();
    }
    std::unique_ptr<BankImportPage> pages;
};

TEST_P(BankRoads, EveryPaymentBookedOnceWithItsTextAndDirection)
{
    const RoadCase& c = std::get<0>(GetParam());
    if (c.statementRoadsOnly && std::get<1>(GetParam()) == Road::Csv)
        GTEST_SKIP() << "the CSV road keeps no statement lines";
    addSample("Muster", "1200", "8400");
    if (!c.credits.isEmpty()) {
        exec("DELETE FROM gafelder1");
        for (const char* report : {"GA000001", "GA000002", "GA000003", "GA000004"})
            exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Forderung, Gebuehr_Brutto, Zahlungseingang, "
                 "Zahlunsstatus, Status) VALUES (?, 0, 1000, 1000, 0, 0, 3)",
                 {QString::fromLatin1(report)});
        session.table(db::kReports).reopen();
    }
    for (qsizetype i = 0; i < c.files.size(); ++i) {
        import(c.files[i], QStringLiteral("auszug%1.csv").arg(i + 1), c.added[i], c.boxes.value(i));
        if (!c.credits.isEmpty())
            RunPaymentMatching(session);
    }
    EXPECT_EQ(column("SELECT Belegdatum || '|' || Verwendungszweck || '|' || Buchungsbetrag || '|' || ZTyp FROM "
                     "Buchungen_Lexware ORDER BY ID"),
              c.booked);
    if (!c.credits.isEmpty()) {
        EXPECT_EQ(column("SELECT GutachtenNr || '|' || printf('%.2f', Zahlungseingang) FROM gafelder1 ORDER BY "
                         "GutachtenNr"),
                  c.credits);
    }
}

std::string roadCaseName(const ::testing::TestParamInfo<std::tuple<RoadCase, Road>>& info)
{
    static const char* const kRoads[] = {"one_click", "steps", "csv"};
    return std::string(std::get<0>(info.param).name) + "_" + kRoads[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Files, BankRoads,
                         ::testing::Combine(::testing::ValuesIn(roadCases()),
                                            ::testing::Values(Road::OneClick, Road::Steps, Road::Csv)),
                         roadCaseName);
INSTANTIATE_TEST_SUITE_P(Days, BankRoads,
                         ::testing::Combine(::testing::ValuesIn(dayCases()),
                                            ::testing::Values(Road::OneClick, Road::Steps, Road::Csv)),
                         roadCaseName);

// A statement with 25 lines each of another field count, without an amount and
// with a cut byte: every closing box fits the smallest screen, measured as the
// window shows it, and names where the whole lists are.
class BankBoxes : public BankChain, public ::testing::WithParamInterface<Road> {
protected:
    void SetUp() override
    {
        BankChain::SetUp();
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    void click(const char* button) { pages->findChild<QAbstractButton*>(QString::fromLatin1(button))->click(); }
    std::unique_ptr<BankImportPage> pages;
};

TEST_P(BankBoxes, ClosingBoxesOfManyLinesFitTheSmallestScreen)
{
    addSample("Muster", "1200", "8400");
    QByteArray file = kHeader + kMueller;
    for (int i = 1; i <= 25; ++i) {
        const QByteArray n = QByteArray::number(i);
        // As long as a box shows a line.
        file += dayLine(4, "Miete " + n + "; Juni Wohnung Hauptstrasse 12 Hinterhaus links, Kaution und Nebenkosten",
                        "-800,00;\"\"");
        file += dayLine(5, "Ohne Betrag " + n, "");
        file += dayLine(6, "GA0001" + n + " M\xC3", n + ",00");
    }
    // A name as a bank gives its export.
    const QString path = writeFile("Umsaetze_Girokonto_DE44500105175407324931_2026-12-16.csv", file);
    dialogs.declineUnexpected(true);
    if (GetParam() == Road::OneClick) {
        dialogs.expectFiles("Bankauszug lesen", {path});
        click("BT_AccountImport");
    } else if (GetParam() == Road::Steps) {
        dialogs.expectFiles("Bankauszug lesen", {path});
        click("BitBtn24");
        click("BTN_AccountSave");
        click("LexImport");
    } else {
        dialogs.expectFile(QString::fromUtf8("CSV-Datei öffnen"), path);
        click("LoadCSV");
        click("CB_CSV_DelimiterSemikolon");
        click("CB_CSV_Textqualifier");
        click("BBT_CSV_FieldSet");
        click("BitBtn51");
    }
    dialogs.verify();
    EXPECT_EQ(rows("Buchungen_Lexware"), 26);
    const QString boxes = dialogs.shownTexts().join(u'\n');
    const QString protocol = QString::fromLatin1(GetParam() == Road::Csv ? kCsvProtocol : kReadProtocol);
    EXPECT_TRUE(boxes.contains(QStringLiteral("weitere (alle im Protokoll %1)").arg(protocol))) << boxes.toStdString();
    EXPECT_EQ(zav::test::BoxesThatDoNotFit(dialogs.shown()), QStringList());
}

std::string roadName(const ::testing::TestParamInfo<Road>& info)
{
    static const char* const kRoads[] = {"one_click", "steps", "csv"};
    return kRoads[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Roads, BankBoxes, ::testing::Values(Road::OneClick, Road::Steps, Road::Csv), roadName);

// A statement's name that is no regular file: a link (to a real statement) is
// not followed, a pipe with no writer does not block the reading; both are
// named as unreadable, on the statement roads and the CSV import.
class BankFileKinds : public BankChain, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        BankChain::SetUp();
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    QString unusual()
    {
        const QString path = files.at("auszug.csv");
        const QByteArray name = QFile::encodeName(path);
        if (std::string_view(GetParam()) == "link") {
            const QString target = writeFile("echt.csv", kHeader + kCredit);
            EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
        } else {
            EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
            // Should the reading wait for a writer after all, the test fails instead of hanging.
            watchdog = std::thread([this, name] {
                std::unique_lock lock(mutex);
                while (!finished.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) {
                    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
            });
        }
        return path;
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
        if (watchdog.joinable())
            watchdog.join();
        BankChain::TearDown();
    }
    void click(const char* button) { pages->findChild<QAbstractButton*>(QString::fromLatin1(button))->click(); }

    std::unique_ptr<BankImportPage> pages;
    std::thread watchdog;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

TEST_P(BankFileKinds, IsNamedUnreadableAndNothingIsRead)
{
    const QString path = unusual();
    const QString unreadable = QString::fromUtf8("Die Datei %1 kann nicht gelesen werden.").arg(path);
    dialogs.expectFiles("Bankauszug lesen", {path})
        .expectMessage(unreadable, "Bankauszug", ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    click("BitBtn24");
    dialogs.verify();
    EXPECT_EQ(rows("Bankauszug_tmp"), 0);
    dialogs.expectFile(QString::fromUtf8("CSV-Datei öffnen"), path)
        .expectMessage(unreadable, "Bankauszug", ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    click("LoadCSV");
    dialogs.verify();
    EXPECT_EQ(rows("Buchungen_Lexware"), 0);
}

INSTANTIATE_TEST_SUITE_P(Names, BankFileKinds, ::testing::Values("link", "pipe"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace zav::billing::test
