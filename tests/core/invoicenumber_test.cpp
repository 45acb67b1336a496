/*
 * Tests the drawing of invoice numbers, the double-click that gives a report one, and the filling
 * of the merge table from the current row. A number is the two-digit year, month and day, then one
 * series digit for the user, then a running number from 01 to 99. With the fixture's clock on
 * 2026-03-05, user 3 draws 260305301 first. The fixture fixes that clock and writes taken numbers
 * straight into gafelder1 or Angebote. The double-click tests then read the stored result back
 * with SQL. A final test runs two helper programs at once and checks that no number is stored
 * twice.
 */
#include "core/invoicenumber.h"

#include "core/mergetable.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "support/twoprograms.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::core;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The question the double-click asks before giving a new number; a test's Yes or No decides
// whether one is drawn.
const QString kQuestion = QStringLiteral(
    "Ungültige Rechnungsnummer oder es wurde dieses Gutachten bisher keine Rechnungsnummer vergeben. Soll eine neue "
    "Rechnungsnummer zugeordnet werden ?");

class InvoiceNumberTest : public zav::test::SessionFixture {
protected:
    // A fixed clock makes every expected number start with 260305.
    void SetUp() override { session.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 30)); }; }

    // Marks numbers as taken by inserting them into the named table through its own connection to
    // the main database file, outside the session's tables.
    void taken(const char* table, const QVector<int>& numbers)
    {
        Database db(session.MainDbFile);
        for (int n : numbers)
            db.exec(QStringLiteral("INSERT INTO %1 (Rechnungsnummer) VALUES (?)").arg(QString::fromLatin1(table)), {n});
    }
};

TEST_F(InvoiceNumberTest, TheFirstFreeNumberOfTheDay)
{
    struct Case {
        const char* name;
        int user;
        QVector<int> reports;
        QVector<int> offers;
        int expected;
    };
    QVector<int> first98;
    for (int c = 1; c <= 98; ++c)
        first98 << 260305300 + c;
    // A number counts as taken if it appears in either table, and only today's date prefix
    // matters. The lowest free running number is chosen, so a gap is filled again. User 12 draws
    // from series 0, and with 01 to 98 taken the 99th, 260305399, is still given.
    const Case cases[] = {
        {"first of the day", 3, {}, {}, 260305301},
        {"yesterday's numbers do not count", 3, {260304301, 260304302}, {}, 260305301},
        {"after two reports and an offer", 3, {260305301, 260305302}, {260305303}, 260305304},
        {"a gap is filled again", 3, {260305301, 260305303}, {}, 260305302},
        {"a number already in the offers", 3, {}, {260305301}, 260305302},
        {"user 12 draws from user 0's series", 12, {260305001}, {}, 260305002},
        {"another user's series", 4, {260305301}, {}, 260305401},
        {"the 99th", 3, first98, {}, 260305399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied before each case so earlier cases' numbers do not count.
        Database(session.MainDbFile).exec("DELETE FROM gafelder1");
        Database(session.MainDbFile).exec("DELETE FROM Angebote");
        taken("gafelder1", c.reports);
        taken("Angebote", c.offers);
        if (!session.isConnected())
            session.ConnectDatabase();
        session.CurrentUserId = c.user;
        EXPECT_EQ(NextInvoiceNumber(session), c.expected);
    }
    dialogs.verify();
}

// The clock is read once per draw: a draw that midnight passes through still
// takes the first free number of one day, the day it began.
TEST_F(InvoiceNumberTest, ADrawOverMidnightStaysOnItsDay)
{
    // 260306301 is taken on the 6th but 260305302 is free on the 5th, so the result shows which
    // day the draw used.
    taken("gafelder1", {260305301, 260306301});
    session.ConnectDatabase();
    session.CurrentUserId = 3;
    int reads = 0;
    // Only the first read falls on the 5th; any further read would see midnight on the 6th.
    session.clock = [&reads] {
        return ++reads == 1 ? QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 999))
                            : QDateTime(QDate(2026, 3, 6), QTime(0, 0));
    };
    EXPECT_EQ(NextInvoiceNumber(session), 260305302);
    EXPECT_EQ(reads, 1);
}

