/*
 * Tests the roll-over of the picture database. When the newest numbered picture database named by
 * the DBPIC system row grows past kPicDbRollOverSize, RollOverPicDB moves to number N + 1. It
 * copies the template gaPicDefault.mdb there only when nothing usable lies at that number. Each
 * test writes DBPIC and reopens the system store before calling into the code under test, and
 * fakes a database's size with a resized empty file. The checks cover the resulting number, the
 * file bytes, the dialogs shown, any exit codes and leftover temporary entries. Two tests run a
 * helper program twice at once to check that concurrent creation makes each file exactly once.
 */
#include "core/session.h"
#include "core/systemstore.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/linkrace.h"
#include "support/tempbase.h"
#include "support/twoprograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>

using zav::core::Session;
using zav::core::SessionExit;
using zav::photos::GetPicDBName;
using zav::photos::kPicDbRollOverSize;
using zav::photos::RollOverPicDB;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

// Gives each test a connected session and helpers that read and write the DBPIC row, which holds
// the base name in WertText and the newest number in WertInteger.
class PictureDbTest : public zav::test::SessionFixture {
protected:
    PictureDbTest()
    {
        // Connecting in the constructor means every test starts with the working database open, so
        // setPicDb and newestNumber can query it at once.
        session.ConnectDatabase();
    }

    // Points the DBPIC row at picture database `number` and makes that file a
    // sparse file of `size` bytes (the roll-over only looks at the size).
    void newestOfSize(int number, qint64 size)
    {
        // DBPIC is set first so that the newest database is the file sized below, and so that
        // later lookups by the code under test resolve to it.
        setPicDb(QStringLiteral("gaPic"), number);
        // The file name is the base name, the number and ".mdb", so number 3 gives gaPic3.mdb in
        // the base folder.
        QFile file(base.file(QStringLiteral("gaPic%1.mdb").arg(number)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size));
    }

    void setPicDb(const QString& base, int number)
    {
        // Only an existing DBPIC row is changed, because an UPDATE that matches no row inserts
        // nothing.
        session.database().exec(
            QStringLiteral("UPDATE System SET WertText = ?, WertInteger = ? WHERE Feld = 'DBPIC'"), {base, number});
        // Reopening lets the session's system store read the changed row, so later calls cannot
        // see the old name or number.
        session.system().reopen();
    }

    int newestNumber()
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'DBPIC'"));
        // The result is -1 when no DBPIC row exists, which keeps that case apart from a real
        // number 0.
        return q.next() ? q.value(0).toInt() : -1;
    }

};

// The limit is inclusive: a file of exactly kPicDbRollOverSize bytes leaves 3 as the newest, and
// gaPic4.mdb is not created.
TEST_F(PictureDbTest, ADatabaseUpToTheLimitStaysTheNewest)
{
    newestOfSize(3, kPicDbRollOverSize);
    RollOverPicDB(session);
    EXPECT_EQ(newestNumber(), 3);
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("gaPic4.mdb"))));
}

// What lies at number N + 1 when number N = 3 has grown past the limit.
enum class Leftover { None, ZeroBytes, EmptyDatabase, ThreePhotos, NotADatabase, Folder };

// Describes one case of the table below. An empty message means no dialog is expected, and the
// caption is then unused.
struct RollOverCase {
    const char* name;
    Leftover leftover;
    bool templateThere;
    int newest;          // the DBPIC number afterwards
    bool fromTemplate;   // gaPic4.mdb is then a copy of the template
    const char* message;  // "" for none
    const char* caption;
};

// This message is expected when gaPic4.mdb already holds photos; it is kept and becomes the
// newest, with or without a template.
const char* const kKept = "Die Bilder-Datenbank \"gaPic4.mdb\" ist bereits vorhanden und enthält Bilder. Sie wird "
                          "nicht überschrieben und ist ab jetzt die neueste Bilder-Datenbank.";
// This message is expected when whatever lies at gaPic4.mdb cannot be opened as a database, in the
// garbage-file and folder cases; the number stays 3.
const char* const kForeign = "Die vorhandene Datei \"gaPic4.mdb\" kann nicht als Bilder-Datenbank gelesen werden "
                             "und bleibt unverändert. Neue Bilder werden weiter in \"gaPic3.mdb\" gespeichert.";
