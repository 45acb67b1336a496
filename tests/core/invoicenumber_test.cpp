#include "core/invoicenumber.h"

#include "core/mergetable.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::core;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

const QString kQuestion = QStringLiteral(
    "Ungültige Rechnungsnummer oder es wurde dieses Gutachten bisher keine Rechnungsnummer vergeben. Soll eine neue "
    "Rechnungsnummer zugeordnet werden ?");

class InvoiceNumberTest : public zav::test::SessionFixture {
protected:
    void SetUp() override { session.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 30)); }; }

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

TEST_F(InvoiceNumberTest, TheHundredthIsRefusedAndNoTableIsFiltered)
{
    QVector<int> all;
    for (int c = 1; c <= 99; ++c)
        all << 260305300 + c;
    taken("gafelder1", all.mid(0, 50));
    taken("Angebote", all.mid(50));
    session.ConnectDatabase();
    session.CurrentUserId = 3;
    session.table("gafelder1").last();
    dialogs.expectMessage(kInvoiceNumbersExhausted, kInvoiceNumberCaption);
    EXPECT_EQ(NextInvoiceNumber(session), 0);
    dialogs.verify();
    EXPECT_FALSE(session.table("gafelder1").isFiltered());
    EXPECT_FALSE(session.table("TB_Angebote").isFiltered());
    EXPECT_EQ(session.table("gafelder1").recNo(), 49);
}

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

    QString numberOf(const char* ga)
    {
        QSqlQuery q = session.database().exec("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = ?",
                                              {QString::fromLatin1(ga)});
        return q.next() ? q.value(0).toString() : QString();
    }

    void click(const char* ga)
    {
        Table& reports = session.table("gafelder1");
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
    click("GA000004");
    dialogs.verify();
    EXPECT_EQ(numberOf("GA000004"), "260305301");
    EXPECT_EQ(numberOf("GA000003"), "260101302");
}

TEST_F(InvoiceNumberTest, TheMergeTableHoldsExactlyTheCurrentRowByColumnName)
{
    Database(session.MainDbFile)
        .exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Druckdatum, Gebuehr_Brutto) VALUES "
              "('', 'Erster', '2024-01-02', 1.5), ('', 'Zweiter', '2024-02-03', 2.5), ('GA000009', 'Dritter', NULL, "
              "0)");
    session.ConnectDatabase();
    Table& reports = session.table("gafelder1");
    reports.next();
    FillGaFelderDruck(session);
    Table& merge = session.table("gaFelderDruck");
    ASSERT_EQ(merge.recordCount(), 1);
    EXPECT_EQ(merge.value("Nachname_Anspruchsteller_AST").toString(), "Zweiter");
    EXPECT_EQ(merge.value("Druckdatum").toDate(), QDate(2024, 2, 3));
    EXPECT_EQ(merge.value("Gebuehr_Brutto").toDouble(), 2.5);
    // The offers have the same columns; a source without a current row empties it.
    reports.setFilter(zav::db::Filter::eq("GutachtenNr", "GA999999"));
    reports.setFiltered(true);
    FillGaFelderDruck(session);
    EXPECT_EQ(merge.recordCount(), 0);
}

}  // namespace
