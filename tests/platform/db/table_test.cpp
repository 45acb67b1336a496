/*
 * Tests zav::db::Filter and zav::db::Table against a temporary database. The checks cover how
 * filters become SQL with bound values, how schema types map to field kinds, and how a Table
 * filters, sorts, moves, edits, posts and reads its row set again. Each TableTest builds a fresh
 * TempBase and a Database on its main file, and its helpers insert customers, read one SQL value
 * and walk a table from first() to eof(). Most tests drive a Table in the order a caller would
 * (open, setFilter/setFiltered, setSort, edit/post), then compare walked values or direct SQL
 * reads with what the table shows. The last tests trace the statements the connection runs, to
 * check when a table reads its keys again rather than reusing or narrowing them.
 */
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/keyscan.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/table.h"
#include "support/tempbase.h"
#include "support/twoprograms.h"

#include <QDate>
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using zav::db::Database;
using zav::db::DbError;
using zav::db::FieldKind;
using zav::db::Filter;
using zav::db::Table;
using zav::test::TempBase;

namespace {

// Runs the action and returns the message of the DbError it throws, or an empty string when it
// throws none; any other exception type passes through, so tests can compare the German message
// text directly.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

// Fixture whose member order matters: db is built from base.mainDb(), so base must be initialised
// first. Both live for exactly one test, so every test starts from the same schema with empty
// tables.
class TableTest : public ::testing::Test {
protected:
    TempBase base;
    Database db{base.mainDb()};

    // Inserts one Kunden row and returns its key from lastInsertId(). An empty ort is bound as a
    // null QVariant, so Ort_AST becomes NULL rather than an empty string.
    qint64 addCustomer(const QString& name, const QString& ort = {})
    {
        QSqlQuery q = db.exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST) VALUES (?, ?)"),
                              {name, ort.isEmpty() ? QVariant() : QVariant(ort)});
        return q.lastInsertId().toLongLong();
    }
    // Adds one customer per name, in list order, each with a NULL Ort_AST; tests that expect key
    // order rely on this order.
    void addCustomers(const QStringList& names)
    {
        for (const QString& n : names)
            addCustomer(n);
    }
    // Reads through the fixture's connection; the static overload serves tests that open their own
    // Database.
    QVariant sqlValue(const QString& sql, const QVariantList& values = {}) { return sqlValue(sql, values, db); }
    static QVariant sqlValue(const QString& sql, const QVariantList& values, Database& db)
    {
        QSqlQuery q = db.exec(sql, values);
        // Only the first column of the first row counts. No row gives an invalid QVariant, whose
        // toString() is empty and toInt() is zero.
        return q.next() ? q.value(0) : QVariant();
    }
    // The values of one column over the table's row set, walking it as the routines do.
    static QStringList walk(Table& t, const QString& column)
    {
        QStringList out;
        // first() then next() until eof() visits each row of the current row set once, so an empty
        // row set gives an empty list; the table is left at eof afterwards.
        for (t.first(); !t.eof(); t.next())
            out << t.value(column).toString();
        return out;
    }
};

// Passed to Filter::toSql, so the expected SQL uses the same identifier quoting as the table code,
// e.g. Name becomes "Name".
QString quote(const QString& name)
{
    return zav::db::quoteIdentifier(name);
}

// ---- Filter ----

struct FilterCase {
    // Printed with each failing expectation to name the case.
    const char* label;
    Filter filter;
    // Expected SQL with ? placeholders; an empty filter gives an empty string.
    QString sql;
    // The values toSql appends to its out list, in placeholder order.
    QVariantList values;
    // The text describe() gives, with values written inline and text in single quotes.
    QString described;
};

TEST(Filter, BecomesSqlWithBoundValuesOnly)
{
    const FilterCase cases[] = {
        {"empty", Filter(), QString(), {}, QString()},
        {"eq text", Filter::eq("GutachtenNr", "GA000001"), R"("GutachtenNr" = ?)", {"GA000001"},
         "GutachtenNr = 'GA000001'"},
        {"apostrophe", Filter::eq("Name", "O'Brien"), R"("Name" = ?)", {"O'Brien"}, "Name = 'O''Brien'"},
        {"number", Filter::gt("KundenNr", 7), R"("KundenNr" > ?)", {7}, "KundenNr > 7"},
        {"boolean false counts null", Filter::eq("Totalschaden", false), R"(coalesce("Totalschaden", 0) = ?)", {0},
         "Totalschaden = 0"},
        {"date as stored", Filter::ge("Druckdatum", QDate(2024, 3, 1)), R"("Druckdatum" >= ?)", {"2024-03-01"},
         "Druckdatum >= '2024-03-01'"},
        {"date-time as stored", Filter::lt("Datum", QDateTime(QDate(2024, 3, 1), QTime(9, 5))), R"("Datum" < ?)",
         {"2024-03-01 09:05:00"}, "Datum < '2024-03-01 09:05:00'"},
        {"eq null", Filter::eq("Ort", QVariant()), R"("Ort" IS NULL)", {}, "Ort = NULL"},
        {"like anywhere escapes", Filter::like("Name", "50%_a\\b"), R"("Name" LIKE ? ESCAPE '\')", {"%50\\%\\_a\\\\b%"},
         R"(Name LIKE '%50\%\_a\\b%')"},
        // A prefix is a range of folded values, which an index on zav_fold serves.
        {"like start", Filter::like("Name", "BÄr", Filter::Match::StartsWith),
         R"((zav_fold("Name") >= ? AND zav_fold("Name") < ?))", {"bär", "bäs"}, "Name LIKE 'BÄr%'"},
        {"like start empty", Filter::like("Name", "", Filter::Match::StartsWith), R"("Name" IS NOT NULL)", {},
         "Name LIKE '%'"},
        {"like end", Filter::like("Name", "er", Filter::Match::EndsWith), R"("Name" LIKE ? ESCAPE '\')", {"%er"},
         "Name LIKE '%er'"},
        {"like whole", Filter::like("Name", "Berger", Filter::Match::Whole), R"("Name" LIKE ? ESCAPE '\')",
         {"Berger"}, "Name LIKE 'Berger'"},
        {"and or not", (Filter::eq("A", 1) && !Filter::isNull("B")) || Filter::notNull("C"),
         R"((("A" = ? AND (NOT "B" IS NULL)) OR "C" IS NOT NULL))", {1}, "((A = 1 AND NOT B IS NULL) OR C IS NOT NULL)"},
        {"empty side of and drops out", Filter() && Filter::ne("A", "x"), R"("A" <> ?)", {"x"}, "A <> 'x'"},
        // Without the table it reads again, contains() is a plain LIKE.
        {"contains", Filter::contains("Name", "er"), R"("Name" LIKE ? ESCAPE '\')", {"%er%"}, "Name LIKE '%er%'"},
    };
    // toSql appends to the list it is given, so each case starts from an empty list to keep values
    // from earlier cases out of the comparison.
    for (const FilterCase& c : cases) {
        QVariantList values;
        EXPECT_EQ(c.filter.toSql(quote, values), c.sql) << c.label;
        EXPECT_EQ(values, c.values) << c.label;
        EXPECT_EQ(c.filter.describe(), c.described) << c.label;
    }
    // With the table, contains() reads the rows of the table whose column holds the text.
    QVariantList values;
    // Given a quoted table name, contains() becomes a rowid subquery on that table. The outer and
    // inner values share one list in the order of their placeholders: 1, then %er%.
    EXPECT_EQ((Filter::eq("A", 1) && Filter::contains("Name", "er")).toSql(quote, values, R"("Kunden")"),
              R"(("A" = ? AND rowid IN (SELECT rowid FROM "Kunden" WHERE "Name" LIKE ? ESCAPE '\')))");
    EXPECT_EQ(values, (QVariantList{1, "%er%"}));
}

// Equality follows the filter's structure: the operator, column, value and match mode all count.
// Even contains() and a like() with the same text are unequal.
TEST(Filter, ComparesByStructure)
{
    EXPECT_EQ(Filter::eq("A", 1) && Filter::like("B", "x"), Filter::eq("A", 1) && Filter::like("B", "x"));
    EXPECT_FALSE(Filter::eq("A", 1) == Filter::eq("A", 2));
    EXPECT_FALSE(Filter::like("B", "x") == Filter::like("B", "x", Filter::Match::Whole));
    EXPECT_FALSE(Filter::like("B", "x") == Filter::contains("B", "x"));
    EXPECT_EQ(Filter::contains("B", "x"), Filter::contains("B", "x"));
    EXPECT_EQ(Filter(), Filter());
}

