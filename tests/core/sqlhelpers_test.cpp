/*
 * Tests the core's SQL helpers against a temporary base. Each test inserts rows through
 * SqlCommand, opens a Table or takes one from the session, calls one helper, and then checks the
 * stored rows, the table's state or the helper's result. SqlHelpersTest creates the three test
 * tables in the main database before the session connects, and sets a German default locale for
 * the length of each test. Tables opened in a test are kept alive in m_tables until the fixture is
 * destroyed. The two parameterised suites run one row per field kind through SetFieldAccType and
 * GetFieldAccType.
 */
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QDir>
#include <QLocale>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace zav::core;
using zav::db::Database;
using zav::db::DbError;
using zav::db::Filter;
using zav::db::Table;
using zav::test::CurrentDirGuard;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

// A table with one column of every kind the helpers tell apart, and two small
// tables whose shared columns stand in different orders.
const QStringList kTestTables = {
    QStringLiteral("CREATE TABLE \"Felder\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Text\" TEXT(50), "
                   "\"Memo\" LONGTEXT, \"Zahl\" INTEGER, \"Klein\" SMALLINT, \"JaNein\" BOOLEAN, \"Gleit\" DOUBLE, "
                   "\"Betrag\" CURRENCY, \"Datum\" DATETIME, \"Bild\" BLOB)"),
    QStringLiteral("CREATE TABLE \"Quelle\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Schluessel\" TEXT(50), "
                   "\"Wert\" INTEGER, \"Nur_Quelle\" TEXT(50))"),
    QStringLiteral("CREATE TABLE \"Ziel\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"wert\" INTEGER "
                   "CHECK (\"wert\" > 0), \"Nur_Ziel\" TEXT(50), \"schluessel\" TEXT(50))"),
};

class SqlHelpersTest : public zav::test::SessionFixture {
protected:
    // The current default locale is saved first so the destructor can restore it. Expectations
    // such as "2,5" reading as 2.5, or "24.12.2023" as a date, rely on the German default set
    // here.
    SqlHelpersTest() : m_savedLocale(QLocale())
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            // The braces end this Database's life after the test tables are created and before the
            // session connects to the same file.
            Database db(base.mainDb());
            for (const QString& sql : kTestTables)
                db.exec(sql);
        }
        // BaseDir is the base root with a trailing slash, and it must be set before
        // ConnectDatabase.
        session.BaseDir = base.root() + u'/';
        session.ConnectDatabase();
    }
    // Restoring the saved locale keeps the German default from leaking into later tests in the
    // same process.
    ~SqlHelpersTest() override { QLocale::setDefault(m_savedLocale); }

    // The test table `name`, open.
    Table& open(const QString& name)
    {
        // Each Table is held through a unique_ptr, so its address, and the reference returned to
        // the caller, stays valid when the vector grows.
        m_tables.push_back(std::make_unique<Table>(session.database(), name));
        m_tables.back()->open();
        return *m_tables.back();
    }

    // Runs a statement and drops its result. Values are bound to the `?` placeholders in order.
    void exec(const QString& sql, const QVariantList& values = {}) { SqlCommand(session, sql, values); }

    // Collects the first column of every result row as text, in the order the query returns them.
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = SqlCommand(session, sql, values);
        QStringList texts;
        while (q.next())
            texts << q.value(0).toString();
        return texts;
    }

    QLocale m_savedLocale;
    std::vector<std::unique_ptr<Table>> m_tables;  // before the session goes
};

// ---- SetFieldAccType ----

struct SetCase {
    // The name becomes the gtest case name through the lambda at the end of the instantiation.
    const char* name;
    const char* column;
    const char* text;
    QVariant expected;  // read back after the post; invalid: ConversionError
};

class SetFieldAccTypeTest : public SqlHelpersTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetFieldAccTypeTest, WritesTheTextByTheFieldKind)
{
    // One row with a value in every column, so the unchanged cases have a known earlier value to
    // compare against. Its ID is 1 on the fresh table, which the AutoIncUnchanged case relies on.
    exec(QStringLiteral("INSERT INTO Felder (Text, Memo, Zahl, Klein, JaNein, Gleit, Betrag, Datum, Bild) VALUES "
                        "('alt', 'alt', 5, 5, 1, 9.5, 7.25, '2020-01-02', x'01')"));
    Table& felder = open(QStringLiteral("Felder"));
    const SetCase& c = GetParam();
    const QString column = QString::fromUtf8(c.column);
    // Taken before edit(), so the failing cases can show that the throw left the field as it was.
    const QVariant before = felder.value(column);

