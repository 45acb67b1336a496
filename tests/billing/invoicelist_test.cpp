// The outgoing-invoice list's filters over twelve reports of three years.
#include "billing/invoicelist.h"

#include "core/bookingcodes.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace zav::billing {
namespace {

// Each test starts from the same twelve reports and no bookings. GA12 has invoice number 0, no
// print date and NULL status and doubtful flags, so it covers a row that was never invoiced or
// marked. Zahlunsstatus 1 and Forderung_zweifelhaft 1 mark the rows that the open and doubtful
// filters below keep or drop.
class InvoiceList : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        exec(QStringLiteral("DELETE FROM gafelder1"));
        exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
        // GutachtenNr, Rechnungsnummer, Auftrag_vom, Druckdatum, Forderung, Zahlunsstatus, Forderung_zweifelhaft
        exec(QStringLiteral(
            "INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Auftrag_vom, Druckdatum, Forderung, Zahlunsstatus, "
            "Forderung_zweifelhaft) VALUES "
            "('GA01', 240115101, '2024-01-10', '2024-01-15', 100.1, 0, 0),"
            "('GA02', 240620101, '2024-06-18', '2024-06-20', 0, 1, 0),"
            "('GA03', 241231101, '2024-12-30', '2024-12-31', 50, 0, 1),"
            "('GA04', 250101101, '2025-01-01', '2025-01-01', 0, 1, 1),"
            "('GA05', 250301101, '2025-02-27', '2025-03-01', 200.2, 0, 0),"
            "('GA06', 251231199, '2025-12-31', '2025-12-31', 0.3, 0, 0),"
            "('GA07', 260301101, '2026-02-20', '2026-03-01', 119, 0, 0),"
            "('GA08', 260315101, '2026-03-10', '2026-03-15', 0, 1, 0),"
            "('GA09', 260331101, '2026-03-30', '2026-03-31T15:30:00', 0.1, 0, 0),"
            "('GA10', 260320101, '2026-03-18', '2026-03-20', 300, 0, 1),"
            "('GA11', 260401101, '2026-03-31', '2026-04-01', 80, 0, 0),"
            "('GA12', 0, '2026-01-05', NULL, 10, NULL, NULL)"));
        // Reopened so the reports table sees the rows just inserted by SQL rather than the emptied
        // table.
        reports().reopen();
    }
    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }
    db::Table& reports() { return session.table(zav::db::kReports); }
    // The listed report numbers in list order.
    QString listed(db::Table& table, const QString& column)
    {
        // Reads each row by index and joins the column's text with commas. An empty table gives an
        // empty string, which the cases use for "nothing listed".
        QStringList numbers;
        const int field = table.fieldIndex(column);
        for (int row = 0; row < table.recordCount(); ++row)
            numbers << table.valueAt(row, field).toString();
        return numbers.join(u',');
    }
};

// A filter on GA01 is switched on before every call, and ShowInvoicesOfYears replaces it rather
// than narrowing it: the 2025 to 2026 case lists eight reports and not GA01. The sort is set after
// the call, so the expected lists are in report-number order whatever order the function leaves.
TEST_F(InvoiceList, InvoiceNumberYears)
{
    struct Case {
        int from, to;
        const char* rows;
    };
    const Case cases[] = {
        {2024, 2024, "GA01,GA02,GA03"},
        {2025, 2026, "GA04,GA05,GA06,GA07,GA08,GA09,GA10,GA11"},
        {2026, 2026, "GA07,GA08,GA09,GA10,GA11"},
        {2009, 2030, "GA01,GA02,GA03,GA04,GA05,GA06,GA07,GA08,GA09,GA10,GA11"},  // never invoice number 0
        {2027, 2099, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        reports().setFilter(db::Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("GA01")));
        reports().setFiltered(true);
        // The returned count must equal the rows left in the table once the filter is applied.
        const int count = ShowInvoicesOfYears(session, c.from, c.to);
        reports().setSort(QStringLiteral("GutachtenNr"));
        EXPECT_EQ(listed(reports(), QStringLiteral("GutachtenNr")), QString::fromLatin1(c.rows));
        EXPECT_EQ(count, reports().recordCount());
    }
}

