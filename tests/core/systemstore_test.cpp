/*
 * Checks the scramble primitives and the accessors that read and write settings in the System
 * table. The fixture seeds the table through its own Database connection, then connects the
 * session. Each accessor test then works on `session.system()`. Each test calls an accessor and
 * compares its result, the table's filter and row count afterwards, and the rows as plain SQL
 * reads them back. Later tests add a second connection, a trigger or a statement trace to show how
 * the accessors react to changes made outside the session, to a failed post, and to a column added
 * between reads.
 */
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace zav::core;
using zav::db::Database;
using zav::db::DbError;
using zav::db::Filter;
using zav::db::Table;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

// Turns a hex literal into raw bytes, so expected stored bytes can be written compactly in the
// case tables.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// ---- the scramble primitives ----

TEST(Scramble, BytesToBitStringWritesEveryBitInvertedMostSignificantFirst)
{
    // "A" is 0x41, 01000001; with every bit inverted and the most significant bit first this gives
    // 10111110.
    EXPECT_EQ(BytesToBitString("A"), QByteArray("10111110"));
    EXPECT_EQ(BytesToBitString(""), QByteArray());
}

TEST(Scramble, BitStringToBytesTakesTheBitsAsWrittenOrSwapped)
{
    // `swap` chooses how the bits are read. With swap, "10111110" becomes 0x41, so the inversion
    // of BytesToBitString is undone; without swap the same bits give 0xBE as written.
    struct Case {
        bool swap;
        QByteArray bits;
        QByteArray bytes;
    };
    // Every eight characters make one byte, in order. A single "1" fills its byte from the top,
    // which gives 0x80. Empty input gives no bytes.
    const Case cases[] = {
        {false, "10111110", hex("BE")},
        {true, "10111110", hex("41")},
        {false, "1011111001000001", hex("BE41")},
        {false, "1", hex("80")},  // a short last group: the missing bits are 0
        {false, "", {}},
    };
    // The bits and the swap flag are streamed on failure, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(BitStringToBytes(c.swap, c.bits), c.bytes) << c.bits.constData() << " swap " << c.swap;
}

TEST(Scramble, ProducesTheByteComplementOfTheWindows1252Bytes)
{
    // Scramble complements each Windows-1252 byte. 'a' is 0x61 and becomes 0x9E, '5' 0x35 becomes
    // 0xCA, and '0' 0x30 becomes 0xCF. For the page flag, BytesToBitString("1") yields the
    // characters 11001110, and scrambling turns each '1' into 0xCE and each '0' into 0xCF. 'Ä'
    // 0xC4 becomes 0x3B, and '€' 0x80 becomes 0x7F.
    struct Case {
        QString plain;
        QByteArray stored;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), hex("9E9D9C")},
        {QStringLiteral("500"), hex("CACFCF")},  // a user level
        {QStringLiteral("1"), hex("CE")},        // one X20 flag
        {QStringLiteral("0"), hex("CF")},
        // one X5/X6 page flag: BytesToBitString first, then scrambled
        {QString::fromLatin1(BytesToBitString("1")), hex("CECECFCFCECECECF")},
        {QString::fromLatin1(BytesToBitString("0")), hex("CECECFCFCECECECE")},
        {QStringLiteral("Ä€"), hex("3B7F")},
    };
    for (const Case& c : cases) {
        // The stored form is checked as bytes, and scrambling a second time must give back the
        // plain text.
        const QString scrambled = Scramble(c.plain);
        EXPECT_EQ(ToWindows1252(scrambled), c.stored) << c.plain.toStdString();
        EXPECT_EQ(Scramble(scrambled), c.plain) << c.plain.toStdString();
    }
}

TEST(Scramble, IsItsOwnInverseOnEveryByte)
{
    // All 256 byte values go through FromWindows1252 and back, so even the positions Windows-1252
    // leaves undefined must round-trip before the self-inverse check can hold.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWindows1252(all);
    EXPECT_EQ(ToWindows1252(text), all);
    EXPECT_EQ(Scramble(Scramble(text)), text);
}

// ---- the accessors ----

