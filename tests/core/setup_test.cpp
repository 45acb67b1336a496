#include "core/setup.h"
#include "platform/db/database.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zav::db::Database;
using zav::db::DbError;

TEST(SetUp, SetUpMakesTheFolderTreeAndRefusesToOverwrite)
{
    QTemporaryDir dir;
    const QString dbDir = zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Filiale 1"), QStringLiteral("2026"));
    EXPECT_EQ(dbDir, QDir(dir.path()).filePath(QStringLiteral("DB/Filiale 1/2026")));
    for (const char* folder : {"GA", "Druck/UB", "Druck/RB", "Druck/RW", "template"})
        EXPECT_TRUE(QDir(dir.path()).exists(QString::fromLatin1(folder))) << folder;

    // A marker row shows that the second run did not replace the database.
    {
        Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        db.exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES ('Bleibt')"));
    }
    try {
        zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Filiale 1"), QStringLiteral("2026"));
        FAIL() << "existing database overwritten";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datenbank \"%1\" existiert bereits und wird nicht überschrieben.")
                                   .arg(QDir(dbDir).filePath(QStringLiteral("ga.mdb"))));
    }
    Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Bleibt'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(SetUp, BranchAndYearAreOneFolderNameEach)
{
    QTemporaryDir dir;
    for (const auto& [branch, year] : {std::pair{"../x", ""}, std::pair{"a/b", ""}, std::pair{"..", ""},
                                       std::pair{"Filiale", "../2026"}, std::pair{"", ""}}) {
        EXPECT_THROW(zav::core::CreateDatabaseFolder(dir.path(), QString::fromUtf8(branch), QString::fromUtf8(year)), DbError)
            << branch << " " << year;
    }
    EXPECT_FALSE(QDir(dir.path()).exists(QStringLiteral("x")));
}
