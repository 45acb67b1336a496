/*
 * Exercises the case-file customer operations against the fixture's session and scripted dialogs:
 * new case, customer deletion, current-report deletion, the new-customer input box and posting.
 * Each test seeds the main database through its own Database connection before connect() opens the
 * session, so the session's tables open with the seeded rows. Dialog answers are queued with
 * dialogs.expectMessage in the order the code asks them, and dialogs.verify checks them.
 * DeleteCustomersTest adds a fixed set of customers and reports. It compares a sorted snapshot of
 * every report-bearing row before and after each call.
 */
#include "casefile/customers.h"

#include "casefile/reportnumbers.h"
#include "casefile/reportselection.h"
#include "core/invoicenumber.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/tablebycomponent.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The question begins with a space and ends with a colon. The tests append a space and the
// customer's display name to it, as kNewCaseQuestion + " Berger" for customer 8 below.
const QString kNewCaseQuestion =
    QStringLiteral(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder Gutachten/Rechnung anlegen :");

// Fixes the clock and the current user before each test, so the invoice numbers and print dates
// that NewCase writes are the same on every run.
class CustomersTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        session.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 30)); };
        session.CurrentUserId = 3;
    }

    // Must run after all seeding, because the tests insert through a separate connection first.
    // The picture database must be attached as gaPic0, since later SQL names its tables with that
    // prefix.
    void connect()
    {
        session.ConnectDatabase();
        ASSERT_EQ(session.pictureDatabase(), "gaPic0");
    }

    // Looks up a session table by its component name, such as "Kunden" or "gafelder1".
    Table& t(const char* component)
    {
        return session.table(zav::test::TableByComponent(QString::fromLatin1(component)));
    }

    // Runs the SQL on the session's own connection, which also sees that connection's temp tables.
    // Returns the first column of each row as text; a query with no rows gives an empty list.
    QStringList column(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    // The last report number handed out, as stored under LAST_GA_NR; 0 while nothing has been
    // drawn.
    int counter() { return GetLastGANr(session); }
};