// ---- field kinds ----

TEST(FieldKinds, FollowTheDeclaredType)
{
    // The declared type text and the autoincrement flag choose the kind. INTEGER gives AutoInc
    // only with the flag, the width in TEXT(50) does not change the kind, and an empty type gives
    // Unknown.
    const struct {
        QString type;
        bool autoIncrement;
        FieldKind kind;
    } cases[] = {
        {"TEXT(50)", false, FieldKind::WideString}, {"LONGTEXT", false, FieldKind::Memo},
        {"INTEGER", false, FieldKind::Integer},     {"INTEGER", true, FieldKind::AutoInc},
        {"SMALLINT", false, FieldKind::SmallInt},   {"DOUBLE", false, FieldKind::Float},
        {"CURRENCY", false, FieldKind::Bcd},        {"BOOLEAN", false, FieldKind::Boolean},
        {"DATETIME", false, FieldKind::DateTime},   {"BLOB", false, FieldKind::Blob},
        {"", false, FieldKind::Unknown},
    };
    // The type text is printed with a failure, since two INTEGER cases differ only in the flag.
    for (const auto& c : cases)
        EXPECT_EQ(zav::db::fieldKindOf(c.type, c.autoIncrement), c.kind) << c.type.toStdString();
}

// Kinds and sizes come from the TempBase schema. The size is the declared text width, e.g. 255 or
// 50, and is 0 for every other kind shown here, memos included.
TEST_F(TableTest, FieldsCarryKindAndSizeFromTheSchema)
{
    const struct {
        QString table;
        QString field;
        FieldKind kind;
        int size;
    } cases[] = {
        {"gafelder1", "Nr", FieldKind::AutoInc, 0},
        {"gafelder1", "GutachtenNr", FieldKind::WideString, 255},
        {"gafelder1", "KundenNr", FieldKind::Integer, 0},
        {"gafelder1", "Kalkulation", FieldKind::Memo, 0},
        {"gafelder1", "Totalschaden", FieldKind::Boolean, 0},
        {"gafelder1", "Druckdatum", FieldKind::DateTime, 0},
        {"gafelder1", "Gebuehr_Netto", FieldKind::Float, 0},
        {"System", "Feld", FieldKind::WideString, 50},
        {"Versicherungen", "Telefonnummer VG", FieldKind::WideString, 50},
        {"Buchungen_Lexware", "Status", FieldKind::SmallInt, 0},
        {"Rechnungsdetails", "Stueckpreis", FieldKind::Bcd, 0},
    };
    for (const auto& c : cases) {
        // A new Table per case, opened before its field is looked up.
        Table t(db, c.table);
        t.open();
        const auto& f = t.field(c.field);
        EXPECT_EQ(f.kind, c.kind) << c.field.toStdString();
        EXPECT_EQ(f.size, c.size) << c.field.toStdString();
    }
    Table ga(db, "gafelder1");
    ga.open();
    // Pins the full column count of gafelder1, so any schema change to it shows here.
    EXPECT_EQ(ga.fields().size(), 171);
    EXPECT_TRUE(ga.field("Nr").primaryKey);
}

TEST_F(TableTest, FieldNamesIgnoreCaseAndUnknownNamesThrow)
{
    // The table is named in lower case and fields in mixed case: the table name, value(),
    // fieldIndex() and field() all match regardless of case.
    addCustomer("Berger", "Köln");
    Table t(db, "kunden");
    t.open();
    EXPECT_EQ(t.value("ORT_ast").toString(), "Köln");
    EXPECT_EQ(t.fieldIndex("ort_AST"), t.fieldIndex("Ort_AST"));
    // field().name gives the schema's own spelling, not the one asked for.
    EXPECT_EQ(t.field("nachname_anspruchsteller_ast").name, "Nachname_Anspruchsteller_AST");
    // value() on an unknown name throws, naming the table as it was given ("kunden"), while
    // fieldIndex() reports -1 without throwing.
    EXPECT_EQ(errorOf([&] { t.value("Strassse"); }), "Das Feld \"Strassse\" gibt es in der Tabelle \"kunden\" nicht.");
    EXPECT_EQ(t.fieldIndex("Strassse"), -1);
}

TEST_F(TableTest, AMissingTableFailsToOpen)
{
    Table t(db, "Forderungen_Abfrage");
    // Opening a table that does not exist throws and leaves it closed. Later calls that need an
    // open table throw their own message rather than the first one again.
    EXPECT_EQ(errorOf([&] { t.open(); }), "Die Tabelle \"Forderungen_Abfrage\" gibt es nicht.");
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(errorOf([&] { t.recordCount(); }), "Die Tabelle \"Forderungen_Abfrage\" ist nicht geöffnet.");
}

// ---- filter ----

TEST_F(TableTest, UserTextFiltersLiterallyAndIgnoringCase)
{
    // The names hold the LIKE specials %, _ and \, an apostrophe and umlauts in both cases. Each
    // case checks that pattern characters match literally and that case folding covers non-ASCII
    // letters: "50%" must not also find "500 Rabatt", and Whole "a_b" must not find "AxB".
    addCustomers({"O'Brien", "50% Rabatt", "500 Rabatt", "A_B", "AxB", "Müller", "MÜLLERIN", "Back\\slash", "Bäcker"});
    const struct {
        Filter filter;
        QStringList names;
    } cases[] = {
        {Filter::eq("Nachname_Anspruchsteller_AST", "O'Brien"), {"O'Brien"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "o'b", Filter::Match::StartsWith), {"O'Brien"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "50%", Filter::Match::StartsWith), {"50% Rabatt"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "a_b", Filter::Match::Whole), {"A_B"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "müller", Filter::Match::StartsWith), {"Müller", "MÜLLERIN"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "IN", Filter::Match::EndsWith), {"MÜLLERIN"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "\\"), {"Back\\slash"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "ÄCK"), {"Bäcker"}},
        {Filter::like("Nachname_Anspruchsteller_AST", "%"), {"50% Rabatt"}},
        // contains() finds what like() finds, through the table's second read.
        {Filter::contains("Nachname_Anspruchsteller_AST", "ÄCK"), {"Bäcker"}},
        {Filter::contains("Nachname_Anspruchsteller_AST", "%"), {"50% Rabatt"}},
        {Filter::contains("Nachname_Anspruchsteller_AST", "üller"), {"Müller", "MÜLLERIN"}},
    };
    Table t(db, "Kunden");
    t.open();
    for (const auto& c : cases) {
        // Each case switches filtering off, stores its filter and switches it on again, so the
        // filter takes effect through setFiltered(true).
        t.setFiltered(false);
        t.setFilter(c.filter);
        t.setFiltered(true);
        EXPECT_EQ(walk(t, "Nachname_Anspruchsteller_AST"), c.names) << c.filter.describe().toStdString();
        // recordCount() must agree with the walk, so the count is of the filtered set and not of
        // the whole table.
        EXPECT_EQ(t.recordCount(), c.names.size());
    }
}

