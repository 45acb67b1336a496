/*
 * Checks zav::core::CreateDatabaseFolder, which makes DB/<branch> or DB/<branch>/<year> under a
 * base folder. The folder holds ga.mdb and gaPic0.mdb, and the data folders GA, Druck/UB, Druck/RB
 * and Druck/RW are made at the base folder's top. The tests open the new ga.mdb through their own
 * Database connection to see which seed rows it got, standard or demo. Refusals throw DbError with
 * a German message. The refusal tests compare a sorted listing of the base folder before and
 * after, to show that a refused or failed set-up leaves nothing behind.
 */
#include "core/setup.h"
#include "platform/db/database.h"

#include "support/scratchfolder.h"
#include "support/tempbase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using zav::db::Database;
using zav::db::DbError;

TEST(SetUp, SetUpMakesTheFolderTreeAndRefusesToOverwrite)
{
    QTemporaryDir dir;
    // A branch and a year put the database two levels under DB, here <base>/DB/Filiale 1/2026; a
    // blank inside the branch is allowed, unlike a leading or trailing one.
    const QString dbDir = zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Filiale 1"), QStringLiteral("2026"));
    EXPECT_EQ(dbDir, QDir(dir.path()).filePath(QStringLiteral("DB/Filiale 1/2026")));
    for (const char* folder : {"GA", "Druck/UB", "Druck/RB", "Druck/RW"})
        EXPECT_TRUE(QDir(dir.path()).exists(QString::fromLatin1(folder))) << folder;
    // The templates are read beside the program: the base gets no folder for them.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("template"))));

    // A marker row shows that the second run did not replace the database.
    {
        Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        db.exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES ('Bleibt')"));
    }
    try {
        // The same branch and year again must throw and name the existing ga.mdb; the count below
        // then finds the marker once, so the file was not replaced.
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

// Only the demo folder comes with a standard text profile; an office's own
// base starts without one.
TEST(SetUp, OnlyTheDemoGetsTheSampleTextProfile)
{
    QTemporaryDir dir;
    // Lists each standard profile as "name = text:description …" with its active texts in rowid
    // order; the LEFT JOIN keeps a standard profile that has no active texts.
    const auto profiles = [](const QString& dbDir) {
        Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT p.Profil_Name, group_concat(t.name || ':' || t.Beschreibung, ' ') FROM GA_Text_Profile p "
            "LEFT JOIN (SELECT * FROM Texte_GA WHERE Aktiv = 1 ORDER BY rowid) t ON t.id_Profile = p.ID "
            "WHERE p.Standard_Profile = 1 GROUP BY p.ID"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QStringLiteral(" = ") + q.value(1).toString();
        return rows;
    };
    // Without a year and without SeedRows::Demo the base at DB/Filiale has no standard profile, so
    // the list is empty.
    EXPECT_EQ(profiles(zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Filiale"))), QStringList());
    // The demo base has one standard profile, Haftpflicht, with nine active texts, Textbaustein1
    // to Textbaustein9.
    EXPECT_EQ(profiles(zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Demo"), QStringLiteral("2026"),
                                                       zav::core::SeedRows::Demo)),
              QStringList(QStringLiteral(
                  "Haftpflicht = Textbaustein1:Vorbemerkung Textbaustein2:Auftrag Textbaustein3:Besichtigung "
                  "Textbaustein4:Fahrzeugbeschreibung Textbaustein5:Schadenbeschreibung Textbaustein6:Reparaturweg "
                  "Textbaustein7:Wertminderung Textbaustein8:Restwert Textbaustein9:Schlussbemerkung")));
}

// A new office's base names no office: the company rows, the footer cells and
// the mail accounts are there (the accessors never make a row) with empty
// values. Only the demo has its sample office.
TEST(SetUp, OnlyTheDemoNamesAnOffice)
{
    QTemporaryDir dir;
    const auto office = [](const QString& dbDir) {
        Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        // Footer rows share the Feld Fusszeile, so their WertInteger is appended to tell them
        // apart, as in Fusszeile9; the Typ column is read but unused.
        QSqlQuery q = db.exec(QStringLiteral(
            "SELECT Typ, Feld || CASE WHEN Feld = 'Fusszeile' THEN WertInteger ELSE '' END, WertText FROM System "
            "WHERE Typ IN ('Benutzer-Konfiguration-Firma', 'Benutzer-Konfiguration-Word') "
            "OR Feld IN ('EmailHOST1', 'EmailUID1', 'EmailHOST2', 'EmailUID2', 'EmailSendBox1', 'EmailSendBox2') "
            "ORDER BY ID"));
        // A QMap holds one value per key, so the size counts distinct keys, and a later row by ID
        // replaces an earlier one with the same key.
        QMap<QString, QString> rows;
        while (q.next())
            rows.insert(q.value(1).toString(), q.value(2).toString());
        return rows;
    };
    const QMap<QString, QString> standard = office(zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Filiale")));
    const QMap<QString, QString> demo = office(zav::core::CreateDatabaseFolder(
        dir.path(), QStringLiteral("Demo"), QStringLiteral("2026"), zav::core::SeedRows::Demo));
    // 32 keys, the same in both bases; only the values differ: all empty in the standard base,
    // none empty in the demo.
    EXPECT_EQ(standard.size(), 32);
    EXPECT_EQ(standard.keys(), demo.keys());
    for (auto row = standard.begin(); row != standard.end(); ++row)
        EXPECT_EQ(row.value(), QString()) << row.key().toStdString();
    for (auto row = demo.begin(); row != demo.end(); ++row)
        EXPECT_NE(row.value(), QString()) << row.key().toStdString();
    EXPECT_EQ(demo.value(QStringLiteral("Firma")), QStringLiteral("Kfz-Sachverständigenbüro Südvorstadt"));
    EXPECT_EQ(demo.value(QStringLiteral("IBAN")), QStringLiteral("DE89 3704 0044 0532 0130 00"));
    EXPECT_EQ(demo.value(QStringLiteral("Fusszeile9")), QStringLiteral("IBAN DE89 3704 0044 0532 0130 00"));
    EXPECT_EQ(demo.value(QStringLiteral("EmailSendBox1")), QStringLiteral("gutachten@sv-berger.example"));
}

TEST(SetUp, BranchAndYearAreOneFolderNameEach)
{
    QTemporaryDir dir;
    // Branch and year pairs: a parent step, a separator, a bare "..", a parent step in the year,
    // and an empty branch, each refused.
    for (const auto& [branch, year] : {std::pair{"../x", ""}, std::pair{"a/b", ""}, std::pair{"..", ""},
                                       std::pair{"Filiale", "../2026"}, std::pair{"", ""}}) {
        EXPECT_THROW(zav::core::CreateDatabaseFolder(dir.path(), QString::fromUtf8(branch), QString::fromUtf8(year)), DbError)
            << branch << " " << year;
    }
    // "../x" under DB would reach <base>/x; its absence shows that nothing was made before the
    // refusal.
    EXPECT_FALSE(QDir(dir.path()).exists(QStringLiteral("x")));
}

namespace {

// Every entry below `root`, broken links too, as paths relative to it.
QStringList tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    // Sorted, so the before and after listings compare regardless of the iterator's order.
    entries.sort();
    return entries;
}

// A set-up that must be refused, and what is in the base folder beforehand.
struct RefusedSetUp {
    const char* name;
    // Prepares the base folder, given its path, before the call; empty where the folder starts
    // empty.
    std::function<void(const QString& base)> before;
    const char* base;  // "%BASE%" for the base folder
    const char* branch;
    const char* year;
    const char* message;  // "%BASE%" for the base folder
};

class SetUpRefusalTest : public ::testing::TestWithParam<RefusedSetUp> {};

TEST_P(SetUpRefusalTest, LeavesTheBaseFolderAsItWas)
{
    const RefusedSetUp& c = GetParam();
    QTemporaryDir dir;
    zav::test::CurrentDirGuard restore;
    // With the temporary folder as current directory, any path the call resolves against it stays
    // inside that folder; the guard restores the old directory.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto expand = [&](const char* text) { return QString::fromUtf8(text).replace(QStringLiteral("%BASE%"), dir.path()); };
    if (c.before)
        c.before(dir.path());
    // Taken after the preparation, so only what the refused call does is compared.
    const QStringList before = tree(dir.path());
    try {
        zav::core::CreateDatabaseFolder(expand(c.base), QString::fromUtf8(c.branch), QString::fromUtf8(c.year));
        FAIL() << "set up";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), expand(c.message));
    }
    EXPECT_EQ(tree(dir.path()), before);
}

// An empty base and a base of one blank give the same no-base-folder message; a branch or year
// with a leading or trailing blank is refused and quoted as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetUpRefusalTest,
    ::testing::Values(
        RefusedSetUp{"EmptyBaseFolder", {}, "", "Demo", "2026", "Es wurde kein Basisordner angegeben."},
        RefusedSetUp{"BlankBaseFolder", {}, " ", "Demo", "", "Es wurde kein Basisordner angegeben."},
        RefusedSetUp{"LeadingBlankInTheBranch", {}, "%BASE%", " Demo", "", "Ungültiger Name für die Filiale: \" Demo\""},
        RefusedSetUp{"TrailingBlankInTheBranch", {}, "%BASE%", "Demo ", "2026",
                     "Ungültiger Name für die Filiale: \"Demo \""},
        RefusedSetUp{"TrailingBlankInTheYear", {}, "%BASE%", "Demo", "2026 ", "Ungültiger Name für das Jahr: \"2026 \""},
        RefusedSetUp{"YearBelowABranchWithItsOwnDatabase",
                     [](const QString& base) { zav::core::CreateDatabaseFolder(base, QStringLiteral("Demo")); },
                     "%BASE%", "Demo", "2026",
                     "Die Filiale \"Demo\" hat eine eigene Datenbank (%BASE%/DB/Demo/ga.mdb). Ein Jahresordner "
                     "darunter würde sie unerreichbar machen und wird nicht angelegt."},
        RefusedSetUp{"BranchDatabaseBesideYearFolders",
                     [](const QString& base) {
                         zav::core::CreateDatabaseFolder(base, QStringLiteral("Demo"), QStringLiteral("2025"));
                         // 2024 is a bare folder without a database, yet the refusal lists it
                         // sorted before 2025.
                         QDir(base).mkpath(QStringLiteral("DB/Demo/2024"));
                     },
                     "%BASE%", "Demo", "",
                     "Die Filiale \"Demo\" hat bereits Jahresordner (2024, 2025). Eine Datenbank direkt in der "
                     "Filiale wäre nicht zu erreichen und wird nicht angelegt."},
        RefusedSetUp{"ABlockingPictureDatabase",
                     [](const QString& base) { zav::test::WriteFile(base + QStringLiteral("/DB/Demo/2026/gaPic0.mdb"), "alt"); },
                     "%BASE%", "Demo", "2026",
                     "Die Datenbank \"%BASE%/DB/Demo/2026/gaPic0.mdb\" existiert bereits und wird nicht "
                     "überschrieben."},
        RefusedSetUp{"AFileWhereADataFolderGoes",
                     [](const QString& base) { zav::test::WriteFile(base + QStringLiteral("/Druck"), "kein Ordner"); },
                     "%BASE%", "Demo", "2026",
                     "Der Ordner \"%BASE%/Druck\" kann nicht angelegt werden: dort liegt eine Datei."},
        RefusedSetUp{"AFileWhereTheBranchFolderGoes",
                     [](const QString& base) { zav::test::WriteFile(base + QStringLiteral("/DB/Demo"), "kein Ordner"); },
                     "%BASE%", "Demo", "2026",
                     "Der Ordner \"%BASE%/DB/Demo\" kann nicht angelegt werden: dort liegt eine Datei."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(SetUp, AFailureAfterTheFirstFilesRemovesWhatWasMade)
{
    QTemporaryDir dir;
    // A link to nowhere passes every check and still keeps the last data folder from being made.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nirgends")), dir.filePath(QStringLiteral("GA"))));
    // The dangling GA link is in this listing, so an equal listing afterwards shows the link kept
    // and all the call made before it removed again.
    const QStringList before = tree(dir.path());
    try {
        // For GA the message lacks the ": dort liegt eine Datei." ending that a regular file in
        // the way produces.
        zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Demo"), QStringLiteral("2026"));
        FAIL() << "set up";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                   .arg(dir.filePath(QStringLiteral("GA"))));
    }
    EXPECT_EQ(tree(dir.path()), before);
}