TEST_F(CustomersTest, ANewCaseForBergerGetsTheNextNumberAndTheClient)
{
    // Customer 8 is the client. GA000040 is an earlier report that must end up in the merge table
    // as the report that was current before.
    Database db(session.MainDbFile);
    db.exec("INSERT INTO Kunden (KundenNr, Firma_AST, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
            "Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, Ort_AST) VALUES "
            "(8, '', 'Herr', 'Jan', 'Berger', 'Hauptstr. 1', '50667', 'Köln')");
    db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Nachname_Anspruchsteller_AST) VALUES ('GA000040', 8, "
            "'Vorher')");
    // With the counter at 41, the next draw gives 42, so the new case is VG000042.
    db.exec("UPDATE System SET WertInteger = 41 WHERE Feld = 'LAST_GA_NR'");
    connect();
    dialogs.expectMessage(kNewCaseQuestion + " Berger", "??????", Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(NewCase(session));
    dialogs.verify();

    EXPECT_EQ(counter(), 42);
    QSqlQuery q = session.database().exec(
        "SELECT KundenNr, Rechnungsnummer, DruckDatum, Firma_AG, Anrede_AG, Vorname_AG, Nachname_AG, Strasse_Nr_AG, "
        "Postleitzahl_AG, Ort_AG, Status FROM gafelder1 WHERE GutachtenNr = 'VG000042'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 8);
    EXPECT_EQ(q.value(1).toInt(), 260305301);
    // DruckDatum is the fixed clock's day in ISO form.
    EXPECT_EQ(q.value(2).toString(), "2026-03-05");
    const QStringList client{q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                             q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                             q.value(9).toString()};
    // The customer's AST fields are copied into the case's AG fields in this order: company,
    // salutation, first name, last name, street, postcode, town.
    EXPECT_EQ(client, (QStringList{"", "Herr", "Jan", "Berger", "Hauptstr. 1", "50667", "Köln"}));
    // A new case starts with no status.
    EXPECT_TRUE(q.value(10).isNull());
    // The new case is the current report; the merge table holds the report current before.
    EXPECT_EQ(session.CurrentGutachtenNr, "VG000042");
    EXPECT_EQ(session.CurrentKundenNr, 8);
    EXPECT_EQ(t("gafelder1").value("GutachtenNr").toString(), "VG000042");
    // The customer list is left filtered to the new case's customer.
    EXPECT_EQ(t("Kunden").filter().describe(), "KundenNr = 8");
    EXPECT_EQ(column("SELECT GutachtenNr FROM gaFelderDruck"), QStringList{"GA000040"});
}

TEST_F(CustomersTest, NoNewCaseWithoutACustomerOrWhenTheUserSaysNo)
{
    connect();
    // With no customer row there is nothing to ask about, so NewCase refuses before the question.
    dialogs.expectMessage("Bitte wählen Sie zuerst einen Kunden aus.", "Vorgang Neu");
    EXPECT_FALSE(NewCase(session));
    // The company value ends in a space, yet the expected question below joins company and last
    // name with a single space.
    Database(session.MainDbFile).exec("INSERT INTO Kunden (Firma_AST, Nachname_Anspruchsteller_AST) VALUES "
                                      "('Autohaus ', 'Adam')");
    // Reopening lets the session's table see the row inserted through the other connection.
    t("Kunden").reopen();
    dialogs.expectMessage(kNewCaseQuestion + " Autohaus Adam", "??????", Buttons::YesNo, Answer::No);
    EXPECT_FALSE(NewCase(session));
    dialogs.verify();
    // Neither the refusal nor the No draws a number or stores a case.
    EXPECT_EQ(counter(), 0);
    EXPECT_TRUE(column("SELECT Nr FROM gafelder1").isEmpty());
}

TEST_F(CustomersTest, WhenTheDaysInvoiceNumbersAreGoneNoCaseAndNoNumberIsTaken)
{
    Database db(session.MainDbFile);
    db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES ('Adam')");
    // Stores invoice numbers 260305301 through 260305399. This is the number the first test's case
    // received under the same clock, plus the 98 after it, so all of them are taken.
    for (int c = 1; c <= 99; ++c)
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES (?, ?)",
                {QStringLiteral("GA%1").arg(c, 6, 10, QLatin1Char('0')), 260305300 + c});
    connect();
    dialogs.expectMessage(kNewCaseQuestion + " Adam", "??????", Buttons::YesNo, Answer::Yes);
    // After the Yes, the exhausted-numbers notice comes instead of a new case.
    dialogs.expectMessage(zav::core::kInvoiceNumbersExhausted, zav::core::kInvoiceNumberCaption);
    EXPECT_FALSE(NewCase(session));
    dialogs.verify();
    // The counter stays at 0 and only the 99 seeded rows exist, so no report number is used up
    // when no invoice number can be given.
    EXPECT_EQ(counter(), 0);
    EXPECT_EQ(column("SELECT count(*) FROM gafelder1"), QStringList{"99"});
}

TEST_F(CustomersTest, ANewCaseThatCannotBeStoredUsesUpNoNumber)
{
    Database db(session.MainDbFile);
    db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES ('Adam')");
    db.exec("UPDATE System SET WertInteger = 41 WHERE Feld = 'LAST_GA_NR'");
    // The trigger makes every insert into gafelder1 fail with an error.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON gafelder1 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    connect();
    dialogs.expectMessage(kNewCaseQuestion + " Adam", "??????", Buttons::YesNo, Answer::Yes);
    EXPECT_THROW(NewCase(session), DbError);
    dialogs.verify();
    // The counter is still 41 after the DbError, so the failed insert leaves no number drawn.
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(t("gafelder1").recordCount(), 0);
}

// Two customers selected, 1 with three reports and 2 with none; customer 3 stays.
class DeleteCustomersTest : public CustomersTest {
protected:
    // The "reports changed" notices that go out, each with its report numbers sorted.
    QList<QStringList> notices;
    // Records each reportsChanged notice. Sorting the numbers makes the checks independent of the
    // order in which they are emitted.
    void listenForNotices()
    {
        QObject::connect(&session.changes, &zav::core::ChangeNotifier::reportsChanged,
                         [this](QStringList numbers) {
                             numbers.sort();
                             notices << numbers;
                         });
    }