// Typing a prefix letter by letter narrows the keys already read; the rows and
// their order must be those a fresh read gives, also after a change in between.
TEST_F(TableTest, AGrowingPrefixShowsWhatAFreshReadShows)
{
    // Mixed spellings of one name, a NULL name, "mueller" (which no "mü" prefix may match), and
    // the short names "M" and "Mz" that drop out as the prefix grows.
    addCustomers({"Müller", "mueller", "MÜLLERIN", "Mül", "Maier", QString(), "Ärger", "ärgerlich", "Zander", "müller",
                  "Mz", "M"});
    // typed stays open and gets each new filter in place, while fresh is closed and opened again
    // for each prefix, so its rows always come from a new read.
    Table typed(db, "Kunden");
    Table fresh(db, "Kunden");
    typed.open();
    typed.setSort("Nachname_Anspruchsteller_AST");
    typed.setFiltered(true);
    const QString column = "Nachname_Anspruchsteller_AST";
    auto check = [&](const QString& prefix) {
        const Filter f = Filter::like(column, prefix, Filter::Match::StartsWith);
        typed.setFilter(f);
        // The sort is set both before and after open, so fresh is sorted whether or not open keeps
        // a sort set while the table was closed.
        fresh.close();
        fresh.setFilter(f);
        fresh.setFiltered(true);
        fresh.setSort(column);
        fresh.open();
        fresh.setSort(column);
        EXPECT_EQ(walk(typed, column), walk(fresh, column)) << prefix.toStdString();
    };
    // Each prefix extends the one before, differing in case at times ("MÜL"), so typed may narrow
    // its keys. The last matches nothing.
    for (const char* prefix : {"m", "mü", "MÜL", "müll", "mülle", "müllerin", "müllerinx"})
        check(QString::fromUtf8(prefix));
    // A prefix outside the previous one, then a longer one in other case.
    check("ä");
    check("ÄRGERL");
    // A row added meanwhile shows: the keys are read again.
    check("m");
    addCustomer("Müllerchen");
    check("mül");
    // Folded order: Mül before the Müller forms, and Müllerchen before MÜLLERIN because c sorts
    // before i. Müller and müller fold equal and appear here in insertion order.
    EXPECT_EQ(walk(typed, column), QStringList({"Mül", "Müller", "müller", "Müllerchen", "MÜLLERIN"}));
}

// Text sorts by its folded form: umlauts in either case side by side.
TEST_F(TableTest, TextSortsIgnoringCaseBeyondAscii)
{
    // The names mix case and umlauts so the sort must fold before it compares.
    addCustomers({"über", "Zander", "Über", "ÜBEL", "abend", "Abend"});
    Table t(db, "Kunden");
    t.open();
    t.setSort("Nachname_Anspruchsteller_AST");
    // abend and Abend fold equal and keep insertion order. All Ü forms sort after Zander, with
    // ÜBEL first because übel precedes über.
    EXPECT_EQ(walk(t, "Nachname_Anspruchsteller_AST"), QStringList({"abend", "Abend", "Zander", "ÜBEL", "über", "Über"}));
}

TEST_F(TableTest, KeysReadElsewhereBecomeTheRowSet)
{
    addCustomers({"Berger", "Adam", "Bauer"});
    Table t(db, "Kunden");
    t.open();
    t.setSort("Nachname_Anspruchsteller_AST");
    // Only Berger and Bauer start with b; with the sort by name the keys come back as Bauer,
    // Berger.
    const Filter f = Filter::like("Nachname_Anspruchsteller_AST", "b", Filter::Match::StartsWith);
    QVariantList values;
    // keyQuery() gives the key SELECT for a filter and appends its values; the test runs it on the
    // fixture's connection, as another reader would.
    QSqlQuery q = db.exec(t.keyQuery(f, values), values);
    QVector<qint64> keys;
    while (q.next())
        keys << q.value(0).toLongLong();
    // Handing the keys back with a stamp from dataStamp() makes them the filtered row set. The
    // stamp is taken after the read here, with no change in between, so the keys apply as given
    // and the filter reads as f.
    t.setFilterWithKeys(f, keys, t.dataStamp());
    EXPECT_TRUE(t.isFiltered());
    EXPECT_EQ(t.filter(), f);
    EXPECT_EQ(walk(t, "Nachname_Anspruchsteller_AST"), QStringList({"Bauer", "Berger"}));
}

TEST_F(TableTest, ABooleanWithoutValueCountsAsFalse)
{
    // Three rows hold true, false and NULL.
    db.exec("INSERT INTO gafelder1 (GutachtenNr, Totalschaden) VALUES ('GA1', 1), ('GA2', 0), ('GA3', NULL)");
    Table t(db, "gafelder1");
    // A filter and switch set before open take effect at open.
    t.setFilter(Filter::eq("Totalschaden", false));
    t.setFiltered(true);
    t.open();
    // eq(false) selects the NULL row too, through the coalesce shown in the Filter cases.
    EXPECT_EQ(walk(t, "GutachtenNr"), QStringList({"GA2", "GA3"}));
    // While filtering is on, a new filter applies at once: only the row holding 1 matches true.
    t.setFilter(Filter::eq("Totalschaden", true));
    EXPECT_EQ(walk(t, "GutachtenNr"), QStringList({"GA1"}));
}

TEST_F(TableTest, FilterAndItsSwitchSurviveReopenAndStandOnTheFirstRow)
{
    addCustomers({"Adler", "Berger", "Bauer", "Cäsar"});
    Table t(db, "Kunden");
    t.open();
    t.setFilter(Filter::like("Nachname_Anspruchsteller_AST", "B", Filter::Match::StartsWith));
    // A stored filter does nothing while filtering is off.
    EXPECT_EQ(t.recordCount(), 4) << "a stored filter does nothing while filtering is off";
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    t.next();
    // recNo() counts from 0 within the filtered set.
    EXPECT_EQ(t.recNo(), 1);

    addCustomer("Bohn");  // behind the table's back
    // The row set is what was last read, so a row inserted past the table leaves the count at 2
    // until it is read again.
    EXPECT_EQ(t.recordCount(), 2);
    // reopen() reads again and keeps both the filter and its switch. The order Berger, Bauer, Bohn
    // is key order, not name order, since no sort is set.
    t.reopen();
    EXPECT_TRUE(t.isFiltered());
    EXPECT_EQ(walk(t, "Nachname_Anspruchsteller_AST"), QStringList({"Berger", "Bauer", "Bohn"}));
    t.close();
    t.open();
    // open() stands on the first row of the filtered set.
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Berger");

    t.setFiltered(false);
    // Switching off shows all five rows but keeps the stored filter, so switching on again gives
    // the three B rows.
    EXPECT_EQ(t.recordCount(), 5);
    EXPECT_EQ(t.filter(), Filter::like("Nachname_Anspruchsteller_AST", "B", Filter::Match::StartsWith));
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(TableTest, SwitchingFilteringOffKeepsTheRowOnlyWhenItWasOff)
{
    addCustomers({"Adler", "Berger", "Bauer"});
    Table t(db, "Kunden");
    t.open();
    t.last();
    // Filtering was already off, so nothing is read again and the last row stays current.
    t.setFiltered(false);  // was never on
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Bauer");

    t.setFilter(Filter::like("Nachname_Anspruchsteller_AST", "B", Filter::Match::StartsWith));
    t.setFiltered(true);
    t.last();
    // When filtering was on, switching it off reads all rows again and stands on row 0, Adler, not
    // on the row that was current.
    t.setFiltered(false);
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Adler");
}

TEST_F(TableTest, AFilterOnAnUnknownColumnFailsAndLeavesTheTableUnfiltered)
{
    addCustomers({"Adler", "Berger"});
    Table t(db, "Kunden");
    t.open();
    // Kundennummer is not a Kunden column; setFilter() accepts it and the check comes only when
    // the filter would take effect.
    t.setFilter(Filter::eq("Kundennummer", 1));
    // The failing switch throws, leaves the table unfiltered with all rows, and still keeps the
    // bad filter stored.
    EXPECT_EQ(errorOf([&] { t.setFiltered(true); }),
              "Das Feld \"Kundennummer\" gibt es in der Tabelle \"Kunden\" nicht.");
    EXPECT_FALSE(t.isFiltered());
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.filter(), Filter::eq("Kundennummer", 1));
}

TEST_F(TableTest, AFilterThatMatchesNothingLeavesNoRow)
{
    addCustomers({"Adler"});
    Table t(db, "Kunden");
    t.open();
    t.setFilter(Filter::eq("Nachname_Anspruchsteller_AST", "Zander"));
    t.setFiltered(true);
    // An empty row set is at eof and bof at once, with recNo() -1, null values and currentKey() 0.
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), -1);
    EXPECT_TRUE(t.value("Nachname_Anspruchsteller_AST").isNull());
    EXPECT_EQ(t.currentKey(), 0);
}

