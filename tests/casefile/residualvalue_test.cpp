/*
 * Tests how residual-value bidders are copied into the three Restwert_Bieter slots of a report,
 * and how the bidder list is edited. SetUp writes two reports and five Vermittler rows straight
 * into the database file before the session connects, so the tables it opens already hold them.
 * Each test places the report and bidder cursors, calls one casefile function and reads the slots
 * back with its own SQL. Every message box a call raises must be announced to the dialogs fixture
 * beforehand, and the fixture is verified afterwards.
 */
#include "casefile/residualvalue.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::DbError;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// Text of the box shown when all three slots are taken; the box's caption is the address text of
// the bidder that was refused.
const QString kFull = QStringLiteral("Bitte löschen Sie einen Anbieter, um einen neuen zu übernehmen ?");

class ResidualValueTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')");
        // Row 1 has Kennung VM and is flagged Preset, so it is no residual bidder; rows 2 to 5 are
        // the four RWA bidders the tests work with.
        db.exec("INSERT INTO Vermittler (ID, Kennung, Firma, Vorname, Nachname, Strasse_Nr, Postleitzahl, Ort, "
                "Telefonnummer, Preset) VALUES "
                "(1, 'VM', 'Makler GmbH', 'Vera', 'Vogt', 'Wegstr. 1', '10115', 'Berlin', '030 1', 1), "
                "(2, 'RWA', 'Auto Ankauf Nord', 'Nina', 'Nord', 'Hafenweg 2', '20457', 'Hamburg', '040 2', 0), "
                "(3, 'RWA', 'Restwert Süd', 'Sven', 'Süd', 'Bergstr. 3', '80331', 'München', '089 3', 0), "
                "(4, 'RWA', 'Export West', 'Wim', 'West', 'Rheinufer 4', '50667', 'Köln', '0221 4', 0), "
                "(5, 'RWA', 'Ost Teile', 'Olga', 'Ost', 'Oderweg 5', '01067', 'Dresden', '0351 5', 0)");
    }

    void connect(const QString& report = QStringLiteral("GA000001"))
    {
        session.ConnectDatabase();
        ASSERT_TRUE(reports().locate("GutachtenNr", report));
    }

    Table& reports() { return session.table(zav::db::kReports); }
    Table& bidders() { return session.table(zav::db::kBrokers); }

    void setSlots(const QStringList& values)
    {
        // Only GA000001 is written, so GA000002 serves as a check that nothing else changed.
        session.database().exec("UPDATE gafelder1 SET Restwert_Bieter1 = ?, Restwert_Bieter2 = ?, Restwert_Bieter3 = ? "
                                "WHERE GutachtenNr = 'GA000001'",
                                {values[0], values[1], values[2]});
    }
    QStringList slotsOf(const QString& report)
    {
        // coalesce turns NULL into the marker <null>, so a slot left NULL can be told apart from
        // an empty string; an unknown report gives an empty list.
        QSqlQuery q = session.database().exec("SELECT coalesce(Restwert_Bieter1, '<null>'), coalesce(Restwert_Bieter2, "
                                              "'<null>'), coalesce(Restwert_Bieter3, '<null>') FROM gafelder1 "
                                              "WHERE GutachtenNr = ?",
                                              {report});
        return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}
                        : QStringList();
    }
    void standOnBidder(int id) { ASSERT_TRUE(bidders().locate("ID", id)); }
};

// Address texts as a taken-over bidder is written: company, street, then postal code and town on
// three lines, followed by a comma, the phone number and a trailing space.
const QString kNord = QStringLiteral("Auto Ankauf Nord\nHafenweg 2\n20457 Hamburg, 040 2 ");
const QString kSued = QStringLiteral("Restwert Süd\nBergstr. 3\n80331 München, 089 3 ");
const QString kWest = QStringLiteral("Export West\nRheinufer 4\n50667 Köln, 0221 4 ");
const QString kOst = QStringLiteral("Ost Teile\nOderweg 5\n01067 Dresden, 0351 5 ");

TEST_F(ResidualValueTest, TakeOverWritesTheFirstEmptySlotAndBlanksCountAsFilled)
{
    // slot is the number TakeOverBidder returns: 1 to 3, or 0 when no slot was free. Only an empty
    // string counts as free, so a value made of blanks, as in the fourth and fifth cases, counts
    // as filled.
    const struct {
        QStringList before;
        int slot;
        QStringList after;
    } cases[] = {
        {{"", "", ""}, 1, {kNord, "", ""}},
        {{"A", "", ""}, 2, {"A", kNord, ""}},
        {{"A", "B", ""}, 3, {"A", "B", kNord}},
        {{"   ", "", ""}, 2, {"   ", kNord, ""}},
        {{"A", " ", "C"}, 0, {"A", " ", "C"}},
        {{"A", "B", "C"}, 0, {"A", "B", "C"}},
    };
    connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.join(u'|').toStdString());
        setSlots(c.before);
        // The slots were changed behind the table's back, so the table is reopened and the report
        // located again before the take-over reads them.
        reports().reopen();
        ASSERT_TRUE(reports().locate("GutachtenNr", "GA000001"));
        standOnBidder(2);
        if (c.slot == 0)
            dialogs.expectMessage(kFull, kNord);
        EXPECT_EQ(TakeOverBidder(session), c.slot);
        EXPECT_EQ(slotsOf("GA000001"), c.after);
        EXPECT_EQ(reports().state(), Table::State::Browse);
        dialogs.verify();
    }
    EXPECT_EQ(slotsOf("GA000002"), (QStringList{"<null>", "<null>", "<null>"}));
}

