// zav-check, the README's check of a base: every database of the folder,
// each with its verdict, through the program's own file layer; the exit
// code says whether all are in order.
#include "platform/db/database.h"
#include "support/otheraccount.h"
#include "support/tempbase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using zav::test::TempBase;

namespace {

struct Checked {
    int exitCode = -1;
    QString out;
};

Checked check(const QStringList& args, const QString& workingFolder = QString())
{
    QProcess p;
    p.setWorkingDirectory(workingFolder);
    p.start(QStringLiteral(ZAV_CHECK_EXE), args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

TEST(ZavCheck, NamesEveryDatabaseOfTheFolderWithItsVerdict)
{
    TempBase base;
    const auto inOrder = [&](const char* name) { return base.file(QString::fromLatin1(name)) + QStringLiteral(": in Ordnung\n"); };
    const QString whole = inOrder("ga.mdb") + inOrder("gaP.mdb") + inOrder("gaPic0.mdb") + inOrder("gaPicDefault.mdb");
    for (const QString& given : {base.dbDir(), base.mainDb()}) {
        const Checked c = check({given});
        EXPECT_EQ(c.exitCode, 0) << given.toStdString();
        EXPECT_EQ(c.out, whole) << given.toStdString();
    }

    // The root page of the picture table overwritten: SQLite's findings below its name.
    {
        const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(picture).constData(), &raw, SQLITE_OPEN_READONLY, "unix"), SQLITE_OK);
        const auto number = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
            const qint64 value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
            sqlite3_finalize(st);
            return value;
        };
        const qint64 root = number("SELECT rootpage FROM sqlite_master WHERE name = 'tblBilderBLOB2k'");
        const qint64 pageSize = number("PRAGMA page_size");
        sqlite3_close(raw);
        ASSERT_GT(root, 1);
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((root - 1) * pageSize));
        f.write(QByteArray(8, '\xff'));
    }
    const Checked damaged = check({base.dbDir()});
    EXPECT_EQ(damaged.exitCode, 1);
    const QString before = inOrder("ga.mdb") + inOrder("gaP.mdb") + base.file(QStringLiteral("gaPic0.mdb"))
                           + QStringLiteral(": beschädigt\n  ");
    EXPECT_TRUE(damaged.out.startsWith(before)) << damaged.out.toStdString();
    EXPECT_TRUE(damaged.out.endsWith(inOrder("gaPicDefault.mdb"))) << damaged.out.toStdString();

    const Checked wrong = check({});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, QStringLiteral("Aufruf: zav-check DATENBANKORDNER\n"));
}

