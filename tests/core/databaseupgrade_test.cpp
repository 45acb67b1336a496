/*
 * Tests the upgrade of an older database folder when a session connects. Before each test the
 * fixture copies the version-0 files from the test data into its base folder. The helpers open the
 * files directly, each through its own Database, to read versions, schemas and bytes. An upgraded
 * file is checked against a fresh TempBase: same user_version, same schema, and a backup named
 * after the old version that is byte-equal to the original. Other tests cover a refused newer
 * file, a failed upgrade, two programs connecting at once, the number index added at version 4, a
 * foreign file, and the write lock kept while copying.
 */
#include "core/databaseupgrade.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/schemaupgrade.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

using zav::core::kConnectionErrorCaption;
using zav::core::kExitConnectionRefused;
using zav::core::kUpgradeCaption;
using zav::db::Database;
using zav::db::DatabaseKind;
using zav::db::programSchemaVersion;
using zav::test::SessionFixture;
using zav::test::TempBase;

namespace {

// The folder as the program of version 0 made it, with a report, a
// customer, a mail and photos in it.
const QStringList kOldFiles{QStringLiteral("ga.mdb"), QStringLiteral("gaP.mdb"), QStringLiteral("gaPic0.mdb"),
                            QStringLiteral("gaPicDefault.mdb")};

// The directory comes from a build macro, joined to the literal at compile time.
QString oldFile(const QString& name)
{
    return QStringLiteral(ZAV_TEST_DATA_DIR "/base-version0/") + name;
}

// A file that cannot be opened gives the marker "(missing)" rather than empty bytes, so a missing
// copy never equals an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

int userVersion(const QString& path)
{
    Database db(path);
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : -1;
}

// Every table with its columns and declared types, every index and trigger with its text.
// An older main database keeps its unused working photo table (now each
// connection's own), so an older program can still open the file: a fresh
// main database has none, and the comparison leaves it out.
QStringList schemaOf(const QString& path)
{
    // The connection is local and closes when the function returns, so the file is not held open
    // for the session under test.
    Database db(path);
    QStringList lines;
    // The bound path decides whether the working photo table is dropped from the listing: for
    // ".../ga.mdb" the LIKE matches, so rows whose tbl_name is tblBilderBLOB2ktmp go (its indexes
    // and triggers too); for ".../gaPic0.mdb" it does not match, so every row stays.
    QSqlQuery q = db.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' "
                                         "AND (tbl_name <> 'tblBilderBLOB2ktmp' OR ? NOT LIKE '%ga.mdb')"),
                          {path});
    while (q.next()) {
        // Indexes and triggers are compared by their stored SQL text.
        if (q.value(0).toString() != u"table") {
            lines << q.value(1).toString() + u' ' + q.value(2).toString();
            continue;
        }
        // Tables are compared by column name, declared type and default, not by their CREATE text.
        // A column added by ALTER TABLE during an upgrade therefore matches the same column in a
        // fresh CREATE.
        QSqlQuery columns =
            db.exec(QStringLiteral("SELECT name, type, dflt_value FROM pragma_table_info(?)"), {q.value(1)});
        while (columns.next())
            lines << q.value(1).toString() + u'.' + columns.value(0).toString() + u' ' + columns.value(1).toString()
                         + u' ' + columns.value(2).toString();
    }
    // Sorting removes the creation order from sqlite_master, which differs between an upgraded
    // file and a fresh one.
    lines.sort();
    return lines;
}