// No sort is set here, so the expected lists give the function's own order by Auftrag_vom: GA12,
// ordered on 2026-01-05, falls between GA06 and GA07. With open and noDoubtful set, 2025 to 2026
// drops GA04 (paid and doubtful), GA08 (paid) and GA10 (doubtful) but keeps GA12, whose flags are
// NULL. With open false, payment state is not restricted.
TEST_F(InvoiceList, OrderYearsWithOpenAndDoubtful)
{
    struct Case {
        int from, to;
        bool open, noDoubtful;
        const char* rows;  // sorted by Auftrag_vom
    };
    const Case cases[] = {
        {2024, 2024, false, false, "GA01,GA02,GA03"},
        {2024, 2024, true, false, "GA01,GA03"},
        {2024, 2024, true, true, "GA01"},
        {2024, 2025, false, true, "GA01,GA02,GA05,GA06"},  // 31 December still in
        // a report never marked counts as open and not doubtful
        {2025, 2026, true, true, "GA05,GA06,GA12,GA07,GA09,GA11"},
        {2027, 2030, false, false, ""},
    };
    for (const Case& c : cases) {
        // The trace names the range and both flags, since several cases share the same years.
        SCOPED_TRACE(QStringLiteral("%1-%2 %3 %4").arg(c.from).arg(c.to).arg(c.open).arg(c.noDoubtful).toStdString());
        ShowOrdersOfYears(session, c.from, c.to, c.open, c.noDoubtful);
        EXPECT_EQ(listed(reports(), QStringLiteral("GutachtenNr")), QString::fromLatin1(c.rows));
    }
}

// Here open picks the payment state exactly: true lists status 0 rows and false lists only status
// 1 rows; doubtful true likewise lists only doubtful rows. GA09, printed at 15:30 on 31 March,
// lies inside a range ending on that day. Each expected sum is the Forderung total of the listed
// rows, e.g. 100.1 + 200.2 + 0.3 gives 300,60.
TEST_F(InvoiceList, InvoiceDatesAndTheOpenSum)
{
    struct Case {
        QDate from, to;
        bool open, doubtful;
        const char* rows;  // sorted by Druckdatum
        const char* sum;
    };
    // GA11 is printed on 1 April, so every March case leaves it out.
    const QDate march1(2026, 3, 1), march31(2026, 3, 31);
    const Case cases[] = {
        // the last day counts though stored with a time
        {march1, march31, true, false, "GA07,GA09", "119,10"},
        {march1, march31, false, false, "GA08", "0,00"},
        {march1, march31, true, true, "GA10", "300,00"},
        // the form's state: only doubtful claims that are paid
        {QDate(2024, 1, 1), QDate(2026, 12, 31), false, true, "GA04", "0,00"},
        // added in cents, not in single precision
        {QDate(2024, 1, 1), QDate(2025, 12, 31), true, false, "GA01,GA05,GA06", "300,60"},
        {QDate(2027, 1, 1), QDate(2027, 12, 31), true, false, "", "0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // The braced argument holds from, to, open and doubtful in the same order as the Case
        // fields.
        const core::Money sum = ShowInvoicesOfDates(session, {c.from, c.to, c.open, c.doubtful});
        EXPECT_EQ(listed(reports(), QStringLiteral("GutachtenNr")), QString::fromLatin1(c.rows));
        EXPECT_EQ(sum.toText(), QString::fromLatin1(c.sum));
        if (reports().recordCount() > 0) {
            EXPECT_EQ(reports().recNo(), 0);
        }
    }
}

// Booking 2's text contains "500", which a pattern treating "%" as a wildcard would also match, so
// listing only booking 1 shows that "50%" is matched literally. The search filters the bookings
// table in place, and an empty text keeps the filter that was already there.
TEST_F(InvoiceList, BookingSearchAndTheBookingsOfAnInvoice)
{
    exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungstext, GAZuordnung) VALUES "
                        "(1, '2026-03-05', 'RG 50% Rabatt', ''), (2, '2026-03-05', 'RG 500', ''), "
                        "(3, '2026-03-06', 'Zahlung 260301101', ''), (4, '2026-03-07', 'andere', 'GA05')"));
    db::Table& bookings = session.table(zav::db::kBookings);
    bookings.reopen();
    SearchBookingTexts(session, QStringLiteral("50%"));
    EXPECT_EQ(listed(bookings, QStringLiteral("ID")), QStringLiteral("1"));
    SearchBookingTexts(session, QString());  // an empty text changes nothing
    EXPECT_EQ(listed(bookings, QStringLiteral("ID")), QStringLiteral("1"));

    // feld2 is written into the report's Feld2 and names a booking ID; cell is the clicked text
    // passed to ShowBookingsOfInvoice.
    struct Case {
        const char* report;
        const char* feld2;
        const char* cell;
        const char* rows;
    };
    // The cases give the order of precedence. A Feld2 naming an existing booking wins. A Feld2
    // naming none falls back to searching the clicked text (260301101 finds booking 3). With Feld2
    // empty, a booking assigned through GAZuordnung beats the clicked text (GA05 gets 4, not 3).
    // Otherwise the clicked text is searched, and an empty cell shows every booking.
    const Case cases[] = {
        {"GA07", "2", "260301101", "2"},   // the booking named by hand
        {"GA07", "99", "260301101", "3"},  // named but gone: the clicked invoice number in the text
        {"GA05", "", "260301101", "4"},    // assigned
        {"GA07", "", "50%", "1"},          // the clicked text, "%" itself
        {"GA12", "", "", "1,2,3,4"},       // an empty cell: all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Feld2 is changed by SQL, so the table is reopened unfiltered before locating; the
        // located row then carries the new value.
        exec(QStringLiteral("UPDATE gafelder1 SET Feld2 = ? WHERE GutachtenNr = ?"),
             {QString::fromLatin1(c.feld2), QString::fromLatin1(c.report)});
        reports().setFiltered(false);
        reports().reopen();
        ASSERT_TRUE(reports().locate(QStringLiteral("GutachtenNr"), QString::fromLatin1(c.report)));
        ShowBookingsOfInvoice(session, QString::fromUtf8(c.cell));
        EXPECT_EQ(listed(bookings, QStringLiteral("ID")), QString::fromLatin1(c.rows));
    }
}

