#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "platform/db/table.h"
#include "support/otherworkstation.h"
#include "support/tempbase.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using zav::db::Database;
using zav::db::DbError;
using zav::test::CurrentDirGuard;
using zav::test::TempBase;

namespace {

QString errorOf(const QString& file)
{
    try {
        Database db(file);
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

qlonglong countRows(Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = db.exec(sql, values);
    return q.next() ? q.value(0).toLongLong() : -1;
}

}  // namespace

TEST(Database, OpeningAMissingFileFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ga.mdb"));
    const QString error = errorOf(file);
    EXPECT_EQ(error, QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(Database, AFileThatIsNoSqliteDatabaseFailsNamingTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ga.mdb"));
    QFile jet(file);
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    jet.write(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19).repeated(300));
    jet.close();

    EXPECT_EQ(errorOf(file), QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.").arg(file));
    EXPECT_EQ(QFile(file).size(), 19 * 300) << "the file must stay untouched";
}

TEST(Database, AFolderIsNoDatabase)
{
    QTemporaryDir dir;
    EXPECT_EQ(errorOf(dir.path()), QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(dir.path()));
}

TEST(Database, SiblingNamesAreFoundOnlyWhereTheyQualifyATable)
{
    struct Case {
        const char* sql;
        QStringList names;
    };
    const Case cases[] = {
        {"SELECT * FROM gaP.gaFelderDruck", {"gaP"}},
        {"INSERT INTO gaPic12.tblBilderBLOB2k SELECT * FROM tblBilderBLOB2ktmp", {"gaPic12"}},
        {"SELECT * FROM \"gaPicDefault\".\"tblBilderUC\"", {"gaPicDefault"}},
        {"DELETE FROM GABAK . gafelder1", {"GABAK"}},
        {"SELECT * FROM gafelder1 WHERE Bearbeitung = 'gaP.gaFelderDruck'", {}},
        {"SELECT * FROM main.gafelder1, ga.Kunden k WHERE k.KundenNr = 1", {}},
        {"SELECT gaP FROM x", {}},
        {"SELECT * FROM gaP.a JOIN gaP.b JOIN gaPic1.c", {"gaP", "gaPic1"}},
        {"SELECT * FROM xgaP.a", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Database::siblingNamesIn(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(Database, SiblingDatabasesAreReachedFromAnyCurrentDirectory)
{
    TempBase base;
    CurrentDirGuard guard;
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());

    Database db(base.mainDb());
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gaP.gaFelderDruck")), 0);
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k")), 0);
    EXPECT_TRUE(db.isAttached(QStringLiteral("gaP")));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing may be created in the current directory";

    // A sibling that does not exist is an error naming the file, and is not created.
    try {
        db.exec(QStringLiteral("SELECT count(*) FROM gaPic7.tblBilderBLOB2k"));
        FAIL() << "missing picture database accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(base.file("gaPic7.mdb")));
    }
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaPic7.mdb"))));
}

// A sibling database that cannot be used is refused with its cause when SQL
// first names it, and stays detached.
TEST(Database, ASiblingThatCannotBeUsedIsRefusedNamingItsFile)
{
    TempBase base;
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    const qint64 size = QFileInfo(picture).size();
    const struct {
        const char* name;
        std::function<void(QFile&)> spoil;
        const char* message;
    } cases[] = {
        {"Empty", [](QFile& f) { f.resize(0); }, "Die Datei %1 ist leer."},
        {"Truncated", [size](QFile& f) { f.resize(size / 2); }, "Die Datei %1 ist beschädigt."},
        {"Text",
         [](QFile& f) {
             f.resize(0);
             f.open(QIODevice::WriteOnly);
             f.write("Bilder\n");
         },
         "Die Datei %1 ist keine Datenbank dieses Programms."},
    };
    const QString pristine = base.file(QStringLiteral("gaPicDefault.mdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(picture);
        ASSERT_TRUE(QFile::copy(pristine, picture));
        {
            QFile f(picture);
            c.spoil(f);
        }
        Database db(base.mainDb());
        try {
            db.exec(QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k"));
            FAIL() << "attached";
        } catch (const zav::db::DbFileError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message).arg(picture));
            EXPECT_EQ(e.file(), picture);
        }
        EXPECT_FALSE(db.isAttached(QStringLiteral("gaPic0")));
    }
}

// The journal mode a database file keeps in its header: 1 for the rollback
// journal, 2 for WAL.
int storedJournalMode(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = f.read(20);
    return header.size() == 20 ? int(header[18]) : -1;
}

// A raw SQLite connection, as another tool or an older program has one:
// without the program's file layer.
struct OtherConnection {
    explicit OtherConnection(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &handle, SQLITE_OPEN_READWRITE, "unix");
    }
    ~OtherConnection() { sqlite3_close(handle); }
    QString exec(const char* sql)
    {
        QString answer;
        sqlite3_exec(
            handle, sql,
            [](void* out, int, char** values, char**) {
                *static_cast<QString*>(out) = QString::fromUtf8(values[0] ? values[0] : "");
                return 0;
            },
            &answer, nullptr);
        return answer;
    }
    sqlite3* handle = nullptr;
};

// A database file in WAL mode (from another tool or an old backup): a commit
// across files is not atomic with it, so opening or attaching it sets the
// rollback journal before anything is written. While another program keeps
// it open in WAL that cannot be done, and it is refused with the file and
// what to do.
TEST(Database, AFileInWalModeIsSetToTheRollbackJournalOrRefused)
{
    TempBase base;
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    const auto toWal = [](const QString& file) {
        EXPECT_EQ(OtherConnection(file).exec("PRAGMA journal_mode = WAL"), QStringLiteral("wal"));
        EXPECT_EQ(storedJournalMode(file), 2);
    };
    toWal(base.mainDb());
    toWal(picture);
    {
        Database db(base.mainDb());
        EXPECT_EQ(storedJournalMode(base.mainDb()), 1);
        EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k")), 0);
        EXPECT_EQ(storedJournalMode(picture), 1);
    }
    const auto walText = [](const QString& file) {
        return QStringLiteral("Die Datenbank \"%1\" ist im WAL-Modus gespeichert. So kann das Programm Änderungen an "
                              "mehreren Dateien nicht sicher gemeinsam speichern, darum schreibt es nichts hinein. Es "
                              "stellt die Datei beim Öffnen selbst um, doch das geht nur, solange kein anderes "
                              "Programm sie geöffnet hat.\n\n"
                              "Beenden Sie das Programm an jedem anderen Arbeitsplatz einmal und starten Sie es hier "
                              "erneut.")
            .arg(file);
    };
    toWal(base.mainDb());
    {
        OtherConnection other(base.mainDb());
        other.exec("SELECT count(*) FROM sqlite_master");
        EXPECT_EQ(errorOf(base.mainDb()), walText(base.mainDb()));
    }
    EXPECT_TRUE(errorOf(base.mainDb()).isEmpty());
    toWal(picture);
    {
        OtherConnection other(picture);
        other.exec("SELECT count(*) FROM sqlite_master");
        Database db(base.mainDb());
        try {
            db.exec(QStringLiteral("INSERT INTO gaPic0.tblBilderBLOB2k (BildID, Ganummer) VALUES (1, 'GA000001')"));
            FAIL() << "written";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), walText(picture));
        }
        EXPECT_FALSE(db.isAttached(QStringLiteral("gaPic0")));
    }
    EXPECT_EQ(OtherConnection(picture).exec("SELECT count(*) FROM tblBilderBLOB2k"), QStringLiteral("0"));
}

// Another program switches a file to WAL while the program has the base
// open, between two of its writes: SQLite reads each file's header again at
// every transaction and would follow it, and a commit across files through
// WAL is not atomic. While that program keeps the file open, the next write
// (or read) is refused with the message of the open, and its WAL does not
// grow; once it has closed the file, the write sets the file back to the
// rollback journal and goes through, leaving no WAL. Each way of writing,
// for ga.mdb and for a picture database.
TEST(Database, AFileSwitchedToWalWhileTheBaseIsOpenIsSetBackOrRefused)
{
    TempBase base;
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    const QString walMessage = QStringLiteral(
        "Die Datenbank \"%1\" ist im WAL-Modus gespeichert. So kann das Programm Änderungen an mehreren Dateien "
        "nicht sicher gemeinsam speichern, darum schreibt es nichts hinein. Es stellt die Datei beim Öffnen selbst "
        "um, doch das geht nur, solange kein anderes Programm sie geöffnet hat.\n\n"
        "Beenden Sie das Programm an jedem anderen Arbeitsplatz einmal und starten Sie es hier erneut.");
    // A report in ga.mdb and its photo in gaPic0.mdb.
    const QString report = QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES (?)");
    const QString photo = QStringLiteral("INSERT INTO gaPic0.tblBilderBLOB2k (BildID, Ganummer) VALUES (?, ?)");
    using Write = std::function<void(Database&, int)>;
    // A component opened before the switch, reading its rows again after it.
    std::unique_ptr<zav::db::Table> kept;
    const struct {
        const char* name;
        QString file;
        Write write;
    } cases[] = {
        {"a statement on ga.mdb", base.mainDb(),
         [&](Database& db, int n) { db.exec(report, {QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))}); }},
        {"a kept statement on ga.mdb", base.mainDb(),
         [&](Database& db, int n) {
             zav::db::Statement insert(db, report);
             db.run(insert, {QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))});
         }},
        {"a statement stepped on its own", base.mainDb(),
         [&](Database& db, int) {
             zav::db::Statement count(db, QStringLiteral("SELECT count(*) FROM gafelder1"));
             count.step();
         }},
        {"a table component reading its rows", picture,
         [&](Database& db, int) {
             db.attach(QStringLiteral("gaPic0"));
             zav::db::Table photos(db, QStringLiteral("gaPic0.tblBilderBLOB2k"));
             photos.open();
         }},
        {"a table component open before, reading its rows again", base.mainDb(),
         [&](Database& db, int) {
             if (kept)
                 return kept->refresh();
             kept = std::make_unique<zav::db::Table>(db, QStringLiteral("gafelder1"));
             kept->open();
         }},
        {"a read of the picture database", picture,
         [&](Database& db, int) { countRows(db, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k")); }},
        {"a commit across both, taking the lock at once", picture,
         [&](Database& db, int n) {
             zav::db::Transaction write(db, {QStringLiteral("gaPic0")}, zav::db::Transaction::Lock::Immediate);
             db.exec(report, {QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))});
             db.exec(photo, {n, QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))});
             write.commit();
         }},
        {"a commit across both, taking the lock at its first write", base.mainDb(),
         [&](Database& db, int n) {
             zav::db::Transaction write(db, {QStringLiteral("gaPic0")});
             db.exec(photo, {n, QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))});
             db.exec(report, {QStringLiteral("GA%1").arg(n, 6, 10, QChar(u'0'))});
             write.commit();
         }},
    };
    const auto rows = [&](Database& db) {
        return std::pair{countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")),
                         countRows(db, QStringLiteral("SELECT count(*) FROM gaPic0.tblBilderBLOB2k"))};
    };
    const auto walSize = [](const QString& file) { return QFileInfo(file + QStringLiteral("-wal")).size(); };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Database db(base.mainDb());
        const auto first = rows(db);
        ASSERT_NO_THROW(c.write(db, ++n));
        const auto before = rows(db);
        {
            OtherConnection other(c.file);
            ASSERT_EQ(other.exec("PRAGMA journal_mode = WAL"), QStringLiteral("wal"));
            other.exec("SELECT count(*) FROM sqlite_master");
            ASSERT_EQ(storedJournalMode(c.file), 2);
            const qint64 wal = walSize(c.file);
            try {
                c.write(db, ++n);
                ADD_FAILURE() << "went through WAL";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), walMessage.arg(c.file));
            }
            EXPECT_EQ(walSize(c.file), wal);
            EXPECT_EQ(storedJournalMode(c.file), 2);
        }
        // The other program has closed the file; the file stays in WAL mode
        // until the same way of writing (or reading) sets it back.
        ASSERT_EQ(storedJournalMode(c.file), 2);
        ASSERT_NO_THROW(c.write(db, ++n));
        EXPECT_EQ(storedJournalMode(c.file), 1);
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(c.file + QStringLiteral("-shm")));
        // Two writes went through, the refused one changed nothing.
        const auto after = rows(db);
        EXPECT_EQ(after.first - before.first, before.first - first.first);
        EXPECT_EQ(after.second - before.second, before.second - first.second);
        kept.reset();
    }
}

