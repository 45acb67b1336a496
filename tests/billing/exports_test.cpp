// The bookkeeping text files of the listed bookings and reports: golden files
// compared byte for byte, the booking of each report in the invoice book, and
// a target that cannot be written.
#include "billing/bookingexport.h"
#include "billing/bookingsview.h"
#include "billing/invoicebook.h"
#include "billing/invoicelist.h"
#include "billing/textexport.h"
#include "core/bookingcodes.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zav::billing {
namespace {

using db::Filter;

// Returns the whole file, or the bytes "<missing>" when it cannot be opened for reading, so a
// golden file or output that is not there still gives bytes to compare and keep.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each test starts from the same seed: four accounts, five bookings and five reports written by
// SQL, then bookings filtered to account 1200 and reports to all but GA12.
class Exports : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        exec("DELETE FROM SKR03");
        // The export files show these account names, and the accounting program's file quotes them
        // by number.
        exec("INSERT INTO SKR03 (Kontonummer, Name) VALUES ('1200', 'Bank'), ('8400', 'Erlöse 19% USt'), "
             "('4970', 'Nebenkosten des Geldverkehrs'), ('1210', 'Kasse')");
        // The two "?" placeholders take the values list in order: booking 1's Verwendungszweck
        // gets a CRLF and booking 2's Buchungstext a bare LF. Texts starting with "@", "+" or "="
        // exercise the spreadsheet guard. Bookings 4 and 5 sit on account 1210 only, so the 1200
        // filter drops them from the list, though BookingOfReport still finds them.
        exec("DELETE FROM Buchungen_Lexware");
        // Listed under account 1200: 1, 2, 3; by Belegdatum 2, 1, 3.
        exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungsdatum, Belegnummernkreis, Belegnummer, "
             "Verwendungszweck, Buchungstext, Buchungsbetrag, Sollkonto, Habenkonto, Steuerschluessel, "
             "Kostenstelle1, Kostenstelle2, Währung, GAZuordnung) VALUES "
             "(1, '2026-03-05', '05.03.2026', 'BA', '1', ?, 'Zahlung Müller; RG 260301101', '12.345,67', "
             "'1200', '8400', '3', '', '0', 'EUR', 'GA07'), "
             "(2, '2026-03-01', '01.03.2026', 'BA', '2', '@Entgelt', ?, '-9,90', '4970', '1200', '', '', '0', '', ''), "
             "(3, '2026-03-05 14:30:00', '05.03.2026', 'BA', '3', 'Übertrag', "
             "'=HYPERLINK(\"http://x.example\",\"Übertrag Łódź\")', '1.190,00', '0', '1200', '', '', '0', 'EUR', 'GA99'), "
             "(4, '2026-02-10', '10.02.2026', 'BA', '4', 'Privat', 'Entnahme 260303101', '500,00', '1210', '1800', "
             "'', '', '0', 'EUR', ''), "
             "(5, '2026-03-08', '08.03.2026', 'BA', '5', '+Gutschrift', 'RE 260302101 und 260303101', '1.190,50', "
             "'1210', '8400', '', '', '0', 'EUR', 'GA11')",
             {QStringLiteral("Teilzahlung\r\nGA07"), QStringLiteral("Kontoführung\nMärz")});
        // Only GA07 takes the bound Versicherungsfall with a newline. GA08's quoted formula,
        // GA09's non-date Datum_ZE and GA10's all-NULL row with invoice 0 are the awkward values.
        // GA12 exists only to be filtered out below.
        exec("DELETE FROM gafelder1");
        exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Druckdatum, Versicherungsfall, Gebuehr_Brutto, "
             "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Firma_AG, Firma_AST, Zahlungseingang, "
             "Datum_ZE, Feld2, Schadennummer) VALUES "
             "('GA07', 260301101, '2026-03-01', ?, 12345.67, 'Jörg', 'Müller', 'Allianz; AG', 'Müller GmbH', 1190, "
             "'2026-03-05 10:00:00', '1', 'SN-7'), "
             "('GA08', 260302101, '2026-03-02', '-Parkschaden', 1190.5, 'Anna', 'Schulz', '', '\"=1+1\"', 500.5, NULL, "
             "'', 'SN-8'), "
             "('GA09', 260303101, '2026-03-03', '', 1234.56, '', 'Öztürk', 'HUK', '\tHUK Coburg', 0, '=HEUTE()', '', "
             "''), "
             "('GA10', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
             "('GA12', 260304101, '2026-03-04', '', 99, '', 'nicht gelistet', '', '', 0, NULL, '', '')",
             {QStringLiteral("Auffahrunfall\nHeck")});
        // The tables are reopened after the direct SQL writes and before their filters are set.
        session.table(zav::db::kAccounts).reopen();
        bookings().reopen();
        reports().reopen();
        FilterBookingsByAccount(session, QStringLiteral("1200"));
        core::SetFilterAndCount(reports(), Filter::ne(QStringLiteral("GutachtenNr"), QStringLiteral("GA12")));
    }
    // Binds `values` to the placeholders in order and drops the result; the seed relies on each
    // statement succeeding.
    void exec(const char* sql, const QVariantList& values = {})
    {
        session.database().exec(QString::fromUtf8(sql), values);
    }
    db::Table& bookings() { return session.table(zav::db::kBookings); }
    db::Table& reports() { return session.table(zav::db::kReports); }
    // Joins a column of every row the table currently shows, in its current filter and sort order,
    // so a test can see what a save left behind in the list.
    QString listed(db::Table& table, const char* column)
    {
        QStringList values;
        for (int row = 0; row < table.recordCount(); ++row)
            values << table.valueAt(row, table.fieldIndex(QLatin1String(column))).toString();
        return values.join(u',');
    }
    // Fails unless the file at `path` holds the golden file's bytes; keeps
    // what was written beside the temporary folder for a look when it differs.
    void expectGolden(const QString& path, const char* golden)
    {
        const QByteArray want = readFile(QStringLiteral(ZAV_TEST_DATA_DIR "/billing/exports/") + QLatin1String(golden));
        const QByteArray got = readFile(path);
        if (got != want) {
            // The copy lands in the system temp folder as "<golden>.actual". Any old copy is
            // removed first because QFile::copy does not overwrite an existing file.
            const QString kept = QDir::temp().filePath(QLatin1String(golden) + QStringLiteral(".actual"));
            QFile::remove(kept);
            QFile::copy(path, kept);
            ADD_FAILURE() << golden << " differs; written: " << kept.toStdString();
        }
    }
    // Holds the targets the scripted file dialog returns; it goes away with the fixture.
    QTemporaryDir dir;
};

