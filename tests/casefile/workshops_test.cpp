/*
 * Tests the workshop-rate code in two parts. The first part feeds `ParseWorkshopRates` German
 * reply texts and checks which of the seven rates it finds, and checks `SubjectCarriesWorkshopTag`
 * on subjects. The second part seeds three workshops (IDs 1, 12, 17) and one report row in a real
 * database. It then drives reading a reply, toggling the inquiry mark, taking a workshop as the
 * rate basis, deleting, and sending inquiries through a recording mailer. Each expected dialog is
 * queued with its answer before the call, in the order the code shows them, and tests reopen the
 * table to see what was written.
 */
#include "casefile/workshops.h"

#include "core/session.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// ---- parser ---------------------------------------------------------------------------------

struct ReplyCase {
    // This becomes the test's name suffix through the generator passed to
    // `INSTANTIATE_TEST_SUITE_P`, so it must be unique and a valid identifier.
    const char* name;
    // The raw reply text, stored as UTF-8 because it holds umlauts and "€".
    const char* body;
    // Karosserie, Mechanik, Elektrik, Lack, LackMaterial, Ersatzteilzuschlag, Verbringung; -1: none
    std::array<double, kWorkshopRateCount> values;
};

class ReplyParser : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyParser, FindsTheSevenRates)
{
    const ReplyCase& c = GetParam();
    // The body is decoded from UTF-8, since the literals hold non-ASCII characters.
    const WorkshopRates rates = ParseWorkshopRates(QString::fromUtf8(c.body));
    for (int i = 0; i < kWorkshopRateCount; ++i) {
        // The trace names the rate's column, so a failing assertion shows which of the seven rates
        // went wrong.
        SCOPED_TRACE(WorkshopRateColumn(WorkshopRate(i)).toStdString());
        // A negative expected value means no rate may be found, so a case cannot expect a negative
        // rate.
        if (c.values[size_t(i)] < 0) {
            EXPECT_FALSE(rates[size_t(i)].has_value());
        } else {
            ASSERT_TRUE(rates[size_t(i)].has_value());
            // The optional holds a struct whose `value` is the parsed amount.
            EXPECT_DOUBLE_EQ(rates[size_t(i)]->value, c.values[size_t(i)]);
        }
    }
}