// This message is expected when the template is gone and nothing usable is waiting at number 4, so
// nothing can be made.
const char* const kNoTemplate = "Bilder - Default-Datenbank nicht gefunden !";

class RollOverTest : public PictureDbTest, public ::testing::WithParamInterface<RollOverCase> {
protected:
    // A file that cannot be opened, such as a missing one, gives an empty array, so the "Missing"
    // case compares against empty bytes.
    QByteArray bytes(const QString& name)
    {
        QFile file(base.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_P(RollOverTest, TheNextDatabaseIsMadeFromTheTemplateOnlyWhenItHoldsNothing)
{
    const RollOverCase& c = GetParam();
    // One byte over the limit is the smallest size that forces a roll-over.
    newestOfSize(3, kPicDbRollOverSize + 1);
    const QString next = base.file(QStringLiteral("gaPic4.mdb"));
    switch (c.leftover) {
    case Leftover::None:
        break;
    case Leftover::ZeroBytes: {
        QFile file(next);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        break;
    }
    case Leftover::EmptyDatabase:
        // An empty database of another layout, so the replacement shows.
        zav::db::Database(base.file(QStringLiteral("gaPic0.mdb"))).exec(QStringLiteral("VACUUM INTO ?"), {next});
        // The extra table makes the file's bytes differ from the template's, so equal bytes
        // afterwards show it was replaced.
        zav::db::Database(next).exec(QStringLiteral("CREATE TABLE Leer (x INTEGER)"));
        break;
    case Leftover::ThreePhotos: {
        // The file starts as a copy of the template so the photo table exists; the three rows
        // added next must survive the roll-over.
        ASSERT_TRUE(QFile::copy(base.file(QStringLiteral("gaPicDefault.mdb")), next));
        zav::db::Database file(next);
        for (int i = 1; i <= 3; ++i)
            file.exec(QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (Ganummer, Bildbeschriftung1) VALUES (?, ?)"),
                      {QStringLiteral("GA000001"), QStringLiteral("/fotos/%1.jpg").arg(i)});
        break;
    }
    case Leftover::NotADatabase: {
        QFile file(next);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written as text so it cannot carry a SQLite header.
        file.write("Standard Jet DB, not ours");
        break;
    }
    case Leftover::Folder:
        // A directory now occupies the path the new database would take.
        ASSERT_TRUE(QDir().mkpath(next));
        break;
    }
    if (!c.templateThere) {
        // The template is removed only after the leftover is built, because the ThreePhotos case
        // copies from it.
        ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPicDefault.mdb"))));
    }
    // The bytes are snapshotted for the cases that require gaPic4.mdb to be left exactly as it
    // was.
    const QByteArray before = bytes(QStringLiteral("gaPic4.mdb"));
    // Testing the first character skips the dialog expectation for the table's empty-string
    // messages.
    if (*c.message)
        dialogs.expectMessage(QString::fromUtf8(c.message), QString::fromUtf8(c.caption));

    RollOverPicDB(session);
    EXPECT_EQ(newestNumber(), c.newest);
    // With true the SQL name carries the number, so number 4 gives "gaPic4".
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("gaPic%1").arg(c.newest));
    // None of these cases ends the program, not even the refusals, so no exit code may be
    // recorded.
    EXPECT_TRUE(exitCodes.isEmpty());
    if (c.fromTemplate) {
        EXPECT_EQ(bytes(QStringLiteral("gaPic4.mdb")), bytes(QStringLiteral("gaPicDefault.mdb")));
    } else {
        EXPECT_EQ(bytes(QStringLiteral("gaPic4.mdb")), before);
    }
    if (c.leftover == Leftover::ThreePhotos) {
        QSqlQuery q = zav::db::Database(next).exec(QStringLiteral("SELECT count(*) FROM tblBilderBLOB2ktmp"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 3);
    }
    // The copy's temporary entries, hidden ones included, must be gone afterwards in every case,
    // whether the copy succeeded or was refused.
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral(".zav-temp~*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// The cases cover the following outcomes. Missing, ZeroBytes and EmptyDatabase are replaced from
// the template and become 4. ThreePhotos is kept as 4 even without a template. A foreign file or
// folder, or a missing template, leaves 3 as the newest. Test names come from each case's name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollOverTest,
    ::testing::Values(
        RollOverCase{"Missing", Leftover::None, true, 4, true, "", ""},
        RollOverCase{"ZeroBytes", Leftover::ZeroBytes, true, 4, true, "", ""},
        RollOverCase{"EmptyDatabase", Leftover::EmptyDatabase, true, 4, true, "", ""},
        RollOverCase{"ThreePhotosKept", Leftover::ThreePhotos, true, 4, false, kKept, "Bilder-Datenbank"},
        RollOverCase{"ThreePhotosKeptWithoutTemplate", Leftover::ThreePhotos, false, 4, false, kKept,
                     "Bilder-Datenbank"},
        RollOverCase{"NotADatabaseLeftAlone", Leftover::NotADatabase, true, 3, false, kForeign, "Bilder-Datenbank"},
        RollOverCase{"FolderLeftAlone", Leftover::Folder, true, 3, false, kForeign, "Bilder-Datenbank"},
        RollOverCase{"TemplateMissing", Leftover::None, false, 3, false, kNoTemplate,
                     "Bilder können nicht gespeichert werden"},
        RollOverCase{"EmptyButTemplateMissing", Leftover::ZeroBytes, false, 3, false, kNoTemplate,
                     "Bilder können nicht gespeichert werden"}),
    [](const ::testing::TestParamInfo<RollOverCase>& info) { return std::string(info.param.name); });

TEST_F(PictureDbTest, AFailedCopyOfTheTemplateSaysSoAndKeepsTheNewest)
{
    newestOfSize(3, kPicDbRollOverSize + 1);
    dialogs.expectMessage(QStringLiteral("Die neue Bilder-Datenbank \"gaPic4.mdb\" kann nicht angelegt werden. "
                                         "Neue Bilder werden weiter in \"gaPic3.mdb\" gespeichert."),
                          QStringLiteral("Bilder-Datenbank"));
    // A copy that cannot be written, as on a full disk: meanwhile no file may
    // grow past 4 KiB, and the template is larger.
    ASSERT_GT(QFileInfo(base.file(QStringLiteral("gaPicDefault.mdb"))).size(), 4096);
    // RLIMIT_FSIZE is lowered to 4096 bytes so that writing the larger template copy fails
    // partway.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which ends the process by default; ignoring it
    // makes the write fail with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RollOverPicDB(session);
    // The old limit is restored right after the call so the checks below and later tests can write
    // freely.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    EXPECT_EQ(newestNumber(), 3);
    // A failed copy must leave no partial gaPic4.mdb behind under the final name.
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("gaPic4.mdb"))));
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral(".zav-temp~*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// A template in WAL mode (from another tool or an old backup): the new
// picture database gets the rollback journal before any program can see it,
// which a photo's commit across ga.mdb and it needs.
TEST_F(PictureDbTest, ANewDatabaseFromATemplateInWalModeHasTheRollbackJournal)
{
    // Byte 18 of a SQLite file header is the write version: 1 for a rollback journal and 2 for
    // WAL. A file shorter than 20 bytes gives -1.
    const auto storedMode = [](const QString& file) {
        QFile f(file);
        const QByteArray header = f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
        return header.size() == 20 ? int(header[18]) : -1;
    };
    const QString templateFile = base.file(QStringLiteral("gaPicDefault.mdb"));
    {
        // Another tool, without the program's file layer, which refuses WAL.
        sqlite3* other = nullptr;
        // The "unix" VFS is named explicitly so this connection bypasses the program's own file
        // layer.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(templateFile).constData(), &other, SQLITE_OPEN_READWRITE, "unix"),
                  SQLITE_OK);
        const int rc = sqlite3_exec(other, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        // The handle is closed before rc is asserted so that a failing assertion does not leak it.
        sqlite3_close(other);
        ASSERT_EQ(rc, SQLITE_OK);
    }
    // The value 2 confirms the template really is in WAL mode before the roll-over copies it.
    ASSERT_EQ(storedMode(templateFile), 2);
    newestOfSize(3, kPicDbRollOverSize + 1);
    RollOverPicDB(session);
    ASSERT_EQ(newestNumber(), 4);
    // The value 1 means the copy was switched back to the rollback journal.
    EXPECT_EQ(storedMode(base.file(QStringLiteral("gaPic4.mdb"))), 1);
}

// Every account of the office may write the base folder. One that renames a
// link onto the new picture database's name just before the program gives
// it ga.mdb's modes must not have them given to the link's target, a private
// file of the user who rolls over.
TEST_F(PictureDbTest, ALinkRenamedOntoTheNewDatabaseKeepsItsTargetAsItWas)
{
    newestOfSize(3, kPicDbRollOverSize + 1);
    // Setting ga.mdb to 0666 makes its modes differ from the key's 0600, so any transfer onto the
    // key would show in the final stat.
    ASSERT_EQ(::chmod(QFile::encodeName(base.mainDb()).constData(), 0666), 0);
    QTemporaryDir home;
    const QString key = home.filePath(QStringLiteral("id_ed25519"));
    {
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private");
    }
    // The 0600 mode is what the key must still have after the roll-over.
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0600), 0);

    // The race helper is armed with the base folder and the key. It is disarmed with empty strings
    // afterwards, and also before rethrowing, so a throwing roll-over does not leave it armed for
    // later tests.
    zav::test::RaceLinkOnto(base.dbDir(), key);
    try {
        RollOverPicDB(session);
    } catch (...) {
        zav::test::RaceLinkOnto(QString(), QString());
        throw;
    }
    // The count is read before disarming. Requiring at least one race keeps the test from passing
    // without the race ever happening.
    const int races = zav::test::LinkRaces();
    zav::test::RaceLinkOnto(QString(), QString());
    EXPECT_GE(races, 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &st), 0);
    // The mask keeps the permission bits together with setuid, setgid and sticky, so any change to
    // them fails the check.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
}