    felder.edit();
    // An invalid expected value means the helper must throw. The post still runs, and the field
    // must then hold its earlier value.
    if (!c.expected.isValid()) {
        EXPECT_THROW(SetFieldAccType(felder, column, QString::fromUtf8(c.text)), ConversionError);
        felder.post();
        EXPECT_EQ(felder.value(column), before) << "the field keeps its value";
        return;
    }
    SetFieldAccType(felder, column, QString::fromUtf8(c.text));
    felder.post();
    // Reopening reads the value back from the database, not from the edit buffer.
    ReopenAdoTable(felder);
    EXPECT_EQ(felder.value(column), c.expected);
}

// Only the exact text "True" sets a boolean, so "true" and "1" store false. Integers take their
// leading number: "12abc" gives 12, "abc" gives 0 and " -7" gives -7. Floats need a decimal comma,
// so a point, grouping or an empty text throws. Currency turns a point into a comma, so "1234.50"
// gives 1234.5, but grouping still throws. An empty date leaves 2020-01-02, an ISO date loses its
// time, and "23" reads as 2023. Smallint, autoincrement and blob fields keep their values.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetFieldAccTypeTest,
    ::testing::Values(
        SetCase{"TextAsItIs", "Text", "12abc", QStringLiteral("12abc")},
        SetCase{"EmptyText", "Text", "", QStringLiteral("")},
        SetCase{"Memo", "Memo", "Zeile 1\nZeile 2", QStringLiteral("Zeile 1\nZeile 2")},
        SetCase{"TrueExactly", "JaNein", "True", true},
        SetCase{"LowerCaseTrueIsFalse", "JaNein", "true", false},
        SetCase{"OneIsFalse", "JaNein", "1", false},
        SetCase{"LeadingNumber", "Zahl", "12abc", qlonglong(12)},
        SetCase{"TrailingBlank", "Zahl", "12 ", qlonglong(12)},
        SetCase{"LettersOnly", "Zahl", "abc", qlonglong(0)},
        SetCase{"BlankAndSign", "Zahl", " -7", qlonglong(-7)},
        SetCase{"FloatWithComma", "Gleit", "2,5", 2.5},
        SetCase{"FloatWithPoint", "Gleit", "2.5", QVariant()},
        SetCase{"FloatGrouped", "Gleit", "1.234,5", QVariant()},
        SetCase{"FloatEmpty", "Gleit", "", QVariant()},
        SetCase{"BcdPointBecomesComma", "Betrag", "1234.50", 1234.5},
        SetCase{"BcdWithComma", "Betrag", "12,75", 12.75},
        SetCase{"BcdGroupedFails", "Betrag", "1.234,5", QVariant()},
        SetCase{"DateEmptyUnchanged", "Datum", "", QDate(2020, 1, 2)},
        SetCase{"DateGerman", "Datum", "24.12.2023", QDate(2023, 12, 24)},
        SetCase{"DateIsoLosesTime", "Datum", "2023-12-24 10:30:00", QDate(2023, 12, 24)},
        SetCase{"DateTwoDigitYear", "Datum", "24.12.23", QDate(2023, 12, 24)},
        SetCase{"DateNoSuchDay", "Datum", "31.02.2023", QVariant()},
        SetCase{"DateText", "Datum", "morgen", QVariant()},
        SetCase{"SmallIntUnchanged", "Klein", "12", 5},
        SetCase{"AutoIncUnchanged", "ID", "99", qlonglong(1)},
        SetCase{"BlobUnchanged", "Bild", "x", QByteArray("\x01", 1)}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// ---- GetFieldAccType ----

struct GetCase {
    const char* name;
    const char* column;
    // Bound as the only value of the insert, so every other column of the row is NULL.
    QVariant stored;
    const char* expected;
    // Passed as text to expectMessage together with the fixed message.
    int messageCaption;  // -1: no message
};

class GetFieldAccTypeTest : public SqlHelpersTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(GetFieldAccTypeTest, ReadsTheValueAsTextByTheFieldKind)
{
    const GetCase& c = GetParam();
    const QString column = QString::fromUtf8(c.column);
    // The column name goes through quoteIdentifier before it is put into the statement text.
    exec(QStringLiteral("INSERT INTO Felder (%1) VALUES (?)").arg(zav::db::quoteIdentifier(column)), {c.stored});
    Table& felder = open(QStringLiteral("Felder"));
    // When a message is expected, the scripted dialogs answer Yes to it. verify() at the end then
    // checks the script against what was shown.
    if (c.messageCaption >= 0)
        dialogs.expectMessage(QStringLiteral("GetFieldAccType(): Keine Zuornung möglich ..."),
                              QString::number(c.messageCaption), zav::ui::Buttons::YesNo, zav::ui::Answer::Yes);

    EXPECT_EQ(GetFieldAccType(session, felder, column), QString::fromUtf8(c.expected));
    dialogs.verify();
}

// NULLs read as "0", "0.00" or "". Floats and currency come back with two decimals and a point.
// Dates come back as dd.MM.yyyy without their time. The autoincrement and blob fields give "" and
// show a message, with 14 and 15 respectively.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFieldAccTypeTest,
    ::testing::Values(GetCase{"Text", "Text", QStringLiteral("Müller"), "Müller", -1},
                      GetCase{"Integer", "Zahl", -42, "-42", -1},
                      GetCase{"NullInteger", "Zahl", QVariant(), "0", -1},
                      GetCase{"SmallInt", "Klein", 7, "7", -1},
                      GetCase{"True", "JaNein", 1, "1", -1},
                      GetCase{"NullBoolean", "JaNein", QVariant(), "0", -1},
                      GetCase{"Float", "Gleit", 2.5, "2.50", -1},
                      GetCase{"NullFloat", "Gleit", QVariant(), "0.00", -1},
                      GetCase{"Bcd", "Betrag", 1234.5, "1234.50", -1},
                      GetCase{"Date", "Datum", QStringLiteral("2023-12-24"), "24.12.2023", -1},
                      GetCase{"DateWithTime", "Datum", QStringLiteral("2023-12-24 10:30:00"), "24.12.2023", -1},
                      GetCase{"NullDate", "Datum", QVariant(), "", -1},
                      GetCase{"AutoInc", "ID", QVariant(), "", 14},
                      GetCase{"Blob", "Bild", QByteArray("\xff\xd8", 2), "", 15}),
    [](const ::testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

// ---- filters ----

TEST_F(SqlHelpersTest, FilterValuesMatchLiterallyWhateverTheyContain)
{
    // Names where a quote, `%` or `_` would change the match if passed into SQL or LIKE as
    // written. "axb" would match an unescaped "a_b", and "1000" would match an unescaped "100%".
    for (const char* name : {"O'Brien", "100%", "1000", "a_b", "axb"})
        exec(QStringLiteral("INSERT INTO Kunden (Nachname_Anspruchsteller_AST) VALUES (?)"), {QString::fromUtf8(name)});
    // The customers table of the session is reopened so that it sees the rows just inserted by
    // SQL.
    Table& kunden = session.table(zav::db::kCustomers);
    ReopenAdoTable(kunden);
    const QString column = QStringLiteral("Nachname_Anspruchsteller_AST");

    // like() matches a part of the value, so "'" finds O'Brien. `%` and `_` are taken literally,
    // and the injected text matches nothing.
    const struct {
        Filter filter;
        QStringList names;
    } cases[] = {
        {Filter::eq(column, QStringLiteral("O'Brien")), {QStringLiteral("O'Brien")}},
        {Filter::like(column, QStringLiteral("'")), {QStringLiteral("O'Brien")}},
        {Filter::like(column, QStringLiteral("100%")), {QStringLiteral("100%")}},
        {Filter::like(column, QStringLiteral("a_b")), {QStringLiteral("a_b")}},
        {Filter::eq(column, QStringLiteral("x' OR '1'='1")), {}},
    };
    for (const auto& c : cases) {
        // SetFilterAndCount returns the number of rows that pass the filter, and ColumnToStrings
        // lists exactly those rows.
        EXPECT_EQ(SetFilterAndCount(kunden, c.filter), c.names.size()) << c.filter.describe().toStdString();
        EXPECT_EQ(ColumnToStrings(kunden, column, false), c.names) << c.filter.describe().toStdString();
    }
}

TEST_F(SqlHelpersTest, AFilterThatMatchesNothingStaysOnUntilCleared)
{
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002'), ('GA000003')"));
    Table& reports = session.table(zav::db::kReports);
    ReopenAdoTable(reports);
    const Filter none = Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("GA999999"));

    // A filter with no matching rows still leaves the table filtered, and the table shows zero
    // rows.
    EXPECT_EQ(SetFilterAndCount(reports, none), 0);
    EXPECT_TRUE(reports.isFiltered());
    EXPECT_EQ(reports.recordCount(), 0);

    // Clearing shows all three rows again but keeps the filter stored. On a table that was
    // filtered, it also moves to row 0.
    EXPECT_EQ(ClearFilterAndCount(reports), 3);
    EXPECT_FALSE(reports.isFiltered());
    EXPECT_EQ(reports.filter(), none) << "the filter is kept for the next switch-on";
    EXPECT_EQ(reports.recNo(), 0);
}

// Grids bound to the table see one new row set: the filtered one, never all rows in between.
TEST_F(SqlHelpersTest, SetFilterAndCountPostsAPendingEditAndShowsOnlyTheFilteredRows)
{
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002'), ('GA000003')"));
    Table& reports = session.table(zav::db::kReports);
    ReopenAdoTable(reports);
    const QString number = QStringLiteral("GutachtenNr");
    const struct {
        const char* label;
        bool filteredBefore;
    } cases[] = {{"unfiltered before", false}, {"filtered before", true}};
    // Two passes, one starting unfiltered and one starting filtered. ClearFilterAndCount resets
    // the table at the start of each pass.
    for (const auto& c : cases) {
        ClearFilterAndCount(reports);
        if (c.filteredBefore)
            SetFilterAndCount(reports, Filter::ne(number, QStringLiteral("GA000003")));
        // The first row, GA000001 in both passes, is left in edit with a new Bearbeitung value.
        // Setting the filter must post it, and the SQL check at the end of the pass confirms that
        // it was posted.
        reports.first();
        reports.edit();
        reports.setValue(QStringLiteral("Bearbeitung"), QString::fromUtf8(c.label));
        QObject listener;
        QList<int> shown;
        // Records the record count at every rowsReset. Exactly one reset, with one row, is
        // expected. Because the listener is the connection's context object, Qt drops the
        // connection when the listener goes out of scope at the end of the pass.
        QObject::connect(&reports, &Table::rowsReset, &listener, [&] { shown << reports.recordCount(); });

        EXPECT_EQ(SetFilterAndCount(reports, Filter::eq(number, QStringLiteral("GA000002"))), 1) << c.label;

        EXPECT_EQ(shown, QList<int>{1}) << c.label;
        EXPECT_EQ(reports.state(), Table::State::Browse) << c.label;
        EXPECT_EQ(reports.value(number).toString(), QStringLiteral("GA000002")) << c.label;
        EXPECT_EQ(column(QStringLiteral("SELECT Bearbeitung FROM gafelder1 WHERE GutachtenNr = 'GA000001'")),
                  QStringList{QString::fromUtf8(c.label)})
            << c.label;
    }
}

TEST_F(SqlHelpersTest, ClearingAnUnfilteredTableKeepsTheCurrentRow)
{
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002'), ('GA000003')"));
    Table& reports = session.table(zav::db::kReports);
    ReopenAdoTable(reports);
    // The table is not filtered, so clearing reloads it without moving away from row 2.
    reports.moveTo(2);
    EXPECT_EQ(ClearFilterAndCount(reports), 3);
    EXPECT_EQ(reports.recNo(), 2);
}

// ---- reopening ----

TEST_F(SqlHelpersTest, ReopeningShowsRowsChangedBySqlAndKeepsFilterAndSort)
{
    Table& accounts = session.table(zav::db::kAccounts);
    exec(QStringLiteral("DELETE FROM SKR03"));  // the seeded chart
    exec(QStringLiteral("INSERT INTO SKR03 (Kontonummer, Name) VALUES ('1200', 'Bank'), ('1000', 'Kasse')"));
    // Starts with "1", so both 1200 and 1000 pass.
    SetFilterAndCount(accounts, Filter::like(QStringLiteral("Kontonummer"), QStringLiteral("1"),
                                             Filter::Match::StartsWith));
    // Moving away from row 0 makes the reset of the position by the reopen visible.
    accounts.last();
    // 1100 passes the still-active filter and 8400 does not, so the reopen counts 3.
    exec(QStringLiteral("INSERT INTO SKR03 (Kontonummer, Name) VALUES ('1100', 'Postbank'), ('8400', 'Erlöse')"));

    EXPECT_EQ(ReopenAdoTable(accounts), 3);
    EXPECT_TRUE(accounts.isFiltered());
    EXPECT_EQ(accounts.recNo(), 0);
    EXPECT_EQ(ColumnToStrings(accounts, QStringLiteral("Kontonummer"), false),
              QStringList({QStringLiteral("1000"), QStringLiteral("1100"), QStringLiteral("1200")}));
}

TEST_F(SqlHelpersTest, PostAndReopenStoresTheEditAndRefusesABrowsingTable)
{
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
    Table& reports = session.table(zav::db::kReports);
    ReopenAdoTable(reports);
    // In Browse state there is nothing to post, and the helper throws.
    EXPECT_THROW(PostAndReopenAdoTable(reports), DbError);

    reports.edit();
    reports.setValue(QStringLiteral("Bearbeitung"), QStringLiteral("geprüft"));
    // The edit is posted and the table reopened. The returned 1 is the row count after the reopen.
    EXPECT_EQ(PostAndReopenAdoTable(reports), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT Bearbeitung FROM gafelder1")), QStringList{QStringLiteral("geprüft")});
}

// ---- copies ----

TEST_F(SqlHelpersTest, CopyTableRowsMatchesColumnsByNameNotPosition)
{
    // Quelle and Ziel share Schluessel and Wert, but in other positions and in other letter case.
    // Nur_Quelle has no partner in Ziel.
    exec(QStringLiteral("INSERT INTO Quelle (Schluessel, Wert, Nur_Quelle) VALUES ('a', 1, 'q'), ('b', 2, 'q')"));
    EXPECT_TRUE(CopyTableRows(session, QStringLiteral("Quelle"), QStringLiteral("Ziel"),
                              Filter::eq(QStringLiteral("schluessel"), QStringLiteral("a"))));
    // Only row 'a' arrives, with its value 1. Nur_Ziel stays NULL, printed as '-', and Nur_Quelle
    // is dropped.
    EXPECT_EQ(column(QStringLiteral("SELECT schluessel || '=' || wert || '/' || coalesce(Nur_Ziel, '-') FROM Ziel")),
              QStringList{QStringLiteral("a=1/-")});
}

TEST_F(SqlHelpersTest, PhotoRowsCopyIntoThePictureDatabaseWhateverTheCurrentDirectory)
{
    CurrentDirGuard restore;
    // The copies must reach the picture database whatever the current directory is. The last check
    // confirms they leave that directory unchanged.
    ASSERT_TRUE(QDir::setCurrent(base.root()));
    // 'GA''01' stores GA'01, so the filter value carries a quote.
    exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Bildbeschriftung, Ganummer, BildOrder) VALUES "
                        "(1, 'Front', 'GA''01', 1), (2, 'Heck', 'GA''01', 2), (3, 'Anderes', 'GA02', 1)"));
    const Filter report = Filter::eq(QStringLiteral("Ganummer"), QStringLiteral("GA'01"));

    // The gaPic0 prefix names the table in the attached picture database.
    CopyTableRows(session, QStringLiteral("tblBilderBLOB2k"), QStringLiteral("gaPic0.tblBilderBLOB2k"), report);
    // Only caption and report number are copied for picture 3. Its BildID is given anew and comes
    // out as 3, because 1 and 2 are already taken.
    CopyTableColumns(session, QStringLiteral("tblBilderBLOB2k"), QStringLiteral("gaPic0.tblBilderBLOB2k"),
                     Filter::eq(QStringLiteral("BildID"), 3),
                     {QStringLiteral("Bildbeschriftung"), QStringLiteral("Ganummer")});

    EXPECT_EQ(column(QStringLiteral("SELECT BildID || ':' || Bildbeschriftung || ':' || Ganummer "
                                    "FROM gaPic0.tblBilderBLOB2k ORDER BY rowid")),
              QStringList({QStringLiteral("1:Front:GA'01"), QStringLiteral("2:Heck:GA'01"),
                           QStringLiteral("3:Anderes:GA02")}))
        << "the number travels with CopyTableRows and is given anew when left out";
    EXPECT_EQ(QDir::currentPath(), QDir(base.root()).absolutePath());
}

