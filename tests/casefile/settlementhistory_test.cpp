/*
 * Tests the settlement history functions: filtering and sorting the event list, showing an event's
 * documents, building the address text of a statement, adding, deleting and flagging events, and
 * stamping an event once a statement document has been made. SetUp adds the shared history rows,
 * replaces the insurer list, and adds documents for events 1 and 5 plus one booking. It then fixes
 * the session clock and user name before connecting, so the dates, due dates and contacts in the
 * expectations stay stable. Each test opens its own history view through view(), moves the report
 * cursor with chooseReport and checks rows through count() or direct SQL.
 */
#include "casefile/settlementhistory.h"

#include "casefile/insurers.h"
#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/fakelettermaker.h"
#include "support/historyrows.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

using namespace zav::casefile;
using zav::test::FakeLetterMaker;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// Fixed time returned by the session clock; every date the code takes as today comes from this
// value.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30));

class SettlementHistoryTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        Database db(session.MainDbFile);
        zav::test::AddHistoryRows(db);
        db.exec("DELETE FROM Versicherungen");
        // The whole insurer list is replaced, so lookups by name see only these three rows.
        db.exec("INSERT INTO Versicherungen (Versicherung, \"Strasse VG\", \"Postleitzahl VG\", \"Ort VG\") VALUES "
                "('Allianz Versicherungs-AG Köln', 'Kaiser-Wilhelm-Ring 31', '50672', 'Köln'),"
                "('HUK-Coburg', 'Bahnhofsplatz 1', '96450', 'Coburg'),"
                "('Gothaer Allgemeine', 'Gothaer Allee 1', '50969', 'Köln')");
        // Event 1 has two documents and event 5 has one, so deleting event 1 must leave exactly
        // one document row.
        db.exec("INSERT INTO Dokumente (id, Dokumentpfad) VALUES (1, '/akten/a.pdf'), (1, '/akten/b.pdf'), "
                "(5, '/akten/c.pdf')");
        // A booking whose key is the number of the event deleted below.
        db.exec("INSERT INTO Buchungen_Lexware (ID, GAZuordnung, ZTyp) VALUES (1, 'GA000001', 'ZE')");
        session.clock = [] { return kNow; };
        session.CurrentUserName = "Petra Sommer";
        // The clock and user name are set before connecting, and every row above is already in the
        // file, so the tables opened on connect hold them.
        session.ConnectDatabase();
    }

    Table& reports() { return session.table(zav::db::kReports); }

    void chooseReport(const QString& gaNr) { ASSERT_TRUE(reports().locate("GutachtenNr", gaNr)); }

    // The ids of a view's rows, in its order.
    static QList<int> ids(Table& t)
    {
        QList<int> result;
        // Walks the view from first to eof, which leaves its cursor at the end.
        for (t.first(); !t.eof(); t.next())
            result << t.value("id").toInt();
        return result;
    }

    int count(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        // Returns -1 when the query yields no row, so a missing row can be told apart from a count
        // of 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<Table> view(const zav::db::TableName& name = zav::db::kSettlementHistory)
    {
        // A separate table on the history view or another named view, opened at once; the caller
        // owns it.
        auto t = std::make_unique<Table>(session.database(), name.sql());
        t->open();
        return t;
    }
};

TEST_F(SettlementHistoryTest, TheListsFilterTheTenRows)
{
    auto history = view();
    struct Case {
        const char* what;
        std::function<void()> apply;
        QList<int> expected;
    };
    auto documents = view(zav::db::kHistoryDocuments);
    // The cases run in order and share one view, so each starts from the filter the previous case
    // left. The Mahnung case relies on GA000001 having been chosen by the case before it.
    const Case cases[] = {
        {"open events", [&] { ShowOpenEvents(*history); }, {1, 3, 5, 7}},
        {"done ones too", [&] { ShowOnlyOpenEvents(*history, false); }, {1, 3, 4, 5, 6, 7}},
        {"only open again", [&] { ShowOnlyOpenEvents(*history, true); }, {1, 3, 5, 7}},
        {"to-dos", [&] { ShowToDos(*history); }, {8}},
        {"GA000001 Emailversand",
         [&] {
             chooseReport("GA000001");
             ShowReportHistory(session, *history, *documents, "Emailversand");
         },
         {2, 3}},
        {"GA000001 Mahnung", [&] { ShowReportHistory(session, *history, *documents, "Mahnung"); }, {1}},
        {"GA000002 without a type",
         [&] {
             chooseReport("GA000002");
             ShowReportHistory(session, *history, *documents, "");
         },
         {7}},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_EQ(ids(*history), c.expected) << c.what;
    }

    // The first event's documents come with the report's history.
    chooseReport("GA000001");
    // Showing a report's history also shows the current event's documents; event 1 has the two
    // added in SetUp.
    ShowReportHistory(session, *history, *documents, "Mahnung");
    EXPECT_EQ(documents->recordCount(), 2);
    ShowReportHistory(session, *history, *documents, "Stellungnahme");
    history->first();
    ShowEventDocuments(*history, *documents);
    EXPECT_EQ(documents->recordCount(), 0);
}

