// The sqlite3 shell with the extension zav_fold checks and writes a main
// database whose search indexes are built on the fold, and folds as the
// program does, so the program finds what the shell wrote.
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"
#include "support/tempbase.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <gtest/gtest.h>

using zav::db::Database;

namespace {

struct ShellRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `sql` in the sqlite3 shell on `database`, with the extension loaded when asked.
ShellRun sqliteShell(const QString& database, const QString& sql, bool withExtension = true)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return {-1, {}, QStringLiteral("sqlite3 is not installed (scripts/install-deps)")};
    QStringList args{QStringLiteral("-batch"), QStringLiteral("-bail")};
    if (withExtension)
        args << QStringLiteral("-cmd") << QStringLiteral(".load ") + QStringLiteral(ZAV_FOLD_EXTENSION);
    args << database << sql;
    QProcess p;
    p.start(shell, args);
    if (!p.waitForFinished(30000))
        return {-1, {}, QStringLiteral("sqlite3 did not end")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

TEST(FoldExtension, TheShellChecksAndWritesAReportThroughTheFoldIndexes)
{
    zav::test::TempBase base;
    // Without the extension the shell cannot even check the database.
    const ShellRun without = sqliteShell(base.mainDb(), QStringLiteral("PRAGMA integrity_check;"), false);
    EXPECT_TRUE(without.err.contains(QStringLiteral("zav_fold")) || without.out.contains(QStringLiteral("zav_fold")))
        << without.out.toStdString() << without.err.toStdString();

    const ShellRun run = sqliteShell(
        base.mainDb(),
        QStringLiteral("PRAGMA integrity_check;"
                       "INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Amtliches_Kennzeichen_AST) "
                       "VALUES ('GA000077', 'Müller', 'B-XY 77');"
                       "UPDATE gafelder1 SET Nachname_Anspruchsteller_AST = 'ÖZTÜRK-Weiß' WHERE GutachtenNr = 'GA000077';"
                       "PRAGMA integrity_check;"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ok\nok"));

    // The program finds the report through the index the shell kept.
    Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 INDEXED BY IX_gafelder1_fold_Nachname_AST "
                                         "WHERE zav_fold(Nachname_Anspruchsteller_AST) >= ? AND "
                                         "zav_fold(Nachname_Anspruchsteller_AST) < ?"),
                          {QStringLiteral("öztürk"), QStringLiteral("öztürl")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("GA000077"));
    q = db.exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
}

// Another tool assigns, changes and deletes bookings: the triggers keep the
// number index through the extension's zav_numbers, so the program's report
// click finds what the tool wrote.
TEST(FoldExtension, TheShellKeepsTheNumberIndexOfTheBookings)
{
    zav::test::TempBase base;
    const ShellRun run = sqliteShell(
        base.mainDb(),
        QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (1, 'GA000012'), (2, 'Teil ga000077'), "
                       "(3, 'GA000005');"
                       "UPDATE Buchungen_Lexware SET GAZuordnung = 'GA0000123 \u212AA1' WHERE ID = 1;"
                       "DELETE FROM Buchungen_Lexware WHERE ID = 3;"
                       "SELECT Nummer || ' ' || ID FROM Buchungen_GANummern ORDER BY 1;"
                       "PRAGMA integrity_check;"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ga0000123 1\nga000077 2\nka1 1\nok"));

    Database db(base.mainDb());
    zav::db::Table bookings(db, QStringLiteral("Buchungen_Lexware"));
    bookings.open();
    bookings.setFilter(zav::db::Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012")));
    bookings.setFiltered(true);
    ASSERT_EQ(bookings.recordCount(), 1);
    EXPECT_EQ(bookings.value(QStringLiteral("ID")).toInt(), 1);
}

TEST(FoldExtension, TheShellFoldsAsTheProgramDoes)
{
    zav::test::TempBase base;
    const QStringList texts{QStringLiteral("ÄÖÜäöüß"), QStringLiteral("STRASSE Straße"), QStringLiteral("ΣΊΣΥΦΟΣ"),
                            QStringLiteral("İstanbul"), QStringLiteral("ǅ ǈ ǋ"), QStringLiteral("ＡＢＣ 🚗"),
                            QStringLiteral("plain ascii 123")};
    QString sql;
    for (const QString& text : texts)
        sql += QStringLiteral("SELECT zav_fold('%1');").arg(text);
    const ShellRun run = sqliteShell(base.mainDb(), sql + QStringLiteral("SELECT quote(zav_fold(NULL));"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList expected;
    for (const QString& text : texts)
        expected << zav::db::foldCase(text);
    expected << QStringLiteral("NULL");
    EXPECT_EQ(run.out.split(u'\n'), expected);
}

}  // namespace