TEST_F(SqlHelpersTest, CopyTableColumnsRefusesAColumnOneTableLacks)
{
    // try/catch instead of EXPECT_THROW, so that the message text can be checked too. Wert exists
    // in Ziel as "wert", while Nur_Quelle does not exist there at all.
    try {
        CopyTableColumns(session, QStringLiteral("Quelle"), QStringLiteral("Ziel"), Filter(),
                         {QStringLiteral("Wert"), QStringLiteral("Nur_Quelle")});
        FAIL() << "the copy must be refused";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Spalte \"Nur_Quelle\" gibt es in der Tabelle \"Ziel\" nicht."));
    }
}

TEST_F(SqlHelpersTest, ReplaceTableRowsReplacesOnlyTheMatchingRows)
{
    // Two GA01 rows and one GA02 row in the picture table, against a single GA01 row with ID 7 in
    // the source. The result must be the GA02 row plus 7.
    exec(QStringLiteral("INSERT INTO gaPic0.tblBilderBLOB2k (BildID, Bildbeschriftung, Ganummer) VALUES "
                        "(1, 'alt', 'GA01'), (2, 'alt', 'GA01'), (3, 'fremd', 'GA02')"));
    exec(QStringLiteral("INSERT INTO tblBilderBLOB2k (BildID, Bildbeschriftung, Ganummer) VALUES (7, 'neu', 'GA01')"));

    EXPECT_TRUE(ReplaceTableRows(session, QStringLiteral("tblBilderBLOB2k"), QStringLiteral("gaPic0.tblBilderBLOB2k"),
                                 Filter::eq(QStringLiteral("Ganummer"), QStringLiteral("GA01"))));
    EXPECT_EQ(column(QStringLiteral("SELECT BildID || ':' || Bildbeschriftung FROM gaPic0.tblBilderBLOB2k "
                                    "ORDER BY BildID")),
              QStringList({QStringLiteral("3:fremd"), QStringLiteral("7:neu")}));
}