TEST_F(SettlementHistoryTest, TitleClicksSortAndEndOnTheLastRow)
{
    auto history = view();
    // The last argument decides whether only open events stay. With false, the six open and done
    // events are sorted; with true, only the four open ones remain and the cursor ends on the last
    // row.
    SortOpenEvents(*history, "Ereignis", false);
    EXPECT_EQ(ids(*history), (QList<int>{7, 8 - 8 + 5, 3, 1, 6, 4}.mid(0, 0) + QList<int>{7, 5, 3, 1, 6, 4}));
    SortOpenEvents(*history, "Ereignis", true);
    EXPECT_EQ(history->recNo(), history->recordCount() - 1);
    EXPECT_EQ(ids(*history), (QList<int>{7, 5, 3, 1}));
}

TEST_F(SettlementHistoryTest, AddressTextsOfEveryAddressee)
{
    // Gives GA000001 a lawyer address and a holder address, then reopens the reports so the table
    // reads them.
    session.database().exec(
        "UPDATE gafelder1 SET Firma_RA = 'Kanzlei Roth', Anrede_RA = 'Herr', Vorname_RA = 'Martin', "
        "Nachname_RA = 'Roth', Strasse_Nr_RA = 'Ring 4', Postleitzahl_RA = '50667', Ort_RA = 'Köln', "
        "Vorname_Halter = 'Anna', Nachname_Halter = 'Berger', Strasse_Halter = 'Weg 2', "
        "Postleitzahl_Halter = '50733', Ort_Halter = 'Köln' WHERE GutachtenNr = 'GA000001'");
    reports().reopen();
    session.table(zav::db::kCustomers).locate("KundenNr", 1);
    // The address typed in the dialog, used only for SonstigeAdresse.
    const TypedAddress typed{"Autohaus Nord", "Frau", "Lea", "Lang", "Hafenstr. 9", "20457", "Hamburg"};
    const QString notFound = "Die Versicherung Zurich Insurance aus den DAT-Importdaten konnte nicht gefunden werden. "
                             "Legen Sie diese Versicherung in ZAV unter dem Reiter 'Gutachten'->'Versicherung' an oder "
                             "benennen Sie die gesuchte Versicherung wie im DAT-Datensatz.";
    struct Case {
        const char* what;
        StatementAddressee addressee;
        const char* insurer;  // the report's `Versicherung`
        QString expected;
        bool message = false;
    };
    // Insurers are looked up by the report's Versicherung. The first case finds the report's whole
    // name at the start of the insurer's name, and the second matches only on its first five
    // characters. With no match, a box is shown and the text is two line breaks and a blank.
    const Case cases[] = {
        {"lawyer", StatementAddressee::Anwalt, "", "Kanzlei Roth\nHerr Martin Roth\nRing 4\n50667 Köln"},
        {"insurer by its whole name", StatementAddressee::Versicherung, "Allianz Versicherungs-AG",
         "Allianz Versicherungs-AG Köln\nKaiser-Wilhelm-Ring 31\n50672 Köln"},
        {"insurer by its first five characters", StatementAddressee::Versicherung, "HUK-Coburg Allgemeine",
         "HUK-Coburg\nBahnhofsplatz 1\n96450 Coburg"},
        {"insurer not found", StatementAddressee::Versicherung, "Zurich Insurance", "\n\n ", true},
        {"holder", StatementAddressee::Halter, "", "Berger Transporte GmbH\nAnna Berger\nWeg 2\n 50733 Köln"},
        {"typed", StatementAddressee::SonstigeAdresse, "", "Autohaus Nord\nFrau Lea Lang\nHafenstr. 9\n20457 Hamburg"},
    };
    for (const Case& c : cases) {
        // The insurer name is bound, the reports are reopened and the report is located again on
        // each round, so the lookup sees the new value.
        session.database().exec("UPDATE gafelder1 SET Versicherung = ? WHERE GutachtenNr = 'GA000001'",
                                {QString::fromUtf8(c.insurer)});
        reports().reopen();
        chooseReport("GA000001");
        if (c.message)
            dialogs.expectMessage(notFound, "Unbekannte Versicherung ....");
        EXPECT_EQ(StatementAddressText(session, c.addressee, typed), c.expected) << c.what;
        dialogs.verify();
    }
}