TEST_F(Exports, BookingFilesMatchTheirGoldenFiles)
{
    // The account list keeps the list's order and asks nothing.
    bookings().setSort(QStringLiteral("ID"));
    // The account list goes straight into the database folder, so the only dialog is the warning
    // that two characters had no byte in the file's encoding.
    dialogs.expectMessage(kListCharsReplaced.arg(2), kAccountListFile, ui::Buttons::Ok, ui::Answer::Ok,
                          ui::Icon::Warning);
    EXPECT_TRUE(SaveBookingFile(session, BookingFile::AccountList));
    dialogs.verify();
    expectGolden(QDir(session.DbDir).filePath(kAccountListFile), "accountlist.csv");
    EXPECT_EQ(listed(bookings(), "ID"), QStringLiteral("1,2,3"));

    // One entry per file kind that asks for a target: the golden file to compare and, for two of
    // them, the message expected after a successful write.
    struct Case {
        BookingFile kind;
        const char* golden;
        const QString* done;  // the message on success, if any
    };
    const Case cases[] = {
        {BookingFile::Accounting, "accounting.csv", &kAccountingWritten},
        {BookingFile::VoucherList, "voucherlist.txt", nullptr},
        {BookingFile::VoucherPages, "voucherpages.txt", nullptr},
        {BookingFile::BookingList, "bookinglist.txt", &kListWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const QString path = dir.filePath(QLatin1String(c.golden));
        // The scripted dialog answers the save prompt with a file in the temporary folder. The
        // same two-character warning follows, captioned with the file's name.
        dialogs.expectFile(kSaveListCaption, path)
            .expectMessage(kListCharsReplaced.arg(2), QLatin1String(c.golden), ui::Buttons::Ok, ui::Answer::Ok,
                           ui::Icon::Warning);
        if (c.done)
            dialogs.expectMessage(*c.done, path);
        EXPECT_TRUE(SaveBookingFile(session, c.kind));
        dialogs.verify();
        expectGolden(path, c.golden);
        // The list keeps its filter and is left sorted as the file is.
        EXPECT_EQ(listed(bookings(), "ID"), QStringLiteral("2,1,3"));
    }

    // An empty path from the file dialog counts as cancel: no warning or success message is
    // queued, and the save reports false.
    dialogs.expectFile(kSaveListCaption, QString());  // cancelled: nothing written
    EXPECT_FALSE(SaveBookingFile(session, BookingFile::Accounting));
    dialogs.verify();
}

TEST_F(Exports, ReportBooksMatchTheirGoldenFiles)
{
    // Sorting by report number first makes the later check show that the invoice book re-sorted
    // the list.
    reports().setSort(QStringLiteral("GutachtenNr"));
    const QString listedBookings = listed(bookings(), "ID");
    const QString byReports = dir.filePath(QStringLiteral("nach-gutachten.txt"));
    // The report books by report and by booking expect only the file dialog, with no warning and
    // no success message.
    dialogs.expectFile(kSaveListCaption, byReports);
    EXPECT_TRUE(SaveReportBook(session, ReportBook::ByReports));
    expectGolden(byReports, "reportbook-reports.txt");

    const QString byBookings = dir.filePath(QStringLiteral("nach-buchungen.txt"));
    dialogs.expectFile(kSaveListCaption, byBookings);
    EXPECT_TRUE(SaveReportBook(session, ReportBook::ByBookings));
    expectGolden(byBookings, "reportbook-bookings.txt");
    dialogs.verify();

    // The invoice book asks nothing, says nothing and sorts the reports by payment.
    EXPECT_TRUE(SaveReportBook(session, ReportBook::Invoices));
    dialogs.verify();
    expectGolden(QDir(session.DbDir).filePath(kInvoiceBookFile), "invoicebook.txt");
    // Ascending Zahlungseingang: GA10 holds NULL, then GA09 0, GA08 500.5 and GA07 1190. GA12
    // stays filtered out.
    EXPECT_EQ(listed(reports(), "GutachtenNr"), QStringLiteral("GA10,GA09,GA08,GA07"));
    // Neither list was filtered by the walk.
    EXPECT_EQ(listed(bookings(), "ID"), listedBookings);
}

TEST_F(Exports, EmptyListsGiveTheHeaderOrNothing)
{
    // Neither filter matches a row: no booking has ID 99, and GA99 appears only as a booking's
    // GAZuordnung, never as a report.
    core::SetFilterAndCount(bookings(), Filter::eq(QStringLiteral("ID"), 99));
    core::SetFilterAndCount(reports(), Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("GA99")));
    // On empty lists, the accounting file and all three report books still give their header line
    // ending in CRLF. The other four booking files give nothing at all.
    EXPECT_EQ(BookingFileText(session, BookingFile::Accounting), kAccountingHeader + QStringLiteral("\r\n"));
    for (BookingFile kind : {BookingFile::AccountList, BookingFile::VoucherList, BookingFile::VoucherPages,
                             BookingFile::BookingList})
        EXPECT_EQ(BookingFileText(session, kind), QString());
    EXPECT_EQ(ReportBookText(session, ReportBook::Invoices), kInvoiceBookHeader + QStringLiteral("\r\n"));
    EXPECT_EQ(ReportBookText(session, ReportBook::ByBookings), kReportBookHeader + QStringLiteral("\r\n"));
    EXPECT_EQ(ReportBookText(session, ReportBook::ByReports), kReportBookClaimHeader + QStringLiteral("\r\n"));
}