TEST_F(SqlHelpersTest, ReplaceTableRowsKeepsTheOldRowsWhenTheCopyFails)
{
    // Ziel checks wert > 0, so the source row with -1 makes the copy fail after the matching rows
    // of Ziel were deleted.
    exec(QStringLiteral("INSERT INTO Ziel (schluessel, wert) VALUES ('a', 5), ('a', 6)"));
    exec(QStringLiteral("INSERT INTO Quelle (Schluessel, Wert) VALUES ('a', 1), ('a', -1)"));

    EXPECT_THROW(ReplaceTableRows(session, QStringLiteral("Quelle"), QStringLiteral("Ziel"),
                                  Filter::eq(QStringLiteral("Schluessel"), QStringLiteral("a"))),
                 DbError);
    // The old 5 and 6 are back, and no transaction is left open afterwards.
    EXPECT_EQ(column(QStringLiteral("SELECT wert FROM Ziel ORDER BY wert")),
              QStringList({QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_FALSE(session.database().inTransaction());
}

// ---- columns as containers ----

TEST_F(SqlHelpersTest, DatasetToMapKeepsTheLastRowOfAKey)
{
    // Key 'a' appears twice, so the later 'dritte' must win. The key column is then asked for as
    // "text", in small letters.
    exec(QStringLiteral("INSERT INTO Felder (Text, Memo) VALUES ('a', 'erste'), ('b', 'zweite'), ('a', 'dritte')"));
    Table& felder = open(QStringLiteral("Felder"));
    const QMap<QString, QString> map = DatasetToMap(felder, QStringLiteral("text"), QStringLiteral("Memo"));
    EXPECT_EQ(map, (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("dritte")},
                                           {QStringLiteral("b"), QStringLiteral("zweite")}}));
    // The helper walks the table to its end and leaves it there.
    EXPECT_TRUE(felder.eof());
    // Felder has no column Wert, so the call throws.
    EXPECT_THROW(DatasetToMap(felder, QStringLiteral("Text"), QStringLiteral("Wert")), DbError);
}

TEST_F(SqlHelpersTest, ColumnToStringsPutsTheHeaderFirstWhenAsked)
{
    exec(QStringLiteral("INSERT INTO Felder (Text, Gleit, JaNein) VALUES ('a', 2.5, 1), ('b', 1234.5, 0)"));
    Table& felder = open(QStringLiteral("Felder"));
    const QString text = QStringLiteral("Text");
    // An empty header falls back to the field name, and a given header replaces it. Without
    // withHeader the header is ignored. On an empty row set, only the header is returned, or
    // nothing at all.
    const struct {
        bool empty;
        bool withHeader;
        QString header;
        QStringList expected;
    } cases[] = {
        {false, true, {}, {text, QStringLiteral("a"), QStringLiteral("b")}},
        {false, true, QStringLiteral("Kopf"), {QStringLiteral("Kopf"), QStringLiteral("a"), QStringLiteral("b")}},
        {false, false, QStringLiteral("Kopf"), {QStringLiteral("a"), QStringLiteral("b")}},
        {true, true, {}, {text}},
        {true, false, {}, {}},
    };
    for (const auto& c : cases) {
        // No row holds "keiner", so this filter gives an empty row set.
        if (c.empty)
            SetFilterAndCount(felder, Filter::eq(text, QStringLiteral("keiner")));
        else
            ClearFilterAndCount(felder);
        EXPECT_EQ(ColumnToStrings(felder, text, c.withHeader, c.header), c.expected)
            << c.empty << c.withHeader << c.header.toStdString();
        EXPECT_TRUE(felder.eof());
    }
    ClearFilterAndCount(felder);
    // Floats are listed with a German decimal comma and no grouping. Booleans are listed as True
    // and False.
    EXPECT_EQ(ColumnToStrings(felder, QStringLiteral("Gleit"), false),
              QStringList({QStringLiteral("2,5"), QStringLiteral("1234,5")}));
    EXPECT_EQ(ColumnToStrings(felder, QStringLiteral("JaNein"), false),
              QStringList({QStringLiteral("True"), QStringLiteral("False")}));
}

TEST_F(SqlHelpersTest, ColumnToFloatsKeepsTheCentsOfLargeAmounts)
{
    // 9999999.99 tests whether cents survive in a large amount. The NULL row must give 0.0. The
    // doubles are compared exactly.
    exec(QStringLiteral("INSERT INTO Felder (Betrag) VALUES (123456.78), (9999999.99), (NULL)"));
    Table& felder = open(QStringLiteral("Felder"));
    EXPECT_EQ(ColumnToFloats(felder, QStringLiteral("Betrag")), QVector<double>({123456.78, 9999999.99, 0.0}));
    EXPECT_TRUE(felder.eof());
}

// ---- CopyMatchingFields ----

TEST_F(SqlHelpersTest, CopyMatchingFieldsCopiesSharedFieldsExceptTheExcludedOneAndCountsAll)
{
    // The ID is set to 40 explicitly, so a copied ID can be told apart from a new one.
    exec(QStringLiteral("INSERT INTO Quelle (ID, Schluessel, Wert, Nur_Quelle) VALUES (40, 'a', 3, 'q')"));
    Table& source = open(QStringLiteral("Quelle"));
    Table& target = open(QStringLiteral("Ziel"));
    const struct {
        const char* excluded;
        QVariant id;
    } cases[] = {
        {"ID", QVariant()},
        {"id", qlonglong(40)},  // the exclusion compares exactly
    };
    for (const auto& c : cases) {
        // The count is 4 in both passes: every field of the source, including the excluded one and
        // Nur_Quelle, which Ziel lacks. The same four names end up in ListBoxDummy.
        EXPECT_EQ(CopyMatchingFields(session, source, target, QString::fromUtf8(c.excluded)), 4);
        EXPECT_EQ(target.state(), Table::State::Insert) << "the row is left unposted";
        EXPECT_EQ(target.value(QStringLiteral("ID")), c.id) << c.excluded;
        EXPECT_EQ(target.value(QStringLiteral("schluessel")), QVariant(QStringLiteral("a")));
        EXPECT_EQ(target.value(QStringLiteral("wert")), QVariant(qlonglong(3)));
        EXPECT_TRUE(target.value(QStringLiteral("Nur_Ziel")).isNull());
        EXPECT_EQ(session.developer.ListBoxDummy, QStringList({QStringLiteral("ID"), QStringLiteral("Schluessel"),
                                                     QStringLiteral("Wert"), QStringLiteral("Nur_Quelle")}));
        // Cancelling drops the unposted insert, so the second pass starts from a clean target.
        target.cancel();
    }
}

}  // namespace