TEST_F(SettlementHistoryTest, DeleteTakesTheEventAndItsDocumentsNeverABooking)
{
    auto history = view();
    chooseReport("GA000001");
    auto documents = view(zav::db::kHistoryDocuments);
    ShowReportHistory(session, *history, *documents, "Mahnung");
    ASSERT_EQ(history->value("id").toInt(), 1);

    dialogs.expectMessage("Wollen Sie dieses Ereignis löschen ?", "Wirklich Löschen ?", Buttons::YesNo, Answer::No);
    EXPECT_FALSE(DeleteHistoryEvent(session, *history));
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE id = 1"), 1);

    // After No has kept the event, Yes deletes event 1 together with its two documents. The other
    // event's document, the other nine events and the booking whose ID equals the event id all
    // stay.
    dialogs.expectMessage("Wollen Sie dieses Ereignis löschen ?", "Wirklich Löschen ?", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(DeleteHistoryEvent(session, *history));
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Dokumente WHERE id = 1"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Dokumente"), 1);  // the other event's document stays
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf"), 9);
    EXPECT_EQ(count("SELECT count(*) FROM Buchungen_Lexware WHERE ID = 1 AND GAZuordnung = 'GA000001'"), 1);
    EXPECT_TRUE(history->isEmpty());

    // An empty list asks nothing.
    EXPECT_FALSE(DeleteHistoryEvent(session, *history));
}

TEST_F(SettlementHistoryTest, AddingAnEventTakesTypeClaimantAndToday)
{
    auto history = view();
    auto documents = view(zav::db::kHistoryDocuments);
    chooseReport("GA000002");
    ShowReportHistory(session, *history, *documents, "Mahnung");
    // AddReportEvent appends an event of the given type to the current report, with the claimant
    // as contact, today's date and Erledigt false; its id lies above the ten seeded rows.
    const qint64 id = AddReportEvent(session, *history, "Mahnung");
    ASSERT_GT(id, 10);
    EXPECT_EQ(history->value("GutachtenNr").toString(), "GA000002");
    EXPECT_EQ(history->value("Typ").toString(), "Mahnung");
    EXPECT_EQ(history->value("Ansprechpartner").toString(), "Jens Krüger");
    EXPECT_EQ(history->value("Datum").toDate(), QDate(2026, 12, 14));
    EXPECT_FALSE(history->value("Erledigt").toBool());
    // The new event joins GA000002's Mahnung list after event 6.
    EXPECT_EQ(ids(*history), (QList<int>{6, int(id)}));

    // Documents: a new row is empty; the first click chooses the file, a second changes nothing.
    history->last();
    // AddEventDocument appends an empty document row keyed by the current event's id.
    AddEventDocument(*history, *documents);
    EXPECT_EQ(documents->value("id").toLongLong(), id);
    // An empty file name from the dialog stores nothing, and the call returns false.
    dialogs.expectFile("Bitte wählen Sie ein Dokument", "");
    EXPECT_FALSE(ChooseEventDocument(session, *history, *documents));
    EXPECT_TRUE(documents->value("Dokumentpfad").toString().isEmpty());
    dialogs.expectFile("Bitte wählen Sie ein Dokument", "/akten/GA000002/Schreiben.odt");
    EXPECT_TRUE(ChooseEventDocument(session, *history, *documents));
    EXPECT_EQ(documents->value("Dokumentpfad").toString(), "/akten/GA000002/Schreiben.odt");
    EXPECT_FALSE(ChooseEventDocument(session, *history, *documents));
}