TEST_F(Exports, TheBookingOfAReport)
{
    // Neither new booking has an account, so the 1200 list never shows them. Booking 7 is assigned
    // to GA07 and names its invoice, but is dated after booking 1. Booking 6's text holds "% 77"
    // literally and a 5, but no "5%".
    exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungstext, Buchungsbetrag, GAZuordnung, "
         "Verwendungszweck, Buchungsdatum) VALUES (6, '2026-03-09', 'Rabatt 50% 77', '1,00', '', 'Rabatt', "
         "'09.03.2026'), (7, '2026-03-07', 'RG 260301101 Rest', '2,00', 'GA07', 'Rest', '07.03.2026')");
    // `invoice` is a QVariant so the number can also be null or a text with wildcard characters.
    struct Case {
        const char* report;
        QVariant invoice;
        const char* booking;  // Buchungsdatum|Verwendungszweck|ID|Buchungsbetrag|GAZuordnung
    };
    // For GA09, booking 4 (10 Feb) and booking 5 (8 Mar) both hold 260303101, and the earlier one
    // wins.
    const Case cases[] = {
        // assigned: the first by Belegdatum, though another holds the number in its text
        {"GA07", 260301101, "05.03.2026|Teilzahlung\r\nGA07|1|12.345,67|GA07"},
        // not assigned: the first holding the invoice number, whoever it is assigned to
        {"GA08", 260302101, "08.03.2026|+Gutschrift|5|1.190,50|GA11"},
        {"GA09", 260303101, "10.02.2026|Privat|4|500,00|"},
        {"GA13", 260305101, ""},  // no booking at all
        {"GA10", 0, ""},           // invoice number 0 finds nothing, though every text holds a 0
        {"GA10", QVariant(), ""},
        {"GA10", QStringLiteral("5%"), ""},  // "%" matches itself: "5%" stands in no text, a 5 in one
        {"", QStringLiteral("% 77"), "09.03.2026|Rabatt|6|1,00|"},  // no report number: not the unassigned ones
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // A case with no booking expects an empty list, which joins to the empty string "".
        EXPECT_EQ(BookingOfReport(session, QLatin1String(c.report), c.invoice).join(u'|'),
                  QString::fromUtf8(c.booking));
    }
}