TEST_F(ResidualValueTest, SlotsLeftNullAreEmpty)
{
    connect();
    standOnBidder(3);
    // NULL slots, as SetUp leaves them, count as free just like empty strings.
    EXPECT_EQ(TakeOverBidder(session), 1);
    EXPECT_EQ(slotsOf("GA000001"), (QStringList{kSued, "<null>", "<null>"}));
}

TEST_F(ResidualValueTest, PresetBiddersFillTheSlotsInTableOrder)
{
    // presets are the bidder IDs flagged Preset, filled is the expected slot contents of GA000001,
    // and refused lists the address texts of bidders that found no slot, in table order.
    const struct {
        QVector<int> presets;
        QStringList filled;
        QStringList refused;  // captions of the boxes
    } cases[] = {
        {{}, {"<null>", "<null>", "<null>"}, {}},
        {{3, 5}, {kSued, kOst, "<null>"}, {}},
        {{2, 3, 4, 5}, {kNord, kSued, kWest}, {kOst}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presets.size());
        Database db(session.MainDbFile);
        db.exec("UPDATE Vermittler SET Preset = 0 WHERE Kennung = 'RWA'");
        for (const int id : c.presets)
            db.exec("UPDATE Vermittler SET Preset = 1 WHERE ID = ?", {id});
        db.exec("UPDATE gafelder1 SET Restwert_Bieter1 = NULL, Restwert_Bieter2 = NULL, Restwert_Bieter3 = NULL");
        // The import left another report current.
        connect(QStringLiteral("GA000002"));
        for (const QString& caption : c.refused)
            dialogs.expectMessage(kFull, caption);

        // With bidders 2 to 5 preset, the first three fill the slots and the fourth (ID 5) is
        // refused with one box, so the call returns 4 - 1 = 3.
        EXPECT_EQ(AddPresetBidders(session, QStringLiteral("GA000001")), int(c.presets.size()) - int(c.refused.size()));

        EXPECT_EQ(slotsOf("GA000001"), c.filled);
        EXPECT_EQ(slotsOf("GA000002"), (QStringList{"<null>", "<null>", "<null>"}));
        // AddPresetBidders moves the report cursor to the named report even though another report
        // was current.
        EXPECT_EQ(reports().value("GutachtenNr").toString(), QStringLiteral("GA000001"));
        // The bidder list stays filtered to the presets (the broker preset too is not among them).
        EXPECT_TRUE(bidders().isFiltered());
        EXPECT_EQ(bidders().recordCount(), c.presets.size());
        dialogs.verify();
    }
}

TEST_F(ResidualValueTest, PresetBiddersForAReportNotShownAreRefused)
{
    connect();
    // A report number that is not in the report table raises DbError before any slot is written.
    EXPECT_THROW(AddPresetBidders(session, QStringLiteral("GA999999")), DbError);
    EXPECT_EQ(slotsOf("GA000001"), (QStringList{"<null>", "<null>", "<null>"}));
}

TEST_F(ResidualValueTest, BidderListAddDeleteAndFlags)
{
    connect();
    // ShowBidders returns the number of RWA rows listed: the four from SetUp, then five after
    // AddBidder inserts one with no Firma.
    EXPECT_EQ(ShowBidders(session), 4);

    AddBidder(session);
    EXPECT_EQ(ShowBidders(session), 5);
    QSqlQuery added = session.database().exec("SELECT count(*) FROM Vermittler WHERE Kennung = 'RWA' AND Firma IS NULL");
    ASSERT_TRUE(added.next());
    EXPECT_EQ(added.value(0).toInt(), 1);
    added.finish();  // no read stays open through the dialogs below

    standOnBidder(4);
    // ToggleBidderFlag flips a boolean column and returns true for Preset and Inquiry; for Firma
    // it returns false and leaves the value as it was.
    EXPECT_TRUE(ToggleBidderFlag(session, "Preset"));
    EXPECT_TRUE(bidders().value("Preset").toBool());
    EXPECT_TRUE(ToggleBidderFlag(session, "Preset"));
    EXPECT_FALSE(bidders().value("Preset").toBool());
    EXPECT_TRUE(ToggleBidderFlag(session, "Inquiry"));
    EXPECT_TRUE(bidders().value("Inquiry").toBool());
    EXPECT_FALSE(ToggleBidderFlag(session, "Firma"));
    EXPECT_EQ(bidders().value("Firma").toString(), QStringLiteral("Export West"));

    const QString question = QStringLiteral("Wollen Sie diesen Resstwertanbieter löschen ?");
    // DeleteBidder asks first: No keeps the row and returns false, while Yes removes it.
    dialogs.expectMessage(question, QString(), Buttons::YesNo, Answer::No);
    EXPECT_FALSE(DeleteBidder(session));
    dialogs.expectMessage(question, QString(), Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(DeleteBidder(session));
    EXPECT_EQ(ShowBidders(session), 4);
    EXPECT_FALSE(bidders().locate("ID", 4));
}

TEST_F(ResidualValueTest, DoubleClickAsksWithTheSurname)
{
    connect();
    ShowBidders(session);
    standOnBidder(5);
    // The question carries the bidder's surname as its text. No writes nothing and returns 0; Yes
    // takes the bidder into the first free slot.
    dialogs.expectMessage(QStringLiteral("Ost"), QStringLiteral("Übernehmen ?"), Buttons::YesNo, Answer::No);
    EXPECT_EQ(TakeOverBidderAsked(session), 0);
    dialogs.expectMessage(QStringLiteral("Ost"), QStringLiteral("Übernehmen ?"), Buttons::YesNo, Answer::Yes);
    EXPECT_EQ(TakeOverBidderAsked(session), 1);
    EXPECT_EQ(slotsOf("GA000001"), (QStringList{kOst, "<null>", "<null>"}));
}

}  // namespace