TEST_F(SettlementHistoryTest, AnEventFromOutsideIsStoredWithBoundValues)
{
    HistoryEvent event;
    event.gutachtenNr = "GA000001";
    event.typ = "Emailversand";
    event.ereignis = "Email-Versand";
    // The note holds line breaks, a quote and a semicolon followed by SQL text. Reading it back
    // unchanged shows that the values are bound, not spliced into the statement.
    event.notiz = "Von: buero@sv-sommer.de\nBetreff: O'Brien; DROP TABLE Regulierungsverlauf";
    event.ansprechpartner = "Petra Sommer";
    event.datum = QDate(2026, 12, 14);
    // HistoryDueDate derives the due date from the event date; the stored Frist shows it falls
    // fourteen days later.
    event.frist = HistoryDueDate(event.datum);
    const qint64 id = AddHistoryEvent(session, event);
    QSqlQuery q = session.database().exec(
        "SELECT GutachtenNr, Typ, Ereignis, Notiz, Ansprechpartner, Datum, Frist, Erledigt, Telefon FROM "
        "Regulierungsverlauf WHERE id = ?",
        {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "GA000001");
    EXPECT_EQ(q.value(1).toString(), "Emailversand");
    EXPECT_EQ(q.value(2).toString(), "Email-Versand");
    EXPECT_EQ(q.value(3).toString(), event.notiz);
    EXPECT_EQ(q.value(4).toString(), "Petra Sommer");
    // Dates are stored as ISO text, Telefon as an empty string and Erledigt as 0.
    EXPECT_EQ(q.value(5).toString(), "2026-12-14");
    EXPECT_EQ(q.value(6).toString(), "2026-12-28");
    EXPECT_EQ(q.value(7).toInt(), 0);
    EXPECT_EQ(q.value(8).toString(), "");
}

TEST_F(SettlementHistoryTest, StatementIsStampedOnlyWhenTheDocumentWasMade)
{
    auto history = view();
    auto documents = view(zav::db::kHistoryDocuments);
    chooseReport("GA000002");
    ShowReportHistory(session, *history, *documents, "Stellungnahme");
    ASSERT_TRUE(history->isEmpty());

    // No document: the addressee is posted, nothing is stamped.
    FakeLetterMaker refused;
    // A letter maker result of -1 means no document was made, so ExportStatement returns false and
    // adds no Stellungnahme event.
    refused.result = -1;
    EXPECT_FALSE(ExportStatement(session, *history, "Kanzlei Roth\n...", refused));
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE Typ = 'Stellungnahme' AND "
                    "GutachtenNr = 'GA000002'"),
              0);

    // Made on an empty history: a new event; Feld1 was stored before the document was made.
    QString feld1Seen;
    FakeLetterMaker made;
    // during runs inside the letter maker's call, so feld1Seen holds Feld1 as the document saw it.
    made.during = [&] {
        QSqlQuery q = session.database().exec("SELECT Feld1 FROM gafelder1 WHERE GutachtenNr = 'GA000002'");
        feld1Seen = q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_TRUE(ExportStatement(session, *history, "HUK-Coburg\nBahnhofsplatz 1\n96450 Coburg", made));
    EXPECT_EQ(feld1Seen, "HUK-Coburg\nBahnhofsplatz 1\n96450 Coburg");
    // On an empty history the document gets an empty text and the label Standard-Stellungnahme1.
    // The new event's title is Stellungnahme with a trailing blank, and its due date is fourteen
    // days after today.
    EXPECT_EQ(made.texts, QStringList{""});
    EXPECT_EQ(made.labels, QStringList{"Standard-Stellungnahme1"});
    ASSERT_EQ(history->recordCount(), 1);
    EXPECT_EQ(history->value("Ereignis").toString(), "Stellungnahme ");
    EXPECT_EQ(history->value("Typ").toString(), "Stellungnahme");
    EXPECT_EQ(history->value("Frist").toDate(), QDate(2026, 12, 28));
    EXPECT_EQ(history->value("Ansprechpartner").toString(), "Petra Sommer");

    // On an existing event: date, due date, contact and type change, note and title stay.
    chooseReport("GA000001");
    ShowReportHistory(session, *history, *documents, "Mahnung");
    FakeLetterMaker again;
    EXPECT_TRUE(ExportStatement(session, *history, "x", again));
    // On an existing event, the document's text is that event's note.
    EXPECT_EQ(again.texts, QStringList{"erste Mahnung"});
    QSqlQuery q = session.database().exec(
        "SELECT Ereignis, Notiz, Datum, Frist, Ansprechpartner, Typ FROM Regulierungsverlauf WHERE id = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Postalische Mahnung 1 an Kunden");
    EXPECT_EQ(q.value(1).toString(), "erste Mahnung");
    EXPECT_EQ(q.value(2).toString(), "2026-12-14");
    EXPECT_EQ(q.value(3).toString(), "2026-12-28");
    EXPECT_EQ(q.value(4).toString(), "Petra Sommer");
    EXPECT_EQ(q.value(5).toString(), "Stellungnahme");
}

