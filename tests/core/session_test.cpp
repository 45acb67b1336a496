/*
 * Drives Session::ConnectDatabase against a temporary base from the fixture, whose session, base,
 * progress recorder, scripted dialogs and exit-code list the tests read afterwards. They cover
 * what a reconnect keeps and resets on the table components, the folders and picture database a
 * connect sets, and the progress and status reports it makes. They also cover how a connect fails.
 * A missing picture database or table throws a DbError. A missing or foreign main file either
 * shows a dialog and ends with code 1, or, with Refused::Throw, only throws.
 */
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/otherworkstation.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"
#include "support/tablebycomponent.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using zav::core::Session;
using zav::core::SessionExit;
using zav::db::Database;
using zav::db::DbError;
using zav::db::Filter;
using zav::db::Table;
using zav::test::CurrentDirGuard;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

// Every refused-connection dialog must carry this caption; RefusedConnectionTest pairs it with
// each case's cause text.
const QString kRefusedCaption = QStringLiteral("Fehler bei der Datenbankverbindung");

class SessionTest : public zav::test::SessionFixture {
protected:
    SessionTest()
    {
        // EveryConnectSetsThePrintAndReportFoldersOnce expects the connect's folders at
        // base.root() plus "/Druck" and "/GA" under this base.
        session.BaseDir = base.root() + u'/';
    }

    // Runs statements on the main database before the session connects.
    void seed(const QStringList& statements)
    {
        // A connection of its own on the main file, so the rows are in place before
        // session.ConnectDatabase opens the same file.
        Database db(base.mainDb());
        for (const QString& sql : statements)
            db.exec(sql);
    }

    qlonglong count(const QString& table)
    {
        // Counts through SQL rather than a session component, so no filter a test set on a
        // component changes the number; -1 stands for a query that gave no row.
        QSqlQuery q = Database(base.mainDb()).exec(QStringLiteral("SELECT count(*) FROM ") + table);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    void damage(const QString& file)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Replaces the file with 300 copies of a 19-byte block, 5700 bytes in all, so the file
        // exists but the refusal tests expect FileProblem::Foreign for it. The explicit length 19
        // is needed because the block starts with a zero byte, where a plain char-pointer
        // constructor would stop.
        f.write(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19).repeated(300));
    }

};

TEST_F(SessionTest, AReconnectKeepsSwitchedOnFiltersExceptTheInsurancesAndStandsOnTheFirstRow)
{
    seed({QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Berger'), "
                         "(2, 'Özdemir')"),
          QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000001', 1), ('GA000002', 1), "
                         "('GA000003', 2)")});
    // Counted before the session connects, so the unfiltered insurers after the reconnect can be
    // checked against it; at least two rows make the one-row Allianz filter a real narrowing.
    const qlonglong insurances = count(QStringLiteral("Versicherungen"));
    ASSERT_GE(insurances, 2);
    session.ConnectDatabase();

    Table& kunden = session.table(zav::db::kCustomers);
    Table& reports = session.table(zav::db::kReports);
    Table& versicherungen = session.table(zav::db::kInsurers);
    ASSERT_EQ(zav::core::SetFilterAndCount(kunden, Filter::eq(QStringLiteral("KundenNr"), 2)), 1);
    // Stands on the third of the three reports (zero-based 2, GA000003), so the reconnect's return
    // to row 0, GA000001, shows.
    reports.moveTo(2);
    ASSERT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000003"));
    ASSERT_EQ(zav::core::SetFilterAndCount(versicherungen, Filter::like(QStringLiteral("Versicherung"),
                                                                       QStringLiteral("Allianz"))),
              1);

    // A connect on an already connected session: the customers must keep their filter, the reports
    // go back to their first row and the insurers lose their filter.
    session.ConnectDatabase();

    EXPECT_EQ(&session.table(zav::db::kCustomers), &kunden) << "the components outlive the reconnect";
    EXPECT_TRUE(kunden.isFiltered());
    EXPECT_EQ(kunden.recordCount(), 1);
    EXPECT_EQ(kunden.value(QStringLiteral("Nachname_Anspruchsteller_AST")).toString(), QStringLiteral("Özdemir"));
    EXPECT_FALSE(reports.isFiltered());
    EXPECT_EQ(reports.recNo(), 0);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000001"));
    EXPECT_FALSE(versicherungen.isFiltered());
    EXPECT_EQ(versicherungen.recordCount(), insurances);
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(SessionTest, EveryConnectSetsThePrintAndReportFoldersOnce)
{
    // The second round is a connect on an already connected session; both rounds must give the
    // same two paths.
    for (int call = 1; call <= 2; ++call) {
        session.ConnectDatabase();
        EXPECT_EQ(session.GlobalPaths.PrintDir, base.root() + QStringLiteral("/Druck")) << "call " << call;
        EXPECT_EQ(session.GlobalPaths.ReportsDir, base.root() + QStringLiteral("/GA")) << "call " << call;
    }
}

