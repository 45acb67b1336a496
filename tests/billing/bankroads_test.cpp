// Statement files as banks write them, through every road from a file to
// bookings: the one-click import, "Bankauszug lesen" / "Daten übernehmen" /
// "Import", and the CSV import. Each case imports its files one after the
// other and names the bookings that must stand afterwards: no payment lost,
// none merged with another, none booked twice, every text as written.
#include "bankchain_support.h"

#include "billing/bankimportpage.h"
#include "billing/bookingtable.h"
#include "billing/csvimport.h"

#include <QAbstractButton>
#include <QCheckBox>

#include <memory>

namespace zav::billing::test {
namespace {

enum class Road { OneClick, Steps, Csv };

struct RoadCase {
    const char* name;
    QList<QByteArray> files;  // imported one after the other
    QList<int> added;         // the bookings each file adds
    QStringList booked;       // Belegdatum|Verwendungszweck|Buchungsbetrag|ZTyp afterwards, in ID order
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

const RoadCase kCases[] = {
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
};

// The roads driven on the bank pages by their buttons, as a user takes them.
class BankRoads : public BankChain, public ::testing::WithParamInterface<std::tuple<RoadCase, Road>> {
protected:
    void SetUp() override
    {
        BankChain::SetUp();
        pages = std::make_unique<BankImportPage>(session, dialogs);
    }
    template <typename T>
    T* widget(const char* name)
    {
        T* found = pages->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* button) { widget<QAbstractButton>(button)->click(); }

    void import(const QByteArray& bytes, const QString& name, int added)
    {
        const Road road = std::get<1>(GetParam());
        const QString path = writeFile(name, bytes);
        const int before = rows("Buchungen_Lexware");
        if (road == Road::OneClick) {
            dialogs.expectFiles("Bankauszug lesen", {path}).expectMessage(QString::number(added), kImportCountCaption);
            click("BT_AccountImport");
        } else if (road == Road::Steps) {
            dialogs.expectFiles("Bankauszug lesen", {path});
            click("BitBtn24");
            click("BTN_AccountSave");
            dialogs.expectMessage(QString::number(added), kImportCountCaption);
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
            EXPECT_EQ(StatementColumnNames(session), kColumns);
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
    addSample("Muster", "1200", "8400");
    for (qsizetype i = 0; i < c.files.size(); ++i)
        import(c.files[i], QStringLiteral("auszug%1.csv").arg(i + 1), c.added[i]);
    EXPECT_EQ(column("SELECT Belegdatum || '|' || Verwendungszweck || '|' || Buchungsbetrag || '|' || ZTyp FROM "
                     "Buchungen_Lexware ORDER BY ID"),
              c.booked);
}

std::string roadCaseName(const ::testing::TestParamInfo<std::tuple<RoadCase, Road>>& info)
{
    static const char* const kRoads[] = {"one_click", "steps", "csv"};
    return std::string(std::get<0>(info.param).name) + "_" + kRoads[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Files, BankRoads,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Road::OneClick, Road::Steps, Road::Csv)),
                         roadCaseName);

}  // namespace
}  // namespace zav::billing::test
