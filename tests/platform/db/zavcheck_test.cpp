// zav-check, the README's check of a base: every database of the folder,
// each with its verdict, through the program's own file layer; the exit
// code says whether all are in order.
#include "support/tempbase.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <sqlite3.h>

using zav::test::TempBase;

namespace {

struct Checked {
    int exitCode = -1;
    QString out;
};

Checked check(const QStringList& args)
{
    QProcess p;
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

}  // namespace