TEST(Database, MoreSiblingsThanSqliteAttachesAtOnceAreTakenInTurn)
{
    TempBase base;
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(QFile::copy(base.file("gaPicDefault.mdb"), base.file(QStringLiteral("gaPic%1.mdb").arg(i))));
    Database db(base.mainDb());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i <= 12; ++i) {
            const QString sql = QStringLiteral("SELECT count(*) FROM gaPic%1.tblBilderBLOB2k").arg(i);
            EXPECT_EQ(countRows(db, sql), 0) << sql.toStdString();
        }
    }
    EXPECT_LE(db.attached().size(), 10);
}

TEST(Database, CopyingTheReportRowIntoTheMergeTableMatchesColumnsByName)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Nachname_Anspruchsteller_AST, Postleitzahl_AST) "
                           "VALUES (?, ?, ?, ?)"),
            {QStringLiteral("GA000042"), 7, QStringLiteral("Müller"), QStringLiteral("01067")});
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000043', 8)"));

    // The print database's merge table laid out in another column order.
    db.exec(QStringLiteral("DROP TABLE gaP.gaFelderDruck"));
    db.exec(QStringLiteral("CREATE TABLE gaP.gaFelderDruck (Postleitzahl_AST TEXT(255), Nachname_Anspruchsteller_AST "
                           "TEXT(255), KundenNr INTEGER, Nr INTEGER PRIMARY KEY, GutachtenNr TEXT(255))"));

    db.exec(zav::db::insertSelectSql(db, QStringLiteral("gafelder1"), QStringLiteral("gaP.gaFelderDruck"),
                                     QStringLiteral("GutachtenNr = ?")),
            {QStringLiteral("GA000042")});

    QSqlQuery q = db.exec(QStringLiteral("SELECT GutachtenNr, KundenNr, Nachname_Anspruchsteller_AST, Postleitzahl_AST "
                                         "FROM gaP.gaFelderDruck"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("GA000042"));
    EXPECT_EQ(q.value(1).toInt(), 7);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("01067"));
    EXPECT_FALSE(q.next());
}

