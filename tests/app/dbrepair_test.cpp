#include "app/dbrepair.h"
#include "core/session.h"
#include "platform/db/baselock.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/otheraccount.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace zav::app;
using namespace zav::core;
using zav::db::Database;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

const QString kFailure = QStringLiteral("Fehler beim Reparieren der Datenbank: ");

class DbRepairTest : public zav::test::SessionFixture {
protected:
    DbRepairTest()
    {
        session.ConnectDatabase();
        session.database().exec(QStringLiteral(
            "INSERT INTO gafelder1 (GutachtenNr, KundenNr, Druckdatum, Kalkulation, Ort_AST) VALUES "
            "('GA000001', 1, '2024-01-31', 'Zeile 1\nZeile 2', 'Köln'), "
            "('GA000002', 1, NULL, NULL, 'O''Hara'), "
            "('VG000003', 2, '2024-02-01 10:30:00', '', NULL)"));
    }

    // Every column of every report, in key order.
    QStringList reports(Database& db, const QString& table = QStringLiteral("gafelder1"))
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY Nr").arg(table));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(u'|');
        }
        return rows;
    }

    // The repair of another program (`repairProgram`) is refused while this
    // one has the base open, and this one's next write lands in ga.mdb.
    void expectRepairElsewhereRefused(const char* repairProgram)
    {
        QProcess other;
        other.start(QString::fromUtf8(repairProgram), {base.mainDb()});
        ASSERT_TRUE(other.waitForStarted(10000));
        ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
        ASSERT_EQ(other.readLine().trimmed(), "ready");
        other.write("go\n");
        ASSERT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(other.readAllStandardError()).trimmed(),
                  QString::fromUtf16(zav::db::kBaseOpenElsewhereText));
        EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));

        session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000010')"));
        session.Disconnect();
        Database after(base.mainDb());
        EXPECT_EQ(reports(after).size(), 4);
    }
};

const QString kQuestion = QStringLiteral(
    "Die Datenbank ga.mdb wird neu aufgebaut: sie wird als gaBak.mdb gesichert, und jede lesbare Zeile wird in die "
    "neue Datenbank übernommen. Alle anderen Arbeitsplätze müssen das Programm vorher beenden.\n\n"
    "Datenbank jetzt reparieren ?");
const QString kCaption = QStringLiteral("Datenbank reparieren");

// Every row of every table of a database file, table by table, read without indexes.
QStringList everyRow(const QString& file)
{
    Database db(file);
    QStringList tables;
    QSqlQuery names = db.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (names.next())
        tables << names.value(0).toString();
    QStringList rows;
    for (const QString& table : tables) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM \"%1\" NOT INDEXED ORDER BY rowid").arg(table));
        while (q.next()) {
            QStringList values{table};
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(u'|');
        }
    }
    return rows;
}

QString integrity(const QString& file)
{
    QSqlQuery q = Database(file).exec(QStringLiteral("PRAGMA integrity_check"));
    return q.next() ? q.value(0).toString() : QStringLiteral("<no answer>");
}

// Reports GA000001 ... with customer numbers 0 to 96 and a line of text each.
void addReports(const QString& file, int count)
{
    Database db(file);
    zav::db::Transaction transaction(db);
    for (int i = 1; i <= count; ++i)
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Bearbeitung) VALUES (?, ?, ?)"),
                {QStringLiteral("GA%1").arg(i, 6, 10, QChar(u'0')), i % 97, QStringLiteral("Zeile %1").arg(i)});
    transaction.commit();
}

// The permission bits of a file.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// Offices share the base folder between user accounts: a program of another
// account holds its lock all the same, whether this one made the lock file
// under a umask of 022 or an older version left it writable only for its
// maker. A repair here is then refused. The other program's own repair, from
// its running session, is done once this one has quit where it may write the
// lock file, and refused with the cause where it may not; a new ga.mdb keeps
// the modes every account needs.
struct AccountCase {
    const char* name;
    bool lockFileReadOnlyForOthers;  // made before, 0644, by this account
    const char* otherRepair;         // what the other program's repair prints: its outcome or the start of its error
};