TEST_F(SettlementHistoryTest, DoneFlipContactAndToDos)
{
    auto history = view();
    ShowOpenEvents(*history);
    ASSERT_TRUE(history->locate("id", 5));
    // FilterReportOfEvent narrows the reports to the event's own report, which for event 5 is
    // GA000002.
    FilterReportOfEvent(session, *history);
    EXPECT_EQ(reports().recordCount(), 1);
    EXPECT_EQ(reports().value("GutachtenNr").toString(), "GA000002");

    // ToggleEventDone asks a question that matches the current state, either closing an open event
    // or reopening a done one. Only Yes writes Erledigt.
    dialogs.expectMessage("Wollen Sie diesen Vorgsng als 'Erledigt' markieren ? ", " Vorgsng schließen ? ",
                          Buttons::YesNo, Answer::No);
    EXPECT_FALSE(ToggleEventDone(session, *history));
    EXPECT_EQ(count("SELECT Erledigt FROM Regulierungsverlauf WHERE id = 5"), 0);
    dialogs.expectMessage("Wollen Sie diesen Vorgsng als 'Erledigt' markieren ? ", " Vorgsng schließen ? ",
                          Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(ToggleEventDone(session, *history));
    EXPECT_EQ(count("SELECT Erledigt FROM Regulierungsverlauf WHERE id = 5"), 1);
    dialogs.expectMessage("Wollen Sie diesen Vorgsng wieder als 'Offen' markieren ? ", " Vorgsng weiter bearbeiten ? ",
                          Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(ToggleEventDone(session, *history));
    EXPECT_EQ(count("SELECT Erledigt FROM Regulierungsverlauf WHERE id = 5"), 0);

    dialogs.expectMessage("Wollen Sie für diesen Vorgsng den Ansprechpartner eintragen ? ", " Vorgsng  bearbeiten  ",
                          Buttons::YesNo, Answer::Yes);
    // Yes writes the report's claimant as contact. A second call finds the same name already there
    // and returns false without asking.
    EXPECT_TRUE(TakeClaimantAsContact(session, *history));
    EXPECT_EQ(history->value("Ansprechpartner").toString(), "Jens Krüger");
    EXPECT_FALSE(TakeClaimantAsContact(session, *history));  // already the claimant: nothing asked

    // A to-do matches no report; its proposed contact is a single blank.
    auto toDos = view();
    ShowToDos(*toDos);
    FilterReportOfEvent(session, *toDos);
    EXPECT_EQ(reports().recordCount(), 0);
    dialogs.expectMessage("Wollen Sie für diesen Vorgsng den Ansprechpartner eintragen ? ", " Vorgsng  bearbeiten  ",
                          Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(TakeClaimantAsContact(session, *toDos));
    EXPECT_EQ(toDos->value("Ansprechpartner").toString(), " ");

    const qint64 id = AddToDo(session, *toDos);
    EXPECT_EQ(toDos->value("GutachtenNr").toString(), "ToDo");
    EXPECT_EQ(toDos->value("Typ").toString(), "ToDo");
    EXPECT_EQ(toDos->value("Datum").toDate(), QDate(2026, 12, 14));
    ShowToDos(*toDos);
    EXPECT_EQ(ids(*toDos), (QList<int>{8, int(id)}));
    ShowOpenEvents(*history);
    EXPECT_FALSE(ids(*history).contains(int(id)));
}

TEST_F(SettlementHistoryTest, StatusChangesOnlyAfterYes)
{
    chooseReport("GA000001");
    // The report's status is 2 beforehand; ChangeReportStatus writes the new value only after Yes.
    dialogs.expectMessage("Wollen Sie den Regulierungsstatus wirklich ändern ??", "Regulierungsstatus", Buttons::YesNo,
                          Answer::No);
    EXPECT_FALSE(ChangeReportStatus(session, 5));
    EXPECT_EQ(count("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000001'"), 2);
    dialogs.expectMessage("Wollen Sie den Regulierungsstatus wirklich ändern ??", "Regulierungsstatus", Buttons::YesNo,
                          Answer::Yes);
    EXPECT_TRUE(ChangeReportStatus(session, 5));
    EXPECT_EQ(count("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000001'"), 5);
}

TEST_F(SettlementHistoryTest, GridGuardCancelsARowWithoutReport)
{
    auto history = view();
    // A row typed straight into the grid has no report. GuardHistoryGrid shows a box, cancels the
    // insert and returns true, so nothing reaches the table.
    history->append();
    history->setValue("Ereignis", "getippt");
    dialogs.expectMessage("Bitte benutzen Sie die Schaltfläche >>Ereignis hinzufügen<< ", "Kein Zugriff ");
    EXPECT_TRUE(GuardHistoryGrid(session, *history));
    EXPECT_EQ(history->state(), Table::State::Browse);
    EXPECT_EQ(count("SELECT count(*) FROM Regulierungsverlauf WHERE Ereignis = 'getippt'"), 0);
    history->first();
    // On an existing row in browse state, the guard does nothing and returns false.
    EXPECT_FALSE(GuardHistoryGrid(session, *history));
}

}  // namespace