TEST(Database, ATransactionThatIsNotCommittedLeavesNothingBehind)
{
    TempBase base;
    Database db(base.mainDb());
    {
        zav::db::Transaction outer(db, {QStringLiteral("gaP")});
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
        {
            zav::db::Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO gaP.gaFelderDruck (GutachtenNr) VALUES ('GA000001')"));
            // inner rolls back alone
        }
        EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gaP.gaFelderDruck")), 0);
        EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 1);
        // attaching inside a transaction is refused with a clear message
        EXPECT_THROW(db.attach(QStringLiteral("gaPicDefault")), DbError);
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 0);

    {
        zav::db::Transaction t(db, {QStringLiteral("gaP")});
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000002')"));
        db.exec(QStringLiteral("INSERT INTO gaP.gaFelderDruck (GutachtenNr) VALUES ('GA000002')"));
        t.commit();
    }
    Database reopened(base.mainDb());
    EXPECT_EQ(countRows(reopened, QStringLiteral("SELECT count(*) FROM gafelder1")), 1);
    EXPECT_EQ(countRows(reopened, QStringLiteral("SELECT count(*) FROM gaP.gaFelderDruck")), 1);
}

TEST(Database, ValuesAreBoundNeverSpliced)
{
    TempBase base;
    Database db(base.mainDb());
    const QString hostile = QStringLiteral("x'); DELETE FROM System; --");
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Bearbeitung) VALUES (?, ?)"),
            {QStringLiteral("GA000009"), hostile});
    EXPECT_GT(countRows(db, QStringLiteral("SELECT count(*) FROM System")), 0);
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1 WHERE Bearbeitung = ?"), {hostile}), 1);
}