class SystemStoreTest : public zav::test::SessionFixture {
protected:
    // Seeds the table through a separate Database on the main file. The inner scope ends that
    // object before ConnectDatabase, so the session's first read sees the seeded rows.
    SystemStoreTest()
    {
        {
            Database db(base.mainDb());
            // The picture-database row stays: the connect needs it.
            db.exec(QStringLiteral("DELETE FROM System WHERE Feld <> 'DBPIC'"));
            // 'Eins' is a unique G1 key. 'Dup' occurs twice in G1 with differing values, which
            // shows which row an accessor takes. 'Anders' and 'Anders2' are the two G2 rows that
            // each accessor case filters to.
            db.exec(QStringLiteral(
                "INSERT INTO System (Feld, Typ, WertText, WertMemo, WertInteger) VALUES "
                "('Eins', 'G1', 'eins', 'memo eins', 12), "
                "('Dup', 'G1', 'erste', 'memo erste', 1), "
                "('Dup', 'G1', 'zweite', 'memo zweite', 2), "
                "('Anders', 'G2', 'anders', '', 5), "
                "('Anders2', 'G2', 'anders2', '', 6)"));
        }
        session.ConnectDatabase();
    }

    // The session's System table: the component that the accessors and a grid share, with its
    // filter and current row.
    Table& uni() { return session.system(); }