// A pending edit is posted when modified and cancelled otherwise before the filter changes.
TEST_F(TableTest, FilterChangesEndAPendingEdit)
{
    // Each change either turns filtering on or off, replaces the filter while filtering is on, or
    // sets a sort. filteredBefore is the state from which that change really alters the row set.
    const struct {
        const char* label;
        bool filteredBefore;
        std::function<void(Table&)> change;
    } changes[] = {
        {"switch on", false, [](Table& t) { t.setFiltered(true); }},
        {"switch off", true, [](Table& t) { t.setFiltered(false); }},
        {"new filter in force", true, [](Table& t) { t.setFilter(Filter::notNull("KundenNr")); }},
        {"sort", false, [](Table& t) { t.setSort("Ort_AST"); }},
    };
    for (const auto& c : changes) {
        // Each case has its own database with a single row, so a value posted in one case cannot
        // show in another.
        TempBase base;
        Database db(base.mainDb());
        db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST) VALUES ('Adler', 'Aachen')");
        Table t(db, "Kunden");
        t.open();
        t.setFilter(Filter::notNull("Ort_AST"));
        t.setFiltered(c.filteredBefore);
        t.edit();
        t.setValue("Ort_AST", "Bonn");
        c.change(t);
        EXPECT_EQ(t.state(), Table::State::Browse) << c.label;
        // Bonn stored in the database shows that the change posted the modified row rather than
        // dropping it.
        EXPECT_EQ(sqlValue("SELECT Ort_AST FROM Kunden", {}, db).toString(), "Bonn") << c.label;

        // Back to the starting switch. Celle then Bonn is set and cancelled, then edit() starts
        // again with nothing modified, so this time the change must end the edit by cancelling it,
        // still leaving Browse.
        t.setFiltered(c.filteredBefore);
        t.edit();
        t.setValue("Ort_AST", "Celle");
        t.setValue("Ort_AST", "Bonn");
        t.cancel();
        t.edit();  // unmodified: cancelled
        c.change(t);
        EXPECT_EQ(t.state(), Table::State::Browse) << c.label;
    }
}

// ---- order ----

TEST_F(TableTest, SortIsLostOnReopenWhileTheIndexOrderStays)
{
    // Rows are inserted out of Zeilennr order, so key order and index order differ.
    db.exec("INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext) VALUES (2, 'b'), (3, 'c'), (1, 'a')");
    Table t(db, "Bankauszug_Text");
    // Index field names set before open give the order in which open reads the rows.
    t.setIndexFieldNames("Zeilennr");
    t.open();
    EXPECT_EQ(walk(t, "Zeilentext"), QStringList({"a", "b", "c"}));
    // setSort() overrides the index order and is reported back as set.
    t.setSort("Zeilentext DESC");
    EXPECT_EQ(t.sort(), "Zeilentext DESC");
    EXPECT_EQ(walk(t, "Zeilentext"), QStringList({"c", "b", "a"}));
    // reopen() drops the sort and falls back to the index order, which stays.
    t.reopen();
    EXPECT_EQ(t.sort(), "");
    EXPECT_EQ(walk(t, "Zeilentext"), QStringList({"a", "b", "c"}));

    // A sort on an unknown column throws and leaves the previous order in place.
    EXPECT_EQ(errorOf([&] { t.setSort("Zeilennummer"); }),
              "Das Feld \"Zeilennummer\" gibt es in der Tabelle \"Bankauszug_Text\" nicht.");
    EXPECT_EQ(walk(t, "Zeilentext"), QStringList({"a", "b", "c"}));
}

TEST_F(TableTest, SortTakesSeveralColumnsAndKeepsTheCurrentRow)
{
    db.exec("INSERT INTO Buchungen_Lexware (GAZuordnung, ZTyp, Belegdatum) VALUES "
            "('GA2', 'b', '2024-01-03'), ('GA1', 'z', '2024-01-01'), ('GA1', 'a', '2024-01-02')");
    Table t(db, "Buchungen_Lexware");
    // Index fields are separated by ';', here GAZuordnung then ZTyp, giving a, z, b.
    t.setIndexFieldNames("GAZuordnung;ZTyp");
    t.open();
    EXPECT_EQ(walk(t, "ZTyp"), QStringList({"a", "z", "b"}));
    t.first();
    t.next();  // GA1/z
    // Sorting keeps the current row, GA1/z. Its Belegdatum is the earliest, so it moves to recNo
    // 0.
    t.setSort("Belegdatum");
    EXPECT_EQ(t.value("ZTyp").toString(), "z");
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(walk(t, "ZTyp"), QStringList({"z", "a", "b"}));
    // A sort takes comma-separated columns in any case, each with an optional desc: GA2 first,
    // then the GA1 rows by ZTyp, a before z.
    t.setSort("gazuordnung desc, ztyp");
    EXPECT_EQ(walk(t, "ZTyp"), QStringList({"b", "a", "z"}));
}

// ---- moving ----

TEST_F(TableTest, MovingFollowsTheRowSet)
{
    addCustomers({"Adler", "Berger", "Cäsar"});
    Table t(db, "Kunden");
    // The spy is attached before open so the signal from open counts too.
    QSignalSpy rows(&t, &Table::currentRowChanged);
    t.open();
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_FALSE(t.eof());
    t.next();
    t.next();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.eof());
    // next() on the last row sets eof and keeps that row current rather than leaving no row.
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Cäsar") << "past the end the last row stays";
    // From eof, prior() returns to row 1.
    t.prior();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 1);
    t.first();
    // prior() on the first row sets bof and stays at row 0.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 0);
    t.moveTo(2);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Cäsar");
    // Six signals: open, next, next, prior, first, moveTo. The next() at the end and the prior()
    // at the start left the row unchanged and emitted nothing.
    EXPECT_EQ(rows.size(), 6);  // open, next, next, prior, first, moveTo: not the moves that stayed
}

TEST_F(TableTest, ListenersOfANewRowSetSeeItsCurrentRow)
{
    addCustomers({"Adler", "Berger", "Cäsar"});
    Table t(db, "Kunden");
    t.open();
    t.last();
    QStringList seen;
    // Each rowsReset is recorded as row:value, reading the table from inside the handler, so the
    // new current row must already be set when the signal comes.
    QObject::connect(&t, &Table::rowsReset, [&] {
        seen << QStringLiteral("%1:%2").arg(t.recNo()).arg(
            t.isOpen() ? t.value("Nachname_Anspruchsteller_AST").toString() : QStringLiteral("geschlossen"));
    });
    // Storing a filter while filtering is off resets nothing, so this call adds no entry.
    t.setFilter(Filter::eq("Nachname_Anspruchsteller_AST", "Berger"));
    t.setFiltered(true);
    // A new filter while filtering is on resets the row set at once; nothing matches, so the
    // handler sees -1 and an empty value.
    t.setFilter(Filter::eq("Nachname_Anspruchsteller_AST", "Zander"));
    // close() also resets, and the handler sees the table already closed.
    t.close();
    EXPECT_EQ(seen, QStringList({"0:Berger", "-1:", "-1:geschlossen"}));

    // The state change that opens a table or ends an append comes with the row it leaves current.
    Table u(db, "Kunden");
    QStringList states;
    // Only changes to Browse are recorded, so the Insert state from append() adds no entry.
    QObject::connect(&u, &Table::stateChanged, [&](Table::State state) {
        if (state == Table::State::Browse)
            states << QStringLiteral("%1:%2").arg(u.recNo()).arg(u.value("Nachname_Anspruchsteller_AST").toString());
    });
    u.open();
    u.append();
    u.setValue("Nachname_Anspruchsteller_AST", "Dorn");
    u.post();
    // Opening stands on Adler at 0. Posting the append returns to Browse on the new row, the
    // fourth in key order at 3.
    EXPECT_EQ(states, QStringList({"0:Adler", "3:Dorn"}));
}

TEST_F(TableTest, LocateFindsTheFirstMatchingRowOfTheRowSet)
{
    addCustomer("Adler", "Köln");
    addCustomer("Berger", "Öhringen");
    addCustomer("Cäsar", "Köln");
    Table t(db, "Kunden");
    t.open();
    const struct {
        QString value;
        bool ignoreCase;
        bool found;
        QString name;
    } cases[] = {
        {"Köln", false, true, "Adler"},   {"köln", false, false, "Adler"},   {"öhringen", true, true, "Berger"},
        {"ÖHRINGEN", true, true, "Berger"}, {"Öhr%", true, false, "Adler"}, {"Bonn", true, false, "Adler"},
    };
    for (const auto& c : cases) {
        t.first();
        // The field name is given in lower case; locate matches it as the schema's Ort_AST.
        EXPECT_EQ(t.locate("ort_ast", c.value, c.ignoreCase), c.found) << c.value.toStdString();
        EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), c.name) << c.value.toStdString();
    }
    // locate() searches only the filtered set: Adler is excluded, so the first Köln row is Cäsar,
    // at recNo 1 within that set.
    t.setFilter(Filter::ne("Nachname_Anspruchsteller_AST", "Adler"));
    t.setFiltered(true);
    EXPECT_TRUE(t.locate("Ort_AST", "Köln"));
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Cäsar");
    EXPECT_EQ(t.recNo(), 1);
}