TEST(Database, BoundValuesTakeTheStoredFormOfTheirKind)
{
    TempBase base;
    Database db(base.mainDb());
    const struct {
        QVariant value;
        QString literal;  // as SQLite quotes what was bound
    } cases[] = {
        {QDate(2024, 3, 1), QStringLiteral("'2024-03-01'")},
        {QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)), QStringLiteral("'2024-03-01 09:05:07'")},
        {QDate(), QStringLiteral("NULL")},
        {true, QStringLiteral("1")},
        {false, QStringLiteral("0")},
        {QStringLiteral("O'Brien"), QStringLiteral("'O''Brien'")},
        {412.5, QStringLiteral("412.5")},
    };
    for (const auto& c : cases) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT quote(?)"), {c.value});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), c.literal) << c.value.toString().toStdString();
    }
}


// While another workstation writes, a write waits (telling so once it takes
// longer than a moment); when the wait runs out, it fails in German with
// nothing of its transaction stored.
TEST(Database, AWriteWaitsForAnotherWorkstationAndFailsWholeWhenTheWaitRunsOut)
{
    TempBase base;
    Database db(base.mainDb());
    QStringList notices;
    db.setBusyNotice([&](bool waiting) { notices << (waiting ? QStringLiteral("wait") : QStringLiteral("over")); });
    {
        zav::test::OtherWorkstation other(base.mainDb(), 800);
        zav::db::Transaction t(db, {}, zav::db::Transaction::Lock::Immediate);
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
        t.commit();
    }
    EXPECT_EQ(notices, (QStringList{QStringLiteral("wait"), QStringLiteral("over")}));
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 1);

    notices.clear();
    db.setBusyWaitMs(500);
    {
        zav::test::OtherWorkstation other(base.mainDb(), 2000);
        try {
            zav::db::Transaction t(db);
            db.exec(QStringLiteral("UPDATE gafelder1 SET KundenNr = 7"));  // reads first, then waits to write
            db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000002')"));
            t.commit();
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), Database::busyText());
            EXPECT_EQ(e.message(), QStringLiteral("Die Datenbank wird gerade von einem anderen Arbeitsplatz beschrieben. "
                                                  "Der Vorgang wurde abgebrochen, nichts davon wurde gespeichert. Bitte "
                                                  "versuchen Sie es gleich noch einmal."));
        }
    }
    EXPECT_EQ(notices, (QStringList{QStringLiteral("wait"), QStringLiteral("over")}));
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1 WHERE KundenNr = 7")), 0);
}