class DbRepairAccounts : public ::testing::TestWithParam<AccountCase> {};

TEST_P(DbRepairAccounts, AnotherAccountsProgramHoldsItsLock)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a program as another user account";
    zav::test::TempBase base;
    // Every folder and database file writable by every account, as a share gives them.
    ASSERT_EQ(::chmod(QFile::encodeName(base.root()).constData(), 0777), 0);
    for (QDirIterator it(base.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo entry = it.nextFileInfo();
        ASSERT_EQ(::chmod(QFile::encodeName(entry.filePath()).constData(), entry.isDir() ? 0777 : 0666), 0);
    }
    const QString lockFile = zav::db::BaseLockFile(base.mainDb());
    if (GetParam().lockFileReadOnlyForOthers) {
        QFile made(lockFile);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0644), 0);
    }

    ScriptedDialogs dialogs;
    RecordingProgress progress;
    Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    session.SetDatabaseFolder(base.dbDir());
    const mode_t umask = ::umask(022);
    session.ConnectDatabase();
    ::umask(umask);
    EXPECT_EQ(modeOf(lockFile), mode_t(GetParam().lockFileReadOnlyForOthers ? 0644 : 0666));
    const QStringList before = everyRow(base.mainDb());

    // From a folder that account can reach: the build folder may lie in root's home.
    zav::test::ReachablePrograms programs;
    QProcess other;
    zav::test::StartAs(other, zav::test::kNobody, programs(QStringLiteral(ZAV_REPAIRBASE_EXE)), {base.mainDb()});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready") << other.readAllStandardError().toStdString();

    try {
        RebuildMainDatabase(session);
        ADD_FAILURE() << "repaired while another account's program has the base open";
    } catch (const zav::db::DbError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf16(zav::db::kBaseOpenElsewhereText));
    }
    EXPECT_FALSE(QFileInfo::exists(base.file(QStringLiteral("gaBak.mdb"))));

    session.Disconnect();
    other.write("go\n");
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString said = QString::fromUtf8(other.exitCode() == 0 ? other.readAllStandardOutput()
                                                                 : other.readAllStandardError())
                             .trimmed();
    const QString expected = QString::fromUtf8(GetParam().otherRepair).replace(QStringLiteral("%1"), lockFile);
    EXPECT_TRUE(said.startsWith(expected)) << said.toStdString();
    const bool repaired = said == u"repaired";
    EXPECT_EQ(other.exitCode(), repaired ? 0 : 1);
    EXPECT_EQ(QFileInfo::exists(base.file(QStringLiteral("gaBak.mdb"))), repaired);
    EXPECT_EQ(everyRow(base.mainDb()), before);
    EXPECT_EQ(modeOf(base.mainDb()), mode_t(0666));
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral(".zav-temp~*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    LockFiles, DbRepairAccounts,
    ::testing::Values(AccountCase{"MadeNow", false, "repaired"},
                      AccountCase{"LeftWritableOnlyForItsMaker", true,
                                  "Die Sperrdatei \"%1\" kann nicht zum Schreiben geöffnet werden: "}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that cannot take its shared lock does not connect, and says why.
TEST(DbRepairLock, AProgramThatCannotLockTheBaseDoesNotConnectAndSaysWhy)
{
    zav::test::TempBase base;
    const QString lockFile = zav::db::BaseLockFile(base.mainDb());
    // A folder where the lock file would be: it can be neither opened nor locked.
    ASSERT_TRUE(QDir().mkdir(lockFile));
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    Session session(dialogs, progress);
    session.SetDatabaseFolder(base.dbDir());
    try {
        session.ConnectDatabase(Session::Refused::Throw);
        ADD_FAILURE() << "connected without the lock";
    } catch (const zav::db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Sperrdatei \"%1\" kann nicht geöffnet werden: %2")
                                   .arg(lockFile, QString::fromLocal8Bit(std::strerror(EISDIR))));
    }
    EXPECT_FALSE(session.isConnected());
}