// Expected values follow column order, not the order in the text. In "ColonList" Mechanik comes
// first in the reply, yet it sits second in the array: {124.00, 118.50, …}. German number format
// is read, so "1.250,00" gives 1250. "TwoTradesTwoAmountsInOrder" pairs two trades with two
// amounts in order: Mechanik gets 98 and Karosserie 105, stored as {105, 98}.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParser,
    ::testing::Values(
        ReplyCase{"ColonList",
                  "Sehr geehrte Damen und Herren,\r\n\r\nvielen Dank für Ihre Anfrage. Unsere aktuellen "
                  "Verrechnungssätze (zzgl. 19 % MwSt.):\r\n\r\nMechanik: 118,50 € je Stunde\r\n"
                  "Karosserie: 124,00 €\r\nElektrik: 131,00 €\r\nLackierer: 142,00 €\r\nLackmaterial: 40 %\r\n"
                  "Ersatzteilaufschlag: 10 %\r\nVerbringungskosten: 1.250,00 €\r\n\r\nMit freundlichen Grüßen\r\n"
                  "Autohaus Karl Müller GmbH, Tel. 0221 4711-0",
                  {124.00, 118.50, 131.00, 142.00, 40, 10, 1250.00}},
        ReplyCase{"NettoAndBrutto",
                  "Hallo Herr Schneider,\n\nanbei unsere Stundenverrechnungssätze für 2027:\n"
                  "Mechanik netto 110,00 EUR / brutto 130,90 EUR\n"
                  "Karosserie 1-3: netto 115,00 EUR, brutto 136,85 EUR\n"
                  "Elektrik 120,00 € netto (142,80 € brutto)\n"
                  "Lack 135,50 € netto\nLack Mat. 38 %\nAufschlag auf Ersatzteile (UPE): 12 %\nVerbringung: keine\n",
                  {115.00, 110.00, 120.00, 135.50, 38, 12, -1}},
        ReplyCase{"Columns",
                  "Stundenverrechnungssätze Autohaus Becker, gültig ab 01.01.2027\n\nArbeitsart\tnetto\tbrutto\n"
                  "Mechanik\t98\t116,62\nKarosserie\t98\t116,62\nElektrik/Elektronik\t105\t124,95\n"
                  "Lackiererei\t112\t133,28\nLackmaterial (% auf Lacklohn)\t45\t\n"
                  "Ersatzteilaufschlag (UPE)\t8\t\nVerbringung zur Lackiererei\t1.150\t1.368,50\n",
                  {98, 98, 105, 112, 45, 8, 1150}},
        ReplyCase{"MaterialBeforePaintShop",
                  "Lackmaterial 40 %\nLackierer 110,00\nKarosserie 1-3: 90,50\nKAROSSERIE (K2): 99\n",
                  {90.50, -1, -1, 110.00, 40, -1, -1}},
        // A number no amount can be gives no rate rather than another number.
        ReplyCase{"NumberBeyondAnyAmount", "Mechanik: 99999999999999999999 €\nKarosserie: 124,00 €\n",
                  {124.00, -1, -1, -1, -1, -1, -1}},
        ReplyCase{"NoKeyword", "Vielen Dank, wir melden uns nächste Woche.\n", {-1, -1, -1, -1, -1, -1, -1}},
        // A line naming several trades gives its value to each of them.
        ReplyCase{"SlashList", "Mechanik/Karosserie/Elektrik: 98,00 EUR\nLackierer: 112,00\n",
                  {98, 98, 98, 112, -1, -1, -1}},
        ReplyCase{"CommaListWithJe", "Mechanik, Elektrik je 104,50\nKarosserie 110\n",
                  {110, 104.50, 104.50, -1, -1, -1, -1}},
        ReplyCase{"UndList", "Karosserie und Lackierer: netto 120,00 / brutto 142,80\n",
                  {120, -1, -1, 120, -1, -1, -1}},
        // A listed trade already given keeps its first value; the others take the line's.
        ReplyCase{"ListAfterOneGiven", "Mechanik: 90,00\nMechanik/Elektrik 95,00\n",
                  {-1, 90, 95, -1, -1, -1, -1}},
        // Keywords inside longer ones name no trade of their own.
        ReplyCase{"PaintMaterialAlone", "Lackmaterial 40 %\n", {-1, -1, -1, -1, 40, -1, -1}},
        ReplyCase{"LackMatAlone", "Lack Mat. 35\n", {-1, -1, -1, -1, 35, -1, -1}},
        // A trade named only as a destination is not listed with the one before.
        ReplyCase{"TransferToThePaintShop", "Verbringung zur Lackiererei 150,00\n",
                  {-1, -1, -1, -1, -1, -1, 150}},
        // The year of a remark in parentheses is no rate.
        ReplyCase{"YearInParentheses", "Karosserie (Stand 2025): 124,00\n", {124, -1, -1, -1, -1, -1, -1}},
        // Each trade takes the first amount after it and before the next trade named.
        ReplyCase{"TwoTradesTwoAmounts", "Karosserie 95,00 / Mechanik 105,00\n", {95, 105, -1, -1, -1, -1, -1}},
        ReplyCase{"TransferThenSurcharge", "Verbringung: 120,00 EUR, Ersatzteilaufschlag 10 %\n",
                  {-1, -1, -1, -1, -1, 10, 120}},
        ReplyCase{"PaintShopThenMaterial", "Lack 110,00 und Lackmaterial 35 %\n", {-1, -1, -1, 110, 35, -1, -1}},
        ReplyCase{"ListThenATradeOfItsOwn", "Karosserie und Mechanik: 98,00 EUR; Elektrik: 110,00 EUR\n",
                  {98, 98, 110, -1, -1, -1, -1}},
        ReplyCase{"EllipsisList", "Karosserie- und Lackierarbeiten: 120,00\n", {120, -1, -1, 120, -1, -1, -1}},
        // A compound names the trade of its longest keyword; "Lack Material" with a blank is paint material too.
        ReplyCase{"HyphenCompound", "Lack-Material: 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"LackMaterialWithABlank", "Lack Material 35\n", {-1, -1, -1, -1, 35, -1, -1}},
        // Where the car goes names no trade; without an amount a comma ends it.
        ReplyCase{"TransferToThePaintShopWithoutPreposition", "Verbringung Lackiererei 120,00 EUR\n",
                  {-1, -1, -1, -1, -1, -1, 120}},
        ReplyCase{"TransferWithoutAmount", "Verbringung: keine, Lackmaterial 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        // A keyword in parentheses is a remark beside one outside them, and names the trade where none is.
        ReplyCase{"KeywordsOnlyInParentheses", "Stundensatz (Mechanik/Elektrik): 104,50\n",
                  {-1, 104.50, 104.50, -1, -1, -1, -1}},
        // "Lack" joined to "Material" or "Mat." by " - ", " + ", " / " or " & " is paint material.
        ReplyCase{"PaintMaterialJoinedByADash", "Lack - Material: 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintMatJoinedByADash", "Lack - Mat. 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintMaterialJoinedByAPlus", "Lack + Material 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintMatJoinedByASlash", "Lack / Mat. 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintMaterialJoinedByAnAmpersand", "Lack & Material: 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintMaterialJoinedWithoutPercent", "Lack - Material 35\n", {-1, -1, -1, -1, 35, -1, -1}},
        // An amount with "%" is a surcharge: an hourly rate or the transfer passes over it to the next amount.
        ReplyCase{"PaintShopListedWithMaterialPercent", "Lackierer - Material 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintShopSlashMaterialPercent", "Lackierer / Material 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintShopPlusMatPercent", "Lackierer + Mat. 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"PaintShopAndMaterialPercent", "Lackierer & Material: 35 %\n", {-1, -1, -1, -1, 35, -1, -1}},
        ReplyCase{"BodyWorkListedWithMaterialPercent", "Karosserie/Lackmaterial: 40 %\n",
                  {-1, -1, -1, -1, 40, -1, -1}},
        ReplyCase{"HourlyRatePassesOverAPercentage", "Mechanik: 10 %, 98,00 EUR\nVerbringung 5 % 120,00\n",
                  {-1, 98, -1, -1, -1, -1, 120}},
        // Without "%" a list shares its amount as before.
        ReplyCase{"PaintShopListedWithMaterial", "Lackierer - Material 35\n", {-1, -1, -1, 35, 35, -1, -1}},
        ReplyCase{"DashListSharesItsAmount", "Karosserie - Mechanik 98,00\n", {98, 98, -1, -1, -1, -1, -1}},
        ReplyCase{"ThreeTradesTwoAmountsShare", "Mechanik/Karosserie/Elektrik: 98,00 / 116,62\n",
                  {98, 98, 98, -1, -1, -1, -1}},
        // n trades followed by exactly n amounts, none labelled netto or brutto, take them in order.
        ReplyCase{"TwoTradesTwoAmountsInOrder", "Mechanik/Karosserie: 98,00 / 105,00 EUR\n",
                  {105, 98, -1, -1, -1, -1, -1}},
        ReplyCase{"PaintShopAndMaterialInOrder", "Lack / Lackmaterial: 112,00 / 40 %\n",
                  {-1, -1, -1, 112, 40, -1, -1}}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(WorkshopTag, MatchesTheExactId)
{
    EXPECT_TRUE(SubjectCarriesWorkshopTag("AW: Anfrage Stundenverrechnungssätze  ID:1", 1));
    // "ID:12" and "ID:17" both begin with "ID:1", so the check has to match the whole number
    // rather than a prefix.
    EXPECT_FALSE(SubjectCarriesWorkshopTag("AW: Anfrage Stundenverrechnungssätze  ID:12", 1));
    EXPECT_FALSE(SubjectCarriesWorkshopTag("AW: Anfrage Stundenverrechnungssätze  ID:17", 1));
    // The tag may stand anywhere in the subject, not only at its end.
    EXPECT_TRUE(SubjectCarriesWorkshopTag("Re: ID:12 Ihre Anfrage", 12));
}

// ---- on the database ------------------------------------------------------------------------

class WorkshopsTest : public zav::test::SessionFixture {
protected:
    // Workshop 1 has nonzero Mechanik1 (100), Karosserie1 (101) and Verbringungskosten (150), so
    // tests can tell overwritten rates from kept ones. Workshop 12 has an empty street, for the
    // rate-basis text. All start unmarked.
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Tbl_Werkstatt (ID, Hersteller, Firma, Strasse, Hausnummer, Postleitzahl, Ort, "
                "Telefonnummer, EmailAdresse, Mechanik1, Karosserie1, Verbringungskosten, Mark) VALUES "
                "(1, 'VW', 'Autohaus Becker', 'Aachener Str.', '12', '50674', 'Köln', '0221 123', "
                "'service@becker.example', 100, 101, 150, 0),"
                "(12, 'BMW', 'Karosseriebau Nolte', '', '7', '50825', 'Köln', '0221 456', 'info@nolte.example', "
                "0, 0, 0, 0),"
                "(17, 'Opel', 'Lackiererei Yilmaz', 'Industriestr.', '3', '51063', 'Köln', '', "
                "'lack@yilmaz.example', 0, 0, 0, 0)");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000100', 1)");
        session.ConnectDatabase();
        // This is a separate Table on the session's connection, handed to the functions under
        // test. Tests `reopen()` it after a write to read the stored values.
        m_workshops = std::make_unique<Table>(session.database(), QStringLiteral("Tbl_Werkstatt"));
        m_workshops->open();
    }

    // Rows put here are the mails the reply reader searches by subject. Subject and body are bound
    // as parameters, so quotes in them need no escaping.
    void addMail(const QString& subject, const QString& body)
    {
        session.database().exec("INSERT INTO EmailSentTemp (subject, body) VALUES (?, ?)", {subject, body});
    }

    double rate(const char* column) { return m_workshops->value(QString::fromLatin1(column)).toDouble(); }

    // The sender and text of a rate inquiry, and the workshops marked for it (`marked`: an SQL condition).
    void prepareInquiry(const QString& sender, const QString& text, const QString& marked)
    {
        // The sender address is stored in `WertText` and the inquiry text in `WertMemo`, each
        // under its own system key.
        zav::core::UpsertSystemRow(session.system(), zav::core::SystemKey("EmailSendBox1"),
                                   {{"Feld", "EmailSendBox1"}, {"WertText", sender}});
        zav::core::UpsertSystemRow(session.system(), zav::core::SystemKey("MailToSTDVRA"),
                                   {{"Feld", "MailToSTDVRA"}, {"WertMemo", text}});
        // `marked` is appended as raw SQL after WHERE: "1" marks every workshop. The update goes
        // through another connection, hence the `reopen()`.
        Database(session.MainDbFile).exec(QStringLiteral("UPDATE Tbl_Werkstatt SET Mark = 1 WHERE ") + marked);
        m_workshops->reopen();
    }

    std::unique_ptr<Table> m_workshops;
};

// Holds three rates, Mechanik 118.50, Karosserie 124 and paint material 38, and no others.
const QString kReplyBody = QStringLiteral("Mechanik: 118,50 €\nKarosserie: 124,00 €\nLack Mat. 38 %\n");

TEST_F(WorkshopsTest, AnotherWorkshopsReplyAndTheInquiryItselfWriteNothing)
{
    Table& workshops = *m_workshops;
    // The inquiry's own subject carries "ID:1" but is not a reply, so its body "Mechanik: 1,00"
    // must not be taken as a rate.
    addMail(WorkshopInquirySubject(1), QStringLiteral("Mechanik: 1,00"));
    addMail(QStringLiteral("AW: Anfrage Stundenverrechnungssätze  ID:12"), kReplyBody);
    ASSERT_TRUE(workshops.locate("ID", 1));
    // Message texts must match exactly, including the double blank and the line break.
    dialogs.expectMessage("Wollen Sie die Std-Verrechnungssätze für die Werkstatt  Autohaus Becker\n aktualisieren ?",
                          "Werkstatt aktualisieren ?", Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(
        "Es wurde keine Email empfangen, die für diese ID die Stundenverrechnungssätze enthält.", "");
    // With no matching reply, the call returns false after the second message. Mechanik1 then
    // keeps its seeded 100.
    EXPECT_FALSE(ReadWorkshopRatesFromReply(session, workshops));
    workshops.reopen();
    ASSERT_TRUE(workshops.locate("ID", 1));
    EXPECT_EQ(rate("Mechanik1"), 100);
}

TEST_F(WorkshopsTest, AReplyWritesOnlyTheRatesFound)
{
    Table& workshops = *m_workshops;
    // A reply tagged for workshop 12 sits beside the right one and must be passed over.
    addMail(QStringLiteral("AW: Anfrage Stundenverrechnungssätze  ID:12"), QStringLiteral("Mechanik: 77,00"));
    addMail(QStringLiteral("AW: Anfrage Stundenverrechnungssätze  ID:1"), kReplyBody);
    ASSERT_TRUE(workshops.locate("ID", 1));
    dialogs.expectMessage("Wollen Sie die Std-Verrechnungssätze für die Werkstatt  Autohaus Becker\n aktualisieren ?",
                          "Werkstatt aktualisieren ?", Buttons::YesNo, Answer::Yes);
    // The summary lists all seven rates in column order with German decimals, for example "Mech
    // 118,50". The percentage shows without decimals, "LackMat 38", and a rate not found stays
    // blank.
    dialogs.expectMessage("\n  Karo 124,00\n Mech 118,50\n Elek \n Lack \n LackMat 38\n ETZ \n Verbr \n \n Sollen "
                          "diese Werte abgespeichert werden ?\n\nAW: Anfrage Stundenverrechnungssätze  ID:1",
                          "Werkstatt aktualisieren ?", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(ReadWorkshopRatesFromReply(session, workshops));
    workshops.reopen();
    ASSERT_TRUE(workshops.locate("ID", 1));
    EXPECT_EQ(rate("Mechanik1"), 118.5);
    EXPECT_EQ(rate("Karosserie1"), 124);
    EXPECT_EQ(rate("Lack_Material"), 38);
    EXPECT_EQ(rate("Verbringungskosten"), 150);  // not in the reply: kept
    // Lack1 was never seeded. An absent rate writes nothing, so the field stays null rather than
    // 0.
    EXPECT_TRUE(workshops.value("Lack1").isNull());
}

// A line naming three trades writes all three; none keeps its old value unsaid.
TEST_F(WorkshopsTest, AReplyLineNamingSeveralTradesWritesEachOfThem)
{
    Table& workshops = *m_workshops;
    addMail(QStringLiteral("AW: Anfrage Stundenverrechnungssätze  ID:1"),
            QStringLiteral("Mechanik/Karosserie/Elektrik: 98,00 EUR\n"));
    ASSERT_TRUE(workshops.locate("ID", 1));
    dialogs.expectMessage("Wollen Sie die Std-Verrechnungssätze für die Werkstatt  Autohaus Becker\n aktualisieren ?",
                          "Werkstatt aktualisieren ?", Buttons::YesNo, Answer::Yes);
    // One reply line naming three trades fills all three summary fields with the same 98,00.
    dialogs.expectMessage("\n  Karo 98,00\n Mech 98,00\n Elek 98,00\n Lack \n LackMat \n ETZ \n Verbr \n \n Sollen "
                          "diese Werte abgespeichert werden ?\n\nAW: Anfrage Stundenverrechnungssätze  ID:1",
                          "Werkstatt aktualisieren ?", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(ReadWorkshopRatesFromReply(session, workshops));
    workshops.reopen();
    ASSERT_TRUE(workshops.locate("ID", 1));
    EXPECT_EQ(rate("Mechanik1"), 98);
    EXPECT_EQ(rate("Karosserie1"), 98);
    EXPECT_EQ(rate("Elektrik"), 98);
    // The transfer cost is not in the reply, so the seeded 150 stays.
    EXPECT_EQ(rate("Verbringungskosten"), 150);
}

TEST_F(WorkshopsTest, MarkTogglesAndTellsOnlyWhenSet)
{
    Table& workshops = *m_workshops;
    ASSERT_TRUE(workshops.locate("ID", 12));
    // Only one message is queued, for the first toggle, which sets the mark. The second toggle
    // clears it with no message.
    dialogs.expectMessage("Firma \nKarosseriebau Nolte\n wurde für eine Stundenverrechnungssatz-Anfrage (Email) "
                          "markiert. Gehen zum Mneupunkt 'Gutachten -> Email' und starten Sie die Anfrage für "
                          "Stundenverrechnungssätze oder markieren sie weitere Werkstätten.",
                          "");
    ToggleWorkshopMark(session, workshops);
    EXPECT_TRUE(workshops.value("Mark").toBool());
    ToggleWorkshopMark(session, workshops);
    EXPECT_FALSE(workshops.value("Mark").toBool());
}

TEST_F(WorkshopsTest, RateBasisKeepsTheSeparatorsOfAnEmptyStreet)
{
    Table& workshops = *m_workshops;
    ASSERT_TRUE(workshops.locate("ID", 12));
    // Answering Yes copies the workshop's name and address into the report's `Firma_StdVS` field.
    dialogs.expectMessage("Wollen Sie die Werkstatt Karosseriebau Nolte\n als Grundlage für die "
                          "Stundenverrechnungssätze im Gutachten deklarieren und Name und Adesse in das Feld 'Firma "
                          "Stundenverrechnungssätze' kopieren ?",
                          "Werkstatt-Adress für das Gutachten übernehmen .. ", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(TakeWorkshopAsRateBasis(session, workshops));
    QSqlQuery q = session.database().exec("SELECT Firma_StdVS FROM gafelder1");
    ASSERT_TRUE(q.next());
    // The text is built as name, blank, street, blank, number, ", ", postcode, blank, town, ", ",
    // phone. With the street empty, two blanks stand before "7".
    EXPECT_EQ(q.value(0).toString(), "Karosseriebau Nolte  7, 50825 Köln, 0221 456");
}

TEST_F(WorkshopsTest, DeleteAsksFirst)
{
    Table& workshops = *m_workshops;
    ASSERT_TRUE(workshops.locate("ID", 17));
    dialogs.expectMessage("Wollen Sie Werkstatt die Lackiererei Yilmaz\n wirklich löschene ?", "Werkstatt löschen",
                          Buttons::YesNo, Answer::No);
    // On No, the call returns false and deletes nothing. The second call, answered Yes, deletes,
    // so the count drops from 3 to 2.
    EXPECT_FALSE(DeleteWorkshop(session, workshops));
    dialogs.expectMessage("Wollen Sie Werkstatt die Lackiererei Yilmaz\n wirklich löschene ?", "Werkstatt löschen",
                          Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(DeleteWorkshop(session, workshops));
    workshops.reopen();
    EXPECT_EQ(workshops.recordCount(), 2);
}

struct RecordingMailer : WorkshopInquiryMailer {
    bool senderUsable(zav::core::Session& session, const QString& von) override
    {
        sendersChecked << von;
        if (von.isEmpty())
            session.dialogs().message("kein Absender", "");  // what the mailer tells itself
        return !von.isEmpty();
    }
    void sendInquiry(zav::core::Session& session, const WorkshopInquiry& mail) override
    {
        mails << mail;
        if (mail.An.contains("becker"))
            session.dialogs().message("Senden fehlgeschlagen", "");  // a failure the sender reports
    }
    QVector<WorkshopInquiry> mails;
    QStringList sendersChecked;
};

TEST_F(WorkshopsTest, InquiryGoesToEachMarkedWorkshopAndLeavesTheTableUnfiltered)
{
    Table& workshops = *m_workshops;
    // The inquiry text holds the placeholder `##ExternText##`, and workshops 1 and 17 are marked.
    prepareInquiry("gutachten@buero.example", "Bitte nennen Sie uns Ihre Sätze.\n##ExternText##\nDanke.",
                   "ID IN (1, 17)");
    RecordingMailer mailer;

    dialogs.expectMessage("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten Werkstätten in der "
                          "Tabelle Werkstatt durchführen ?",
                          "", Buttons::YesNo, Answer::Yes);
    // The mailer reports a failure for workshop 1, but the run goes on to the next marked
    // workshop.
    dialogs.expectMessage("Senden fehlgeschlagen", "");
    // Returns 2, the number of inquiries handed to the mailer, even though one send reported a
    // failure.
    EXPECT_EQ(SendWorkshopRateInquiries(session, workshops, mailer), 2);
    ASSERT_EQ(mailer.mails.size(), 2);
    EXPECT_EQ(mailer.mails[0].Von, "gutachten@buero.example");
    EXPECT_EQ(mailer.mails[0].An, "service@becker.example");
    EXPECT_EQ(mailer.mails[0].subject, "Anfrage Stundenverrechnungssätze  ID:1");
    // The placeholder line is replaced by "Standort : street number, postcode town", a blank line,
    // and "Fabrikat : make". The text around it is kept.
    EXPECT_EQ(mailer.mails[0].body, "Bitte nennen Sie uns Ihre Sätze.\nStandort : Aachener Str. 12, 50674 Köln\n\n"
                                    "Fabrikat : VW\nDanke.");
    EXPECT_EQ(mailer.mails[1].subject, "Anfrage Stundenverrechnungssätze  ID:17");
    // The sender is checked once for the whole run, not once per mail.
    EXPECT_EQ(mailer.sendersChecked, QStringList{"gutachten@buero.example"});
    // After the run the workshop table shows all 3 rows unfiltered, and the system table is
    // unfiltered too.
    EXPECT_FALSE(workshops.isFiltered());
    EXPECT_EQ(workshops.recordCount(), 3);
    EXPECT_FALSE(session.system().isFiltered());

    // Clearing every mark through another connection, then reopening, sets up the nothing-marked
    // case.
    Database(session.MainDbFile).exec("UPDATE Tbl_Werkstatt SET Mark = 0");
    workshops.reopen();
    dialogs.expectMessage("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten Werkstätten in der "
                          "Tabelle Werkstatt durchführen ?",
                          "", Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage("Markieren Sie zuerst in der Tabelle Werkstatt die anzufragenden Werkstätten  !", "");
    EXPECT_EQ(SendWorkshopRateInquiries(session, workshops, mailer), 0);
    // No new inquiry was handed on, so the count stays at 2.
    EXPECT_EQ(mailer.mails.size(), 2);
}

// Without a sender no inquiry could go out: the mailer is asked once, before
// the first, says so once, and nothing is handed on.
TEST_F(WorkshopsTest, AnUnusableSenderIsCheckedOnceAndNoInquiryGoes)
{
    Table& workshops = *m_workshops;
    // Condition "1" marks all three workshops, so only the empty sender can stop the sending.
    prepareInquiry("", "Bitte nennen Sie uns Ihre Sätze.", "1");
    RecordingMailer mailer;

    dialogs.expectMessage("Wollen eine Anfrage der Stundenverrechnungssätze an alle markierten Werkstätten in der "
                          "Tabelle Werkstatt durchführen ?",
                          "", Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage("kein Absender", "");
    EXPECT_EQ(SendWorkshopRateInquiries(session, workshops, mailer), 0);
    // `verify()` checks that every queued message was shown.
    dialogs.verify();
    // The mailer is asked once, with the empty sender, and after its refusal no inquiry is passed
    // to it.
    EXPECT_EQ(mailer.sendersChecked, QStringList{""});
    EXPECT_TRUE(mailer.mails.isEmpty());
    EXPECT_FALSE(workshops.isFiltered());
    EXPECT_EQ(workshops.recordCount(), 3);
}

}  // namespace