// A transaction that reads before it writes (a document's, a new user's)
// waits for another workstation's write, with the busy notice, and goes
// through: it takes ga.mdb's write lock as it begins, where the busy wait
// runs, instead of asking to upgrade a read lock, which SQLite refuses at once.
TEST(Database, ATransactionThatReadsBeforeItWritesWaitsForAnotherWorkstation)
{
    TempBase base;
    Database db(base.mainDb());
    QStringList notices;
    db.setBusyNotice([&](bool waiting) { notices << (waiting ? QStringLiteral("wait") : QStringLiteral("over")); });
    {
        zav::test::OtherWorkstation other(base.mainDb(), 600);
        zav::db::Transaction t(db);
        EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 0);
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
        t.commit();
    }
    EXPECT_EQ(notices, (QStringList{QStringLiteral("wait"), QStringLiteral("over")}));
    EXPECT_EQ(countRows(db, QStringLiteral("SELECT count(*) FROM gafelder1")), 1);
}

// What each kind of transaction locks as it begins, while it is open: only
// the files it writes (so that a commit of ga.mdb alone needs no
// super-journal), none for one that only reads.
TEST(Database, ATransactionLocksTheFilesItWritesAndNoOther)
{
    TempBase base;
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    using Lock = zav::db::Transaction::Lock;
    const struct {
        const char* name;
        QStringList attachFirst;
        Lock lock;
        bool mainLocked;
        bool pictureLocked;
    } cases[] = {
        {"ga.mdb alone, as most writes", {}, Lock::Immediate, true, false},
        {"ga.mdb and a picture database", {QStringLiteral("gaPic0")}, Lock::Immediate, true, true},
        {"a picture database alone", {QStringLiteral("gaPic0")}, Lock::Attached, false, true},
        {"a read", {QStringLiteral("gaPic0")}, Lock::Deferred, false, false},
    };
    // True when another program cannot take the write lock of `file` now.
    const auto locked = [](const QString& file) {
        OtherConnection other(file);
        const int rc = sqlite3_exec(other.handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(other.handle, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc == SQLITE_BUSY;
    };
    Database db(base.mainDb());
    db.attach(QStringLiteral("gaPic0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zav::db::Transaction t(db, c.attachFirst, c.lock);
        EXPECT_EQ(locked(base.mainDb()), c.mainLocked);
        EXPECT_EQ(locked(picture), c.pictureLocked);
        // A nested one is a part of the outer: it takes nothing more.
        {
            zav::db::Transaction nested(db, {}, Lock::Immediate);
            EXPECT_EQ(locked(base.mainDb()), c.mainLocked);
            nested.commit();
        }
        t.commit();
        EXPECT_FALSE(locked(base.mainDb()));
    }
}

// A read not yet ended holds the read lock that SQLite would refuse to
// upgrade: a transaction that may write does not begin beside it. One that
// only reads does.
TEST(Database, AWriteTransactionDoesNotBeginWhileAReadOfTheConnectionIsOpen)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
    QSqlQuery open = db.exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1"));
    ASSERT_TRUE(open.next());
    try {
        zav::db::Transaction t(db);
        ADD_FAILURE() << "began beside an open read";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Datenbankfehler: Eine Änderung wurde begonnen, während die Abfrage "
                                              "\"SELECT GutachtenNr FROM gafelder1\" noch las. Es wurde nichts "
                                              "gespeichert."));
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_NO_THROW(zav::db::Transaction(db, {}, zav::db::Transaction::Lock::Deferred).commit());
    open.finish();
    EXPECT_NO_THROW(zav::db::Transaction(db).commit());
}

// A statement kept prepared: the same text run again inside a loop over its
// first run reads on its own; a run that ended leaves no read open, so another
// workstation commits at once; it fails and binds as exec() does.
TEST(Database, AKeptStatementReadsOnItsOwnAndLeavesNoReadOpen)
{
    TempBase base;
    Database db(base.mainDb());
    for (int n : {1, 2, 3})
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES (?, ?)"),
                {QStringLiteral("GA00000%1").arg(n), n});
    const QString byCustomer = QStringLiteral("SELECT GutachtenNr FROM gafelder1 WHERE KundenNr >= ? ORDER BY KundenNr");
    QStringList pairs;
    for (int round = 0; round < 2; ++round) {  // the second round reuses the kept statement
        pairs.clear();
        zav::db::PreparedQuery outer = db.execPrepared(byCustomer, {2});
        while (outer->next()) {
            zav::db::PreparedQuery inner = db.execPrepared(byCustomer, {3});
            ASSERT_TRUE(inner->next());
            pairs << outer->value(0).toString() + u'/' + inner->value(0).toString();
        }
        EXPECT_EQ(pairs, (QStringList{QStringLiteral("GA000002/GA000003"), QStringLiteral("GA000003/GA000003")}));
    }

    {
        zav::db::PreparedQuery first = db.execPrepared(byCustomer, {1});
        ASSERT_TRUE(first->next());  // one row read, the rest left unread
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(base.mainDb().toUtf8().constData(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "UPDATE gafelder1 SET KundenNr = 9 WHERE KundenNr = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    zav::db::PreparedQuery stored = db.execPrepared(QStringLiteral("SELECT quote(?)"), {QDate(2024, 3, 1)});
    ASSERT_TRUE(stored->next());
    EXPECT_EQ(stored->value(0).toString(), QStringLiteral("'2024-03-01'"));
    EXPECT_THROW(db.execPrepared(QStringLiteral("INSERT INTO gafelder1 (Nr, GutachtenNr) VALUES (1, 'x')")), DbError);
    EXPECT_THROW(db.execPrepared(QStringLiteral("SELECT nothing FROM nowhere")), DbError);
}

// A kept statement names its result columns: with "*" or "t.*" their number
// would change under it when another workstation adds a column, and Qt's
// driver would write past the row it made when it prepared the statement.
TEST(Database, AKeptStatementWithAStarForItsColumnsIsRefused)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'Adam')"));
    const char* refused[] = {
        "SELECT * FROM Kunden",
        "select k.* from Kunden k",
        "SELECT KundenNr, * FROM Kunden",
        "SELECT DISTINCT * FROM Kunden",
        "SELECT \"Kunden\".* FROM Kunden",
        "SELECT main.Kunden.* FROM Kunden",
        "SELECT/**/*FROM Kunden",
        "SELECT * FROM Kunden WHERE KundenNr IN (SELECT KundenNr FROM gafelder1)",
        "WITH x AS (SELECT KundenNr FROM Kunden) SELECT * FROM x",
        "SELECT KundenNr FROM Kunden UNION SELECT * FROM (SELECT 2)",
        "UPDATE Kunden SET Ort_AST = 'Bonn' WHERE KundenNr = 0 RETURNING *",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        for (int round = 0; round < 2; ++round) {  // nothing kept by the refusal
            try {
                db.execPrepared(QString::fromUtf8(sql));
                ADD_FAILURE() << "not refused";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Datenbankfehler: Eine wiederholt ausgeführte Abfrage muss ihre "
                                                      "Spalten einzeln nennen, nicht mit \"*\": %1")
                                           .arg(QString::fromUtf8(sql)));
            }
        }
    }
    const char* taken[] = {
        "SELECT count(*) FROM Kunden",
        "SELECT COUNT( * ) FROM Kunden",
        "SELECT KundenNr*2 FROM Kunden",
        "SELECT KundenNr * 2, 2.*3 FROM Kunden",
        "SELECT '*', \"KundenNr\" FROM Kunden -- SELECT *",
        "/* SELECT * */ SELECT KundenNr FROM Kunden",
        "SELECT KundenNr FROM Kunden WHERE EXISTS (SELECT * FROM gafelder1) OR 1",
        "SELECT KundenNr FROM (SELECT * FROM Kunden)",
    };
    for (const char* sql : taken) {
        SCOPED_TRACE(sql);
        zav::db::PreparedQuery q = db.execPrepared(QString::fromUtf8(sql));
        EXPECT_TRUE(q->next());
    }
    // exec() prepares anew each time and still takes "*".
    EXPECT_TRUE(db.exec(QStringLiteral("SELECT * FROM Kunden")).next());

    // Named columns stay as they were when another workstation adds one.
    const QString named = QStringLiteral("SELECT KundenNr, Nachname_Anspruchsteller_AST FROM Kunden");
    { db.execPrepared(named); }
    Database other(base.mainDb());
    other.exec(QStringLiteral("ALTER TABLE Kunden ADD COLUMN Zusatz TEXT"));
    zav::db::PreparedQuery q = db.execPrepared(named);
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->record().count(), 2);
    EXPECT_EQ(q->value(1).toString(), QStringLiteral("Adam"));
}