    // Customer 1 owns three reports, one of them with the VG prefix. Customer 3 owns GA000004 and
    // customer 2 owns none. Invoice numbers 11 to 14 follow the reports in order.
    void SetUp() override
    {
        CustomersTest::SetUp();
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Berger'), (2, 'Adam'), "
                "(3, 'Bleibt')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer) VALUES ('GA000001', 1, 11), "
                "('GA000002', 1, 12), ('VG000003', 1, 13), ('GA000004', 3, 14)");
        // Each report gets one row in every table that refers to it: history, the photo tables of
        // the main and the picture database, mails and bookings.
        for (const char* ga : {"GA000001", "GA000002", "VG000003", "GA000004"}) {
            const QString nr = QString::fromLatin1(ga);
            db.exec("INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis) VALUES (?, 'Auftrag')", {nr});
            for (const char* table : {"tblBilderBLOB2k", "tblBilderUC", "gaPic0.tblBilderUC",
                                      "gaPic0.tblBilderBLOB2ktmp", "gaPic0.tblBilderBLOB2k"})
                db.exec(QStringLiteral("INSERT INTO %1 (Ganummer) VALUES (?)").arg(QString::fromLatin1(table)), {nr});
            db.exec("INSERT INTO EmailSent (GANr) VALUES (?)", {nr});
            db.exec("INSERT INTO Buchungen_Lexware (GAZuordnung) VALUES (?)", {nr});
        }
        // One document per history row, sharing its id, so documents belong to events rather than
        // to reports.
        db.exec("INSERT INTO Dokumente (id, Dokumentpfad) SELECT id, 'x.pdf' FROM Regulierungsverlauf");
        // Invoice items exist only for invoice 11 of customer 1 and invoice 14 of customer 3.
        db.exec("INSERT INTO Rechnungsdetails (Rechnungsnummer) VALUES (11), (14)");
        connect();
        // The working photo table is the connection's own.
        for (const char* ga : {"GA000001", "GA000002", "VG000003", "GA000004"})
            for (const char* suffix : {"", "RP", "DOC"})
                session.database().exec("INSERT INTO temp.tblBilderBLOB2ktmp (Ganummer) VALUES (?)",
                                        {QString::fromLatin1(ga) + QString::fromLatin1(suffix)});
    }

    // Every row of every table that names a report, as "table:number".
    QStringList reportRows()
    {
        QStringList rows;
        const QStringList sources{
            "SELECT 'gafelder1:' || GutachtenNr FROM gafelder1",
            "SELECT 'Kunden:' || KundenNr FROM Kunden",
            "SELECT 'Regulierungsverlauf:' || GutachtenNr FROM Regulierungsverlauf",
            "SELECT 'tblBilderBLOB2k:' || Ganummer FROM main.tblBilderBLOB2k",
            "SELECT 'tblBilderBLOB2ktmp:' || Ganummer FROM temp.tblBilderBLOB2ktmp",
            "SELECT 'tblBilderUC:' || Ganummer FROM main.tblBilderUC",
            "SELECT 'gaPic0.tblBilderUC:' || Ganummer FROM gaPic0.tblBilderUC",
            "SELECT 'gaPic0.tblBilderBLOB2ktmp:' || Ganummer FROM gaPic0.tblBilderBLOB2ktmp",
            "SELECT 'gaPic0.tblBilderBLOB2k:' || Ganummer FROM gaPic0.tblBilderBLOB2k",
            "SELECT 'Dokumente:' || count(*) FROM Dokumente",
            "SELECT 'EmailSent:' || count(*) FROM EmailSent",
            "SELECT 'Buchungen_Lexware:' || count(*) FROM Buchungen_Lexware",
            "SELECT 'Rechnungsdetails:' || count(*) FROM Rechnungsdetails",
        };
        // The counting queries add one "table:count" row each, so a removed row in those tables
        // shows up as a changed total.
        for (const QString& sql : sources)
            rows += column(sql);
        // Sorting makes two snapshots compare equal whatever order the queries return their rows
        // in.
        rows.sort();
        return rows;
    }
};