// The expected bytes give the line layout: print date, report number, Firma_AST,
// Versicherungsfall, invoice number, Gebuehr_Brutto, accident date, Zahlungseingang, Datum_ZE, a
// True or False that follows Zahlunsstatus in these rows, then an empty field and CR LF. Amounts
// use a decimal comma without grouping (12345,67), the time is dropped from Datum_ZE, and NULL
// columns stay empty fields.
TEST_F(InvoiceList, ListFileBytes)
{
    // The semicolon in the company name comes out as a comma and the CR LF in the case text as one
    // space, so neither breaks the field or line layout. A character the file's single-byte
    // encoding cannot hold comes out as "?" and is counted in replaced.
    exec(QStringLiteral("UPDATE gafelder1 SET Firma_AST = 'Müller; Söhne', Versicherungsfall = ?, "
                        "Gebuehr_Brutto = 12345.67, Zahlungseingang = 1190, Datum_ZE = '2026-03-05T10:00:00', "
                        "Ereignis_vom_Unfalltag = '24.02.2026' WHERE GutachtenNr = 'GA07'"),
         {QStringLiteral("Auffahr\r\nunfall \u20ac \u0141")});
    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 0.5 WHERE GutachtenNr = 'GA08'"));
    ShowInvoicesOfDates(session, {QDate(2026, 3, 1), QDate(2026, 3, 15), false, false});  // GA08
    // Starts at -1 so the expected 0 shows the call writes the count even when nothing is
    // replaced.
    int replaced = -1;
    EXPECT_EQ(InvoiceListFile(session, replaced),
              QByteArray("15.03.2026;GA08;;;260315101;0,5;;;;True;\r\n"));
    EXPECT_EQ(replaced, 0);

    ShowInvoicesOfDates(session, {QDate(2026, 3, 1), QDate(2026, 3, 31), true, false});  // GA07, GA09
    EXPECT_EQ(InvoiceListFile(session, replaced),
              QByteArray("01.03.2026;GA07;M\xfcller, S\xf6hne;Auffahr unfall \x80 ?;260301101;12345,67;24.02.2026;"
                         "1190;05.03.2026;False;\r\n"
                         "31.03.2026;GA09;;;260331101;;;;;False;\r\n"));
    EXPECT_EQ(replaced, 1);

    // An empty list gives an empty byte array, not a line of empty fields.
    ShowInvoicesOfDates(session, {QDate(2030, 1, 1), QDate(2030, 1, 31), true, false});
    EXPECT_EQ(InvoiceListFile(session, replaced), QByteArray());
}