// Each test starts from an unchanged copy of the version-0 folder.
class DatabaseUpgrade : public SessionFixture {
protected:
    void SetUp() override
    {
        // QFile::copy does not overwrite an existing file, so the fixture's own file is removed
        // first.
        for (const QString& name : kOldFiles) {
            QFile::remove(base.file(name));
            ASSERT_TRUE(QFile::copy(oldFile(name), base.file(name))) << name.toStdString();
            // The copy is made writable for its owner whatever permissions the test data files
            // carry.
            QFile(base.file(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // The notice lists every file with its old and new version: the main file goes to the
    // program's main version, the others to 1. It is answered with Ok.
    void expectUpgradeNotice()
    {
        dialogs.expectMessage(QStringLiteral("Die Datenbanken im Ordner %1 stammen von einer älteren Programmversion "
                                             "und werden jetzt umgestellt:\n"
                                             "ga.mdb: Version 0 → %2\ngaP.mdb: Version 0 → 1\ngaPic0.mdb: Version 0 → 1\n"
                                             "gaPicDefault.mdb: Version 0 → 1\n"
                                             "Vorher wird von jeder Datei eine geprüfte Sicherung neben ihr angelegt, "
                                             "benannt mit der alten Version (zum Beispiel ga.mdb.v0.bak).")
                                  .arg(QDir::toNativeSeparators(base.dbDir()))
                                  .arg(programSchemaVersion(DatabaseKind::Main)),
                              kUpgradeCaption, zav::ui::Buttons::Ok, zav::ui::Answer::Ok,
                              zav::ui::Icon::Information);
    }
};

}  // namespace

// Connects once with the notice expected, then checks each file, the data, the progress shown and
// a second connect.
TEST_F(DatabaseUpgrade, AnOlderFolderIsUpgradedAtConnectWithItsDataIntact)
{
    expectUpgradeNotice();
    session.ConnectDatabase();
    dialogs.verify();
    // No exit code was recorded, so the session did not end the program.
    EXPECT_TRUE(exitCodes.isEmpty());

    // Each file now has the schema of a fresh one, and a checked copy as it was.
    TempBase fresh;
    for (const QString& name : kOldFiles) {
        // The kind follows the file name: ga.mdb is Main, gaP.mdb is Print, and both picture files
        // are Picture.
        const DatabaseKind kind = name == u"ga.mdb" ? DatabaseKind::Main
                                  : name == u"gaP.mdb" ? DatabaseKind::Print
                                                       : DatabaseKind::Picture;
        EXPECT_EQ(userVersion(base.file(name)), programSchemaVersion(kind)) << name.toStdString();
        EXPECT_EQ(schemaOf(base.file(name)), schemaOf(fresh.file(name))) << name.toStdString();
        // The ".v0.bak" copy must hold exactly the bytes of the test data it was made from.
        EXPECT_EQ(contents(base.file(name + QStringLiteral(".v0.bak"))), contents(oldFile(name))) << name.toStdString();
    }
    // No gaBak.mdb is made by the upgrade.
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("gaBak.mdb"))));

    // Each query reads one value known to be in the version-0 data and compares it as text.
    Database& db = session.database();
    const struct {
        const char* sql;
        const char* value;
    } kept[] = {
        {"SELECT Nachname_Anspruchsteller_AST FROM Kunden WHERE KundenNr = 1", "Mueller"},
        {"SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = '26-0001'", "261214101"},
        {"SELECT MailKind FROM EmailSentTemp WHERE GANr = '26-0001'", "2"},
        {"SELECT Bildbeschriftung FROM tblBilderUC WHERE Ganummer = '26-0001'", "Front"},
        {"SELECT hex(BildBLOB) FROM gaPic0.tblBilderBLOB2k WHERE Ganummer = '26-0001'", "FFD8FFD9"},
        {"SELECT Bildbeschriftung FROM gaPic0.tblBilderReparatur WHERE Ganummer = '26-0001RP'", "Tuer"},
        {"PRAGMA integrity_check", "ok"},
        {"PRAGMA gaPic0.integrity_check", "ok"},
    };
    // ASSERT stops at the first query without a row, since reading its value would mean nothing.
    for (const auto& k : kept) {
        QSqlQuery q = db.exec(QString::fromLatin1(k.sql));
        ASSERT_TRUE(q.next()) << k.sql;
        EXPECT_EQ(q.value(0).toString().toStdString(), k.value) << k.sql;
    }
    // The progress bar walked the work and is hidden again.
    EXPECT_TRUE(progress.positions.contains(100));
    EXPECT_TRUE(progress.statuses.contains(QStringLiteral("Datenbank gaPicDefault.mdb wird umgestellt …")));