// A statement finds its columns by name, ignoring case (SQLite names a plain
// column as the table declares it), and reads each storage class; NULL reads
// as null, also as text.
TEST(Database, AStatementReadsItsColumnsByName)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("CREATE TABLE Probe (Nr INTEGER PRIMARY KEY, Name TEXT, Betrag REAL, Anzahl INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO Probe (Nr, Name, Betrag, Anzahl) VALUES (7, 'Müller €', 12.5, NULL)"));
    zav::db::Statement st(db, QStringLiteral("SELECT anzahl, BETRAG, nr, Name FROM Probe"));
    const int count = st.column("Anzahl");
    const int amount = st.column("betrag");
    const int number = st.column("NR");
    const int name = st.column("name");
    EXPECT_EQ((std::vector<int>{count, amount, number, name}), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(number), 7);
    EXPECT_EQ(st.type(number), zav::db::Statement::Type::Integer);
    EXPECT_EQ(st.real(amount), 12.5);
    EXPECT_EQ(st.type(amount), zav::db::Statement::Type::Float);
    EXPECT_EQ(st.text(name), QStringLiteral("Müller €"));
    EXPECT_EQ(st.text16(name), QStringLiteral("Müller €"));
    EXPECT_EQ(st.type(name), zav::db::Statement::Type::Text);
    EXPECT_TRUE(st.isNull(count));
    EXPECT_FALSE(st.isNull(name));
    EXPECT_TRUE(st.text(count).isNull());
    EXPECT_TRUE(st.text16(count).isNull());
    EXPECT_FALSE(st.step());
}

// A column the statement does not have is an error that names it, found
// before the first row.
TEST(Database, AStatementWithoutTheColumnAskedForFailsNamingIt)
{
    TempBase base;
    Database db(base.mainDb());
    const QString sql = QStringLiteral("SELECT GutachtenNr, Forderung FROM gafelder1");
    zav::db::Statement st(db, sql);
    try {
        st.column("Fordrung");
        ADD_FAILURE() << "a missing column was found";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Das Feld \"Fordrung\" gibt es im Ergebnis der Abfrage \"%1\" nicht.").arg(sql));
    }
}