// ---- changing rows ----

TEST_F(TableTest, PostWritesOnlyTheChangedColumns)
{
    const qint64 key = addCustomer("Adler", "Aachen");
    Table t(db, "Kunden");
    t.open();
    QSignalSpy changed(&t, &Table::rowChanged);
    t.edit();
    EXPECT_EQ(t.state(), Table::State::Edit);
    // Another writer changes Ort_AST while the edit is open; the post must not overwrite it.
    db.exec("UPDATE Kunden SET Ort_AST = 'Bonn'");  // another user, meanwhile
    t.setValue("nachname_anspruchsteller_ast", "Adler-Berg");
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Adler-Berg");
    EXPECT_TRUE(t.isModified());
    t.post();
    EXPECT_EQ(t.state(), Table::State::Browse);
    // One post emits rowChanged exactly once.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(sqlValue("SELECT Nachname_Anspruchsteller_AST FROM Kunden WHERE KundenNr = ?", {key}).toString(),
              "Adler-Berg");
    // Only the modified name column was written: Bonn survives in the database, and the table
    // shows it after the post.
    EXPECT_EQ(sqlValue("SELECT Ort_AST FROM Kunden WHERE KundenNr = ?", {key}).toString(), "Bonn");
    EXPECT_EQ(t.value("Ort_AST").toString(), "Bonn");
}

TEST_F(TableTest, PostingARowDeletedMeanwhileFails)
{
    addCustomers({"Adler"});
    Table t(db, "Kunden");
    t.open();
    t.edit();
    t.setValue("Ort_AST", "Bonn");
    db.exec("DELETE FROM Kunden");
    // A post to a row deleted meanwhile throws and leaves the table in Edit, so the caller can
    // still cancel.
    EXPECT_EQ(errorOf([&] { t.post(); }), "Die Zeile von \"Kunden\" wurde inzwischen gelöscht.");
    EXPECT_EQ(t.state(), Table::State::Edit);
    t.cancel();
    t.reopen();
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(TableTest, AnAppendedRowStaysCurrentAfterPost)
{
    addCustomers({"Adler", "Berger"});
    Table t(db, "Kunden");
    // The filter matches only Adler, so the appended Zander lies outside it.
    t.setFilter(Filter::like("Nachname_Anspruchsteller_AST", "A", Filter::Match::StartsWith));
    t.setFiltered(true);
    t.open();
    t.append();
    EXPECT_EQ(t.state(), Table::State::Insert);
    // Before the post the new row has no key; the database assigns one when it is inserted.
    EXPECT_TRUE(t.value("KundenNr").isNull());
    t.setValue("Nachname_Anspruchsteller_AST", "Zander");
    t.post();
    const qint64 key = sqlValue("SELECT max(KundenNr) FROM Kunden").toLongLong();
    // After the post the row stays current with its assigned key, and it counts in the row set
    // although it does not match the filter: 2 rows, the new one at 1.
    EXPECT_EQ(t.currentKey(), key);
    EXPECT_EQ(t.value("KundenNr").toLongLong(), key);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Zander");
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.recNo(), 1);
}

TEST_F(TableTest, EditingAnEmptyTableAppends)
{
    Table t(db, "Kunden");
    t.open();
    // edit() on an empty table switches to Insert, so the following post inserts a row.
    t.edit();
    EXPECT_EQ(t.state(), Table::State::Insert);
    t.setValue("Ort_AST", "Köln");
    t.post();
    EXPECT_EQ(sqlValue("SELECT count(*) FROM Kunden").toInt(), 1);
}

TEST_F(TableTest, CancelDropsTheChanges)
{
    addCustomers({"Adler", "Berger"});
    Table t(db, "Kunden");
    t.open();
    t.next();
    t.edit();
    t.setValue("Nachname_Anspruchsteller_AST", "Bär");
    // Cancelling an edit restores the row's stored values.
    t.cancel();
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Berger");
    t.append();
    t.setValue("Nachname_Anspruchsteller_AST", "Cäsar");
    // Cancelling an append returns to the row that was current before it, Berger at 1, and writes
    // nothing.
    t.cancel();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Berger");
    EXPECT_EQ(sqlValue("SELECT count(*) FROM Kunden").toInt(), 2);
    t.reopen();
    EXPECT_EQ(walk(t, "Nachname_Anspruchsteller_AST"), QStringList({"Adler", "Berger"}));
}

TEST_F(TableTest, RecordWritesPostOrLeaveNothingHalfSet)
{
    addCustomers({"Adler"});
    Table t(db, "Kunden");
    t.open();
    // appendRecord() and editRecord() set each value and post in one call, leaving the table in
    // Browse.
    t.appendRecord({{"Nachname_Anspruchsteller_AST", "Berger"}, {"Ort_AST", "Köln"}});
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(sqlValue("SELECT Ort_AST FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Berger'").toString(), "Köln");
    t.editRecord({{"Ort_AST", "Bonn"}});
    EXPECT_EQ(sqlValue("SELECT Ort_AST FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Berger'").toString(), "Bonn");

    // A column that does not exist: the first value was set, the second fails.
    EXPECT_ANY_THROW(t.appendRecord({{"Nachname_Anspruchsteller_AST", "Cäsar"}, {"NoSuchColumn", 1}}));
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_ANY_THROW(t.editRecord({{"Ort_AST", "Aachen"}, {"NoSuchColumn", 1}}));
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(t.value("Ort_AST").toString(), "Bonn");
    EXPECT_EQ(sqlValue("SELECT count(*) FROM Kunden").toInt(), 2);
}

// A table that refuses long texts refuses one character past the width and
// names column and length; memos, bytes and other kinds are not measured, and
// a table that does not refuse keeps the whole text as SQLite does.
TEST_F(TableTest, ATextLongerThanItsColumnIsRefusedWithColumnAndLength)
{
    // requireTextsFit() measures values against the schema widths without writing anything,
    // whether or not long texts are refused.
    Table t(db, "Buchungen_Lexware");
    t.open();
    const QString fits(255, u'x');
    const QString tooLong(256, u'x');
    const QString message = QStringLiteral(
        "Der Text für das Feld \"Verwendungszweck\" ist 256 Zeichen lang; das Feld fasst höchstens 255 Zeichen.");

    // The first value that does not fit is reported: Verwendungszweck at 255 fits, Buchungstext at
    // 256 does not.
    EXPECT_EQ(errorOf([&] { t.requireTextsFit({{"Verwendungszweck", fits}, {"Buchungstext", tooLong}}); }),
              QStringLiteral("Der Text für das Feld \"Buchungstext\" ist 256 Zeichen lang; das Feld fasst "
                             "höchstens 255 Zeichen."));
    // Neither value is refused; the number given for Saldo is not measured as text.
    EXPECT_EQ(errorOf([&] { t.requireTextsFit({{"Sollkonto", "12345"}, {"Saldo", 1234567.0}}); }), QString());
    // ZTyp is only 2 characters wide, so a 3-character text fails.
    EXPECT_EQ(errorOf([&] { t.requireTextsFit({{"ZTyp", "ZEE"}}); }),
              QStringLiteral("Der Text für das Feld \"ZTyp\" ist 3 Zeichen lang; das Feld fasst höchstens 2 Zeichen."));

    t.setRefuseLongText(true);
    // With refusal on, the over-long value stops appendRecord() before any row is written, and the
    // table returns to Browse.
    EXPECT_EQ(errorOf([&] { t.appendRecord({{"Buchungstext", "Miete"}, {"Verwendungszweck", tooLong}}); }),
              message);
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(sqlValue("SELECT count(*) FROM Buchungen_Lexware").toInt(), 0);
    t.appendRecord({{"Verwendungszweck", fits}});
    EXPECT_EQ(sqlValue("SELECT length(Verwendungszweck) FROM Buchungen_Lexware").toInt(), 255);

    Table memo(db, "Kunden");
    memo.open();
    memo.setRefuseLongText(true);
    // A memo column is not measured, so 70000 characters are stored whole.
    memo.appendRecord({{"Anmerkungen", QString(70000, u'y')}, {"Nachname_Anspruchsteller_AST", fits}});
    EXPECT_EQ(sqlValue("SELECT length(Anmerkungen) FROM Kunden").toInt(), 70000);

    Table plain(db, "Buchungen_Lexware");
    plain.open();
    // A table without refusal stores the 256-character text whole, as SQLite itself does.
    plain.appendRecord({{"Verwendungszweck", tooLong}});
    EXPECT_EQ(sqlValue("SELECT max(length(Verwendungszweck)) FROM Buchungen_Lexware").toInt(), 256);
}