    // The next connect finds nothing to do.
    session.ConnectDatabase();
    // No ".v1.bak" appears, so the second connect made no copy and upgraded nothing.
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("ga.mdb.v1.bak"))));
}

// Columns a still older program did not have are added, with their defaults in existing rows.
TEST_F(DatabaseUpgrade, MissingColumnsAndTablesAreAdded)
{
    {
        // Removes two columns and a table from the old file to stand for a still older program
        // that lacked them.
        Database db(base.mainDb());
        db.exec(QStringLiteral("ALTER TABLE EmailSentTemp DROP COLUMN ReminderMode"));
        db.exec(QStringLiteral("ALTER TABLE EmailSentTemp DROP COLUMN MailKind"));
        db.exec(QStringLiteral("DROP TABLE EmailSent"));
    }
    expectUpgradeNotice();
    session.ConnectDatabase();
    dialogs.verify();
    // All three values must be 0: the added columns carry their default in the existing row, and
    // the added table is empty.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT MailKind, ReminderMode, (SELECT count(*) FROM EmailSent) FROM EmailSentTemp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), 0);
    TempBase fresh;
    EXPECT_EQ(schemaOf(base.mainDb()), schemaOf(fresh.mainDb()));
}

// A ".v0.bak" and a gaBak.mdb written beforehand must keep their bytes; the new copy takes the
// next free name, "ga.mdb.v0-2.bak".
TEST_F(DatabaseUpgrade, AnExistingCopyIsNeverReplaced)
{
    for (const char* name : {"ga.mdb.v0.bak", "gaBak.mdb"}) {
        QFile file(base.file(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier copy");
    }
    expectUpgradeNotice();
    session.ConnectDatabase();
    dialogs.verify();
    EXPECT_EQ(contents(base.file(QStringLiteral("ga.mdb.v0.bak"))), QByteArray("earlier copy"));
    EXPECT_EQ(contents(base.file(QStringLiteral("gaBak.mdb"))), QByteArray("earlier copy"));
    EXPECT_EQ(contents(base.file(QStringLiteral("ga.mdb.v0-2.bak"))), contents(oldFile(QStringLiteral("ga.mdb"))));
}

// One newer file refuses the folder before any file is changed.
TEST_F(DatabaseUpgrade, AFolderWithANewerFileIsRefused)
{
    // One above the picture kind's version, so the message says the program knows versions up to
    // newer - 1.
    const int newer = programSchemaVersion(DatabaseKind::Picture) + 1;
    {
        Database db(base.file(QStringLiteral("gaPicDefault.mdb")));
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(newer));
    }
    dialogs.expectMessage(QStringLiteral("Die Datenbank %1 hat die Version %2 und stammt von einer neueren "
                                         "Programmversion; dieses Programm kennt nur Datenbanken bis zur Version %3. "
                                         "Bitte verwenden Sie die neuere Programmversion.")
                              .arg(QDir::toNativeSeparators(base.file(QStringLiteral("gaPicDefault.mdb"))))
                              .arg(newer)
                              .arg(newer - 1),
                          kConnectionErrorCaption);
    // Connecting ends the session by throwing SessionExit with the refusal exit code.
    EXPECT_THROW(session.ConnectDatabase(), zav::ui::SessionExit);
    dialogs.verify();
    EXPECT_EQ(exitCodes, QVector<int>{kExitConnectionRefused});
    // The main file is byte-equal to the original and has no backup, so the check ran before any
    // file was touched.
    EXPECT_EQ(contents(base.mainDb()), contents(oldFile(QStringLiteral("ga.mdb"))));
    EXPECT_FALSE(QFile::exists(base.file(QStringLiteral("ga.mdb.v0.bak"))));
}

// Data that an added index refuses: the upgrade says why and changes nothing.
TEST_F(DatabaseUpgrade, AFailedUpgradeLeavesTheFileAsItWas)
{
    {
        // Dropping the unique index and adding a second row with the report number already in the
        // data makes the upgrade's unique index fail.
        Database db(base.mainDb());
        db.exec(QStringLiteral("DROP INDEX UX_gafelder1_GutachtenNr"));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('26-0001')"));
    }
    expectUpgradeNotice();
    // The error text ends with the database's own message, so only its start is matched.
    dialogs.expectMessage(QStringLiteral("Die Datenbank %1 kann nicht von Version 0 auf %2 umgestellt werden und bleibt "
                                         "unverändert (Sicherung: %3). Ursache: Datenbankfehler: ")
                              .arg(QDir::toNativeSeparators(base.mainDb()))
                              .arg(programSchemaVersion(DatabaseKind::Main))
                              .arg(QDir::toNativeSeparators(base.file(QStringLiteral("ga.mdb.v0.bak")))),
                          kConnectionErrorCaption, zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::None,
                          /*textIsPrefix=*/true);
    EXPECT_THROW(session.ConnectDatabase(), zav::ui::SessionExit);
    dialogs.verify();
    // The version stays 0, and an index the old file lacks is still absent, so no step of the
    // upgrade remains in the file.
    EXPECT_EQ(userVersion(base.mainDb()), 0);
    Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'IX_tblBilderUC_Ganummer'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// Two workstations starting at once on an older folder: one upgrades, the
// other waits for it and finds the files current; one copy each.
TEST_F(DatabaseUpgrade, TwoProgramsStartingAtOnceUpgradeOnce)
{
    // Starts the connect-folder helper twice on the same folder; each run's output must end up as
    // just "connected".
    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_CONNECTFOLDER_EXE), {base.mainDb()}, {base.mainDb()});
    for (const QList<QByteArray>& each : lines)
        EXPECT_EQ(each, QList<QByteArray>{"connected"});
    TempBase fresh;
    for (const QString& name : kOldFiles) {
        EXPECT_EQ(schemaOf(base.file(name)), schemaOf(fresh.file(name))) << name.toStdString();
        EXPECT_EQ(contents(base.file(name + QStringLiteral(".v0.bak"))), contents(oldFile(name))) << name.toStdString();
        // No ".v0-2.bak" exists for any file, so only one program made copies and the other found
        // the files current.
        EXPECT_FALSE(QFile::exists(base.file(name + QStringLiteral(".v0-2.bak")))) << name.toStdString();
    }
}