// While another program keeps a database open in WAL mode the check cannot
// read it as the program does, and says so; it never reads through WAL.
TEST(ZavCheck, AFileAnotherProgramKeepsInWalModeIsNamed)
{
    TempBase base;
    const QString picture = base.file(QStringLiteral("gaPic0.mdb"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(picture).constData(), &other, SQLITE_OPEN_READWRITE, "unix"), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode = WAL; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const Checked c = check({base.dbDir()});
    sqlite3_close(other);
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_TRUE(c.out.contains(picture + QStringLiteral(": Die Datenbank \"") + picture
                               + QStringLiteral("\" ist im WAL-Modus gespeichert.")))
        << c.out.toStdString();
    EXPECT_TRUE(c.out.contains(base.mainDb() + QStringLiteral(": in Ordnung\n"))) << c.out.toStdString();
}

// Zeroes the root page of `table` in `file`, below the file's table list.
void zeroRootPage(const QString& file, const QString& table)
{
    qint64 root = 0, pageSize = 0;
    {
        zav::db::Database db(file);
        QSqlQuery q = db.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {table});
        ASSERT_TRUE(q.next());
        root = q.value(0).toLongLong();
        QSqlQuery size = db.exec(QStringLiteral("PRAGMA page_size"));
        ASSERT_TRUE(size.next());
        pageSize = size.value(0).toLongLong();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((root - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(pageSize, '\0')), pageSize);
}

void resize(const QString& file, qint64 size)
{
    QFile f(file);
    ASSERT_TRUE(f.resize(size));
}

// What the start would say about a file, said by the check of the branch; the
// copy the last repair kept is listed with its state but does not count.
struct StartCase {
    const char* name;
    std::function<void(TempBase&)> spoil;
    const char* out;  // <dir>: the database folder
    int exitCode;
};

class ZavCheckSaysWhatTheStartSays : public ::testing::TestWithParam<StartCase> {};

TEST_P(ZavCheckSaysWhatTheStartSays, ForEachFile)
{
    TempBase base;
    GetParam().spoil(base);
    const Checked c = check({base.dbDir()});
    EXPECT_EQ(c.out, QString::fromUtf8(GetParam().out).replace(QStringLiteral("<dir>"), base.dbDir()));
    EXPECT_EQ(c.exitCode, GetParam().exitCode);
}

#define ZAV_WHOLE(name) "<dir>/" name ": in Ordnung\n"
#define ZAV_EMPTY(name)                                                                                               \
    "<dir>/" name ": Die Datei <dir>/" name " ist leer.\n  Sie enthält nichts, was sich reparieren ließe. Spielen "  \
    "Sie " name " aus Ihrer Datensicherung zurück oder wählen Sie eine andere Filiale.\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, ZavCheckSaysWhatTheStartSays,
    ::testing::Values(
        StartCase{"EmptyMainDatabase", [](TempBase& base) { resize(base.mainDb(), 0); },
                  ZAV_EMPTY("ga.mdb") ZAV_WHOLE("gaP.mdb") ZAV_WHOLE("gaPic0.mdb") ZAV_WHOLE("gaPicDefault.mdb"), 1},
        StartCase{"EmptyPictureDatabase", [](TempBase& base) { resize(base.file(QStringLiteral("gaPic0.mdb")), 0); },
                  ZAV_WHOLE("ga.mdb") ZAV_WHOLE("gaP.mdb") ZAV_EMPTY("gaPic0.mdb") ZAV_WHOLE("gaPicDefault.mdb"), 1},
        StartCase{"MissingPictureDatabase",
                  [](TempBase& base) { ASSERT_TRUE(QFile::remove(base.file(QStringLiteral("gaPic0.mdb")))); },
                  ZAV_WHOLE("ga.mdb") ZAV_WHOLE("gaP.mdb") "<dir>/gaPic0.mdb: Die Bilddatenbank <dir>/gaPic0.mdb "
                  "fehlt.\n  Das Programm bietet beim Start an, sie leer aus gaPicDefault.mdb anzulegen; die Fotos, "
                  "die in ihr lagen, fehlen dann. Spielen Sie gaPic0.mdb aus Ihrer Datensicherung zurück.\n"
                  ZAV_WHOLE("gaPicDefault.mdb"),
                  1},
        // The newest of three: the one before it is missing too.
        StartCase{"MissingOlderPictureDatabase",
                  [](TempBase& base) {
                      zav::db::Database(base.mainDb())
                          .exec(QStringLiteral("UPDATE System SET WertInteger = 2 WHERE Feld = 'DBPIC'"));
                      ASSERT_TRUE(QFile::copy(base.file(QStringLiteral("gaPic0.mdb")),
                                              base.file(QStringLiteral("gaPic2.mdb"))));
                  },
                  ZAV_WHOLE("ga.mdb") ZAV_WHOLE("gaP.mdb") ZAV_WHOLE("gaPic0.mdb") "<dir>/gaPic1.mdb: Die "
                  "Bilddatenbank <dir>/gaPic1.mdb fehlt.\n  Die Fotos, die in ihr lagen, zeigt das Programm nicht. "
                  "Spielen Sie gaPic1.mdb aus Ihrer Datensicherung zurück.\n" ZAV_WHOLE("gaPic2.mdb")
                      ZAV_WHOLE("gaPicDefault.mdb"),
                  1},
        // The repair keeps the damaged file: it says so, and the base is in order.
        StartCase{"BackupOfARepair",
                  [](TempBase& base) {
                      const QString backup = base.file(QStringLiteral("gaBak.mdb"));
                      ASSERT_TRUE(QFile::copy(base.mainDb(), backup));
                      zeroRootPage(backup, QStringLiteral("Regulierungsverlauf"));
                  },
                  ZAV_WHOLE("ga.mdb") ZAV_WHOLE("gaP.mdb") ZAV_WHOLE("gaPic0.mdb") ZAV_WHOLE("gaPicDefault.mdb")
                  "<dir>/gaBak.mdb: die Sicherung, die die letzte Reparatur behalten hat (zählt nicht zum "
                  "Ergebnis): beschädigt\n",
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

#undef ZAV_WHOLE
#undef ZAV_EMPTY

// After "beschädigt" and SQLite's findings: what to do.
TEST(ZavCheck, SaysWhatToDoAboutADamagedMainDatabase)
{
    TempBase base;
    zeroRootPage(base.mainDb(), QStringLiteral("Regulierungsverlauf"));
    const Checked c = check({base.dbDir()});
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_TRUE(c.out.startsWith(base.mainDb() + QStringLiteral(": beschädigt\n  "))) << c.out.toStdString();
    EXPECT_TRUE(c.out.contains(QStringLiteral(
        "\n  Starten Sie das Programm und wählen Sie diese Filiale: trifft es auf den Schaden, bietet es die Reparatur "
        "an; sonst wählen Sie auf der Seite „Tools“ „Datenbank reparieren“ (alle anderen Arbeitsplätze beenden das "
        "Programm vorher). Oder spielen Sie ga.mdb aus Ihrer Datensicherung zurück.\n")))
        << c.out.toStdString();
}

// The README's own call, in the base folder: a branch whose databases lie in a
// year folder is checked there, as the program takes it; a folder that does
// not exist is named as given.
TEST(ZavCheck, TakesABranchFolderWithItsYearFolders)
{
    TempBase base;
    const QDir db(QDir(base.root()).filePath(QStringLiteral("DB")));
    for (const char* year : {"2025", "2026"}) {
        ASSERT_TRUE(db.mkpath(QStringLiteral("Zentrale/") + QString::fromLatin1(year)));
        for (const QString& name : QDir(base.dbDir()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(base.file(name),
                                    db.filePath(QStringLiteral("Zentrale/%1/%2").arg(QString::fromLatin1(year), name))));
    }
    const Checked c = check({QStringLiteral("DB/Zentrale")}, base.root());
    QString expected;
    for (const char* year : {"2025", "2026"})
        for (const char* name : {"ga.mdb", "gaP.mdb", "gaPic0.mdb", "gaPicDefault.mdb"})
            expected += db.filePath(QStringLiteral("Zentrale/%1/%2: in Ordnung\n")
                                        .arg(QString::fromLatin1(year), QString::fromLatin1(name)));
    EXPECT_EQ(c.out, expected);
    EXPECT_EQ(c.exitCode, 0);

    const Checked missing = check({QStringLiteral("/nonexistent")});
    EXPECT_EQ(missing.out, QStringLiteral("Der Ordner /nonexistent wurde nicht gefunden.\n"));
    EXPECT_EQ(missing.exitCode, 2);

    // A folder without ga.mdb and without year folders: what the start says.
    ASSERT_TRUE(db.mkpath(QStringLiteral("Leer")));
    const Checked empty = check({db.filePath(QStringLiteral("Leer"))});
    EXPECT_EQ(empty.out, QStringLiteral("%1: Unbekannte Filiale !\n  Im Ordner %1 liegt keine Datenbank ga.mdb. "
                                        "Spielen Sie ga.mdb aus Ihrer Datensicherung zurück oder wählen Sie eine "
                                        "andere Filiale.\n")
                             .arg(db.filePath(QStringLiteral("Leer"))));
    EXPECT_EQ(empty.exitCode, 1);
}

// An account that may read the base but not write it (an administrator's
// check) checks it read-only; a journal that a cut-off commit left, which only
// an account that may write can take back, is said instead.
TEST(ZavCheck, ABaseThisAccountMayNotWriteIsCheckedReadOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run a program as another user account";
    TempBase base;
    for (QDirIterator it(base.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo entry = it.nextFileInfo();
        ASSERT_EQ(::chmod(QFile::encodeName(entry.filePath()).constData(), entry.isDir() ? 0755 : 0644), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(base.root()).constData(), 0755), 0);
    zav::test::ReachablePrograms programs;
    const auto checkAsNobody = [&] {
        QProcess p;
        zav::test::StartAs(p, zav::test::kNobody, programs(QStringLiteral(ZAV_CHECK_EXE)), {base.dbDir()});
        EXPECT_TRUE(p.waitForFinished(60000));
        return Checked{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    const QString readOnly = QStringLiteral(": in Ordnung (nur gelesen: dieses Benutzerkonto darf die Datei nicht "
                                            "schreiben)\n");
    const Checked whole = checkAsNobody();
    EXPECT_EQ(whole.out, base.mainDb() + readOnly + base.file(QStringLiteral("gaP.mdb")) + readOnly
                             + base.file(QStringLiteral("gaPic0.mdb")) + readOnly
                             + base.file(QStringLiteral("gaPicDefault.mdb")) + readOnly);
    EXPECT_EQ(whole.exitCode, 0);

    // A commit cut off: its journal, taken while the transaction was open.
    const QString journal = base.mainDb() + QStringLiteral("-journal");
    {
        zav::db::Database db(base.mainDb());
        // Without syncs SQLite writes the journal's header whole at once, as
        // a commit under way leaves it.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        db.exec(QStringLiteral("UPDATE System SET WertText = WertText || 'x'"));
        ASSERT_TRUE(QFile::copy(journal, journal + QStringLiteral(".kept")));
        db.exec(QStringLiteral("ROLLBACK"));
    }
    ASSERT_TRUE(QFile::rename(journal + QStringLiteral(".kept"), journal));
    ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0644), 0);
    const Checked cutOff = checkAsNobody();
    EXPECT_TRUE(cutOff.out.startsWith(
        base.mainDb()
        + QStringLiteral(": nicht geprüft: dieses Benutzerkonto darf die Datei nicht schreiben, und neben ihr liegt "
                         "das Journal eines abgebrochenen Schreibvorgangs, das erst zurückgenommen werden muss. Das "
                         "kann nur ein Benutzerkonto, das die Datei und ihren Ordner schreiben darf: starten Sie "
                         "zav-check oder das Programm mit einem solchen Konto.\n")))
        << cutOff.out.toStdString();
    EXPECT_EQ(cutOff.exitCode, 1);
    EXPECT_TRUE(QFile::exists(journal));
    // The account that may write takes it back, and the base is whole.
    const Checked asRoot = check({base.dbDir()});
    EXPECT_EQ(asRoot.exitCode, 0) << asRoot.out.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
}

}  // namespace
