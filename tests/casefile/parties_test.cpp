/*
 * Tests the functions that fill a report's party columns: the client and invoice address taken
 * from the customer and claimant, the lawyer taken from and saved to the lawyer list, brokers
 * shown, saved, linked and filtered, and a cash commission booked for a broker. SetUp seeds
 * customer 8, report GA000001 with its own claimant data, report GA000002 linked to broker number
 * 7, and two Vermittler rows, then makes GA000001 current. Dialog answers are queued on the
 * fixture in the order the functions raise them, and results are read back with SQL on gafelder1.
 */
#include "casefile/parties.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Filter;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// BookBrokerPayment and ReleaseClient must show these texts word for word, trailing spaces
// included.
const QString kReleaseQuestion = QStringLiteral("Wollen Sie die Auftraggeber-Daten wirklich löschen ?");
const QString kAmountCaption = QStringLiteral("Barzahlung an den Vermittler verbuchen:");
const QString kAmountPrompt = QStringLiteral("Bitte geben Sie den Zahlbetrag ein ! ");
const QString kDateCaption = QStringLiteral("Zahlungsausgang verbuchen:");
const QString kDatePrompt = QStringLiteral("Bitte geben Sie das Datum der Einzahlung an:");
const QString kPurposePrompt =
    QStringLiteral("Bitte geben Sie den Verwendungszweck für die Auszahlung an (z.B. Ga-Nr):");

class PartiesTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Firma_AST, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
                "Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, Ort_AST, Telefonnummer_AST, Email_AST) "
                "VALUES (8, 'K-Firma', 'Frau', 'K-Vor', 'K-Nach', 'K-Str', '01067', 'K-Ort', 'K-Tel', 'k@x.de')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Firma_AST, Anrede_Anspruchsteller_AST, "
                "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, Ort_AST, "
                "Telefonnummer_AST, Email_AST, Nachname_RA) VALUES ('GA000001', 8, 'R-Firma', 'Herr', 'R-Vor', "
                "'R-Nach', 'R-Str', '50667', 'R-Ort', 'R-Tel', 'r@x.de', 'Kanzleimann')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, VermittlerID) VALUES ('GA000002', 8, 7)");
        // Row ID 3 carries broker number 7 and identifier VM. The RWA row is the one the broker
        // list leaves out.
        db.exec("INSERT INTO Vermittler (ID, VermittlerID, Kennung, Vorname, Nachname, Firma, Anrede) VALUES "
                "(3, 7, 'VM', 'Vera', 'Vogt', 'Vogt Vermittlung', 'Frau'), "
                "(4, 9, 'RWA', 'Bieter', 'Bunt', 'Bunt Autos', 'Herr')");
        session.ConnectDatabase();
        reports().locate("GutachtenNr", "GA000001");
    }

    Table& reports() { return session.table(zav::db::kReports); }
    Table& broker() { return session.table(zav::db::kBrokers); }

    // Reads one column of a report by its number, quoting the column name. Returns a null QVariant
    // when no row matches.
    QVariant report(const QString& nr, const QString& column)
    {
        QSqlQuery q = session.database().exec("SELECT \"" + column + "\" FROM gafelder1 WHERE GutachtenNr = '" + nr + "'");
        return q.next() ? q.value(0) : QVariant();
    }
    // Returns -1 when the query gives no row, so a missing result cannot pass as zero.
    int count(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

TEST_F(PartiesTest, TakeOverFillsEachColumnPairAndReleaseEmptiesOnlyTheClient)
{
    struct Pair {
        const char* target;
        const char* expected;
    };
    // Client from the customer, invoice address from the report's claimant.
    const Pair expected[] = {
        {"Firma_AG", "K-Firma"},       {"Anrede_AG", "Frau"},         {"Vorname_AG", "K-Vor"},
        {"Nachname_AG", "K-Nach"},     {"Strasse_Nr_AG", "K-Str"},    {"Postleitzahl_AG", "01067"},
        {"Ort_AG", "K-Ort"},           {"Telefonnummer_AG", "K-Tel"}, {"EmailAdresse_AG", "k@x.de"},
        {"Firma_RG", "R-Firma"},       {"Anrede_RG", "Herr"},         {"Vorname_RG", "R-Vor"},
        {"Nachname_RG", "R-Nach"},     {"Strasse_Nr_RG", "R-Str"},    {"Postleitzahl_RG", "50667"},
        {"Ort_RG", "R-Ort"},
    };
    // The size check makes the expected table cover every column that TakeOverClient copies.
    ASSERT_EQ(ClientTakeOverColumns().size(), qsizetype(std::size(expected)));
    session.table(zav::db::kCustomers).locate("KundenNr", 8);
    // Takes the client over from the current customer 8 into the current report GA000001.
    TakeOverClient(session);
    for (const Pair& p : expected)
        EXPECT_EQ(report("GA000001", p.target).toString(), p.expected) << p.target;

    dialogs.expectMessage(kReleaseQuestion, "Auftraggeber ", Buttons::YesNo, Answer::No);
    // Answering No returns false and leaves the client columns filled.
    EXPECT_FALSE(ReleaseClient(session));
    EXPECT_EQ(report("GA000001", "Firma_AG").toString(), "K-Firma");

    dialogs.expectMessage(kReleaseQuestion, "Auftraggeber ", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(ReleaseClient(session));
    // After Yes, only the _AG columns are empty, while the _RG invoice address keeps the
    // claimant's data.
    for (const Pair& p : expected) {
        const bool client = QByteArray(p.target).endsWith("_AG");
        EXPECT_EQ(report("GA000001", p.target).toString(), client ? QString() : QString::fromUtf8(p.expected))
            << p.target;
    }
}

TEST_F(PartiesTest, LawyerTakeOverLeavesTheRemarkInTheList)
{
    Database(session.MainDbFile)
        .exec("INSERT INTO Anwalt (Vorname_RA, Nachname_RA, Strasse_Nr_RA, Postleitzahl_RA, Ort_RA, Anrede_RA, "
              "Telefonnummer_RA, EmailAdresse_RA, Bemerkung_RA, Firma_RA) VALUES ('Lena', 'Lux', 'L-Str', '04109', "
              "'Leipzig', 'Frau', 'L-Tel', 'l@x.de', 'nur Verkehrsrecht', 'Lux & Partner')");
    session.table(zav::db::kLawyers).reopen();
    // The dialog shows the lawyer's surname and asks whether to take him over.
    dialogs.expectMessage("Lux", "Übernehmen ?", Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(TakeOverLawyer(session));
    // These are the values of the first nine LawyerColumns() in order. The list's remark is not
    // among them.
    const QStringList expected{"Lena", "Lux", "L-Str", "04109", "Leipzig", "Frau", "L-Tel", "l@x.de", "Lux & Partner"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(report("GA000001", LawyerColumns()[i]).toString(), expected[i]);

    dialogs.expectMessage("Lux", "Speichern ?", Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(SaveLawyer(session));
    // Saving writes the report's lawyer back to Anwalt as a row without a remark. The seeded row,
    // which has a remark, is not the one counted.
    EXPECT_EQ(count("SELECT count(*) FROM Anwalt WHERE Nachname_RA = 'Lux' AND Bemerkung_RA IS NULL"), 1);
}

TEST_F(PartiesTest, ABrokerSavedIsFoundAgainByItsBrokerNumber)
{
    // GA000001 has no broker, so ShowBroker returns empty edits.
    EXPECT_EQ(ShowBroker(session), BrokerEdits{});
    EXPECT_EQ(broker().recordCount(), 1);  // all brokers, no bidder

    const BrokerEdits neu{"Nord GmbH", "Herr", "Nils", "Nordmann"};
    // The message joins firm, surname and first name with single spaces before ' übernehmen'.
    dialogs.expectMessage("Nord GmbH Nordmann Nils übernehmen und als Vermittler speichern ?  ", "Speichern ?",
                          Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(SaveBroker(session, neu));
    QSqlQuery q = session.database().exec("SELECT ID, VermittlerID, Kennung FROM Vermittler WHERE Nachname = 'Nordmann'");
    ASSERT_TRUE(q.next());
    const int id = q.value(0).toInt();
    // A newly saved broker gets a broker number equal to its row ID and the identifier VM, and the
    // report is linked by that number.
    EXPECT_EQ(q.value(1).toInt(), id);
    EXPECT_EQ(q.value(2).toString(), "VM");
    q.finish();  // no read stays open through the dialogs below
    EXPECT_EQ(report("GA000001", "VermittlerID").toInt(), id);
    // Showing the broker again returns the saved edits, and the broker table again holds one row.
    EXPECT_EQ(ShowBroker(session), neu);
    EXPECT_EQ(broker().recordCount(), 1);

    // The same broker again: linked, nothing appended.
    dialogs.expectMessage("Nord GmbH Nordmann Nils übernehmen und als Vermittler speichern ?  ", "Speichern ?",
                          Buttons::YesNo, Answer::Yes);
    ASSERT_TRUE(SaveBroker(session, neu));
    // Saving the same names again links the existing row. The table still holds only Vogt, Bunt
    // and Nordmann.
    EXPECT_EQ(count("SELECT count(*) FROM Vermittler"), 3);

    // Company only is enough; neither is refused.
    dialogs.expectMessage("Sie müssen mindestes einen Nachnamen oder einen Firmennamen eingeben !", "Eingabefehler");
    // With neither a surname nor a company, the input error message is shown and nothing is saved.
    EXPECT_FALSE(SaveBroker(session, BrokerEdits{"", "Herr", "Nils", ""}));
    // The empty surname and first name still get their separators, which leaves three spaces after
    // 'Solo AG'.
    dialogs.expectMessage("Solo AG   übernehmen und als Vermittler speichern ?  ", "Speichern ?", Buttons::YesNo,
                          Answer::Yes);
    EXPECT_TRUE(SaveBroker(session, BrokerEdits{"Solo AG", "", "", ""}));
    EXPECT_EQ(count("SELECT count(*) FROM Vermittler WHERE Firma = 'Solo AG' AND VermittlerID = ID"), 1);
}

TEST_F(PartiesTest, TakingOverABrokerAndFilteringItsReports)
{
    ShowBroker(session);
    ASSERT_TRUE(broker().locate("Nachname", "Vogt"));
    // Vogt's broker number 7 matches only GA000002, which becomes current.
    EXPECT_EQ(FilterReportsOfBroker(session), 1);
    EXPECT_EQ(reports().value("GutachtenNr").toString(), "GA000002");
    // The filter is lifted so that GA000001 can be located for the takeover.
    reports().setFiltered(false);
    reports().locate("GutachtenNr", "GA000001");

    BrokerEdits edits;
    dialogs.expectMessage("Vogt", "Übernehmen ?", Buttons::YesNo, Answer::Yes);
    // TakeOverBroker fills the edits from the current broker row and links the report by
    // VermittlerID 7, not by row ID 3.
    ASSERT_TRUE(TakeOverBroker(session, edits));
    EXPECT_EQ(edits, (BrokerEdits{"Vogt Vermittlung", "Frau", "Vera", "Vogt"}));
    EXPECT_EQ(report("GA000001", "VermittlerID").toInt(), 7);
    EXPECT_EQ(ShowBroker(session), edits);
}

TEST_F(PartiesTest, ACommissionIsBookedOnlyForAPositiveAmountAndADate)
{
    struct Case {
        // A nullopt value means the matching input dialog is cancelled.
        std::optional<QString> amount, date, purpose;
        QString message;  // shown when refused
        bool booked;
    };
    const QString badAmount = QStringLiteral("Bitte geben Sie einen Betrag größer als 0 ein, z.B. 120,50.");
    // Each case stops at its first refused or cancelled step. Only the last case answers all three
    // prompts.
    const Case cases[] = {
        {"abc", {}, {}, badAmount, false},
        {"0", {}, {}, badAmount, false},
        {"-5", {}, {}, badAmount, false},
        {std::nullopt, {}, {}, {}, false},
        {"120,50", std::nullopt, {}, {}, false},
        {"120,50", "31.02.2026", {}, "Das Datum \"31.02.2026\" ist ungültig. Bitte geben Sie es als TT.MM.JJJJ ein.",
         false},
        {"120,50", "3.3.2026", std::nullopt, {}, false},
        {"120,50", "3.3.2026", "GA000001", {}, true},
    };
    ShowBroker(session);
    ASSERT_TRUE(broker().locate("Nachname", "Vogt"));
    for (const Case& c : cases) {
        // The case with a cancelled amount is traced as 'Abbrechen'.
        SCOPED_TRACE(c.amount.value_or("Abbrechen").toStdString());
        dialogs.expectInput(kAmountCaption, kAmountPrompt, c.amount);
        // Expectations are queued in prompt order. The amount comes first, then either a message
        // for a bad amount or the date prompt. After the date comes either a message for a bad
        // date or the purpose prompt.
        if (c.amount && c.message == badAmount)
            dialogs.expectMessage(badAmount, kAmountCaption);
        else if (c.amount) {
            dialogs.expectInput(kDateCaption, kDatePrompt, c.date);
            if (c.date && !c.message.isEmpty())
                dialogs.expectMessage(c.message, kDateCaption);
            else if (c.date)
                dialogs.expectInput(kDateCaption, kPurposePrompt, c.purpose);
        }
        EXPECT_EQ(BookBrokerPayment(session), c.booked);
        // Each case's dialogs are verified before the next case queues its own.
        dialogs.verify();
    }
    // Only the final case books, so exactly one row exists.
    EXPECT_EQ(count("SELECT count(*) FROM Buchungen_Lexware"), 1);
    QSqlQuery q = session.database().exec(
        "SELECT Zahlungszuordnung, GAZuordnung, ZTyp, Verwendungszweck, Buchungstext, Buchungsdatum, Belegdatum, "
        "Sollkonto, Habenkonto, Buchungsbetrag, Status FROM Buchungen_Lexware");
    ASSERT_TRUE(q.next());
    QStringList row;
    for (int i = 0; i < 11; ++i)
        row << q.value(i).toString();
    // The booking carries broker number 7 and 'Vermittlerprovision'. The broker's first and last
    // names are the purpose and the typed purpose is the booking text. The date is stored both as
    // dd.MM.yyyy text and as ISO, and the amount is stored as typed.
    EXPECT_EQ(row, (QStringList{"7", "Vermittlerprovision", "ZA", "Vera Vogt", "GA000001", "03.03.2026", "2026-03-03",
                                "1800", "1000", "120,50", "1"}));
}

}  // namespace