// A base of version 3, before the bookings' number index: its upgrade makes
// the index and fills it, in its one transaction, from every stored booking;
// the report click then finds the bookings through it.
class NumberIndexUpgrade : public SessionFixture {};

// Builds a version-3 base from a fresh one, runs its upgrade to 4, then checks the filled index.
TEST_F(NumberIndexUpgrade, TheUpgradeFillsItFromTheStoredBookings)
{
    {
        Database db(base.mainDb());
        // Removing the index table and its three triggers and setting the version to 3 gives the
        // shape of a version-3 base.
        for (const char* drop : {"DROP TRIGGER TR_Buchungen_Lexware_GANummern_Insert",
                                 "DROP TRIGGER TR_Buchungen_Lexware_GANummern_Update",
                                 "DROP TRIGGER TR_Buchungen_Lexware_GANummern_Delete",
                                 "DROP TABLE Buchungen_GANummern", "PRAGMA user_version = 3"})
            db.exec(QString::fromLatin1(drop));
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000012')"));
        // Worked example, matching the expected index below: ID 1 gives ga000012; ID 2, mixed
        // case, gives ga000012; ID 3 gives two entries, ga0000123 and ga000077; IDs 4 and 5 give
        // none; ID 6 gives ga000011. Numbers are stored in lower case.
        db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, Belegdatum, GAZuordnung) VALUES "
                               "(1, '2024-03-01', 'GA000012'), (2, '2024-03-02', 'Teilzahlung ga000012'), "
                               "(3, '2024-03-03', 'GA0000123 GA000077'), (4, '2024-03-04', ''), "
                               "(5, '2024-03-05', 'Vermittlerprovision'), (6, '2024-03-06', 'GA000011')"));
    }
    // Only ga.mdb is listed, since the other files of a fresh base are already current.
    dialogs.expectMessage(QStringLiteral("Die Datenbanken im Ordner %1 stammen von einer älteren Programmversion "
                                         "und werden jetzt umgestellt:\nga.mdb: Version 3 → 4\n"
                                         "Vorher wird von jeder Datei eine geprüfte Sicherung neben ihr angelegt, "
                                         "benannt mit der alten Version (zum Beispiel ga.mdb.v3.bak).")
                              .arg(QDir::toNativeSeparators(base.dbDir())),
                          kUpgradeCaption, zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::Information);
    session.ConnectDatabase();
    dialogs.verify();
    EXPECT_EQ(userVersion(base.mainDb()), 4);
    TempBase fresh;
    EXPECT_EQ(schemaOf(base.mainDb()), schemaOf(fresh.mainDb()));

    Database& db = session.database();
    QStringList index;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Nummer || ' ' || ID FROM Buchungen_GANummern ORDER BY Nummer, ID"));
    while (q.next())
        index << q.value(0).toString();
    EXPECT_EQ(index, (QStringList{"ga000011 6", "ga000012 1", "ga000012 2", "ga0000123 3", "ga000077 3"}));
    q = db.exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));

    // The upgraded base keeps it on the next write.
    db.exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = 'GA000012' WHERE ID = 6"));
    zav::db::Table& bookings = session.table(zav::db::kBookings);
    // A contains filter on GA000012 lists booking 3 as well, because GA0000123 holds it as a
    // substring.
    bookings.setFilter(zav::db::Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012")));
    bookings.setFiltered(true);
    QStringList ids;
    // Collects each listed row's ID in table order.
    for (int row = 0; row < bookings.recordCount(); ++row)
        ids << bookings.valueAt(row, bookings.fieldIndex(QStringLiteral("ID"))).toString();
    EXPECT_EQ(ids, (QStringList{"1", "2", "3", "6"}));
}