TEST_F(TableTest, RemoveMakesTheNextRowCurrent)
{
    addCustomers({"Adler", "Berger", "Cäsar"});
    Table t(db, "Kunden");
    t.open();
    t.next();
    // Removing a middle row makes the next one current.
    t.remove();
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Cäsar");
    t.remove();  // the last: the one before it becomes current
    EXPECT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), "Adler");
    // Removing the only row left makes the table empty, and a further remove throws.
    t.remove();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(sqlValue("SELECT count(*) FROM Kunden").toInt(), 0);
    EXPECT_EQ(errorOf([&] { t.remove(); }), "Die Tabelle \"Kunden\" ist leer.");
}

TEST_F(TableTest, ChangingWithoutEditFails)
{
    addCustomers({"Adler"});
    Table t(db, "Kunden");
    t.open();
    const QString expected = "Die Tabelle \"Kunden\" ist nicht im Bearbeitungs- oder Einfügemodus.";
    // setValue() and post() both need Edit or Insert, and both fail with the same message in
    // Browse.
    EXPECT_EQ(errorOf([&] { t.setValue("Ort_AST", "Bonn"); }), expected);
    EXPECT_EQ(errorOf([&] { t.post(); }), expected);
}

TEST_F(TableTest, MovingPostsAModifiedRow)
{
    addCustomers({"Adler", "Berger"});
    Table t(db, "Kunden");
    t.open();
    t.edit();
    t.setValue("Ort_AST", "Aachen");
    // Moving with a modified row posts it first and returns to Browse.
    t.next();
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(sqlValue("SELECT Ort_AST FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Adler'").toString(),
              "Aachen");
}

TEST_F(TableTest, ValuesAreTypedAndStoredInTheirStoredForm)
{
    Table t(db, "gafelder1");
    t.open();
    t.append();
    t.setValue("GutachtenNr", "GA000001");
    // Values are given as text or as typed values and converted by the field kind: "17" for an
    // integer, "05.03.2024" for a date.
    t.setValue("KundenNr", "17");
    t.setValue("Druckdatum", QDate(2024, 3, 1));
    t.setValue("Auftrag_vom", QDateTime(QDate(2024, 2, 28), QTime(14, 30)));
    t.setValue("Datum_ZE", "05.03.2024");
    t.setValue("Totalschaden", true);
    t.setValue("Gebuehr_Netto", 412.5);
    // An empty text in a plain text field is stored as NULL, while the memo Kalkulation keeps an
    // empty string.
    t.setValue("Status", "");
    t.setValue("Kalkulation", "");
    t.post();

    const struct {
        QString field;
        QVariant value;
        QString stored;
    } cases[] = {
        {"GutachtenNr", QString("GA000001"), "GA000001"},
        {"KundenNr", qlonglong(17), "17"},
        {"Druckdatum", QDate(2024, 3, 1), "2024-03-01"},
        {"Auftrag_vom", QDateTime(QDate(2024, 2, 28), QTime(14, 30)), "2024-02-28 14:30:00"},
        {"Datum_ZE", QDate(2024, 3, 5), "2024-03-05"},
        {"Totalschaden", true, "1"},
        {"Gebuehr_Netto", 412.5, "412.5"},
        {"Status", QVariant(), ""},
        {"Kalkulation", QString(""), ""},
    };
    t.reopen();
    for (const auto& c : cases) {
        const QVariant v = t.value(c.field);
        EXPECT_EQ(v, c.value) << c.field.toStdString();
        EXPECT_EQ(v.typeId(), c.value.typeId()) << c.field.toStdString();
        const QVariant stored = sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(quote(c.field)));
        EXPECT_EQ(stored.toString(), c.stored) << c.field.toStdString();
        // The stored value is NULL exactly where the table's value is null, as for Status.
        EXPECT_EQ(stored.isNull(), c.value.isNull()) << c.field.toStdString();
    }
    t.edit();
    // Text that does not parse as an integer is refused with a message naming the text and the
    // field.
    EXPECT_EQ(errorOf([&] { t.setValue("KundenNr", "12abc"); }),
              "\"12abc\" ist kein gültiger Wert für das Feld \"KundenNr\".");
}

TEST_F(TableTest, TypedTextConvertsByTheUsersLocale)
{
    // The default locale is saved so the German one set here can be restored at the end; EXPECT
    // failures do not leave early, so the restore is always reached.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    db.exec("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA1')");
    Table t(db, "gafelder1");
    t.open();
    t.edit();
    const struct {
        QString field;
        QString text;
        QVariant value;  // invalid: refused
    } cases[] = {
        {"Gebuehr_Netto", "412,5", 412.5},
        {"Gebuehr_Netto", "412.5", 412.5},
        {"Gebuehr_Netto", " 7 ", 7.0},
        {"Gebuehr_Netto", "1.234,5", QVariant()},
        {"Druckdatum", "1.3.2024", QDate(2024, 3, 1)},
        {"Druckdatum", "2024-03-01T10:15:00", QDateTime(QDate(2024, 3, 1), QTime(10, 15))},
        {"Druckdatum", "31.02.2024", QVariant()},
        {"KundenNr", " 12 ", qlonglong(12)},
    };
    for (const auto& c : cases) {
        // The error is captured rather than thrown, so a refused case does not stop the loop, and
        // the message is printed when an accepted value comes back wrong.
        const QString error = errorOf([&] { t.setValue(c.field, c.text); });
        if (c.value.isValid())
            EXPECT_EQ(t.value(c.field), c.value) << c.text.toStdString() << " " << error.toStdString();
        else
            EXPECT_EQ(error, QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld \"%2\".").arg(c.text, c.field));
    }
    QLocale::setDefault(saved);
}

TEST_F(TableTest, ATableOfAnAttachedDatabaseWorksLikeAnyOther)
{
    // A schema-qualified name opens a table of an attached database; appending, posting and
    // reading it back work as for a main table.
    Table t(db, "gaP.gaFelderDruck");
    t.open();
    t.append();
    t.setValue("GutachtenNr", "GA000007");
    t.post();
    EXPECT_EQ(sqlValue("SELECT GutachtenNr FROM gaP.gaFelderDruck").toString(), "GA000007");
    t.reopen();
    EXPECT_EQ(t.value("gutachtennr").toString(), "GA000007");
}

TEST_F(TableTest, ManyRowsAreReadOnDemandAndInTheirOrder)
{
    {
        // 3000 inserts in one transaction; RecNo runs against the key order, from 2999 down to 0.
        zav::db::Transaction tx(db);
        for (int i = 0; i < 3000; ++i)
            db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, RecNo) VALUES (?, ?)",
                    {QStringLiteral("K%1").arg(i, 4, 10, QChar('0')), 2999 - i});
        tx.commit();
    }
    Table t(db, "Kunden");
    t.open();
    t.setSort("RecNo");
    // The count covers all rows, though the test name holds that the rows are read on demand.
    EXPECT_EQ(t.recordCount(), 3000);
    int expected = 2999;
    for (t.first(); !t.eof(); t.next()) {
        // ASSERT stops at the first mismatch rather than reporting up to 3000 failures.
        ASSERT_EQ(t.value("Nachname_Anspruchsteller_AST").toString(), QStringLiteral("K%1").arg(expected, 4, 10, QChar('0')));
        --expected;
    }
    EXPECT_EQ(expected, -1);
    // valueAt() reads any row by its position in the row set without moving; sorted by RecNo, row
    // 1500 holds RecNo 1500.
    EXPECT_EQ(t.valueAt(1500, t.fieldIndex("RecNo")).toLongLong(), 1500);
}

