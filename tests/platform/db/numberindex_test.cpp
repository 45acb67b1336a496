// The number index of the bookings' assignments: which numbers a text holds,
// the triggers that keep the index on every write of the bookings, and the
// contains-filter that looks a number up there.
#include "platform/db/database.h"
#include "platform/db/numberindex.h"
#include "platform/db/table.h"
#include "platform/db/unicodelike.h"
#include "support/tempbase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>

using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;
using zav::test::TempBase;

namespace {

TEST(NumberIndex, TheNumbersOfAText)
{
    const struct {
        const char* label;
        QString text;
        QStringList numbers;
    } cases[] = {
        {"a report number", "GA000012", {"ga000012"}},
        {"lower case", "ga000012", {"ga000012"}},
        {"inside a text", "Teilzahlung GA000012 vom 3.5.", {"ga000012"}},
        {"two", "GA000011 GA000012", {"ga000011", "ga000012"}},
        {"a longer one keeps its digits", "GA0000123", {"ga0000123"}},
        {"letters before it", "XGA000012", {"ga000012"}},
        {"letters after it", "GA000012abc", {"ga000012"}},
        {"one after the other", "ab1cd22", {"ab1", "cd22"}},
        {"split by a blank", "GA00001 2", {"ga00001"}},
        {"a plain case", "VG000020", {"vg000020"}},
        {"one letter only", "A1 7B", {}},
        {"no digit after the letters", "GA-000012", {}},
        {"a text without numbers", "Vermittlerprovision", {}},
        {"empty", "", {}},
        // Folded as the program's LIKE folds: KELVIN SIGN is k, LONG S is s.
        {"folded before it is read", QStringLiteral("\u212AA000012 \u017Ft9"), {"ka000012", "st9"}},
        {"umlauts are no letters a-z", QStringLiteral("ÄB12 GÜ3"), {}},
        {"a long run is cut at 32", "GA" + QString(40, u'7'), {"ga" + QString(30, u'7')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zav::db::NumbersIn(c.text), c.numbers) << c.label;

    const struct {
        QString text;
        QString number;
    } leading[] = {
        {"GA000012", "ga000012"},         {"GA000012 Teil", "ga000012"}, {"ga0", "ga0"},
        {"Teilzahlung GA000012", ""},     {"XGA000012", ""},             {"G1", ""},
        {"26-0001", ""},                  {QStringLiteral("ＧＡ000012"), ""},
        {"GA" + QString(40, u'1'), "ga" + QString(30, u'1')},
    };
    for (const auto& l : leading)
        EXPECT_EQ(zav::db::LeadingNumber(l.text), l.number) << l.text.toStdString();
}

// The index as it is stored, "number ID" per row, in its order.
QStringList storedIndex(Database& db)
{
    QStringList rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Nummer, ID FROM Buchungen_GANummern ORDER BY Nummer, ID"));
    while (q.next())
        rows << q.value(0).toString() + u' ' + q.value(1).toString();
    return rows;
}

// The index as the bookings' assignments make it now.
QStringList indexOfTheAssignments(Database& db)
{
    QStringList rows;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, GAZuordnung FROM Buchungen_Lexware"));
    while (q.next())
        for (const QString& number : zav::db::NumbersIn(q.value(1).toString()))
            rows << number + u' ' + q.value(0).toString();
    rows.sort();
    rows.removeDuplicates();
    return rows;
}

// Every way a booking's assignment is written, straight in SQL as another
// workstation or tool would: after each the index holds every number of the
// stored assignments, and nothing more but the numbers a booking replaced by
// INSERT OR REPLACE left behind (which the search drops by the LIKE).
TEST(NumberIndex, TriggersKeepItOnEveryWrite)
{
    TempBase base;
    Database db(base.mainDb());
    const QStringList leftBehind{"ga000011 40", "ga000012 40"};
    const struct {
        const char* sql;
        QStringList extra;  // stored beyond the assignments' numbers
    } writes[] = {
        {"INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (1, 'GA000012'), (2, 'Teilzahlung ga000012'), "
         "(3, NULL), (4, ''), (5, 'GA000011 GA000012 GA000011')",
         {}},
        {"INSERT INTO Buchungen_Lexware (Buchungstext) VALUES ('ohne Zuordnung')", {}},
        {"UPDATE Buchungen_Lexware SET GAZuordnung = 'GA000020' WHERE ID = 3", {}},
        {"UPDATE Buchungen_Lexware SET GAZuordnung = 'ga000020' WHERE ID = 3", {}},
        {"UPDATE Buchungen_Lexware SET GAZuordnung = '' WHERE ID = 1", {}},
        {"UPDATE Buchungen_Lexware SET Buchungstext = 'anders', GAZuordnung = GAZuordnung WHERE ID = 2", {}},
        {"UPDATE Buchungen_Lexware SET ID = 40 WHERE ID = 5", {}},
        {"DELETE FROM Buchungen_Lexware WHERE ID = 2", {}},
        // The old booking stays: so do its numbers.
        {"INSERT OR IGNORE INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (3, 'GA000099')", {}},
        {"INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (3, 'GA000098') "
         "ON CONFLICT (ID) DO UPDATE SET Buchungstext = 'doppelt'",
         {}},
        {"INSERT OR REPLACE INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (40, 'VG000001')", leftBehind},
        // A number left behind named again does not fail the write.
        {"UPDATE OR ABORT Buchungen_Lexware SET GAZuordnung = 'GA000011' WHERE ID = 40", leftBehind},
        {"INSERT OR ABORT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (50, 'GA5 GA5 ga5')", leftBehind},
        {"UPDATE Buchungen_Lexware SET GAZuordnung = 'GA' || ID || '00'", {"ga000012 40"}},
        {"DELETE FROM Buchungen_Lexware WHERE ID > 10", {"ga000012 40"}},
    };
    for (const auto& write : writes) {
        db.exec(QString::fromLatin1(write.sql));
        QStringList extra = storedIndex(db);
        QStringList missing;
        for (const QString& number : indexOfTheAssignments(db))
            if (!extra.removeOne(number))
                missing << number;
        EXPECT_EQ(missing, QStringList()) << write.sql;
        EXPECT_EQ(extra, write.extra) << write.sql;
    }
    EXPECT_EQ(storedIndex(db), (QStringList{"ga000012 40", "ga100 1", "ga300 3", "ga400 4", "ga600 6"}));
    // A write that fails leaves the index as the rows are.
    EXPECT_THROW(db.exec(QStringLiteral("UPDATE Buchungen_Lexware SET GAZuordnung = NULL WHERE ID = 1")),
                 zav::db::DbError);
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (3, 'GA7')")),
                 zav::db::DbError);
    EXPECT_EQ(storedIndex(db), (QStringList{"ga000012 40", "ga100 1", "ga300 3", "ga400 4", "ga600 6"}));
    QSqlQuery check = db.exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));