// A foreign SQLite file is not filled with the program's tables.
TEST(DatabaseUpgradeFile, AForeignFileIsRefusedUntouched)
{
    // The file sits in its own temporary folder, so the folder listing can show that nothing else
    // was written.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gaPic7.mdb"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        Database db(path);
        db.exec(QStringLiteral("CREATE TABLE Other (x)"));
    }
    const QByteArray before = contents(path);
    try {
        // Upgrading must fail with the Foreign problem for a file that has tables but none of the
        // program's.
        zav::db::upgradeDatabase(path, DatabaseKind::Picture);
        FAIL() << "no error";
    } catch (const zav::db::DbFileError& e) {
        EXPECT_EQ(e.problem(), zav::db::FileProblem::Foreign);
    }
    // The file's bytes are unchanged and the folder still holds only that file, so no backup was
    // made.
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("gaPic7.mdb")});
}

// The backup copy of a file whose write lock this program holds: another
// program still finds the file locked afterwards (closing a second descriptor
// of the file would have dropped the lock, and the other program would write
// into a file being copied).
TEST(DatabaseUpgradeFile, TheCheckedCopyKeepsTheWriteLock)
{
    // A fresh main base, opened once through the database and once more as a plain file for the
    // copy.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ga.mdb"));
    zav::db::createDatabase(path, DatabaseKind::Main);
    Database db(path);
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    {
        // An immediate transaction takes the write lock before the copy starts.
        zav::db::Transaction lock(db, {}, zav::db::Transaction::Lock::Immediate);
        zav::db::CopyDatabaseFileChecked(source, dir.filePath(QStringLiteral("ga.mdb.bak")));
        QProcess other;
        // Another process tries BEGIN IMMEDIATE with no timeout: it prints "written" if it gets
        // the lock and the error text if not.
        other.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sqlite3, sys\n"
                                    "c = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)\n"
                                    "try:\n    c.execute('BEGIN IMMEDIATE'); print('written')\n"
                                    "except sqlite3.OperationalError as e: print(e)\n"),
                     path});
        // Waits up to 20 seconds for that process before reading its output.
        ASSERT_TRUE(other.waitForFinished(20000));
        EXPECT_EQ(other.readAllStandardOutput().trimmed(), "database is locked");
    }
    // After the transaction ends, the copy still equals the file, since nothing was written to it
    // in between.
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("ga.mdb.bak"))), contents(path));
}