TEST_F(DeleteCustomersTest, DeletingTwoCustomersRemovesExactlyTheirReportsRows)
{
    const QStringList before = reportRows();
    // Makes GA000002 of customer 1 the current report, which the deletion must then replace.
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 1));
    ASSERT_TRUE(t("gafelder1").locate("GutachtenNr", "GA000002"));
    ASSERT_TRUE(SelectReport(session));
    // Unfilters the customer list so all three customers are in it, then places it on customer 1
    // again.
    t("Kunden").setFiltered(false);
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 1));
    dialogs.expectMessage(DeleteCustomersQuestion(2), "endgültig Löschen ?", Buttons::YesNo, Answer::Yes);
    // Drops the positions recorded so far, so only the deletion's progress is compared.
    progress.positions.clear();
    listenForNotices();
    // The ids are customer numbers. Customer 2 has no reports, yet its own row must still go.
    ASSERT_TRUE(DeleteCustomers(session, {1, 2}));
    dialogs.verify();
    // One notice for the whole call, holding only customer 1's reports; customer 3's GA000004 is
    // not touched.
    EXPECT_EQ(notices, (QList<QStringList>{{"GA000001", "GA000002", "VG000003"}}));
    EXPECT_EQ(DeleteCustomersQuestion(2), "Sie haben 2 Datensätze zum endgültigen Löschen ausgewählt! Sind Sie "
                                          "sicher, dass Sie alle ausgewählten Daten löschen wollen ?");

    QStringList gone;
    for (const QString& row : before)
        if (!reportRows().contains(row))
            gone << row;
    // Expected losses are both customer rows plus, for each of customer 1's three reports, its
    // rows in gafelder1, history, the main photo tables, the temp working table and the picture
    // database's tblBilderUC.
    QStringList expected{"Kunden:1", "Kunden:2"};
    for (const char* ga : {"GA000001", "GA000002", "VG000003"})
        for (const char* table : {"gafelder1", "Regulierungsverlauf", "tblBilderBLOB2k", "tblBilderBLOB2ktmp",
                                  "tblBilderUC", "gaPic0.tblBilderUC"})
            expected << QString::fromLatin1(table) + u':' + QString::fromLatin1(ga);
    expected.sort();
    EXPECT_EQ(gone, expected);
    // RP and DOC rows, the picture database's other tables, documents, mails,
    // bookings and invoice items stay.
    EXPECT_EQ(column("SELECT count(*) FROM temp.tblBilderBLOB2ktmp WHERE Ganummer LIKE 'GA000001%'"), QStringList{"2"});
    // Four documents were seeded, one per history row, and none is removed.
    EXPECT_EQ(column("SELECT count(*) FROM Dokumente"), QStringList{"4"});

    // The list stands on the customer after the current one; the deleted
    // current report is replaced by the first report left.
    EXPECT_EQ(t("Kunden").value("KundenNr").toInt(), 3);
    EXPECT_FALSE(t("gafelder1").isFiltered());
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000004");
    EXPECT_FALSE(progress.visible);
    // The expected positions are 0, then 50 and 100 for the two customers, then back to 0.
    EXPECT_EQ(progress.positions, (QVector<int>{0, 50, 100, 0}));
}