TEST_F(SessionTest, TablesOpenInTheirConfiguredOrderAndSortsSetByTheUserAreLost)
{
    // The bookings go in out of date order; sorted by Belegdatum they read GA000002 (January),
    // GA000000 (February), GA000001 (March).
    seed({QStringLiteral("INSERT INTO Buchungen_Lexware (Belegdatum, GAZuordnung, ZTyp) VALUES "
                         "('2024-03-01', 'GA000001', 'ZE'), ('2024-01-15', 'GA000002', 'ZE'), "
                         "('2024-02-10', 'GA000000', 'ZA')"),
          QStringLiteral("DELETE FROM SKR03"),  // the seeded chart
          QStringLiteral("INSERT INTO SKR03 (Kontonummer, Name) VALUES ('8400', 'Erlöse'), ('1200', 'Bank'), "
                         "('1000', 'Kasse')"),
          QStringLiteral("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext) VALUES (3, 'c'), (1, 'z'), (2, 'a')")});
    session.ConnectDatabase();
    Table& bookings = session.table(zav::db::kBookings);
    Table& accounts = session.table(zav::db::kAccounts);
    Table& lines = session.table(zav::db::kStatementLines);
    // These user sorts would give the lines as 2, 3, 1 (a, c, z) and the accounts, by name
    // descending, as 1000, 8400, 1200 (Kasse, Erlöse, Bank).
    lines.setSort(QStringLiteral("Zeilentext"));
    accounts.setSort(QStringLiteral("Name DESC"));
    session.ConnectDatabase();

    EXPECT_EQ(zav::core::ColumnToStrings(bookings, QStringLiteral("GAZuordnung"), false),
              QStringList({QStringLiteral("GA000002"), QStringLiteral("GA000000"), QStringLiteral("GA000001")}))
        << "sorted by Belegdatum";
    EXPECT_EQ(zav::core::ColumnToStrings(accounts, QStringLiteral("Kontonummer"), false),
              QStringList({QStringLiteral("1000"), QStringLiteral("1200"), QStringLiteral("8400")}));
    EXPECT_EQ(zav::core::ColumnToStrings(lines, QStringLiteral("Zeilennr"), false),
              QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

TEST_F(SessionTest, TheProgressBarWalksItsPositionsAndIsHiddenAfterwards)
{
    session.ConnectDatabase();
    // Sixteen positions from 0 up to 99, then a final 0 that resets the bar; the bar is shown once
    // and hidden once.
    EXPECT_EQ(progress.positions, QVector<int>({0, 5, 10, 12, 15, 20, 30, 40, 50, 60, 70, 80, 90, 95, 99, 0}));
    EXPECT_EQ(progress.visibility, QVector<bool>({true, false}));
}

// A write that waits for another workstation says so in the status line
// meanwhile, and clears it when the wait is over.
TEST_F(SessionTest, AWaitForAnotherWorkstationShowsInTheStatusLine)
{
    session.ConnectDatabase();
    // Drops what the connect reported, so the check sees only the statuses of the one write.
    progress.statuses.clear();
    {
        // Exists only for this block, so the insert runs while it exists, and leaving the block
        // destroys it before the statuses are compared.
        zav::test::OtherWorkstation other(session.MainDbFile, 700);
        session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
    }
    // Exactly two updates: the wait notice, then an empty string that clears the line.
    EXPECT_EQ(progress.statuses,
              (QStringList{QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben, bitte "
                                          "warten …"),
                           QString()}));
}

TEST_F(SessionTest, AMissingPictureDatabaseFailsAfterEveryMainTableIsOpen)
{
    // Removing only the picture file lets the connect get through every main table before it
    // fails.
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPic0.mdb"))));
    try {
        session.ConnectDatabase();
        FAIL() << "the connect must fail";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(base.file(QStringLiteral("gaPic0.mdb"))));
    }
    // Each component is still open after the failure: the connect does not close what it opened.
    for (const QString& component : Session::tableComponents())
        EXPECT_TRUE(session.table(zav::test::TableByComponent(component)).isOpen()) << component.toStdString();
    EXPECT_FALSE(progress.visible);
    // No picture database was attached, and this failure ends no program, so exitCodes stays
    // empty.
    EXPECT_TRUE(session.pictureDatabase().isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(SessionTest, AMissingTableFailsTheConnectWithTheBarHidden)
{
    seed({QStringLiteral("DROP TABLE Texte_GA_All")});
    EXPECT_THROW(session.ConnectDatabase(), DbError);
    // kOffers is open and kTextBlocksSpare is not, so the connect stops at the dropped table
    // instead of going on to later ones.
    EXPECT_TRUE(session.table(zav::db::kOffers).isOpen());
    EXPECT_FALSE(session.table(zav::db::kTextBlocksSpare).isOpen());
    EXPECT_FALSE(progress.visible);
}

TEST_F(SessionTest, TheCurrentPictureDatabaseIsAttachedByItsConfiguredNumber)
{
    ASSERT_TRUE(QFile::copy(base.file(QStringLiteral("gaPic0.mdb")), base.file(QStringLiteral("gaPic3.mdb"))));
    // The System1 DBPIC row's WertInteger picks the file; pictureDatabase gives gaPic3 without the
    // .mdb that GetCurrentPicDBName includes.
    seed({QStringLiteral("UPDATE System SET WertInteger = 3 WHERE Feld = 'DBPIC' AND Typ = 'System1'")});
    session.ConnectDatabase();
    EXPECT_EQ(session.pictureDatabase(), QStringLiteral("gaPic3"));
    EXPECT_TRUE(session.database().isAttached(QStringLiteral("gaPic3")));
}

struct PicNameCase {
    const char* name;
    const char* setup;  // SQL run before the connect, may be empty
    const char* expected;
};

class PicDbNameTest : public SessionTest, public ::testing::WithParamInterface<PicNameCase> {};

TEST_P(PicDbNameTest, TheNameComesFromTheFirstDbpicRowAndLeavesSystemAsItWas)
{
    session.ConnectDatabase();
    if (*GetParam().setup)
        zav::core::SqlCommand(session, QString::fromUtf8(GetParam().setup));
    Table& uni = session.system();
    // Reopened after the setup statement and narrowed to the single LAST_GA_NR row, so the read
    // below must leave that filter and row in place.
    zav::core::ReopenAdoTable(uni);
    zav::core::SetFilterAndCount(uni, Filter::eq(QStringLiteral("Feld"), QStringLiteral("LAST_GA_NR")));

    EXPECT_EQ(session.GetCurrentPicDBName(), QString::fromUtf8(GetParam().expected));
    // A read does not touch the component a grid shows.
    EXPECT_TRUE(uni.isFiltered());
    EXPECT_EQ(uni.recordCount(), 1);
    EXPECT_EQ(uni.value(QStringLiteral("Feld")).toString(), QStringLiteral("LAST_GA_NR"));
}

// The seeded row gives gaPic0.mdb, a WertInteger of 12 gives gaPic12.mdb, and a second DBPIC row
// added later with 7 is ignored. With no System1 DBPIC row, whether its Typ changed or it was
// deleted, the name is "0.mdb" without the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, PicDbNameTest,
    ::testing::Values(
        PicNameCase{"Seeded", "", "gaPic0.mdb"},
        PicNameCase{"Numbered", "UPDATE System SET WertInteger = 12 WHERE Feld = 'DBPIC'", "gaPic12.mdb"},
        PicNameCase{"FirstRowWins",
                    "INSERT INTO System (Feld, Typ, WertText, WertInteger) VALUES ('DBPIC', 'System1', 'gaPicX', 7)",
                    "gaPic0.mdb"},
        PicNameCase{"OtherTypIgnored", "UPDATE System SET Typ = 'System2' WHERE Feld = 'DBPIC'", "0.mdb"},
        PicNameCase{"Missing", "DELETE FROM System WHERE Feld = 'DBPIC'", "0.mdb"}),
    [](const ::testing::TestParamInfo<PicNameCase>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    bool reconnect;  // the file goes bad after a first, good connect
    bool remove;     // removed instead of damaged
    const char* cause;
};

class RefusedConnectionTest : public SessionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedConnectionTest, ShowsTheCauseAndEndsWithANonZeroCode)
{
    const RefusedCase& c = GetParam();
    if (c.reconnect)
        session.ConnectDatabase();
    if (c.remove)
        ASSERT_TRUE(QFile::remove(base.mainDb()));
    else
        damage(base.mainDb());
    // The cause names the main file in place of %1; the dialog must show exactly this text under
    // kRefusedCaption.
    const QString cause = QString::fromUtf8(c.cause).arg(base.mainDb());
    dialogs.expectMessage(cause, kRefusedCaption);

    try {
        session.ConnectDatabase();
        FAIL() << "the connect must end the program";
    } catch (const SessionExit& e) {
        EXPECT_EQ(e.code(), 1);
    }
    // The refusal records exit code 1 once and throws SessionExit instead of returning, with the
    // bar hidden.
    EXPECT_EQ(exitCodes, QVector<int>({1}));
    EXPECT_FALSE(progress.visible);
    dialogs.verify();
}

// Each cause is tried at start-up and at reconnect; a session that was connected before must give
// the same text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConnectionTest,
    ::testing::Values(RefusedCase{"JetFileAtStartUp", false, false, "Die Datei %1 ist keine Datenbank dieses Programms."},
                      RefusedCase{"JetFileAtReconnect", true, false, "Die Datei %1 ist keine Datenbank dieses Programms."},
                      RefusedCase{"MissingAtStartUp", false, true, "Die Datenbank \"%1\" wurde nicht gefunden."},
                      RefusedCase{"MissingAtReconnect", true, true, "Die Datenbank \"%1\" wurde nicht gefunden."}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ARefusalTheCallerReportsThrowsItsCauseAndShowsNothing)
{
    damage(base.mainDb());
    try {
        // With Refused::Throw the caller reports the refusal: a DbFileError with
        // FileProblem::Foreign, no dialog expected, no exit code, and the session left
        // unconnected.
        session.ConnectDatabase(Session::Refused::Throw);
        FAIL() << "the connect must fail";
    } catch (const zav::db::DbFileError& e) {
        EXPECT_EQ(e.problem(), zav::db::FileProblem::Foreign);
        EXPECT_EQ(e.message(), QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.").arg(base.mainDb()));
    }
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(progress.visible);
    EXPECT_FALSE(session.isConnected());
}

TEST_F(SessionTest, AfterDisconnectTheSessionConnectsToAnotherDatabaseFolder)
{
    // A start that got as far as the tables and then failed on the picture database.
    ASSERT_TRUE(QFile::rename(base.file(QStringLiteral("gaPic0.mdb")), base.file(QStringLiteral("weg.mdb"))));
    // The renamed picture file makes the connect fail after the tables opened, and the session
    // still counts as connected, the state Disconnect must undo.
    EXPECT_THROW(session.ConnectDatabase(Session::Refused::Throw), DbError);
    ASSERT_TRUE(session.isConnected());
    session.Disconnect();
    EXPECT_FALSE(session.isConnected());

    TempBase other(QStringLiteral("Zweite"));
    // The next connect uses the other base: its main file, and its own gaPic0 as picture database.
    session.SetDatabaseFolder(other.dbDir());
    session.ConnectDatabase(Session::Refused::Throw);
    EXPECT_EQ(session.database().mainFile(), other.mainDb());
    EXPECT_EQ(session.pictureDatabase(), QStringLiteral("gaPic0"));
}

TEST_F(SessionTest, AnEmptyMainFileNameOpensGaMdbOfTheCurrentDirectory)
{
    CurrentDirGuard restore;
    ASSERT_TRUE(QDir::setCurrent(base.dbDir()));
    // With no main file name the connect stores the bare ga.mdb in MainDbFile and
    // DatabaseFileName, while the database opens the absolute path in the current directory.
    session.MainDbFile.clear();

    session.ConnectDatabase();

    EXPECT_EQ(session.MainDbFile, QStringLiteral("ga.mdb"));
    EXPECT_EQ(session.DatabaseFileName, QStringLiteral("ga.mdb"));
    EXPECT_EQ(session.database().mainFile(), QDir(base.dbDir()).absoluteFilePath(QStringLiteral("ga.mdb")));
}

}  // namespace