TEST_F(DbRepairTest, NothingHappensUnlessTheUserAgrees)
{
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::No);
    EXPECT_FALSE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
}

// The number index of the bookings is made anew from the bookings, not
// copied: an index that lost rows would hide bookings from the report click.
TEST_F(DbRepairTest, TheBookingsNumberIndexIsMadeAnewFromTheBookings)
{
    Database& db = session.database();
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (1, 'GA000001'), "
                           "(2, 'Teilzahlung ga000002'), (3, '')"));
    db.exec(QStringLiteral("DELETE FROM Buchungen_GANummern WHERE ID = 2"));
    db.exec(QStringLiteral("INSERT INTO Buchungen_GANummern (Nummer, ID) VALUES ('vg000003', 3)"));
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), kCaption, zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT Nummer || ' ' || ID FROM Buchungen_GANummern ORDER BY Nummer, ID"));
    QStringList index;
    while (q.next())
        index << q.value(0).toString();
    EXPECT_EQ(index, (QStringList{"ga000001 1", "ga000002 2"}));
}

TEST_F(DbRepairTest, RebuildsEveryTableAndKeepsTheOldDatabaseAsBackup)
{
    // A column and a table the schema does not know are taken over too.
    session.database().exec(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Extra TEXT(20)"));
    session.database().exec(QStringLiteral("CREATE TABLE Eigene (Wert TEXT, Menge INTEGER)"));
    session.database().exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Extra) VALUES (7, 'mehr')"));
    session.database().exec(QStringLiteral("INSERT INTO Eigene VALUES ('a', 1), (NULL, 2)"));
    // Deleted reports leave their numbers used.
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000009')"));
    session.database().exec(QStringLiteral("DELETE FROM gafelder1 WHERE GutachtenNr = 'GA000009'"));
    // A photo delete's record, by which its original is still to go.
    session.database().exec(QStringLiteral("INSERT INTO tblBilderLoeschung (Ganummer, Bildbeschriftung1, Art) "
                                           "VALUES ('GA000001RP', '/a.jpg', 1)"));
    const QStringList before = everyRow(base.mainDb());
    QSqlQuery count = session.database().exec(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    ASSERT_TRUE(count.next());
    const int tables = count.value(0).toInt();
    count.finish();  // no read stays open through the repair's question

    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), kCaption, zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_EQ(dialogs.shown().last().text,
              QStringLiteral("Die Datenbank wurde repariert: %1 Zeilen aus %2 Tabellen übernommen. Die alte "
                             "Datenbank ist als gaBak.mdb gesichert.")
                  .arg(before.size())
                  .arg(tables));

    EXPECT_EQ(everyRow(base.mainDb()), before);
    EXPECT_EQ(everyRow(base.file(QStringLiteral("gaBak.mdb"))), before);
    EXPECT_EQ(integrity(base.mainDb()), QStringLiteral("ok"));
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb.part"))));
    EXPECT_FALSE(QFile::exists(base.mainDb() + QStringLiteral(".neu")));

    // The session works on the new file; the next report gets a new number.
    EXPECT_EQ(session.table(zav::db::kReports).recordCount(), 3);
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000010')"));
    QSqlQuery nr = Database(base.mainDb()).exec(QStringLiteral("SELECT Nr FROM gafelder1 WHERE GutachtenNr = 'GA000010'"));
    ASSERT_TRUE(nr.next());
    EXPECT_EQ(nr.value(0).toInt(), 5);
}

