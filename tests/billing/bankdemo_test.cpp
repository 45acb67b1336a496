// The demo statement through the whole chain, on the seeded configuration.
#include "billing/accountassignment.h"
#include "billing/bankimport.h"
#include "billing/statementcheck.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

// SetUp seeds two bookings that exist before any import, so every result list below starts with
// them.
class BankDemo : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        db::Database& db = session.database();
        // A cash payment and a manual booking, already with their accounts.
        db.exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                "Buchungsbetrag, Sollkonto, Habenkonto, ZTyp, GAZuordnung, Status) VALUES "
                "('2026-11-30', '30.11.2026', 'GA000009, Max Bar', 'GA000009, Max Bar', '200,00', '1000', '8400', "
                "'ZE', 'GA000009', 1), "
                "('2026-11-30', '30.11.2026', 'Manuelle Buchung', 'Manuelle Buchung', '', '1530', '1000', '', '', 1)");
    }
    // Renders each booking as date, text, amount, type, both accounts and status in ID order. By
    // SQL rules a NULL in any field makes the whole row NULL, which reads as an empty string; the
    // seeded manual booking therefore uses '' for its amount and type.
    QStringList bookings()
    {
        QStringList rows;
        QSqlQuery q = session.database().exec(
            "SELECT Belegdatum || '|' || Buchungstext || '|' || Buchungsbetrag || '|' || ZTyp || '|' || Sollkonto "
            "|| '|' || Habenkonto || '|' || Status FROM Buchungen_Lexware ORDER BY ID");
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }
};

// The chain runs in its fixed order: read the file, take the lines over, then import them as
// bookings.
TEST_F(BankDemo, TheDemoStatementBecomesBookingsWithAccountsAndASecondRunAddsNothing)
{
    const QString file = QStringLiteral(ZAV_DEMO_BANK_FILE);
    // The demo file holds six statement lines; all six are stored.
    const ReadRunResult read = ReadBankStatement(session, {file});
    EXPECT_EQ(read.stored, 6);
    EXPECT_EQ(TakeOverStatementLines(session).takenOver, 6);
    // The import reports its count in a message box, so the expected message is set before the
    // call and checked after it.
    dialogs.expectMessage("6", kImportCountCaption);
    const ImportResult imported = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(imported.added, 6);
    // The seeded samples: payments in 1210/8400, the broker commission 1800/1000, the bank's fee 4970/1210.
    // The booking text is the bank's text and the purpose joined.
    const QStringList expected{
        "2026-11-30|GA000009, Max Bar|200,00|ZE|1000|8400|1",
        "2026-11-30|Manuelle Buchung|||1530|1000|1",
        "2026-12-01|GUTSCHRIFTHUK-COBURG Schaden-Nr. 2026/481516 Gutachtenkosten GA000001; Rechnung 261109101|"
        "1.190,00|ZE|1210|8400|1",
        "2026-12-01|GUTSCHRIFTAnna Berger Rechnung 261110101 Gutachten GA000002|1.190,00|ZE|1210|8400|1",
        QString::fromUtf8("2026-12-03|GUTSCHRIFTAllianz Versicherungs-AG Sachverständigenkosten Schaden 2026-0815; "
                          "GA000003|450,00|ZE|1210|8400|1"),
        QString::fromUtf8("2026-12-05|GUTSCHRIFTRechtsanwälte Krüger & O'Neill Mandant Jens Krüger SV-Kosten "
                          "GA000004|734,50|ZE|1210|8400|1"),
        QString::fromUtf8("2026-12-07|ÜBERWEISUNGVermittlerprovision Autohaus Lange GA000005|120,00|ZA|1800|1000|1"),
        QString::fromUtf8("2026-12-08|ABSCHLUSSEntgelte Kontoführung Abrechnung 30.11.2026|9,90|ZA|4970|1210|1"),
    };
    // Comparing the joined lists as std::string makes a failure print both lists whole. Eight rows
    // are expected: the two seeded ones and the six imported.
    EXPECT_EQ(bookings().join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // The same file once more: every line is known, nothing is booked twice.
    ReadBankStatement(session, {file});
    // On the second read every line is already known: `present` counts all six and none is taken
    // over.
    const TakeOverResult again = TakeOverStatementLines(session);
    EXPECT_EQ(again.present, 6);
    EXPECT_EQ(again.takenOver, 0);
    dialogs.expectMessage("0", kImportCountCaption);
    EXPECT_EQ(ImportStatementBookings(session, 1).added, 0);
    dialogs.verify();
    // Still the two seeded bookings and the six from the first run.
    EXPECT_EQ(bookings().size(), 8);

    // Every line has its booking, and every type agrees with the statement's sign.
    dialogs.expectMessage("0", "korrigierte Buchungen aus dem Bankauszug :");
    // Returns the number of corrected bookings; zero means each statement line already had a
    // matching booking with the right type.
    EXPECT_EQ(CheckStatementAgainstBookings(session), 0);
    dialogs.verify();
}

// Two processes run the import program on one fresh base at the same time, not this fixture's
// session, so no seeded booking is present.
TEST(BankImportTwice, TwoWorkstationsImportingOneStatementAtOnceBookEachPaymentOnce)
{
    test::TempBase base;
    const QList<QList<QByteArray>> outputs = test::RunTwoAtOnce(
        QStringLiteral(ZAV_BANKIMPORT_EXE), {base.mainDb(), QStringLiteral(ZAV_DEMO_BANK_FILE), "5"}, 120000);
    ASSERT_EQ(outputs.size(), 2);
    // After both runs each of the four counts must be six: six stored lines, six bookings, every
    // line marked and every booking with status 1, so neither process booked a payment twice.
    db::Database db(base.mainDb());
    for (const char* sql : {"SELECT COUNT(*) FROM Bankauszug_Text", "SELECT COUNT(*) FROM Buchungen_Lexware",
                            "SELECT COUNT(*) FROM Bankauszug_Text WHERE Mark = 1",
                            "SELECT COUNT(*) FROM Buchungen_Lexware WHERE Status = 1"}) {
        QSqlQuery q = db.exec(QString::fromLatin1(sql));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 6) << sql;
    }
}

}  // namespace
}  // namespace zav::billing
