/*
 * These tests cover the functions that load, delete and check photos across a numbered series of
 * picture databases named gaPicN.mdb. The fixture copies a template into each listed number and
 * points the DBPIC setting at the newest number. It then connects the session and makes GA000001
 * the current report. Helpers write photo rows straight into one numbered file and read any table
 * back as "BildID|key|path" strings in insertion order. The cases cover gaps in the numbering,
 * more files than one attach batch holds, failures part way through, matching by report key and
 * path, base-name checks, and when the working table is emptied.
 */
#include "core/session.h"
#include "photos/picturedb.h"
#include "photos/phototables.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <vector>

using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;
using zav::photos::Check_BildID_PicDB;
using zav::photos::DeletePicAllDBs;
using zav::photos::ExistingPictureDatabases;
using zav::photos::LoadAccidentPicsAllDBs;
using zav::photos::LoadRepairPicsAllDBs;

namespace {

// Rows as "number|key|path" (number: the BildID), in table order.
using Rows = QStringList;

// Each test gets a fresh base from SessionFixture; every test must call series() before any photo
// function, because series() connects the session and selects the report.
class PhotoTablesTest : public zav::test::SessionFixture {
protected:
    PhotoTablesTest()
    {
        // Two reports exist so that GA000002 can serve as the other report whose photos must never
        // be loaded or deleted with GA000001's.
        Database main(base.mainDb());
        main.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
    }

    // A series 0..newest of which the numbers in `present` exist (made from
    // the template), then connected with GA000001 as the current report.
    void series(int newest, const std::vector<int>& present)
    {
        // Number 0 is removed first so that it, like every other number, exists only when
        // `present` lists it; QFile::copy below fails if the target already exists.
        QFile::remove(base.file(QStringLiteral("gaPic0.mdb")));
        for (const int n : present)
            ASSERT_TRUE(QFile::copy(base.file(QStringLiteral("gaPicDefault.mdb")), picFile(n)));
        // The main database is set before connecting, with the last existing number, so the
        // connect sees a file for its newest number; e.g. present {0, 2, 3} gives 3.
        Database(base.mainDb())
            .exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE Feld = 'DBPIC'"), {present.back()});
        session.ConnectDatabase();
        // The newest number may lie beyond the last file (a gap at the end).
        session.database().exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE Feld = 'DBPIC'"), {newest});
        // Reopened so the session reads the newest number written just above; with NewestMissing
        // the connect used 3 and the loads then see 4.
        session.system().reopen();
        // Locating GA000001 makes it the current report, whose key the loads and deletes use.
        ASSERT_TRUE(session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"),
                                                                      QStringLiteral("GA000001")));
    }

    QString picFile(int n) const { return base.file(QStringLiteral("gaPic%1.mdb").arg(n)); }

    // Opens the numbered file directly rather than through the session; the table name is spliced
    // into the SQL and the values are bound, and BildID need not be unique.
    void addPhoto(int n, const QString& table, int id, const QString& key, const QString& path)
    {
        Database(picFile(n)).exec(
            QStringLiteral("INSERT INTO %1 (BildID, Ganummer, Bildbeschriftung1, BildBLOB) VALUES (?, ?, ?, ?)")
                .arg(table),
            {id, key, path, QByteArray("\xFF\xD8\xFF\xD9", 4)});
    }

    // Ordering by rowid yields rows in the order addPhoto wrote them, so expected lists are
    // written in that order; a NULL column becomes an empty field.
    static Rows rowsOf(Database& db, const QString& table)
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer, Bildbeschriftung1 FROM %1 ORDER BY rowid")
                                  .arg(table));
        Rows rows;
        while (q.next())
            rows << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
    Rows rows(int n, const QString& table)
    {
        Database file(picFile(n));
        return rowsOf(file, table);
    }
    // The working table lives in the main database, so it is read through the session's
    // connection.
    Rows workingRows() { return rowsOf(session.database(), QStringLiteral("tblBilderBLOB2ktmp")); }

    // Loads the report's accident photos and makes the one from `path` the
    // current row of TblBilderTmp, as the photo tab does before a delete.
    void selectLoadedPhoto(const QString& path)
    {
        LoadAccidentPicsAllDBs(session);
        Table& working = session.table(zav::db::kWorkingPhotos);
        // Reopened so the table object reads the rows the load has just written before locating
        // one.
        working.reopen();
        ASSERT_TRUE(working.locate(QStringLiteral("Bildbeschriftung1"), path)) << path.toStdString();
    }
};