// A text is stored as it was given, and the repair copies it byte for byte: a
// leading U+FEFF (which SQLite takes off UTF-16 as a byte-order mark), a
// leading U+FFFE (which would turn the rest into big-endian), and bytes that
// are no UTF-8 at all, as another tool may have written them.
TEST_F(DbRepairTest, KeepsEveryTextByteForByte)
{
    struct Case {
        const char* report;
        QString text;         // written through Database::exec; empty: `bytes` written as they are
        QByteArray bytes;     // the UTF-8 stored
    } cases[] = {
        {"GA000001", QStringLiteral("\uFEFFGA000001"), QByteArray("\xEF\xBB\xBFGA000001")},
        {"GA000002", QStringLiteral("\uFFFEK\u00F6ln"), QByteArray("\xEF\xBF\xBEK\xC3\xB6ln")},
        {"VG000003", QString(), QByteArray("K\xF6ln")},
    };
    Database& db = session.database();
    const auto stored = [](Database& in, const char* report) {
        QSqlQuery q = in.exec(QStringLiteral("SELECT hex(Ort_AST) FROM gafelder1 WHERE GutachtenNr = ?"),
                              {QString::fromLatin1(report)});
        return q.next() ? QByteArray::fromHex(q.value(0).toString().toLatin1()) : QByteArray("<no row>");
    };
    for (const Case& c : cases) {
        if (c.text.isEmpty())
            db.exec(QStringLiteral("UPDATE gafelder1 SET Ort_AST = CAST(? AS TEXT) WHERE GutachtenNr = ?"),
                    {c.bytes, QString::fromLatin1(c.report)});
        else
            db.exec(QStringLiteral("UPDATE gafelder1 SET Ort_AST = ? WHERE GutachtenNr = ?"),
                    {c.text, QString::fromLatin1(c.report)});
        EXPECT_EQ(stored(db, c.report).toHex(), c.bytes.toHex()) << c.report;
    }

    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), kCaption, zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();
    for (const Case& c : cases)
        EXPECT_EQ(stored(session.database(), c.report).toHex(), c.bytes.toHex()) << c.report;
    QSqlQuery typed = session.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE typeof(Ort_AST) = 'text'"));
    ASSERT_TRUE(typed.next());
    EXPECT_EQ(typed.value(0).toInt(), 3);
}