TEST_F(PictureDbTest, AMissingNewestDatabaseEndsTheProgram)
{
    // Three settings that cannot resolve to a file: a number with no file, a relative path outside
    // the base folder, and an empty name. Each must show the dialog and end with SessionExit.
    for (const auto& [name, number] : {std::pair{QStringLiteral("gaPic"), 7},
                                       std::pair{QStringLiteral("../Test/gaPic"), 0},
                                       std::pair{QString(), 0}}) {
        setPicDb(name, number);
        dialogs.expectMessage(QStringLiteral("Bilder - Datenbank nicht gefunden !"),
                              QStringLiteral("Fehler bei der Initialisierung"));
        EXPECT_THROW(RollOverPicDB(session), SessionExit) << name.toStdString();
    }
    // Each of the three ends records exit code 1.
    EXPECT_EQ(exitCodes, (QVector<int>{1, 1, 1}));

    // A ".mdb" in the configured name is ignored for the file as for the SQL name.
    setPicDb(QStringLiteral("gaPic.mdb"), 0);
    RollOverPicDB(session);
    // "gaPic.mdb" with number 0 resolves to gaPic0.mdb, which exists in the base, so no dialog or
    // exit follows.
    EXPECT_EQ(session.GetCurrentPicDBName(), QStringLiteral("gaPic0.mdb"));
}