TEST_F(DeleteCustomersTest, AFailureMidwayDeletesNothing)
{
    const QStringList before = reportRows();
    // The picture database refuses the last report of customer 1.
    session.database().exec("CREATE TRIGGER gaPic0.refuse BEFORE DELETE ON tblBilderUC WHEN OLD.Ganummer = "
                            "'VG000003' BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    dialogs.expectMessage(DeleteCustomersQuestion(2), "endgültig Löschen ?", Buttons::YesNo, Answer::Yes);
    listenForNotices();
    // Customers come as {2, 1}, so the refused row is reached after other deletes have run. The
    // unchanged snapshot that follows shows that all of them are undone.
    EXPECT_THROW(DeleteCustomers(session, {2, 1}), DbError);
    dialogs.verify();
    EXPECT_EQ(reportRows(), before);
    // A deletion that fails sends no notice.
    EXPECT_TRUE(notices.isEmpty());
    // The progress is hidden even when the call ends in an exception.
    EXPECT_FALSE(progress.visible);
}

TEST_F(DeleteCustomersTest, NoDeletesNothingAndNoSelectionDeletesNothing)
{
    const QStringList before = reportRows();
    dialogs.expectMessage(DeleteCustomersQuestion(1), "endgültig Löschen ?", Buttons::YesNo, Answer::No);
    listenForNotices();
    // A No returns false and sends no notice.
    EXPECT_FALSE(DeleteCustomers(session, {1}));
    EXPECT_TRUE(notices.isEmpty());
    // Customer 1 is made current again, so the move after the empty deletion can be seen.
    ASSERT_TRUE(t("Kunden").locate("KundenNr", 1));
    dialogs.expectMessage(DeleteCustomersQuestion(0), "endgültig Löschen ?", Buttons::YesNo, Answer::Yes);
    // An empty selection still asks, with the count 0, and returns true after a Yes even though
    // nothing is deleted.
    EXPECT_TRUE(DeleteCustomers(session, {}));
    dialogs.verify();
    EXPECT_EQ(reportRows(), before);
    // Even so, the list moves on from customer 1 to customer 2.
    EXPECT_EQ(t("Kunden").value("KundenNr").toInt(), 2);
}

TEST_F(DeleteCustomersTest, DeletingTheCurrentReportDeletesItsRowOnlyAndChoosesTheNeighbour)
{
    ASSERT_TRUE(t("gafelder1").locate("GutachtenNr", "GA000002"));
    // Selecting happens before the snapshot, so it leaves no trace in the compared rows.
    SelectReport(session);
    const QStringList before = reportRows();
    // This question comes with an empty title.
    dialogs.expectMessage("Wollen Sie dieses Gutachten löschen ?", "", Buttons::YesNo, Answer::Yes);
    listenForNotices();
    ASSERT_TRUE(DeleteCurrentReport(session));
    dialogs.verify();
    EXPECT_EQ(notices, (QList<QStringList>{{"GA000002"}}));
    QStringList gone;
    for (const QString& row : before)
        if (!reportRows().contains(row))
            gone << row;
    // Only the gafelder1 row goes; the report's history, photo, mail and booking rows are kept.
    EXPECT_EQ(gone, QStringList{"gafelder1:GA000002"});
    // The report after the deleted one becomes current, in both the session and the report table.
    EXPECT_EQ(session.CurrentGutachtenNr, "VG000003");
    EXPECT_EQ(t("gafelder1").value("GutachtenNr").toString(), "VG000003");
}

TEST_F(CustomersTest, DeletingFromAnEmptyReportTableAsksNothing)
{
    connect();
    // With no report row the call returns false without asking; no message is expected.
    EXPECT_FALSE(DeleteCurrentReport(session));
    dialogs.verify();
}

TEST_F(CustomersTest, TheCustomerBoxHasItsEightRowsAndAppends)
{
    connect();
    const zav::core::InputBoxRequest r = NewCustomerRequest(session);
    QStringList rows;
    for (const zav::core::InputBoxRow& row : r.rows)
        rows << row.label + u'=' + row.fieldName;
    EXPECT_EQ(rows, (QStringList{"Anrede=Anrede_Anspruchsteller_AST", "Titel=Titel_Anspruchsteller_AST",
                                 "Vorname=Vorname_Anspruchsteller_AST", "Nachname=Nachname_Anspruchsteller_AST",
                                 "Strasse Nr=Strasse_AST", "Postleitzahl=Postleitzahl_AST", "Ort=Ort_AST",
                                 "Telefonnummer=Telefonnummer_AST"}));
    EXPECT_EQ(r.caption, "Bitte legen Sie den neuen Kunden an");
    EXPECT_EQ(r.okCaption, "Speichern");
    EXPECT_EQ(r.noCaption, "verwerfen");
    // The box targets the session's own Kunden table object.
    EXPECT_EQ(r.target, &t("Kunden"));
    EXPECT_EQ(r.targetCommandText, "Kunden");
    EXPECT_NE(r.saveMode, 1);
    EXPECT_EQ(r.hostPage, "TBS_Kundenliste");
}

TEST_F(CustomersTest, PostingTheCurrentCaseAndCustomerWritesWhatIsPending)
{
    Database db(session.MainDbFile);
    db.exec("INSERT INTO Kunden (Ort_AST) VALUES ('Bonn')");
    db.exec("INSERT INTO gafelder1 (GutachtenNr, Bearbeitung) VALUES ('GA000001', 'alt')");
    connect();
    // After connect, the report table stands on GA000001 and the customer table on the Bonn row.
    Table& reports = t("gafelder1");
    // A bound control hands over its text when the table posts.
    QObject::connect(&reports, &Table::updatingRecord, &reports, [&reports] {
        if (reports.state() != Table::State::Browse)
            reports.setValue("Bearbeitung", "getippt");
    });
    // The typed text reaching the database shows that posting put the report table into an edit
    // state before updatingRecord fired. Both tables end in Browse.
    PostCurrentCaseAndCustomer(session);
    EXPECT_EQ(column("SELECT Bearbeitung FROM gafelder1"), QStringList{"getippt"});
    EXPECT_EQ(reports.state(), Table::State::Browse);
    EXPECT_EQ(t("Kunden").state(), Table::State::Browse);
    // The customer row, with nothing typed, keeps its stored town.
    EXPECT_EQ(column("SELECT Ort_AST FROM Kunden"), QStringList{"Bonn"});
}

TEST_F(CustomersTest, PostingWithoutRowsDoesNothing)
{
    connect();
    // Tables without rows must not make the post throw.
    EXPECT_NO_THROW(PostCurrentCaseAndCustomer(session));
}

}  // namespace