    // What was left behind shows no booking; a booking given that ID again
    // shows by its own assignment only.
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (40, 'GA000013')"));
    Table bookings(db, QStringLiteral("Buchungen_Lexware"));
    bookings.open();
    bookings.setFilter(Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012")));
    bookings.setFiltered(true);
    EXPECT_EQ(bookings.recordCount(), 0);
    bookings.setFilter(Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000013")));
    ASSERT_EQ(bookings.recordCount(), 1);
    EXPECT_EQ(bookings.value(QStringLiteral("ID")).toInt(), 40);
}

// A damaged or missing index is made anew from the bookings.
TEST(NumberIndex, ARefillMakesItFromTheBookings)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (1, 'GA000012'), (2, 'x GA7 y'), "
                           "(3, '')"));
    db.exec(QStringLiteral("DELETE FROM Buchungen_GANummern WHERE ID = 1"));
    db.exec(QStringLiteral("INSERT INTO Buchungen_GANummern (Nummer, ID) VALUES ('ga999', 3)"));
    zav::db::refillNumberIndexes(db);
    EXPECT_EQ(storedIndex(db), (QStringList{"ga000012 1", "ga7 2"}));
}

// contains() on the bookings looks a text that starts with a number up in
// the number index, and keeps the bookings that hold the whole text; other
// texts, and a table of a database without the index, read every assignment.
TEST(NumberIndex, ContainsLooksTheNumberUp)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, GAZuordnung) VALUES (1, 'GA000012'), "
                           "(2, 'GA0000123'), (3, 'Teil ga000012x'), (4, 'GA000011'), (5, 'GA000012-3'), "
                           "(6, '26-0001 GA000012')"));
    Table bookings(db, QStringLiteral("Buchungen_Lexware"));
    bookings.open();
    const struct {
        QString text;
        bool byNumber;
        QList<qint64> rows;
    } cases[] = {
        {"GA000012", true, {1, 2, 3, 5, 6}},
        {"ga0000123", true, {2}},
        {"GA000012x", true, {3}},
        {"GA000012-3", true, {5}},
        {"GA00001", true, {1, 2, 3, 4, 5, 6}},
        {"GA000013", true, {}},
        {"26-0001", false, {6}},
        {"12", false, {1, 2, 3, 5, 6}},
    };
    for (const auto& c : cases) {
        QVariantList values;
        const QString sql = bookings.keyQuery(Filter::contains(QStringLiteral("GAZuordnung"), c.text), values);
        EXPECT_EQ(sql.contains(QStringLiteral("\"Buchungen_GANummern\"")), c.byNumber) << sql.toStdString();
        QList<qint64> rows;
        QSqlQuery q = db.exec(sql, values);
        while (q.next())
            rows << q.value(0).toLongLong();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << c.text.toStdString();
    }
    QVariantList values;
    EXPECT_EQ(Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012"))
                  .toSql([](const QString& c) { return zav::db::quoteIdentifier(c); }, values,
                         QStringLiteral("\"Buchungen_Lexware\""),
                         [](const QString&) { return QStringLiteral("\"Buchungen_GANummern\""); }),
              QStringLiteral(R"((rowid IN (SELECT "ID" FROM "Buchungen_GANummern" WHERE "Nummer" >= ? AND "Nummer" < ?) )"
                             R"(AND "GAZuordnung" LIKE ? ESCAPE '\'))"));
    EXPECT_EQ(values, (QVariantList{"ga000012", "ga000013", "%GA000012%"}));

    // A database of an older version, without the index: every assignment is read.
    bookings.close();
    db.exec(QStringLiteral("DROP TABLE Buchungen_GANummern"));
    Table older(db, QStringLiteral("Buchungen_Lexware"));
    older.open();
    values.clear();
    EXPECT_FALSE(older.keyQuery(Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012")), values)
                     .contains(QStringLiteral("Buchungen_GANummern")));
    older.setFilter(Filter::contains(QStringLiteral("GAZuordnung"), QStringLiteral("GA000012")));
    older.setFiltered(true);
    EXPECT_EQ(older.recordCount(), 5);
}

}  // namespace
