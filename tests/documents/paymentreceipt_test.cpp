/*
 * Tests the payment receipt PDF: which text blocks it prints, which booking supplies its payment
 * line, how its file name is built, and that a failure leaves no file. The fixture fills two
 * reports, bookings assigned by report number (one of them assigned to none), and a standard and a
 * second text profile. Each test picks a report with report(), calls PrintPaymentReceiptPdf and
 * reads the page's words back with pageText. ReportPayment and PaymentLine are also checked on
 * their own.
 */
#include "documents/paymentreceipt.h"

#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "support/pdfreadback.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

// Two reports, each with its bookings, and a standard profile of three blocks
// (one inactive, which the receipt takes all the same) beside another profile.
class PaymentReceiptTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Sachverstaendiger, Rechnungsnummer, Datum_ZE, "
                    "Nachname_Anspruchsteller_AST) VALUES "
                    "('GA000123', 'Berger', 260309101, '2026-03-05', 'Schäfer'), "
                    "('GA000124', 'Berger', 260309102, NULL, 'Meier')");
            // For GA000123, bookings 2 and 3 share the earliest Belegdatum, so the lower ID picks
            // 1234,50. Booking 1 is later but is the one Bank_ID names in the first test. Booking
            // 5 belongs to no report.
            db.exec("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungsdatum, Buchungsbetrag, GAZuordnung) "
                    "VALUES (1, '2026-03-06', '06.03.2026', '99,00', 'GA000123'), "
                    "(2, '2026-03-05', '05.03.2026', '1234,50', 'GA000123'), "
                    "(3, '2026-03-05', '05.03.2026', '1,00', 'GA000123'), "
                    "(4, '2026-03-07', '07.03.2026', '250,00', 'GA000124'), "
                    "(5, '2026-03-01', '01.03.2026', '7,00', '')");
            db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1), "
                    "(2, 'Anderes', 0)");
            // Profile 1 holds an active block with a marker, an inactive block and a Notizen block
            // with its own font, alignment, leading and margin. Profile 2's block must never
            // appear. <<Column>> markers are replaced with the report's values.
            db.exec("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, text, Schriftart, Justierung, "
                    "Schriftgrad, Zeilenabstand, Rand_Links) VALUES "
                    "(1, 'Textbaustein1', 'Textbaustein', 1, 'Quittung <<GutachtenNr>>', 'Helvetica-Bold', "
                    "'linksbündig', 14, 0, 40), "
                    "(2, 'Textbaustein2', 'Textbaustein', 1, 'Fremdprofil', 'Helvetica', '', 10, 0, 40), "
                    "(1, 'Textbaustein3', 'Textbaustein', 0, 'Anspruchsteller <<Nachname_Anspruchsteller_AST>>', "
                    "'Helvetica', '', 10, 0, 40), "
                    "(1, 'Notiz', 'Notizen', 1, 'Danke', 'Times-Roman', 'zentriert', 10, 12, 60)");
        }
        session.ConnectDatabase();
        // Tests look for files here, and the first test removes the folder to show that the print
        // makes it again.
        printDir = session.GlobalPaths.PrintDir;
    }

    // The words of the receipt's one page.
    QString pageText(const QString& path)
    {
        // Expects exactly one page and joins its words with single spaces, so runs of spaces in
        // the payment line collapse on the page.
        const QList<test::PdfPageText> pages = test::readPdfWords(path);
        EXPECT_EQ(pages.size(), 1);
        return pages.isEmpty() ? QString() : test::joinedWords(pages.front());
    }

    void report(const QString& number)
    {
        // An ASSERT in a void helper returns only from the helper, so a report that is not found
        // leaves the test running with its failure recorded.
        ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", number));
    }

    test::GermanLocale locale;
    QString printDir;
};