TEST_F(Exports, ATargetThatCannotBeWrittenIsAnErrorAndNoSuccess)
{
    // A folder that does not exist: nothing created. A folder in the file's
    // place: it stays as it was.
    const QString missing = dir.filePath(QStringLiteral("fehlt/export.csv"));
    const QString folder = dir.filePath(QStringLiteral("ordner"));
    // The folder gets content so that it cannot simply be replaced by the file.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inhalt")));
    for (const QString& path : {missing, folder}) {
        SCOPED_TRACE(path.toStdString());
        // Queues the error message each failing save must show, with the path in native
        // separators.
        const auto failed = [&] {
            dialogs.expectMessage(kListNotWritten.arg(QDir::toNativeSeparators(path)), kListErrorCaption,
                                  ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        };
        // The same target fails for three writers in turn: the accounting file, the booking list
        // and the report book by bookings. Each returns false after its error.
        dialogs.expectFile(kSaveListCaption, path);
        failed();
        EXPECT_FALSE(SaveBookingFile(session, BookingFile::Accounting));
        dialogs.expectFile(kSaveListCaption, path);
        failed();
        EXPECT_FALSE(SaveBookingFile(session, BookingFile::BookingList));
        dialogs.expectFile(kSaveListCaption, path);
        failed();
        EXPECT_FALSE(SaveReportBook(session, ReportBook::ByBookings));
        dialogs.verify();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inhalt")).isDir());

    // The files of the database folder likewise.
    for (const QString& name : {kAccountListFile, kInvoiceBookFile}) {
        const QString path = QDir(session.DbDir).filePath(name);
        // A folder is created where the database-folder file belongs. These saves show no file
        // dialog, only the error.
        ASSERT_TRUE(QDir().mkpath(path));
        dialogs.expectMessage(kListNotWritten.arg(QDir::toNativeSeparators(path)), kListErrorCaption,
                              ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        if (name == kAccountListFile)
            EXPECT_FALSE(SaveBookingFile(session, BookingFile::AccountList));
        else
            EXPECT_FALSE(SaveReportBook(session, ReportBook::Invoices));
        dialogs.verify();
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
}

// Checks the formatting helpers directly, with no session or seeded data.
TEST(ExportValues, MoneyDatesAndCharacters)
{
    struct Money {
        QVariant value;
        const char* text;
    };
    // Amounts get a decimal comma, no thousands separator and no trailing zeros: 1190.0 gives
    // "1190" and 1190.5 gives "1190,5". A null value gives an empty text.
    for (const Money& m : {Money{12345.67, "12345,67"}, Money{1190.0, "1190"}, Money{1190.5, "1190,5"},
                           Money{1234.56, "1234,56"}, Money{0.0, "0"}, Money{-0.05, "-0,05"}, Money{QVariant(), ""}})
        EXPECT_EQ(ExportMoney(m.value), QLatin1String(m.text));
    // With the second argument true the time is kept, except that midnight is dropped (see the
    // "00:00:00" case). Text that is no date comes back unchanged.
    EXPECT_EQ(ExportDate(QDateTime(QDate(2026, 3, 5), QTime(14, 30)), true), QStringLiteral("05.03.2026 14:30:00"));
    EXPECT_EQ(ExportDate(QDateTime(QDate(2026, 3, 5), QTime(14, 30))), QStringLiteral("05.03.2026"));
    EXPECT_EQ(ExportDate(QStringLiteral("2026-03-05 00:00:00"), true), QStringLiteral("05.03.2026"));
    EXPECT_EQ(ExportDate(QStringLiteral("kein Datum")), QStringLiteral("kein Datum"));
    // A date stored the German way is read as the stored reader reads it.
    EXPECT_EQ(ExportDate(QStringLiteral("5.3.26 14:30"), true), QStringLiteral("05.03.2026 14:30:00"));
    // Each ";" becomes "," and each CRLF, CR or LF becomes a single space, so "a;b\r\nc\rd\ne"
    // gives "a,b c d e".
    EXPECT_EQ(ExportValue(QStringLiteral("a;b\r\nc\rd\ne")), QStringLiteral("a,b c d e"));

    // What a spreadsheet would compute gets a "'"; numbers and other texts stay.
    struct Sheet {
        const char* text;
        const char* written;
    };
    // A leading "=", "+", "-", "@", tab or quote gets the guard. A CR becomes a space before the
    // check, so "\r=1+1" gives "' =1+1". Numbers in comma or dot form, a leading space, and an "="
    // later in the text stay as they are.
    for (const Sheet& c : {Sheet{"=HYPERLINK(\"http://x\",\"RG 4711\")", "'=HYPERLINK(\"http://x\",\"RG 4711\")"},
                           Sheet{"+49 341 1234", "'+49 341 1234"}, Sheet{"-Rabatt", "'-Rabatt"},
                           Sheet{"@SUMME(A1)", "'@SUMME(A1)"}, Sheet{"\t=1+1", "'\t=1+1"},
                           Sheet{"\r=1+1", "' =1+1"}, Sheet{"-", "'-"}, Sheet{"-9,90", "-9,90"},
                           Sheet{"+5", "+5"}, Sheet{"-1.234,56", "-1.234,56"}, Sheet{"-9.90", "-9.90"},
                           Sheet{"RG =4711", "RG =4711"}, Sheet{"", ""}, Sheet{" =1", " =1"},
                           Sheet{"\"=1+1\"", "'\"=1+1\""}, Sheet{"\"5\"", "'\"5\""}, Sheet{"RG \"A\"", "RG \"A\""}})
        EXPECT_EQ(SheetValue(QString::fromUtf8(c.text)), QString::fromUtf8(c.written)) << c.text;
    EXPECT_EQ(SheetField(QStringLiteral("-9,90"), ExportForm::Text), QStringLiteral("-9,90"));
    // The Money form formats by the amount rules first: -9.9 gives "-9,9".
    EXPECT_EQ(SheetField(-9.9, ExportForm::Money), QStringLiteral("-9,9"));
    // A date column's text that is no date is guarded as any text; dates stay.
    for (ExportForm form : {ExportForm::Date, ExportForm::DateTime}) {
        EXPECT_EQ(SheetField(QStringLiteral("=HEUTE()"), form), QStringLiteral("'=HEUTE()"));
        EXPECT_EQ(SheetField(QStringLiteral("\"=1+1\""), form), QStringLiteral("'\"=1+1\""));
        EXPECT_EQ(SheetField(QStringLiteral("offen"), form), QStringLiteral("offen"));
        // A real date in a date column is rewritten as dd.MM.yyyy.
        EXPECT_EQ(SheetField(QStringLiteral("2026-03-05"), form), QStringLiteral("05.03.2026"));
    }
    // The accounting program's file takes every text as it is.
    EXPECT_EQ(ExportField(QStringLiteral("=1+1"), ExportForm::Text), QStringLiteral("=1+1"));
    EXPECT_EQ(ExportField(QStringLiteral("\"=1+1\""), ExportForm::Text), QStringLiteral("\"=1+1\""));
    EXPECT_EQ(ExportField(QStringLiteral("=HEUTE()"), ExportForm::Date), QStringLiteral("=HEUTE()"));
    EXPECT_EQ(ExportField(QStringLiteral("=HEUTE()"), ExportForm::DateTime), QStringLiteral("=HEUTE()"));

    // Starting at -1 shows that ExportBytes sets the count rather than leaving it.
    int replaced = -1;
    // € has a byte, Ł and an emoji (one character, two UTF-16 units) have none,
    // nor has the C1 control U+0081; a "?" of the text is no replacement.
    EXPECT_EQ(ExportBytes(QStringLiteral("ä€Ł?") + QString::fromUcs4(U"\U0001F600") + QChar(0x81), replaced),
              QByteArray("\xe4\x80??" "??"));
    // Ł, the emoji (counted once though it is two UTF-16 units) and U+0081 make three. The text's
    // own "?" is not counted.
    EXPECT_EQ(replaced, 3);
}

}  // namespace
}  // namespace zav::billing