// Every row in key order (the report list at start-up) is listed from the
// smallest index, not from every page of the table, and still in key order.
TEST_F(TableTest, AllRowsInKeyOrderAreListedFromAnIndex)
{
    // Every indexed column runs against the key order.
    for (int i = 1; i <= 5; ++i)
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer) VALUES (?, ?, ?)"),
                {QStringLiteral("GA00000%1").arg(10 - i), 10 - i, 10 - i});
    // Column 3 of SQLite's query plan is the detail text. It must show that SQLite answers a plain
    // rowid read from a covering index.
    QSqlQuery plan = db.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM gafelder1"));
    QString detail;
    while (plan.next())
        detail += plan.value(3).toString();
    EXPECT_TRUE(detail.contains(QStringLiteral("COVERING INDEX"))) << detail.toStdString();

    Table t(db, QStringLiteral("gafelder1"));
    t.open();
    // Read from an index or not, the rows come in key order: GA000009 has the smallest key.
    EXPECT_EQ(walk(t, QStringLiteral("GutachtenNr")),
              (QStringList{"GA000009", "GA000008", "GA000007", "GA000006", "GA000005"}));
    t.setSort(QStringLiteral("GutachtenNr"));
    EXPECT_EQ(walk(t, QStringLiteral("GutachtenNr")).first(), QStringLiteral("GA000005"));
    t.reopen();  // the sort is lost: key order again
    EXPECT_EQ(walk(t, QStringLiteral("GutachtenNr")).first(), QStringLiteral("GA000009"));
}

// A whole list read in one scan: each listed row once, at its place in the
// list, with what valueAt() shows, also after the data changed under the list.
TEST_F(TableTest, AWholeListIsReadInOneScanRowByRowInItsPlace)
{
    addCustomers({"Cora", "anna", "Bert", "Dora", "Emil"});
    Table t(db, "Kunden");
    t.open();
    // Emil is filtered out and the rest are sorted, giving anna, Bert, Cora, Dora.
    t.setFilter(Filter::ne("Nachname_Anspruchsteller_AST", "Emil"));
    t.setFiltered(true);
    t.setSort("Nachname_Anspruchsteller_AST");  // anna, Bert, Cora, Dora
    t.moveTo(1);
    t.edit();
    // Bert, at row 1, holds Berta only in the edit buffer.
    t.setValue("Nachname_Anspruchsteller_AST", "Berta");  // the edit buffer, not yet posted
    // After the list was read, Cora is deleted, Dora is renamed to the excluded Emil, and Abel is
    // added but not listed.
    db.exec("DELETE FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Cora'");
    db.exec("UPDATE Kunden SET Nachname_Anspruchsteller_AST = 'Emil' WHERE Nachname_Anspruchsteller_AST = 'Dora'");
    addCustomer("Abel");  // not listed

    // seen has one slot per listed row, so each callback writes at the row index it is given.
    QStringList seen(t.recordCount());
    int visits = 0;
    t.forEachRow({"Nachname_Anspruchsteller_AST", "KundenNr"}, [&](int row, const QVector<QVariant>& values) {
        ++visits;
        seen[row] = values[0].toString();
        // Each row's values must match what valueAt() reads for that row.
        EXPECT_EQ(values[1], t.valueAt(row, t.fieldIndex("KundenNr")));
    });
    // Four visits, one per listed row; the new Abel is not visited.
    EXPECT_EQ(visits, 4);
    // Deleted: null, as valueAt() reads it; changed past the filter: its new value.
    EXPECT_EQ(seen, (QStringList{"anna", "Berta", "", "Emil"}));
    // forEachRow() leaves the current row and the pending edit as they were.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.state(), Table::State::Edit);
    // An unknown column makes forEachRow() throw.
    EXPECT_EQ(errorOf([&] { t.forEachRow({"Gibtsnicht"}, [](int, const QVector<QVariant>&) {}); }).isEmpty(), false);
}

}  // namespace