// Every block of the standard profile, the inactive one and the Notizen block included, is
// followed by the payment line, and profile 2's block is left out. Three blocks therefore give
// three payment lines.
TEST_F(PaymentReceiptTest, EveryBlockOfTheStandardProfileEndsWithTheReportsOwnPayment)
{
    report("GA000123");
    // A print folder that went missing is made again.
    ASSERT_TRUE(QDir(printDir).removeRecursively());
    const QString path = PrintPaymentReceiptPdf(session);
    // The name is the date part of Datum_ZE as year, month and day, then the appraiser, the report
    // number, "Rng", the invoice number and "Z1". The last progress status names the path.
    EXPECT_EQ(path, QDir(printDir).filePath("20260305-Berger-GA000123-Rng-260309101-Z1.pdf"));
    EXPECT_EQ(progress.statuses.value(progress.statuses.size() - 1), "Datei gespeichert unter " + path);
    // The first of its bookings by Belegdatum, then ID.
    const QString line = "Zahlungseingang am 05.03.2026 : 1234,50";
    EXPECT_EQ(pageText(path), "Quittung GA000123 " + line + " Anspruchsteller Schäfer " + line + " Danke " + line);

    // The next report gets its own payment, whatever row the bookings table stands on.
    report("GA000124");
    const QString next = PrintPaymentReceiptPdf(session);
    // GA000124 has a null Datum_ZE, so its date part is eight X.
    EXPECT_EQ(QFileInfo(next).fileName(), "XXXXXXXX-Berger-GA000124-Rng-260309102-Z1.pdf");
    EXPECT_EQ(pageText(next).count("Zahlungseingang am 07.03.2026 : 250,00"), 3);

    // The booking named in Bank_ID comes first.
    session.table(zav::db::kReports).editRecord({{"Bank_ID", 1}});
    // Bank_ID picks booking 1 although that booking is assigned to the other report and the
    // current report has one of its own. PaymentLine starts with a newline and puts two spaces
    // after "am".
    EXPECT_EQ(PaymentLine(ReportPayment(session)), "\nZahlungseingang am  06.03.2026 : 99,00");
    // A Bank_ID without its booking falls back to the assigned ones.
    session.table(zav::db::kReports).editRecord({{"Bank_ID", 77}});
    // No booking has ID 77, so the report's own assigned booking, 250,00, is taken.
    EXPECT_EQ(ReportPayment(session).Buchungsbetrag, "250,00");
}

// The demo's receipt profile is not the standard one; marked so, the receipt
// is its one (inactive) block with the payment line.
TEST_F(PaymentReceiptTest, TheDemoReceiptProfilePrintsOnceMarkedAsStandard)
{
    // Clears both tables so the demo seed is all there is; the seed marks its receipt profile as
    // not standard.
    session.database().exec("DELETE FROM Texte_GA");
    session.database().exec("DELETE FROM GA_Text_Profile");
    db::seedDemoRows(session.database());
    QSqlQuery profiles = session.database().exec(
        "SELECT Profil_Name || ':' || Standard_Profile FROM GA_Text_Profile ORDER BY ID");
    QStringList seeded;
    while (profiles.next())
        seeded << profiles.value(0).toString();
    EXPECT_EQ(seeded, (QStringList{"Haftpflicht:1", "Quittung:0"}));

    // The comparison gives 1 for the receipt profile and 0 for the other, which makes the receipt
    // profile the only standard one.
    session.database().exec("UPDATE GA_Text_Profile SET Standard_Profile = (Profil_Name = 'Quittung')");
    report("GA000123");
    const QString path = PrintPaymentReceiptPdf(session);
    EXPECT_EQ(pageText(path),
              QString::fromUtf8("Zahlungsbestätigung Für unser Gutachten GA000123 (Rechnung Nr. 260309101) bestätigen "
                                "wir den Eingang Ihrer Zahlung. Vielen Dank! Kfz-Sachverständigenbüro Südvorstadt, "
                                "Karl-Liebknecht-Straße 12a, 04107 Leipzig Zahlungseingang am 05.03.2026 : 1234,50"));
}

