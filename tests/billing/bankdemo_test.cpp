// The demo statement through the whole chain, on the seeded configuration.
#include "billing/accountassignment.h"
#include "billing/bankimport.h"
#include "billing/statementcheck.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/sessionfixture.h"

#include <QProcess>
#include <QSqlQuery>

namespace zav::billing {
namespace {

class BankDemo : public test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        db::Database& db = session.database();
        // Sample bookings of an appraiser's office, in the order the office entered them.
        db.exec("DELETE FROM Musterbuchungen_Lexware");
        db.exec("INSERT INTO Musterbuchungen_Lexware (Verwendungszweck, Sollkonto, Habenkonto, Steuerschluessel) "
                "VALUES ('Schaden Gutachten GA000000 RE 000000000', '1200', '8400', '3'), "
                "('GA000000 Rechnung 000000000', '1200', '8400', '3'), "
                "('Kd-Nr. Rechnung Telefon', '4920', '1200', '9'), "
                "('Miete Büro', '4210', '1200', ''), "
                "('Vermittlerprovision', '1800', '1200', ''), "
                "('Kontoführungsentgelt', '4970', '1200', '')");
        // A cash payment and a manual booking, already with their accounts.
        db.exec("INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                "Buchungsbetrag, Sollkonto, Habenkonto, ZTyp, GAZuordnung, Status) VALUES "
                "('2026-11-30', '30.11.2026', 'GA000009, Max Bar', 'GA000009, Max Bar', '200,00', '1000', '8400', "
                "'ZE', 'GA000009', 1), "
                "('2026-11-30', '30.11.2026', 'Manuelle Buchung', 'Manuelle Buchung', '', '1530', '1000', '', '', 1)");
    }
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

TEST_F(BankDemo, TheDemoStatementBecomesBookingsWithAccountsAndASecondRunAddsNothing)
{
    const QString file = QStringLiteral(ZAV_DEMO_BANK_FILE);
    const ReadRunResult read = ReadBankStatement(session, {file});
    EXPECT_EQ(read.stored, 8);
    EXPECT_EQ(TakeOverStatementLines(session).takenOver, 8);
    dialogs.expectMessage("8", kImportCountCaption);
    const ImportResult imported = ImportStatementBookings(session, 1);
    dialogs.verify();
    EXPECT_EQ(imported.added, 8);
    const QStringList expected{
        "2026-11-30|GA000009, Max Bar|200,00|ZE|1000|8400|1",
        "2026-11-30|Manuelle Buchung|||1530|1000|1",
        "2026-12-01|GUTSCHRIFT|1.190,00|ZE|1200|8400|1",
        "2026-12-01|GUTSCHRIFT|1.190,00|ZE|1200|8400|1",
        "2026-12-02|LASTSCHRIFT|45,90|ZA|4920|1200|1",
        "2026-12-03|GUTSCHRIFT|450,00|ZE|1200|8400|1",
        "2026-12-04|DAUERAUFTRAG|850,00|ZA|4210|1200|1",
        "2026-12-05|GUTSCHRIFT|734,50|ZE|1200|8400|1",
        QString::fromUtf8("2026-12-07|ÜBERWEISUNG|120,00|ZA|1800|1200|1"),
        "2026-12-08|ABSCHLUSS|9,90|ZA|4970|1200|1",
    };
    EXPECT_EQ(bookings().join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // The same file once more: every line is known, nothing is booked twice.
    ReadBankStatement(session, {file});
    const TakeOverResult again = TakeOverStatementLines(session);
    EXPECT_EQ(again.present, 8);
    EXPECT_EQ(again.takenOver, 0);
    dialogs.expectMessage("0", kImportCountCaption);
    EXPECT_EQ(ImportStatementBookings(session, 1).added, 0);
    dialogs.verify();
    EXPECT_EQ(bookings().size(), 10);

    // Every line has its booking, and every type agrees with the statement's sign.
    dialogs.expectMessage("0", "korrigierte Buchungen aus dem Bankauszug :");
    EXPECT_EQ(CheckStatementAgainstBookings(session), 0);
    dialogs.verify();
}

TEST(BankImportTwice, TwoWorkstationsImportingOneStatementAtOnceBookEachPaymentOnce)
{
    test::TempBase base;
    {
        db::Database db(base.mainDb());
        db.exec("INSERT INTO Musterbuchungen_Lexware (Verwendungszweck, Sollkonto, Habenkonto) "
                "VALUES ('Gutschrift', '1200', '8400')");
    }
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(ZAV_BANKIMPORT_EXE), {base.mainDb(), QStringLiteral(ZAV_DEMO_BANK_FILE), "5"});
    }
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForStarted(10000));
        while (!p->canReadLine())
            ASSERT_TRUE(p->waitForReadyRead(20000)) << p->readAllStandardError().toStdString();
        ASSERT_EQ(p->readLine().trimmed(), "ready");
    }
    for (QProcess* p : {&first, &second})
        p->write("go\n");
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    db::Database db(base.mainDb());
    for (const char* sql : {"SELECT COUNT(*) FROM Bankauszug_Text", "SELECT COUNT(*) FROM Buchungen_Lexware",
                            "SELECT COUNT(*) FROM Bankauszug_Text WHERE Mark = 1",
                            "SELECT COUNT(*) FROM Buchungen_Lexware WHERE Status = 1"}) {
        QSqlQuery q = db.exec(QString::fromLatin1(sql));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 8) << sql;
    }
}

}  // namespace
}  // namespace zav::billing