namespace {

// Every statement the connection runs, as written.
int traceStatement(unsigned, void* sink, void* statement, void*)
{
    // Callback for sqlite3_trace_v2 with SQLITE_TRACE_STMT: the third argument is the statement,
    // whose SQL text is appended to the list passed as context. It returns 0, as the trace
    // callback must.
    static_cast<QStringList*>(sink)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

}  // namespace

// A table read again in key order reads only the rows above the keys it read
// before, unless a row among those may have changed: every way a key can come
// or go, by this connection or another, shows as a fresh read shows it.
TEST_F(TableTest, ReadingAgainInKeyOrderMissesNoRowThatCameOrWent)
{
    struct Case {
        const char* name;
        std::function<void(Table&)> change;
    };
    // Builds a change from SQL text; the string literals it is given outlive the lambdas.
    const auto sql = [this](const char* text) {
        return [this, text](Table&) { db.exec(QString::fromUtf8(text)); };
    };
    const Case cases[] = {
        {"rows added", sql("INSERT INTO Watch (Name) VALUES ('f'), ('g')")},
        {"a row deleted", sql("DELETE FROM Watch WHERE id = 5")},
        {"the top rows deleted and their keys given again",
         [this](Table&) {
             // Watch has an INTEGER PRIMARY KEY without AUTOINCREMENT, so SQLite gives new rows
             // the highest key plus one. With 1, 7 and 8 deleted, 5 is the highest, and the new
             // rows receive 6, 7 and 8 again: the same top keys, now for other rows.
             db.exec("DELETE FROM Watch WHERE id IN (1, 7, 8)");
             db.exec("INSERT INTO Watch (Name) VALUES ('x'), ('y'), ('z')");  // 6, 7, 8
         }},
        {"a key below the highest given", sql("INSERT INTO Watch (id, Name) VALUES (3, 'c')")},
        {"a row renumbered", sql("UPDATE Watch SET id = 2 WHERE id = 1")},
        {"emptied at once and filled above", [this](Table&) {
             db.exec("DELETE FROM Watch");
             db.exec("INSERT INTO Watch (id, Name) VALUES (20, 'a'), (21, 'b'), (22, 'c'), (23, 'd')");
         }},
        {"dropped and made again", [this](Table&) {
             db.exec("DROP TABLE Watch");
             db.exec("CREATE TABLE Watch (id INTEGER PRIMARY KEY, Name TEXT)");
             db.exec("INSERT INTO Watch (id, Name) VALUES (30, 'a'), (31, 'b'), (32, 'c'), (33, 'd')");
         }},
        {"changed by another workstation", [this](Table&) {
             // A second connection on the same file stands in for another workstation.
             Database other(base.mainDb());
             other.exec("DELETE FROM Watch WHERE id = 1");
             other.exec("INSERT INTO Watch (id, Name) VALUES (3, 'c')");
         }},
        {"changed and rolled back", [this](Table&) {
             db.exec("BEGIN");
             db.exec("DELETE FROM Watch WHERE id = 5");
             db.exec("INSERT INTO Watch (Name) VALUES ('n')");
             db.exec("ROLLBACK");
         }},
        {"read inside a transaction rolled back", [this](Table& t) {
             db.exec("BEGIN");
             db.exec("DELETE FROM Watch WHERE id = 5");
             db.exec("INSERT INTO Watch (Name) VALUES ('n')");
             t.reopen();
             db.exec("ROLLBACK");
         }},
        {"read in another order before", [this](Table& t) {
             t.setSort("Name DESC");
             db.exec("INSERT INTO Watch (Name) VALUES ('f')");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same Watch table, with gaps among the keys 1, 5, 7 and 8.
        db.exec("DROP TABLE IF EXISTS Watch");
        db.exec("CREATE TABLE Watch (id INTEGER PRIMARY KEY, Name TEXT)");
        db.exec("INSERT INTO Watch (id, Name) VALUES (1, 'a'), (5, 'e'), (7, 'g'), (8, 'h')");
        Table t(db, "Watch");
        t.open();
        c.change(t);
        QStringList statements;
        // Tracing covers only the reopen, so the statements list holds just what reading again
        // ran.
        sqlite3_trace_v2(zav::db::handleOf(db), SQLITE_TRACE_STMT, traceStatement, &statements);
        t.reopen();
        sqlite3_trace_v2(zav::db::handleOf(db), 0, nullptr, nullptr);
        QStringList expected;
        // The expected keys come from a direct query in key order, the fresh read every case must
        // match.
        for (QSqlQuery q = db.exec("SELECT id FROM Watch ORDER BY id"); q.next();)
            expected << q.value(0).toString();
        EXPECT_EQ(walk(t, "id"), expected);
        // When rows were only added, the reopen must not run the full key read and must still
        // count 4 + 2 = 6 rows.
        if (QByteArray(c.name) == "rows added") {
            EXPECT_FALSE(statements.contains(QStringLiteral("SELECT rowid FROM \"Watch\""))) << statements.join(u'\n').toStdString();
            EXPECT_EQ(t.recordCount(), 6);
        }
    }
}

// Typing one more letter narrows the keys already read only while nothing has
// changed since their read began: another workstation's commit after the
// quick search's scan read them, or keys read inside a transaction that was
// then rolled back, make it read again.
TEST_F(TableTest, AGrowingPrefixReadsAgainAfterAChangeSinceItsKeysWereRead)
{
    // Only KundenNr 1, "maa", starts with "ma" before any change.
    const QString column = "Nachname_Anspruchsteller_AST";
    const Filter m = Filter::like(column, "m", Filter::Match::StartsWith);
    const Filter ma = Filter::like(column, "ma", Filter::Match::StartsWith);
    // The keys of "m" as the quick search reads them: a scan on a connection
    // of its own, the table's stamp taken as it starts; `afterRead` runs once
    // the keys are read and before they are applied.
    const auto scanned = [&](Table& t, const std::function<void()>& afterRead) {
        // A KeyScan reads the keys of m asynchronously; its finished signal carries the keys as
        // its second argument.
        zav::db::KeyScan scan;
        QSignalSpy done(&scan, &zav::db::KeyScan::finished);
        // The stamp is taken before the scan starts, so a change committed during or after the
        // scan counts as newer than the keys.
        const zav::db::DataStamp readAt = t.dataStamp();
        scan.start(t, m);
        // Waits up to ten seconds for the scan to finish, and stops the case if it does not.
        ASSERT_TRUE(done.wait(10000));
        afterRead();
        t.setFilterWithKeys(m, done.first().at(1).value<QVector<qint64>>(), readAt);
    };
    // Keys read by the window's connection, inside a transaction rolled back
    // afterwards; in it the first customer is called "xaa".
    const auto inRolledBack = [&](Table& t, const std::function<void()>& read) {
        // Inside the transaction, customer 1 is renamed xaa, so keys read there for m leave it
        // out.
        db.exec("BEGIN");
        db.exec("UPDATE Kunden SET Nachname_Anspruchsteller_AST = 'xaa' WHERE KundenNr = 1");
        read();
        db.exec("ROLLBACK");
        // After the rollback the table still lists the keys read inside the transaction, without
        // maa, although maa is committed again.
        EXPECT_EQ(walk(t, column), QStringList({"mbb", "mcc", "mdd", "mee"}));
    };
    struct Case {
        const char* name;
        std::function<void(Table&)> readM;  // leaves the table filtered on "m"
        QStringList listed;                 // then "ma" lists these
        bool narrowed;                      // without reading the keys again
    };
    // Only the case with no change since the keys were read may narrow them; every other case must
    // read again to find the rows now starting with "ma".
    const Case cases[] = {
        {"scanned, nothing changed since", [&](Table& t) { scanned(t, [] {}); }, {"maa"}, true},
        {"scanned, another workstation renames rows once the scan has read them",
         [&](Table& t) {
             scanned(t, [&] {
                 // Commits renames to mzz, mac and mab through a separate connection after the
                 // scan's keys are read. "ma" must then list maa, mab and mac in name order, and
                 // mzz must not appear.
                 zav::test::RunOtherWorkstation(
                     ZAV_COMMITSQL_EXE,
                     {base.mainDb(), "UPDATE Kunden SET Nachname_Anspruchsteller_AST = 'mzz' WHERE KundenNr = 2",
                      "UPDATE Kunden SET Nachname_Anspruchsteller_AST = 'mac' WHERE KundenNr = 3",
                      "UPDATE Kunden SET Nachname_Anspruchsteller_AST = 'mab' WHERE KundenNr = 5"});
             });
         },
         {"maa", "mab", "mac"},
         false},
        {"read inside a transaction rolled back",
         [&](Table& t) {
             // The table reads the keys of m itself, inside the transaction.
             inRolledBack(t, [&] {
                 t.setFilter(m);
                 t.setFiltered(true);
             });
         },
         {"maa"},
         false},
        {"read elsewhere inside a transaction rolled back",
         [&](Table& t) {
             inRolledBack(t, [&] {
                 // The keys are read through keyQuery() on the window's connection and applied
                 // with a stamp taken before the read.
                 const zav::db::DataStamp readAt = t.dataStamp();
                 QVariantList values;
                 QVector<qint64> keys;
                 for (QSqlQuery q = db.exec(t.keyQuery(m, values), values); q.next();)
                     keys << q.value(0).toLongLong();
                 t.setFilterWithKeys(m, keys, readAt);
             });
         },
         {"maa"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kunden is reset with fixed keys for each case, so the keys named in the cases mean the
        // same rows.
        db.exec("DELETE FROM Kunden");
        db.exec("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST) VALUES (1, 'maa'), (2, 'mbb'), "
                "(3, 'mcc'), (4, 'mdd'), (5, 'mee'), (6, 'xyz')");
        Table t(db, "Kunden");
        t.open();
        t.setSort(column);
        c.readM(t);
        QStringList statements;
        // Tracing covers only the change to the "ma" filter.
        sqlite3_trace_v2(zav::db::handleOf(db), SQLITE_TRACE_STMT, traceStatement, &statements);
        t.setFilter(ma);
        sqlite3_trace_v2(zav::db::handleOf(db), 0, nullptr, nullptr);
        EXPECT_EQ(walk(t, column), c.listed);
        // A read of the keys shows as a statement starting with "SELECT rowid FROM"; narrowing
        // runs none.
        const bool readAgain =
            std::any_of(statements.cbegin(), statements.cend(),
                        [](const QString& sql) { return sql.startsWith(QStringLiteral("SELECT rowid FROM")); });
        EXPECT_EQ(readAgain, !c.narrowed) << statements.join(u'\n').toStdString();
    }
}

// Only a lone INTEGER PRIMARY KEY without an index of its own is the rowid
// by another name: "INTEGER PRIMARY KEY DESC" is an ordinary column, which
// a table sorted by it must sort by its values.
TEST_F(TableTest, ATableSortedByItsIntegerKeyListsItsValuesInOrder)
{
    // Forms of an integer primary key in which SQLite does or does not make k the rowid; plain INT
    // PRIMARY KEY is an ordinary column. Sorted by k, every form must list the values in order.
    const char* schemas[] = {
        "CREATE TABLE Keyed (k INTEGER PRIMARY KEY DESC, v TEXT)",
        "CREATE TABLE Keyed (k INTEGER PRIMARY KEY, v TEXT)",
        "CREATE TABLE Keyed (k INTEGER PRIMARY KEY ASC, v TEXT)",
        "CREATE TABLE Keyed (k INTEGER, v TEXT, PRIMARY KEY (k DESC))",
        "CREATE TABLE Keyed (k INT PRIMARY KEY, v TEXT)",
    };
    for (const char* schema : schemas) {
        SCOPED_TRACE(schema);
        db.exec("DROP TABLE IF EXISTS Keyed");
        db.exec(QString::fromUtf8(schema));
        // Inserted out of order, so key order and value order can differ.
        db.exec("INSERT INTO Keyed (k, v) VALUES (30, 'c'), (10, 'a'), (20, 'b')");
        Table t(db, "Keyed");
        t.open();
        t.setSort("k");
        EXPECT_EQ(walk(t, "k"), QStringList({"10", "20", "30"}));
        // A value between existing ones, added before reopening and sorting again, must appear in
        // its place.
        db.exec("INSERT INTO Keyed (k, v) VALUES (15, 'd')");
        t.reopen();
        t.setSort("k");
        EXPECT_EQ(walk(t, "k"), QStringList({"10", "15", "20", "30"}));
    }
}