TEST_F(PaymentReceiptTest, AReportWithoutBookingGetsAnEmptyPaymentAndASecondRunReplacesTheFile)
{
    // With no booking, date and amount are both blank, leaving three spaces between "am" and the
    // colon.
    session.database().exec("DELETE FROM Buchungen_Lexware WHERE GAZuordnung = 'GA000124'");
    report("GA000124");
    EXPECT_EQ(PaymentLine(ReportPayment(session)), "\nZahlungseingang am   : ");
    const QString path = PrintPaymentReceiptPdf(session);
    EXPECT_EQ(pageText(path).count("Zahlungseingang am :"), 3);

    session.database().exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Buchungsbetrag, GAZuordnung) "
                            "VALUES ('2026-03-09', '09.03.2026', '80,00', 'GA000124')");
    // A second print for the same report goes to the same path and replaces the file without any
    // question, and the folder still holds only that file.
    EXPECT_EQ(PrintPaymentReceiptPdf(session), path);
    EXPECT_EQ(pageText(path).count("Zahlungseingang am 09.03.2026 : 80,00"), 3);
    EXPECT_EQ(QDir(printDir).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

TEST_F(PaymentReceiptTest, FileNamesArePlainNamesInThePrintFolder)
{
    // Path separators and dots are dropped from the appraiser, while hyphens, spaces, umlauts and
    // underscores stay. An appraiser made only of dots leaves an empty part between two dashes,
    // and an empty Datum_ZE gives eight X.
    struct Case {
        const char* appraiser;
        const char* datumZe;  // stored
        const char* expected;
    } cases[] = {
        {"Berger", "2026-02-01", "20260201-Berger-GA000123-Rng-260309101-Z1.pdf"},
        {"Berger", "", "XXXXXXXX-Berger-GA000123-Rng-260309101-Z1.pdf"},
        {"../Meier", "2026-03-05", "20260305-Meier-GA000123-Rng-260309101-Z1.pdf"},
        {"A/B", "2026-03-05", "20260305-AB-GA000123-Rng-260309101-Z1.pdf"},
        {"Dipl.-Ing. Jürgen Groß_2", "2026-03-05", "20260305-Dipl-Ing Jürgen Groß_2-GA000123-Rng-260309101-Z1.pdf"},
        {"..", "2026-03-05", "20260305--GA000123-Rng-260309101-Z1.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appraiser);
        report("GA000123");
        // An empty datumZe is written as a null QVariant rather than an empty string.
        session.table(zav::db::kReports).editRecord(
            {{"Sachverstaendiger", QString::fromUtf8(c.appraiser)},
             {"Datum_ZE", *c.datumZe ? QVariant(QString::fromUtf8(c.datumZe)) : QVariant()}});
        const QString path = PrintPaymentReceiptPdf(session);
        EXPECT_EQ(path, QDir(printDir).filePath(QString::fromUtf8(c.expected)));
        // For each case the file exists at that path, inside the print folder.
        EXPECT_TRUE(QFileInfo(path).isFile());
    }

    // The date part of day.month.year texts, with and without leading zeros.
    struct DateCase {
        const char* text;
        const char* part;
    } dates[] = {{"1.2.2026", "202621"}, {"01.02.2026", "20260201"}, {"", "XXXXXXXX"},
                 {"2026-02-01", "XXXXXXXX"}, {"1..2.2026", "202621"}, {"1.2.2026.5", "202621"}};
    // ReceiptDatePart reads day, month and year separated by dots and joins them as year, month
    // and day just as written, so parts without a leading zero stay one digit. Empty parts between
    // dots are skipped, parts past the third are ignored, and text without dots, such as the
    // stored ISO form, gives eight X.
    for (const DateCase& d : dates)
        EXPECT_EQ(ReceiptDatePart(d.text), d.part) << d.text;
}

// A zero font size or a marker naming no column makes the print throw, leaves the print folder
// empty and posts no progress status.
TEST_F(PaymentReceiptTest, ABadBlockOrMarkerWritesNoFile)
{
    report("GA000123");
    struct Case {
        QString label;
        QString update;
    } cases[] = {
        {"size 0", "UPDATE Texte_GA SET Schriftgrad = 0 WHERE name = 'Textbaustein3'"},
        {"unknown column", "UPDATE Texte_GA SET text = '<<GibtEsNicht>>' WHERE name = 'Textbaustein3'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Resets Textbaustein3 to a valid block first, so each case breaks it in one way only.
        session.database().exec("UPDATE Texte_GA SET Schriftgrad = 10, text = 'ok' WHERE name = 'Textbaustein3'");
        session.database().exec(c.update);
        EXPECT_ANY_THROW(PrintPaymentReceiptPdf(session));
        EXPECT_TRUE(QDir(printDir).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(progress.statuses.isEmpty());
}

}  // namespace
