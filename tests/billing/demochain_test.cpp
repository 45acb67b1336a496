// The demo as a newcomer meets it: a base made by `zav-setup --demo`, the
// shipped demo statement imported with "Bankauszug importieren", then "Alle
// Zahlungseingänge automatisch buchen" pays the demo's invoices.
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/outgoinginvoicespage.h"
#include "billing/reportfee.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zav::billing {
namespace {

class DemoChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A year other than the statement's: the demo's dates do not depend on it.
        QProcess setup;
        setup.start(QStringLiteral(ZAV_SETUP_EXE), {"--demo", dir.path(), "Demo", "2027"});
        ASSERT_TRUE(setup.waitForFinished(60000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        session.BaseDir = dir.path();
        session.AppDir = dir.path();
        session.SetDatabaseFolder(QDir(dir.path()).filePath("DB/Demo/2027"));
        session.ConnectDatabase();
    }

    // The first column of each row, one row a line.
    std::string rows(const QString& query)
    {
        QStringList out;
        QSqlQuery q = session.database().exec(query);
        while (q.next())
            out << q.value(0).toString();
        return out.join(u'\n').toStdString();
    }
    static std::string lines(const QStringList& expected) { return expected.join(u'\n').toStdString(); }

    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    test::RecordingProgress progress;
    core::Session session{dialogs, progress};
};

TEST_F(DemoChain, TheDemoStatementPaysTheDemoInvoices)
{
    const QString unpaid = "SELECT GutachtenNr || '|' || Rechnungsnummer || '|' || Druckdatum || '|' || Forderung || "
                           "'|' || Zahlunsstatus || '|' || Status || '|' || Nachname_RG FROM gafelder1 ORDER BY Nr";
    EXPECT_EQ(rows(unpaid), lines({"GA000001|261109101|2026-11-16|1190.0|0|7|Hoffmann",
                                         "GA000002|261110101|2026-11-17|1190.0|0|4|Berger",
                                         "GA000003|261112101|2026-11-19|535.5|0|7|Wagner",
                                         "GA000004|261116101|2026-11-23|734.5|0|6|O'Neill",
                                         "GA000005|261118101|2026-11-25|559.3|0|8|Schulz"}));

    BankImportPage import(session, dialogs);
    dialogs.expectFiles("Bankauszug lesen", {QStringLiteral(ZAV_DEMO_BANK_FILE)})
        .expectMessage("6", kImportCountCaption);
    import.BT_AccountImport->click();
    dialogs.verify();
    // The bank's text and the purpose make the booking text.
    EXPECT_EQ(rows("SELECT Buchungstext FROM Buchungen_Lexware WHERE Belegdatum = '2026-12-05'"),
              QString::fromUtf8("GUTSCHRIFTRechtsanwälte Krüger & O'Neill Mandant Jens Krüger SV-Kosten GA000004")
                  .toStdString());

    OutgoingInvoicesPage invoices(session, dialogs);
    invoices.Button18->click();
    dialogs.verify();

    // By invoice number, by claim number (the insurer paid the net amount only),
    // by report number; the broker's commission is an outgoing payment.
    EXPECT_EQ(rows("SELECT GutachtenNr || '|' || ifnull(Zahlungseingang, '') || '|' || Forderung || '|' || "
                   "Zahlunsstatus || '|' || Status || '|' || ifnull(Bank_ZE, '') || '|' || ifnull(Datum_ZE, '') "
                   "FROM gafelder1 ORDER BY Nr"),
              lines({"GA000001|1190.0|0.0|1|11|261109101 | 1.190,00 | 01.12.2026|2026-12-01",
                           "GA000002|1190.0|0.0|1|11|261110101 | 1.190,00 | 01.12.2026|2026-12-01",
                           "GA000003|450.0|85.5|0|10|2026-0815 | 450,00 | 03.12.2026|2026-12-03",
                           "GA000004|734.5|0.0|1|11|GA000004 | 734,50 | 05.12.2026|2026-12-05",
                           "GA000005|0.0|559.3|0|8||"}));
    EXPECT_EQ(rows("SELECT Belegdatum || '|' || ZTyp || '|' || ifnull(GAZuordnung, '') || '|' || "
                   "ifnull(Zahlungszuordnung, '') FROM Buchungen_Lexware ORDER BY ID"),
              lines({"2026-12-01|ZE|GA000001|261109101|0", "2026-12-01|ZE|GA000002|261110101|0",
                           "2026-12-03|ZE|GA000003|2026-0815|85.5", "2026-12-05|ZE|GA000004|GA000004|0",
                           "2026-12-07|ZA||", "2026-12-08|ZA||"}));
}

// "Gebühr berechnen" on a demo report gives the amounts it already has: the
// fee from the fee table (GA000004: the typed net fee) and its invoice items.
TEST_F(DemoChain, TheDemoFeesAreWhatTheFeeComputationGives)
{
    const QString fees = "SELECT GutachtenNr || '|' || Gebuehr_Netto || '|' || Gebuehr_Steuer || '|' || "
                         "Gebuehr_Brutto || '|' || Feld3 || '|' || Forderung FROM gafelder1 ORDER BY Nr";
    const std::string seeded = rows(fees);
    for (const char* report : {"GA000001", "GA000002", "GA000003", "GA000005"})
        EXPECT_TRUE(Calc_GA_Gebuehr(session, report, FeeMode::FeeTable)) << report;
    EXPECT_TRUE(Calc_GA_Gebuehr(session, "GA000004", FeeMode::TypedNet, "617,23"));
    EXPECT_EQ(rows(fees), seeded);
    EXPECT_EQ(seeded.substr(0, seeded.find('\n')), "GA000001|975.0|190.0|1190.0|1000,00|1190.0");
}

}  // namespace
}  // namespace zav::billing