// name becomes the test-name suffix, newest is the DBPIC number after connecting, and present
// lists the numbers that have a file.
struct LoadCase {
    const char* name;
    int newest;
    std::vector<int> present;
};

// Combines the fixture with gtest's parameter access so each LoadCase runs as its own test.
class LoadTest : public PhotoTablesTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, EveryExistingDatabaseIsReadInOrderAndGapsAreSkipped)
{
    const LoadCase& c = GetParam();
    series(c.newest, c.present);
    Rows accident;
    Rows repair;
    // Each file gets both reports' accident photos, a repair photo and a tblBilderBLOB2k row, but
    // only GA000001's accident and repair rows are expected back.
    for (const int n : c.present) {
        const QString path = QStringLiteral("/fotos/%1.jpg").arg(n);
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000002"), path);
        addPhoto(n, QStringLiteral("tblBilderReparatur"), 1, QStringLiteral("GA000001RP"), path);
        // Residual-value photos and archive pages are not loaded here.
        addPhoto(n, QStringLiteral("tblBilderBLOB2k"), 3, QStringLiteral("GA000001"), path);
        accident << QStringLiteral("1|GA000001|") + path;
        repair << QStringLiteral("1|GA000001RP|") + path;
    }

    // The count is the number of files read, e.g. 3 for present {0, 2, 3}, whether newest is 3 or
    // 4.
    EXPECT_EQ(LoadAccidentPicsAllDBs(session), int(c.present.size()));
    EXPECT_EQ(workingRows(), accident);
    EXPECT_EQ(LoadRepairPicsAllDBs(session), int(c.present.size()));
    // The repair load appends to the working table and leaves the accident rows in place.
    EXPECT_EQ(workingRows(), accident + repair);
    // Even with twelve files the session never keeps more databases attached than the limit.
    EXPECT_LE(session.database().attached().size(), Database::kMaxAttached);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// TwelveInTwoBatches has more files than one batch attaches, so the load must run more than once.
INSTANTIATE_TEST_SUITE_P(Cases, LoadTest,
                         ::testing::Values(LoadCase{"OnlyNumberZero", 0, {0}},
                                           LoadCase{"NumberOneMissing", 3, {0, 2, 3}},
                                           LoadCase{"NewestMissing", 4, {0, 2, 3}},
                                           LoadCase{"TwelveInTwoBatches", 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(PhotoTablesTest, AFailedLoadLeavesNoPartOfTheReportInTheWorkingTable)
{
    series(11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (int n = 0; n <= 11; ++n)
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/f.jpg"));
    // Another report's photos loaded before stay.
    session.database().exec(
        QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (BildID, Ganummer, Bildbeschriftung1) VALUES (9, 'GA000002', '/g.jpg')"));
    // Dropping the table in the newest file makes the load fail after the other eleven numbers
    // were read.
    Database(picFile(11)).exec(QStringLiteral("DROP TABLE tblBilderBLOB2ktmp"));

    EXPECT_THROW(LoadAccidentPicsAllDBs(session), DbError);
    // Only the other report's earlier row remains, so rows already read from numbers 0 to 10 were
    // not kept.
    EXPECT_EQ(workingRows(), Rows{QStringLiteral("9|GA000002|/g.jpg")});
}

TEST_F(PhotoTablesTest, TwoReportsPhotosFromOnePathStayApart)
{
    series(0, {0});
    const QString path = QStringLiteral("/fotos/front.jpg");
    // The same path is stored under both report keys in the working-photo table and in
    // tblBilderUC.
    for (const QString& table : {QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("tblBilderUC")}) {
        addPhoto(0, table, 1, QStringLiteral("GA000001"), path);
        addPhoto(0, table, 2, QStringLiteral("GA000002"), path);
    }
    selectLoadedPhoto(path);
    EXPECT_EQ(workingRows(), Rows{QStringLiteral("1|GA000001|") + path});

    // Two rows go, one per table, both keyed GA000001; GA000002's rows with the same path stay.
    EXPECT_EQ(DeletePicAllDBs(session), 2);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")), Rows{QStringLiteral("2|GA000002|") + path});
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderUC")), Rows{QStringLiteral("2|GA000002|") + path});
}

TEST_F(PhotoTablesTest, TheSameNumberInTwoDatabasesDeletesOnlyTheChosenPhoto)
{
    // Both numbers hold a BildID 5 for the same report, so the number alone cannot pick the photo;
    // the path has to decide.
    series(1, {0, 1});
    const QString kept = QStringLiteral("/fotos/links.jpg");
    const QString gone = QStringLiteral("/fotos/rechts.jpg");
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 5, QStringLiteral("GA000001"), kept);
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 5, QStringLiteral("GA000001"), gone);
    addPhoto(1, QStringLiteral("tblBilderBLOB2k"), 5, QStringLiteral("GA000001"), gone);
    addPhoto(1, QStringLiteral("tblBilderUC"), 5, QStringLiteral("GA000001"), gone);
    addPhoto(1, QStringLiteral("tblBilderUC"), 5, QStringLiteral("GA000001"), kept);
    // Repair photos and archive pages are keyed apart and not touched.
    addPhoto(1, QStringLiteral("tblBilderReparatur"), 5, QStringLiteral("GA000001RP"), gone);
    addPhoto(1, QStringLiteral("tblBilderBLOB2k"), 6, QStringLiteral("GA000001DOC"), gone);
    selectLoadedPhoto(gone);
    // Number 0 is read before number 1, so the kept photo comes first.
    EXPECT_EQ(workingRows(), (Rows{QStringLiteral("5|GA000001|") + kept, QStringLiteral("5|GA000001|") + gone}));

    // Three rows go, all in number 1: the gone path in tblBilderBLOB2ktmp, tblBilderBLOB2k and
    // tblBilderUC.
    EXPECT_EQ(DeletePicAllDBs(session), 3);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")), Rows{QStringLiteral("5|GA000001|") + kept});
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2ktmp")), Rows{});
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderUC")), Rows{QStringLiteral("5|GA000001|") + kept});
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2k")), Rows{QStringLiteral("6|GA000001DOC|") + gone});
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderReparatur")), Rows{QStringLiteral("5|GA000001RP|") + gone});
}

TEST_F(PhotoTablesTest, ADeleteTakesEveryImportFromThePathWithAnApostropheAndNoOtherFile)
{
    // Number 1 is missing, so the delete must skip the gap.
    series(2, {0, 2});
    const QString path = QStringLiteral("/home/o'brien/Unfall 1.jpg");
    const QString otherCase = QStringLiteral("/home/O'Brien/unfall 1.jpg");
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000001"), path);
    addPhoto(2, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), path);
    addPhoto(2, QStringLiteral("tblBilderBLOB2ktmp"), 2, QStringLiteral("GA000001"), otherCase);
    selectLoadedPhoto(path);

    // Three rows go: both rows of number 0 with that path and row 1 of number 2; otherCase differs
    // only in letter case and stays.
    EXPECT_EQ(DeletePicAllDBs(session), 3);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")), Rows{});
    EXPECT_EQ(rows(2, QStringLiteral("tblBilderBLOB2ktmp")), Rows{QStringLiteral("2|GA000001|") + otherCase});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(PhotoTablesTest, ADeleteOverTwelveDatabasesRunsInBatchesThatARerunCompletes)
{
    series(11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const QString path = QStringLiteral("/fotos/heck.jpg");
    for (int n = 0; n <= 11; ++n)
        addPhoto(n, QStringLiteral("tblBilderBLOB2ktmp"), n + 1, QStringLiteral("GA000001"), path);
    selectLoadedPhoto(path);
    // Newest first: the first batch is 11 down to 2, the second 1 and 0, where
    // number 0 fails after number 1 has deleted its row.
    Database(picFile(0)).exec(QStringLiteral("ALTER TABLE tblBilderUC RENAME TO tblBilderUC_weg"));

    EXPECT_THROW(DeletePicAllDBs(session), DbError);
    for (int n = 0; n <= 11; ++n) {
        // E.g. n = 1 expects "2|GA000001|/fotos/heck.jpg": the batch holding 1 and 0 failed as a
        // whole, while 2 to 11 kept their deletes.
        const Rows expected = n <= 1 ? Rows{QStringLiteral("%1|GA000001|%2").arg(n + 1).arg(path)} : Rows{};
        EXPECT_EQ(rows(n, QStringLiteral("tblBilderBLOB2ktmp")), expected) << n;
    }
    EXPECT_LE(session.database().attached().size(), Database::kMaxAttached);

    Database(picFile(0)).exec(QStringLiteral("ALTER TABLE tblBilderUC_weg RENAME TO tblBilderUC"));
    // With the table restored, the rerun finds rows only in numbers 1 and 0, hence 2.
    EXPECT_EQ(DeletePicAllDBs(session), 2);
    for (int n = 0; n <= 11; ++n)
        EXPECT_EQ(rows(n, QStringLiteral("tblBilderBLOB2ktmp")), Rows{}) << n;
}

TEST_F(PhotoTablesTest, WithoutACurrentPhotoNothingIsDeleted)
{
    series(0, {0});
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 1, QStringLiteral("GA000001"), QStringLiteral("/a.jpg"));
    // Nothing was loaded and no row located, so the working table offers no photo to delete; the
    // count is 0 and the row stays.
    session.table(zav::db::kWorkingPhotos).reopen();
    EXPECT_EQ(DeletePicAllDBs(session), 0);
    EXPECT_EQ(rows(0, QStringLiteral("tblBilderBLOB2ktmp")).size(), 1);
}

TEST_F(PhotoTablesTest, ABaseNameThatIsNoPlainNameStopsEveryOperation)
{
    series(0, {0});
    // The rejected names include a relative path, quotes with SQL text, a space and a leading
    // digit; each must throw before any database is opened.
    for (const QString& name : {QStringLiteral("../Test/gaPic"), QStringLiteral("gaPic\" AS x; --"),
                               QStringLiteral("ga Pic"), QStringLiteral("0gaPic"), QString()}) {
        session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'DBPIC'"), {name});
        session.system().reopen();
        try {
            LoadAccidentPicsAllDBs(session);
            // Reached only if the load did not throw.
            ADD_FAILURE() << name.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Der Eintrag \"DBPIC\" der Konfiguration nennt keinen gültigen Namen für die "
                                     "Bilder-Datenbanken: \"%1\".")
                          .arg(name));
        }
    }
}

// emptied is the expected result of the check and whether the working table ends up empty.
struct CheckCase {
    const char* name;
    std::vector<int> pictureIds;  // tblBilderBLOB2k of the current picture database
    std::vector<int> mainIds;     // tblBilderBLOB2k of the main database
    bool emptied;
};

class CheckTest : public PhotoTablesTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, TheWorkingTableIsEmptiedOnlyWhenTheMainNumberIsBehind)
{
    const CheckCase& c = GetParam();
    // Only number 0 exists, so it is the current picture database the check compares with the main
    // database.
    series(0, {0});
    for (const int id : c.pictureIds)
        addPhoto(0, QStringLiteral("tblBilderBLOB2k"), id, QStringLiteral("GA000001"), QStringLiteral("/p.jpg"));
    for (const int id : c.mainIds)
        session.database().exec(
            QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Ganummer) VALUES (?, 'GA000001')"), {id});
    session.database().exec(QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (BildID, Ganummer) VALUES (1, 'GA000001')"));
    session.table(zav::db::kWorkingPhotos).reopen();
    Table& rw = session.table(zav::db::kPhotos);
    rw.reopen();
    // The photos table starts out filtered to a BildID that matches nothing, so the test can see
    // that the check clears the filter.
    rw.setFilter(zav::db::Filter::eq(QStringLiteral("BildID"), -1));
    rw.setFiltered(true);

    // The expected results empty the table only when the picture database's highest BildID is
    // above the main one's; e.g. 7 against 6 empties, 7 against 7 or 8 does not, and an empty main
    // counts as behind any number.
    EXPECT_EQ(Check_BildID_PicDB(session), c.emptied);
    EXPECT_EQ(workingRows().size(), c.emptied ? 0 : 1);
    EXPECT_EQ(session.table(zav::db::kWorkingPhotos).recordCount(), c.emptied ? 0 : 1);
    EXPECT_FALSE(rw.isFiltered());
    ASSERT_TRUE(session.RuntimeTable);
    EXPECT_TRUE(session.RuntimeTable->isOpen());
    // The runtime table is left open on the attached current picture database, named with its
    // schema prefix.
    EXPECT_EQ(session.RuntimeTable->tableName(), QStringLiteral("gaPic0.tblBilderBLOB2k"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTest,
                         ::testing::Values(CheckCase{"MainBehind", {3, 7}, {3, 6}, true},
                                           CheckCase{"Equal", {3, 7}, {7}, false},
                                           CheckCase{"MainAhead", {7}, {8}, false},
                                           CheckCase{"BothEmpty", {}, {}, false},
                                           CheckCase{"MainEmpty", {2}, {}, true},
                                           CheckCase{"PictureEmpty", {}, {4}, false}),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(PhotoTablesTest, TheExistingDatabasesAreNamedOldestFirst)
{
    // The list runs from oldest to newest and skips the missing numbers 1 and 4.
    series(5, {0, 2, 3, 5});
    EXPECT_EQ(ExistingPictureDatabases(session),
              (QStringList{QStringLiteral("gaPic0"), QStringLiteral("gaPic2"), QStringLiteral("gaPic3"),
                           QStringLiteral("gaPic5")}));
}

}  // namespace