    // One column of the rows of a key, in table order, through SQL.
    QStringList stored(const QString& feld, const QString& column)
    {
        // Ordered by ID, so duplicate keys come back in insertion order. Only the key is bound;
        // the column name is spliced in and comes from the tests alone.
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT %1 FROM System WHERE Feld = ? ORDER BY ID").arg(column), {feld});
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

};

// Turns a bool into text, so every case's outcome compares as one QString.
QString yesNo(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Every case starts with `uni` filtered to Typ 'G2' (two rows), to show what
// each accessor leaves of the filter: reads do not touch it.
TEST_F(SystemStoreTest, AccessorsTakeTheFirstMatchCreateNoRowReadsLeaveTheFilterWritesSwitchItOff)
{
    // `result` is the call's text. `filteredAfter` and `rowsAfter` describe the filter the call
    // left on the table.
    struct Case {
        const char* name;
        std::function<QString(Table&)> call;
        QString result;
        bool filteredAfter;
        int rowsAfter;
    };
    // The outputs are seeded with "alt" and -7, so a miss shows them untouched:
    // "false|alt|alt|-7".
    auto byFeld = [](const QString& key) {
        return [key](Table& t) {
            QString text = QStringLiteral("alt"), memo = QStringLiteral("alt");
            int number = -7;
            const bool found = GetSystemEntryByFeld(t, key, text, memo, number);
            return QStringLiteral("%1|%2|%3|%4").arg(yesNo(found), text, memo).arg(number);
        };
    };
    // The row kept by the DELETE plus the five inserted rows.
    const int all = 6;
    const int g2 = 2;  // a read leaves the filter of the grid as it was
    // Reads leave the G2 filter with two rows. A failing write still switches the filter off and
    // shows all six rows. GetIntFrSystemEntry leaves its own filter: one row for 'Eins', none for
    // 'Fehlt', and it returns 1 even then.
    const Case cases[] = {
        {"ByFeld found", byFeld(QStringLiteral("Eins")), QStringLiteral("true|eins|memo eins|12"), true, g2},
        {"ByFeld missing", byFeld(QStringLiteral("Fehlt")), QStringLiteral("false|alt|alt|-7"), true, g2},
        {"ByFeld duplicate", byFeld(QStringLiteral("Dup")), QStringLiteral("true|erste|memo erste|1"), true, g2},
        {"Text as digits",
         [](Table& t) { return GetSystemText(t, SystemKey(QStringLiteral("Eins")), QStringLiteral("WertInteger")); },
         QStringLiteral("12"), true, g2},
        {"Text missing",
         [](Table& t) { return GetSystemText(t, SystemKey(QStringLiteral("Fehlt")), QStringLiteral("WertText")); },
         QString(), true, g2},
        {"Text duplicate",
         [](Table& t) { return GetSystemText(t, SystemKey(QStringLiteral("Dup")), QStringLiteral("WertMemo")); },
         QStringLiteral("memo erste"), true, g2},
        {"Int found",
         [](Table& t) { return QString::number(GetSystemIntByFilter(t, SystemKey(QStringLiteral("Eins")))); },
         QStringLiteral("12"), true, g2},
        {"Int missing",
         [](Table& t) { return QString::number(GetSystemIntByFilter(t, SystemKey(QStringLiteral("Fehlt")))); },
         QStringLiteral("0"), true, g2},
        {"SetInt missing", [](Table& t) { return yesNo(SetSystemIntByFeld(t, QStringLiteral("Fehlt"), 3)); },
         QStringLiteral("false"), false, all},
        {"Entry other Typ",
         [](Table& t) {
             // 'Eins' exists only under G1, so a G2 lookup finds nothing: the result is empty, yet
             // the filter is off afterwards.
             return SetSystemEntry(t, QStringLiteral("Eins"), QStringLiteral("G2"), QStringLiteral("x"), false, 0);
         },
         QString(), false, all},
        {"Entry column 3 untouched",
         [](Table& t) {
             // Columns 0, 1 and 2 write WertText, WertMemo and Label in the other tests. Column 3
             // matches none, so nothing is written and the G2 filter stays.
             return SetSystemEntry(t, QStringLiteral("Eins"), QStringLiteral("G1"), QStringLiteral("x"), false, 3);
         },
         QString(), true, g2},
        {"GetEntry column 3 untouched",
         [](Table& t) { return GetSystemEntry(t, QStringLiteral("Eins"), QStringLiteral("G1"), false, 3); },
         QString(), true, g2},
        {"GetEntry memo with output",
         [](Table& t) {
             QString out = QStringLiteral("alt");
             // On a hit the value is both returned and copied to `out`. For 'Dup' it is the memo
             // of the first row.
             const QString r = GetSystemEntry(t, QStringLiteral("Dup"), QStringLiteral("G1"), false, 1, &out);
             return r + u'|' + out;
         },
         QStringLiteral("memo erste|memo erste"), true, g2},
        {"GetEntry missing keeps output",
         [](Table& t) {
             QString out = QStringLiteral("alt");
             // 'Dup' has no G2 row, so the result is empty and `out` keeps "alt".
             const QString r = GetSystemEntry(t, QStringLiteral("Dup"), QStringLiteral("G2"), false, 0, &out);
             return r + u'|' + out;
         },
         QStringLiteral("|alt"), true, g2},
        {"Scrambled empty filter untouched",
         [](Table& t) {
             // An empty Filter selects nothing. The write reports false, the read gives empty
             // text, and neither touches the grid's filter.
             return yesNo(SetScrambledSystemText(t, Filter(), QStringLiteral("x"))) + u'|'
                    + GetScrambledSystemText(t, Filter());
         },
         QStringLiteral("false|"), true, g2},
        {"Scrambled missing",
         [](Table& t) { return yesNo(SetScrambledSystemText(t, SystemKey(QStringLiteral("Fehlt")), QStringLiteral("x"))); },
         QStringLiteral("false"), false, all},
        {"IntFr found stays filtered",
         [](Table& t) { return QString::number(GetIntFrSystemEntry(t, QStringLiteral("Eins"))); }, QStringLiteral("12"),
         true, 1},
        {"IntFr duplicate", [](Table& t) { return QString::number(GetIntFrSystemEntry(t, QStringLiteral("Dup"))); },
         QStringLiteral("1"), true, g2},
        {"IntFr missing filters to nothing",
         [](Table& t) { return QString::number(GetIntFrSystemEntry(t, QStringLiteral("Fehlt"))); }, QStringLiteral("1"),
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first restores the G2 filter and asserts its two rows, so a case that leaves
        // another filter cannot skew the next one.
        ASSERT_EQ(SetFilterAndCount(uni(), Filter::eq(QStringLiteral("Typ"), QStringLiteral("G2"))), 2);
        EXPECT_EQ(c.call(uni()), c.result);
        EXPECT_EQ(uni().isFiltered(), c.filteredAfter);
        EXPECT_EQ(uni().recordCount(), c.rowsAfter);
    }
    // Nothing above wrote or created a row.
    EXPECT_EQ(stored(QStringLiteral("Eins"), QStringLiteral("WertText")), QStringList{QStringLiteral("eins")});
    EXPECT_TRUE(stored(QStringLiteral("Fehlt"), QStringLiteral("Feld")).isEmpty());
}

TEST_F(SystemStoreTest, WritersChangeOnlyTheFirstRowOfADuplicateKey)
{
    // Three writers on the duplicate key. Each must touch only the first row in ID order and leave
    // the filter off.
    EXPECT_TRUE(SetSystemIntByFeld(uni(), QStringLiteral("Dup"), 42));
    EXPECT_EQ(SetSystemEntry(uni(), QStringLiteral("Dup"), QStringLiteral("G1"), QStringLiteral("neu"), false, 2),
              QStringLiteral("neu"));
    EXPECT_TRUE(SetScrambledSystemText(uni(), SystemKey(QStringLiteral("Dup")), QStringLiteral("geheim")));
    EXPECT_FALSE(uni().isFiltered());
    // Only the first 'Dup' row now holds 42 and "neu". The second keeps 2, a null Label and its
    // WertText "zweite".
    EXPECT_EQ(stored(QStringLiteral("Dup"), QStringLiteral("WertInteger")),
              (QStringList{QStringLiteral("42"), QStringLiteral("2")}));
    EXPECT_EQ(stored(QStringLiteral("Dup"), QStringLiteral("Label")), (QStringList{QStringLiteral("neu"), QString()}));
    EXPECT_EQ(GetScrambledSystemText(uni(), SystemKey(QStringLiteral("Dup"))), QStringLiteral("geheim"));
    EXPECT_EQ(stored(QStringLiteral("Dup"), QStringLiteral("WertText")).at(1), QStringLiteral("zweite"));
}

TEST_F(SystemStoreTest, ScrambledValuesAreStoredAsTheirRawBytesAndReadBack)
{
    // With scrambling on, the stored text comes back in scrambled form: "abc" becomes the bytes 9E
    // 9D 9C.
    const QString result =
        SetSystemEntry(uni(), QStringLiteral("Eins"), QStringLiteral("G1"), QStringLiteral("abc"), true, 0);
    EXPECT_EQ(ToWindows1252(result), hex("9E9D9C"));
    // SQLite reports the value as a blob holding exactly those bytes, not as text.
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT typeof(WertText), hex(WertText) FROM System WHERE Feld = 'Eins'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("blob"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("9E9D9C"));
    EXPECT_EQ(GetSystemEntry(uni(), QStringLiteral("Eins"), QStringLiteral("G1"), true, 0), QStringLiteral("abc"));
    // After a reconnect the bytes come from the file.
    session.ConnectDatabase();
    // GetSystemText returns the stored, scrambled form, while GetScrambledSystemText unscrambles
    // it to "abc".
    EXPECT_EQ(ToWindows1252(GetSystemText(uni(), SystemKey(QStringLiteral("Eins")), QStringLiteral("WertText"))),
              hex("9E9D9C"));
    EXPECT_EQ(GetScrambledSystemText(uni(), SystemKey(QStringLiteral("Eins"))), QStringLiteral("abc"));
}

TEST_F(SystemStoreTest, AFailedPostEndsTheEditAndLaterAccessorsStillWork)
{
    // The trigger aborts every update of 'Eins', so the post inside SetSystemIntByFeld fails and
    // throws DbError.
    session.database().exec(QStringLiteral(
        "CREATE TRIGGER lock_eins BEFORE UPDATE ON System WHEN OLD.Feld = 'Eins' "
        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    EXPECT_THROW(SetSystemIntByFeld(uni(), QStringLiteral("Eins"), 99), DbError);
    // After the throw the table is back in Browse rather than left in an edit, which lets the next
    // accessor run.
    EXPECT_EQ(uni().state(), Table::State::Browse);
    EXPECT_TRUE(uni().isFiltered());  // left as the failure found it
    EXPECT_EQ(GetSystemText(uni(), SystemKey(QStringLiteral("Anders")), QStringLiteral("WertText")),
              QStringLiteral("anders"));
    // SQL shows 'Eins' still at 12: the failed write left no change behind.
    EXPECT_EQ(stored(QStringLiteral("Eins"), QStringLiteral("WertInteger")), QStringList{QStringLiteral("12")});
}

// A setting is read once for the run without touching the component a grid
// shows; a write through the component is seen at once, another
// workstation's change at the next start.
TEST_F(SystemStoreTest, SettingsAreReadOnceAndAWriteIsSeenAtOnce)
{
    // Reads 'Eins' through the settings path under test.
    const auto text = [this] {
        return GetSystemText(uni(), SystemKey(QStringLiteral("Eins")), QStringLiteral("WertText"));
    };
    // Counting resets and row moves shows that reading a setting never repositions the table a
    // grid shows.
    QSignalSpy resets(&uni(), &Table::rowsReset);
    QSignalSpy moves(&uni(), &Table::currentRowChanged);
    EXPECT_EQ(text(), QStringLiteral("eins"));

    // A second connection writes behind the session; the next read still returns the value read
    // before.
    Database other(base.mainDb());  // another workstation
    other.exec(QStringLiteral("UPDATE System SET WertText = 'anderswo' WHERE Feld = 'Eins'"));
    EXPECT_EQ(text(), QStringLiteral("eins")) << "kept for the run";
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);

    // A write through the component updates what later reads return at once.
    EXPECT_EQ(SetSystemEntry(uni(), QStringLiteral("Eins"), QStringLiteral("G1"), QStringLiteral("hier"), false,
                             WertTextColumn),
              QStringLiteral("hier"));
    EXPECT_EQ(text(), QStringLiteral("hier"));
    // Creates 'Neu', a key that had no row; reading it right after gives 7.
    UpsertSystemRow(uni(), SystemKey(QStringLiteral("Neu")), {{QStringLiteral("Feld"), QStringLiteral("Neu")},
                                                              {QStringLiteral("WertInteger"), 7}});
    EXPECT_EQ(GetSystemIntByFilter(uni(), SystemKey(QStringLiteral("Neu"))), 7) << "a key missing before";

    other.exec(QStringLiteral("UPDATE System SET WertText = 'neu gestartet' WHERE Feld = 'Eins'"));
    // Reconnecting drops what was kept, so the other connection's last write is read.
    session.ConnectDatabase();  // the next start
    EXPECT_EQ(text(), QStringLiteral("neu gestartet"));
    // An unknown column name throws DbError rather than returning empty text.
    EXPECT_THROW(GetSystemText(uni(), SystemKey(QStringLiteral("Eins")), QStringLiteral("Fehlt")), DbError);
}

namespace {

// SQLITE_TRACE_STMT passes the prepared statement as the third argument and the context as the
// second. The callback appends the statement's SQL to that QStringList and returns 0, as the trace
// interface requires.
int traceStatement(unsigned, void* sink, void* statement, void*)
{
    static_cast<QStringList*>(sink)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

}  // namespace

// A setting is read by its columns' names, never by "*": a column another
// workstation adds between the read's preparing and its first row would
// overrun the driver's row of values. Settings read on as before.
TEST_F(SystemStoreTest, SettingsAreReadByNamedColumnsAlsoAfterAnotherWorkstationAddsOne)
{
    Database other(base.mainDb());
    // The column is added through another connection before any read, so the session's reads meet
    // a table wider than before.
    other.exec(QStringLiteral("ALTER TABLE System ADD COLUMN Zusatz TEXT"));
    QStringList statements;
    sqlite3* h = zav::db::handleOf(session.database());
    // The trace is installed on the session's own handle only around the two reads. It is removed
    // again, so no later statement writes into the local list after it is gone.
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traceStatement, &statements);
    EXPECT_EQ(GetSystemText(uni(), SystemKey(QStringLiteral("Anders")), QStringLiteral("WertText")),
              QStringLiteral("anders"));
    EXPECT_EQ(GetSystemIntByFilter(uni(), SystemKey(QStringLiteral("Eins"))), 12);
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    // Keeps only the row reads by rowid. Exactly two must appear, one per accessor, and neither
    // may select with "*".
    const QStringList reads = statements.filter(QStringLiteral("FROM \"System\" WHERE rowid"));
    EXPECT_EQ(reads.size(), 2) << statements.join(u'\n').toStdString();
    for (const QString& sql : reads)
        EXPECT_FALSE(sql.contains(u'*')) << sql.toStdString();
}

TEST_F(SystemStoreTest, TypListKeepsEachNonEmptyTypOnceInOrderOfFirstOccurrence)
{
    // Adds an empty Typ, a NULL Typ, a new G3 and a repeated G1.
    session.database().exec(QStringLiteral("INSERT INTO System (Feld, Typ) VALUES ('Leer', ''), ('Ohne', NULL), "
                                           "('Drei', 'G3'), ('Noch', 'G1')"));
    // Clearing the filter and reopening makes the table hold the rows just inserted before the
    // list is built.
    ClearFilterAndCount(uni());
    ReopenAdoTable(uni());
    // "System1" can only come from the row the fixture keeps. Empty and NULL types are skipped,
    // and the second G1 adds nothing.
    EXPECT_EQ(SystemTypList(uni()),
              (QStringList{QStringLiteral("System1"), QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")}));
    // Building the list walks the table to its end and leaves it there.
    EXPECT_TRUE(uni().eof());
}

}  // namespace