// The path returned by the save dialog is where the list is written, and the success message names
// it. GA08's gross fee is NULL in this test, so its amount field is empty, unlike the 0,5 in the
// test above.
TEST_F(InvoiceList, SavingTheList)
{
    QTemporaryDir dir;
    ShowInvoicesOfDates(session, {QDate(2026, 3, 1), QDate(2026, 3, 15), false, false});
    const QString path = dir.filePath(QStringLiteral("liste.csv"));
    dialogs.expectFile(kSaveListCaption, path).expectMessage(kListWritten, path);
    EXPECT_TRUE(SaveInvoiceList(session));
    dialogs.verify();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("15.03.2026;GA08;;;260315101;;;;;True;\r\n"));

    // a folder that does not exist: an error naming the file, no success
    const QString missing = dir.filePath(QStringLiteral("fehlt/liste.csv"));
    // The error text carries the path with native separators, under its own caption and with an
    // error icon.
    dialogs.expectFile(kSaveListCaption, missing)
        .expectMessage(kListNotWritten.arg(QDir::toNativeSeparators(missing)), kListErrorCaption, ui::Buttons::Ok,
                       ui::Answer::Ok, ui::Icon::Error);
    EXPECT_FALSE(SaveInvoiceList(session));
    dialogs.verify();

    // An empty path from the save dialog counts as cancel: the call returns false and shows no
    // message.
    dialogs.expectFile(kSaveListCaption, QString());  // cancelled
    EXPECT_FALSE(SaveInvoiceList(session));
    dialogs.verify();
}

// The profile and its active text block give the receipt something to print. The expected file
// names carry the report number, "Rng" and the invoice number.
TEST_F(InvoiceList, PrintingReceiptsOneByOneAndPerBooking)
{
    exec(QStringLiteral("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1)"));
    exec(QStringLiteral("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, text, Schriftart, Justierung, "
                        "Schriftgrad, Zeilenabstand, Rand_Links) VALUES (1, 'Textbaustein1', 'Textbaustein', 1, "
                        "'Quittung <<GutachtenNr>>', 'Helvetica', '', 10, 0, 40)"));
    const QDir print(session.GlobalPaths.PrintDir);

    // the last listed report printed leaves the list after its end
    ShowInvoicesOfDates(session, {QDate(2026, 3, 1), QDate(2026, 3, 31), true, false});  // GA07, GA09
    // The later of GA07 and GA09 is printed. Afterwards the cursor is past the end, so a second
    // call finds no current report, prints nothing and returns an empty path.
    reports().last();
    const QString path = PrintCurrentInvoice(session);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("XXXXXXXX--GA09-Rng-260331101-Z1.pdf"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(reports().eof());
    EXPECT_EQ(PrintCurrentInvoice(session), QString());  // nothing current: nothing printed

    // Booking 1 is assigned to GA07, booking 2 to nothing, and booking 3 to a report that does not
    // exist.
    exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungstext, GAZuordnung) VALUES "
                        "(1, '2026-03-05', 'a', 'GA07'), (2, '2026-03-06', 'b', ''), (3, '2026-03-07', 'c', 'GA99')"));
    session.table(zav::db::kBookings).reopen();
    // Cancelling the file dialog stops the run before any receipt is made.
    dialogs.expectFile(kSaveListCaption, QString());  // cancelled: nothing printed
    EXPECT_EQ(PrintInvoicesOfBookings(session), 0);
    dialogs.verify();

    // Each booking that cannot be resolved gets its own message, with the empty assignment or GA99
    // as its text. Only GA07's receipt is made, and it lands in the print directory, not under the
    // chosen file name.
    dialogs.expectFile(kSaveListCaption, QStringLiteral("egal.pdf"))
        .expectMessage(QString(), kNoAssignmentCaption)
        .expectMessage(QStringLiteral("GA99"), kNoAssignmentCaption);
    EXPECT_EQ(PrintInvoicesOfBookings(session), 1);
    dialogs.verify();
    EXPECT_TRUE(print.exists(QStringLiteral("XXXXXXXX--GA07-Rng-260301101-Z1.pdf")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("egal.pdf")));
}

}  // namespace
}  // namespace zav::billing