TEST_F(InvoiceNumberTest, TheHundredthIsRefusedAndNoTableIsFiltered)
{
    QVector<int> all;
    for (int c = 1; c <= 99; ++c)
        all << 260305300 + c;
    // 01 to 50 are taken in the reports and 51 to 99 in the offers, so the day's series is full
    // only when both tables are counted.
    taken("gafelder1", all.mid(0, 50));
    taken("Angebote", all.mid(50));
    session.ConnectDatabase();
    session.CurrentUserId = 3;
    session.table(zav::db::kReports).last();
    // Drawn inside the caller's transaction: it says nothing there; the caller says it afterwards.
    EXPECT_EQ(NextInvoiceNumber(session), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    dialogs.expectMessage(kInvoiceNumbersExhausted, kInvoiceNumberCaption);
    SayInvoiceNumbersExhausted(session);
    dialogs.verify();
    EXPECT_FALSE(session.table(zav::db::kReports).isFiltered());
    EXPECT_FALSE(session.table(zav::db::kOffers).isFiltered());
    EXPECT_EQ(session.table(zav::db::kReports).recNo(), 49);
}

// Seeds four reports: one with number 0, one with a number of its own, and two sharing 260101302;
// user 3 is the current user.
class DoubleClickTest : public InvoiceNumberTest {
protected:
    void SetUp() override
    {
        InvoiceNumberTest::SetUp();
        Database(session.MainDbFile)
            .exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES ('GA000001', 0), "
                  "('GA000002', 260101301), ('GA000003', 260101302), ('GA000004', 260101302)");
        session.ConnectDatabase();
        session.CurrentUserId = 3;
    }

    // Reads the stored number with SQL rather than through the table, so it shows what reached the
    // database.
    QString numberOf(const char* ga)
    {
        QSqlQuery q = session.database().exec("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = ?",
                                              {QString::fromLatin1(ga)});
        return q.next() ? q.value(0).toString() : QString();
    }

    // Clears any earlier filter and positions the report before the double-click. Afterwards, the
    // reports table must hold only the clicked report.
    void click(const char* ga)
    {
        Table& reports = session.table(zav::db::kReports);
        reports.setFiltered(false);
        ASSERT_TRUE(reports.locate("GutachtenNr", QString::fromLatin1(ga)));
        DBEdit54DblClick(session);
        EXPECT_EQ(reports.recordCount(), 1);
        EXPECT_EQ(reports.value("GutachtenNr").toString(), QString::fromLatin1(ga));
    }
};

TEST_F(DoubleClickTest, ANumberOfZeroIsReplacedOnlyOnYes)
{
    dialogs.expectMessage(kQuestion, "0", Buttons::YesNo, Answer::No);
    click("GA000001");
    // Answering No leaves 0 in place; the second click, answered Yes, stores the first free number
    // of the clocked day.
    EXPECT_EQ(numberOf("GA000001"), "0");
    dialogs.expectMessage(kQuestion, "0", Buttons::YesNo, Answer::Yes);
    click("GA000001");
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000001"), "260305301");
}

TEST_F(DoubleClickTest, ANumberOfItsOwnIsValidWithoutQuestion)
{
    click("GA000002");
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000002"), "260101301");
}

TEST_F(DoubleClickTest, ASharedNumberIsReplacedForTheClickedReportOnly)
{
    dialogs.expectMessage(kQuestion, "0", Buttons::YesNo, Answer::Yes);
    // A number shared with another report is treated as invalid: the clicked report gets a new
    // one, and its partner keeps 260101302.
    click("GA000004");
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000004"), "260305301");
    EXPECT_EQ(numberOf("GA000003"), "260101302");
}

// When every number of the day is taken the question comes first, then the
// exhaustion message, and the report keeps its number.
TEST_F(DoubleClickTest, NoFreeNumberWritesNothing)
{
    QVector<int> all;
    for (int c = 1; c <= 99; ++c)
        all << 260305300 + c;
    // All 99 numbers of user 3's series for the day are taken in the offers alone.
    taken("Angebote", all);
    dialogs.expectMessage(kQuestion, "0", Buttons::YesNo, Answer::Yes)
        .expectMessage(kInvoiceNumbersExhausted, kInvoiceNumberCaption);
    click("GA000004");
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000004"), "260101302");
}