// A damaged index no longer costs the reports: every row is read from the
// table itself and the indexes are made anew.
TEST(DbRepairDamaged, ACorruptIndexIsRebuiltWithEveryRowKept)
{
    zav::test::TempBase base;
    addReports(base.mainDb(), 2000);
    const QStringList before = everyRow(base.mainDb());
    int pageSize = 0;
    int rootPage = 0;
    {
        Database db(base.mainDb());
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(q.next());
        pageSize = q.value(0).toInt();
        QSqlQuery r = db.exec(
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'IX_gafelder1_KundenNr'"));
        ASSERT_TRUE(r.next());
        rootPage = r.value(0).toInt();
    }
    {
        QFile file(base.mainDb());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(qint64(rootPage - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0xA5)));
    }
    ASSERT_NE(integrity(base.mainDb()), QStringLiteral("ok"));
    EXPECT_THROW(Database(base.mainDb()).exec(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE KundenNr = 5")),
                 zav::db::DbError);

    ScriptedDialogs dialogs;
    RecordingProgress progress;
    Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    session.SetDatabaseFolder(base.dbDir());
    session.ConnectDatabase();
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: %1 Zeilen aus ").arg(before.size()), kCaption,
                       zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();

    EXPECT_EQ(integrity(base.mainDb()), QStringLiteral("ok"));
    EXPECT_EQ(everyRow(base.mainDb()), before);
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE KundenNr = 5"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 21);
    EXPECT_EQ(session.table(zav::db::kReports).recordCount(), 2000);
}

// A file cut short, which SQLite refuses whole, with no connection open on it
// (the repair the start-up offers): the backup is the damaged file as it was,
// every other table keeps every row, and the reports keep those in the pages left.
TEST(DbRepairDamaged, AFileCutShortIsRebuiltFromThePagesLeft)
{
    zav::test::TempBase base;
    addReports(base.mainDb(), 2000);
    QStringList others = everyRow(base.mainDb());
    const qsizetype reportsBefore = others.filter(QRegularExpression(QStringLiteral("^gafelder1\\|"))).size();
    others.removeIf([](const QString& row) { return row.startsWith(QStringLiteral("gafelder1|")); });
    {
        QFile file(base.mainDb());
        ASSERT_TRUE(file.resize(file.size() - 4 * 4096));
    }
    EXPECT_THROW(Database{base.mainDb()}, zav::db::DbFileError);
    QFile damagedFile(base.mainDb());
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damaged = damagedFile.readAll();
    damagedFile.close();

    const RepairResult result = RebuildDatabaseFile(base.mainDb());

    EXPECT_EQ(integrity(base.mainDb()), QStringLiteral("ok"));
    QFile backup(base.file(QStringLiteral("gaBak.mdb")));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_TRUE(backup.readAll() == damaged);
    QStringList after = everyRow(base.mainDb());
    const qsizetype reportsAfter = after.filter(QRegularExpression(QStringLiteral("^gafelder1\\|"))).size();
    after.removeIf([](const QString& row) { return row.startsWith(QStringLiteral("gafelder1|")); });
    EXPECT_EQ(after, others);
    EXPECT_GT(reportsAfter, 0);
    EXPECT_LT(reportsAfter, reportsBefore);
    for (const TableCopy& table : result.tables)
        EXPECT_EQ(table.readToEnd, table.table != u"gafelder1") << table.table.toStdString();
}

TEST_F(DbRepairTest, AFailedBackupLeavesTheDatabaseUntouchedAndSaysWhy)
{
    // The backup cannot be written where a folder stands in its place.
    ASSERT_TRUE(QDir(base.dbDir()).mkdir(QStringLiteral("gaBak.mdb")));
    const QStringList before = reports(session.database());
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(kFailure + QStringLiteral("Die Datei \""), QString(), zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_FALSE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_EQ(reports(session.database()), before);
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb.part"))));
    EXPECT_FALSE(QFile::exists(base.mainDb() + QStringLiteral(".neu")));
}

// A program that did not quit would go on writing into the old file, which
// becomes gaBak.mdb: while a second program has the base open the repair is
// refused, from the tools tab and from the chooser alike, and nothing is
// made; once it has quit the repair is done and leaves nothing of its own.
TEST_F(DbRepairTest, RefusedWhileAnotherProgramHasTheBaseOpenAndDoneOnceItHasQuit)
{
    QProcess other;
    other.start(QStringLiteral(ZAV_HOLDBASE_EXE), {base.mainDb()});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready");
    const QString refusal = QString::fromUtf16(zav::db::kBaseOpenElsewhereText);
    EXPECT_EQ(refusal, QStringLiteral("Die Datenbank ist noch an anderen Arbeitsplätzen geöffnet. Bitte beenden Sie das "
                                      "Programm an allen anderen Arbeitsplätzen und versuchen Sie es dann erneut."));
    const QStringList before = reports(session.database());

    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(kFailure + refusal, QString());
    EXPECT_FALSE(RepairDatabase(session));
    dialogs.verify();
    try {
        RebuildDatabaseFile(base.mainDb());
        ADD_FAILURE() << "the file was rebuilt";
    } catch (const zav::db::DbError& e) {
        EXPECT_EQ(e.message(), refusal);
    }
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    EXPECT_EQ(reports(session.database()), before);

    other.write("go\n");
    ASSERT_TRUE(other.waitForFinished(30000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), kCaption, zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    EXPECT_TRUE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_TRUE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));
    EXPECT_EQ(reports(session.database()), before);
    EXPECT_EQ(QDir(base.dbDir()).entryList({QStringLiteral(".zav-temp~*")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// A program does not start on a base that is being repaired elsewhere.
TEST_F(DbRepairTest, NoProgramStartsOnABaseBeingRepaired)
{
    QProcess other;
    other.start(QStringLiteral(ZAV_HOLDBASE_EXE), {base.mainDb(), QStringLiteral("later")});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready");
    session.Disconnect();
    {
        const zav::db::ExclusiveBaseLock repairing(base.mainDb());
        other.write("go\n");
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(other.readAllStandardError()).trimmed(),
                  QStringLiteral("Die Datenbank wird gerade an einem anderen Arbeitsplatz repariert. Bitte starten Sie "
                                 "das Programm danach erneut."));
    }
    session.ConnectDatabase();
    EXPECT_TRUE(session.isConnected());
}

// A lock file deleted while programs run (a user tidying the folder, a
// restore that empties it first) is made anew by the next program, which
// then holds it alone: the lock on ga.mdb itself still keeps a repair out
// while another program has the base open, from the chooser and from a
// running session alike.
TEST_F(DbRepairTest, ADeletedLockFileLetsNoRepairInWhileAProgramRuns)
{
    session.Disconnect();
    QProcess other;
    other.start(QStringLiteral(ZAV_HOLDBASE_EXE), {base.mainDb()});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready");
    const QString lockFile = zav::db::BaseLockFile(base.mainDb());
    ASSERT_TRUE(QFile::remove(lockFile));
    const QString refusal = QString::fromUtf16(zav::db::kBaseOpenElsewhereText);
    try {
        RebuildDatabaseFile(base.mainDb());
        ADD_FAILURE() << "the file was rebuilt under a running program";
    } catch (const zav::db::DbError& e) {
        EXPECT_EQ(e.message(), refusal);
    }
    ASSERT_TRUE(QFile::remove(lockFile));
    session.ConnectDatabase();
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(kFailure + refusal, QString());
    EXPECT_FALSE(RepairDatabase(session));
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));

    other.write("go\n");
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
}

// The repair puts a new ga.mdb in place and goes on working on it: its lock
// goes with it. Once the lock file is deleted, another program's repair is
// still refused, and this one's work stays in the file.
TEST_F(DbRepairTest, ARepairedBaseStaysHeldWhenTheLockFileIsDeleted)
{
    dialogs.expectMessage(kQuestion, kCaption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes)
        .expectMessage(QStringLiteral("Die Datenbank wurde repariert: "), kCaption, zav::ui::Buttons::Ok,
                       zav::ui::Answer::Ok, zav::ui::Icon::None, true);
    ASSERT_TRUE(RepairDatabase(session));
    dialogs.verify();
    ASSERT_TRUE(QFile::remove(zav::db::BaseLockFile(base.mainDb())));
    ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaBak.mdb"))));
    expectRepairElsewhereRefused(ZAV_REPAIRBASE_EXE);
}

// Where the system refuses a program locks on open file descriptions, the
// others' locks on ga.mdb still keep it out once the lock file is deleted:
// its repair does not replace ga.mdb under a program that has the base open
// (whose writes would be lost), and it does not start on a base that is
// being repaired elsewhere.
TEST_F(DbRepairTest, WithoutLocksOnOpenFileDescriptionsARepairKeepsOutOfARunningProgramsBase)
{
    // Deleted while this program runs: the other one makes it anew and holds it alone.
    ASSERT_TRUE(QFile::remove(zav::db::BaseLockFile(base.mainDb())));
    expectRepairElsewhereRefused(ZAV_REPAIRBASE_NOOFD_EXE);
}

TEST_F(DbRepairTest, WithoutLocksOnOpenFileDescriptionsNoProgramStartsOnABaseBeingRepaired)
{
    QProcess other;
    other.start(QStringLiteral(ZAV_HOLDBASE_NOOFD_EXE), {base.mainDb(), QStringLiteral("later")});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), "ready");
    session.Disconnect();
    {
        const zav::db::ExclusiveBaseLock repairing(base.mainDb());
        ASSERT_TRUE(QFile::remove(zav::db::BaseLockFile(base.mainDb())));
        other.write("go\n");
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(other.readAllStandardError()).trimmed(),
                  QString::fromUtf16(zav::db::kBaseBeingRepairedText));
    }
    session.ConnectDatabase();
    EXPECT_TRUE(session.isConnected());
}

}  // namespace