TEST_F(PictureDbTest, TheSqlNameDropsTheExtensionAndAddsTheNumber)
{
    setPicDb(QStringLiteral("gaPic.mdb"), 12);
    // The ".mdb" is dropped before the number is appended: "gaPic.mdb" with 12 gives "gaPic12"
    // with the number and "gaPic" without it.
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("gaPic12"));
    EXPECT_EQ(GetPicDBName(session, false), QStringLiteral("gaPic"));
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'DBPIC'"));
    session.system().reopen();
    // With the DBPIC row deleted, the name with number comes out as "0".
    EXPECT_EQ(GetPicDBName(session, true), QStringLiteral("0"));
}

// Only a missing file under a valid configured name may be made anew; any
// other name is refused as before.
TEST_F(PictureDbTest, OnlyAValidlyNamedMissingPictureDatabaseIsOfferedToBeMade)
{
    // An offered case expects MissingPictureDatabase; every other case expects a DbError.
    struct Case {
        QString name;
        int number;
        bool offered;
    };
    for (const Case& c : {Case{QStringLiteral("gaPic"), 7, true}, Case{QString(), 0, false},
                          Case{QStringLiteral("Fotos"), 0, false}, Case{QStringLiteral("../Test/gaPic"), 0, false}}) {
        setPicDb(c.name, c.number);
        try {
            // With Refused::Throw, a refused connection arrives as an exception this loop can
            // catch.
            session.ConnectDatabase(Session::Refused::Throw);
            // Every case here must be refused: gaPic7.mdb does not exist, and the other names are
            // invalid even though gaPic0.mdb exists.
            ADD_FAILURE() << "connected to " << c.name.toStdString();
        } catch (const zav::core::MissingPictureDatabase& e) {
            EXPECT_TRUE(c.offered) << c.name.toStdString();
            // Only the "gaPic" case with number 7 is offered, so the missing file is always
            // gaPic7.mdb.
            EXPECT_EQ(e.file(), base.file(QStringLiteral("gaPic7.mdb")));
            EXPECT_EQ(e.message(), QStringLiteral("Die Bilddatenbank %1 fehlt.").arg(e.file()));
        } catch (const zav::db::DbError& e) {
            EXPECT_FALSE(c.offered) << c.name.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// Gives an empty array for a file that cannot be opened, so a missing file compares unequal to any
// non-empty contents.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TwoWorkstations, MakingTheMissingPictureDatabaseAtOnceEndsWithOneSoundDatabaseBothUse)
{
    TempBase base;
    // gaPic0.mdb is removed so both programs find the picture database missing and try to make it
    // at once.
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPic0.mdb"))));
    // The template is read first so the result can be compared with it byte for byte.
    const QByteArray emptyTemplate = contents(base.file(QStringLiteral("gaPicDefault.mdb")));

    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_MAKEPICTUREDB_EXE),
                                               {base.mainDb(), QStringLiteral("offer")}, 60000);
    ASSERT_EQ(lines.size(), 2);
    for (const auto& out : lines)
        EXPECT_EQ(out, QList<QByteArray>{"connected gaPic0"});
    // A result equal to the template shows that neither program left a partial or doubled write.
    EXPECT_EQ(contents(base.file(QStringLiteral("gaPic0.mdb"))), emptyTemplate);
    // No ".part" file from either program's copy may remain.
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

// The copy beneath it, raced: with a source this large both workstations are
// copying the same file at once, and still each file is made by exactly one
// of them and is whole.
TEST(TwoWorkstations, CopiesToTheSameNewNameAtOnceMakeEachFileOnceAndWhole)
{
    TempBase base;
    const int files = 20;
    const QString source = base.file(QStringLiteral("source.bin"));
    // The 8 MiB source keeps each copy running long enough for the two programs to overlap.
    QByteArray bytes(8 * 1024 * 1024, '\0');
    // The non-constant pattern makes a misplaced or missing block show in the comparison; for
    // example, byte 40 holds 280 % 251 = 29.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const auto lines = zav::test::RunTwoAtOnce(
        QStringLiteral(ZAV_MAKEPICTUREDB_EXE),
        {base.mainDb(), QStringLiteral("copies"), source, QString::number(files)});
    ASSERT_EQ(lines.size(), 2);
    // Each program prints one outcome line per file, in file order.
    ASSERT_EQ(lines[0].size(), files);
    ASSERT_EQ(lines[1].size(), files);
    for (int i = 0; i < files; ++i) {
        const QList<QByteArray> outcomes{lines[0][i], lines[1][i]};
        // For each file, exactly one program reports "made" and the other reports "there", so no
        // file is made twice.
        EXPECT_EQ(outcomes.count("made"), 1) << i;
        EXPECT_EQ(outcomes.count("there"), 1) << i;
        EXPECT_TRUE(contents(base.file(QStringLiteral("race%1.mdb").arg(i))) == bytes) << i;
    }
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
}

}  // namespace