// A number another workstation gave the report while the question was open is kept.
TEST_F(DoubleClickTest, ANumberGivenMeanwhileIsKept)
{
    // The callback stands in for the other workstation, writing 260305377 into GA000001 while the
    // question is up.
    zav::test::ForwardingDialogs meanwhile(dialogs, [this](const QString&) {
        Database(session.MainDbFile)
            .exec("UPDATE gafelder1 SET Rechnungsnummer = 260305377 WHERE GutachtenNr = 'GA000001'");
    });
    // A second session on the same base uses these dialogs, so the write happens during its own
    // double-click.
    Session other(meanwhile, progress);
    other.SetDatabaseFolder(base.dbDir());
    other.ConnectDatabase();
    other.clock = session.clock;
    Table& reports = other.table(zav::db::kReports);
    ASSERT_TRUE(reports.locate("GutachtenNr", QStringLiteral("GA000001")));
    dialogs.expectMessage(kQuestion, "0", Buttons::YesNo, Answer::Yes);
    DBEdit54DblClick(other);
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000001"), "260305377");
    // The session's own table row also shows the kept number, not only the database.
    EXPECT_EQ(reports.value("Rechnungsnummer").toInt(), 260305377);
}

TEST(InvoiceNumberDoubleClicks, TwoProgramsClickingAtOnceNeverStoreTheSameNumber)
{
    zav::test::TempBase base;
    constexpr int kEach = 100;
    {
        Database db(base.mainDb());
        zav::db::Transaction t(db);
        // One transaction wraps the 200 inserts; the index is zero-padded to three digits, for
        // example "A-007".
        for (const char* prefix : {"A-", "B-"})
            for (int i = 0; i < kEach; ++i)
                db.exec("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer) VALUES (?, 0)",
                        {QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))});
        t.commit();
    }
    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_CLICKNUMBERS_EXE),
                                               {base.mainDb(), QStringLiteral("A-"), QString::number(kEach)},
                                               {base.mainDb(), QStringLiteral("B-"), QString::number(kEach)});
    // Collects both programs' printed numbers, first program then second, in the order they were
    // printed.
    QList<int> shown;
    for (const QList<QByteArray>& each : lines) {
        ASSERT_EQ(each.size(), kEach);
        for (const QByteArray& line : each)
            shown << line.toInt();
    }
    Database db(base.mainDb());
    QSqlQuery q = db.exec("SELECT Rechnungsnummer FROM gafelder1 ORDER BY GutachtenNr");
    QList<int> stored;
    while (q.next())
        stored << q.value(0).toInt();
    // Sorting by GutachtenNr lists A-000 to A-099 and then B-000 to B-099. That order matches the
    // printed lines, so each stored number must be the one its program reported.
    ASSERT_EQ(stored, shown);
    const QSet<int> distinct(stored.begin(), stored.end());
    EXPECT_EQ(distinct.size(), 2 * kEach);
    EXPECT_FALSE(distinct.contains(0));
}

TEST_F(InvoiceNumberTest, TheMergeTableHoldsExactlyTheCurrentRowByColumnName)
{
    Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Druckdatum, Gebuehr_Brutto) VALUES "
              "('', 'Erster', '2024-01-02', 1.5), ('', 'Zweiter', '2024-02-03', 2.5), ('GA000009', 'Dritter', NULL, "
              "0)");
    session.ConnectDatabase();
    Table& reports = session.table(zav::db::kReports);
    // next() moves from the first report to the second, "Zweiter", which the merge table must then
    // hold.
    reports.next();
    FillGaFelderDruck(session);
    Table& merge = session.table(zav::db::kMergeTable);
    ASSERT_EQ(merge.recordCount(), 1);
    EXPECT_EQ(merge.value("Nachname_Anspruchsteller_AST").toString(), "Zweiter");
    // Values are matched by column name and keep their types: the text date comes back as a QDate
    // and the fee as a double.
    EXPECT_EQ(merge.value("Druckdatum").toDate(), QDate(2024, 2, 3));
    EXPECT_EQ(merge.value("Gebuehr_Brutto").toDouble(), 2.5);
    // The offers have the same columns; a source without a current row empties it.
    reports.setFilter(zav::db::Filter::eq("GutachtenNr", "GA999999"));
    reports.setFiltered(true);
    FillGaFelderDruck(session);
    EXPECT_EQ(merge.recordCount(), 0);
}

}  // namespace
