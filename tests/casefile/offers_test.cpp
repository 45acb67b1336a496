/*
 * Tests creating offers, converting between offers and reports, listing a customer's offers and
 * copying a report to a new case, all against customer 8 and report GA000040, which has a payment
 * and three dunning dates. SetUp fixes the session clock and user, sets the last report counter to
 * 41 and positions the customer and report tables, so the numbers and dates in the expectations
 * are predictable. Offer, case and report numbers are drawn from the same counter. Copied and
 * converted rows are checked column by column through plain SQL.
 */
#include "casefile/offers.h"

#include "casefile/reportnumbers.h"
#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The confirmation messages add the customer's name after these questions.
const QString kOfferQuestion =
    QStringLiteral(" Möchten Sie für den folgenden Kunden ein neues Angebot anlegen :");
const QString kCaseQuestion =
    QStringLiteral(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder Gutachten/Rechnung anlegen :");

class OffersTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // With the fixed clock, the expected print date 2026-03-05 and the invoice number that
        // follows from it are reproducible.
        session.clock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 30)); };
        session.CurrentUserId = 3;
        Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (KundenNr, Firma_AST, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
                "Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, Ort_AST) VALUES "
                "(8, 'Kfz Berger ', 'Herr', 'Jan', 'Berger', 'Hauptstr. 1', '01067', 'Dresden')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer, Druckdatum, Schadennummer, Status, "
                "Zahlungseingang, Zahlunsstatus, Gebuehr_Brutto, Forderung, Bank_ID, Bank_ZE, Datum_ZE, Mahndatum1, "
                "Mahndatum2, Mahndatum3, WordDatei) VALUES ('GA000040', 8, 260101301, '2026-01-01', 'S-77', 11, "
                "595.0, 1, 595.0, 0.0, 4, 'Sparkasse', '2026-02-01', '2026-01-15', '2026-01-22', '2026-01-29', "
                "'GA000040.docx')");
        // With the counter at 41, the next number drawn is 42.
        db.exec("UPDATE System SET WertInteger = 41 WHERE Feld = 'LAST_GA_NR'");
        session.ConnectDatabase();
        session.table(zav::db::kCustomers).locate("KundenNr", 8);
        session.table(zav::db::kReports).locate("GutachtenNr", "GA000040");
    }

    // Returns the first result row as strings, or an empty list when the query yields no row.
    // count() reads the first value of that row and gives 0 when there is no row.
    QStringList row(const QString& sql)
    {
        QSqlQuery q = session.database().exec(sql);
        QStringList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
        return values;
    }
    int count(const QString& sql) { return row(sql).value(0).toInt(); }
};

TEST_F(OffersTest, AnOfferTakesTheNextNumberAndConvertsToAReportOnce)
{
    dialogs.expectMessage(kOfferQuestion + " Kfz Berger Berger", "??????", Buttons::YesNo, Answer::Yes);
    // Answering Yes takes counter value 42, stores the offer as AG000042 and makes it the
    // session's current case and customer.
    EXPECT_EQ(NewOffer(session), "AG000042");
    EXPECT_EQ(GetLastGANr(session), 42);
    EXPECT_EQ(session.CurrentGutachtenNr, "AG000042");
    EXPECT_EQ(session.CurrentKundenNr, 8);
    // The offer copies the customer's firm, name and address into the client columns and stores
    // 'ANGEBOT' as the claim number.
    EXPECT_EQ(row("SELECT KundenNr, Rechnungsnummer, DruckDatum, Schadennummer, Firma_AG, Anrede_AG, Vorname_AG, "
                  "Nachname_AG, Strasse_Nr_AG, Postleitzahl_AG, Ort_AG FROM Angebote WHERE GutachtenNr = 'AG000042'"),
              (QStringList{"8", "260305301", "2026-03-05", "ANGEBOT", "Kfz Berger ", "Herr", "Jan", "Berger",
                           "Hauptstr. 1", "01067", "Dresden"}));
    // The counter is now at 42, so the next report number drawn is 43.
    EXPECT_EQ(ReportNumber(kReportPrefix, DrawReportNumber(session)), "GA000043");

    Table& offers = session.table(zav::db::kOffers);
    // The offers table is reopened so that the row written by NewOffer can be located.
    offers.reopen();
    ASSERT_TRUE(offers.locate("GutachtenNr", "AG000042"));
    // Conversion writes the offer into gafelder1 under the same number and keeps its claim number,
    // invoice number and post code.
    ASSERT_TRUE(ConvertOfferToReport(session));
    EXPECT_EQ(row("SELECT Schadennummer, Rechnungsnummer, Postleitzahl_AG FROM gafelder1 WHERE GutachtenNr = "
                  "'AG000042'"),
              (QStringList{"ANGEBOT", "260305301", "01067"}));
    dialogs.expectMessage("Das Angebot AG000042 ist schon als Gutachten angelegt.", "Umwandeln");
    // A second conversion is refused with a message and leaves a single gafelder1 row.
    EXPECT_FALSE(ConvertOfferToReport(session));
    EXPECT_EQ(count("SELECT count(*) FROM gafelder1 WHERE GutachtenNr = 'AG000042'"), 1);
}

TEST_F(OffersTest, ACustomersOffersAndTheirInvoiceItems)
{
    // With no offers, the function returns 0 after a message and leaves the offers table
    // unfiltered.
    dialogs.expectMessage("Kein Angebot für diesen Kunden vorhanden !", "KundenNr=8");
    EXPECT_EQ(ShowCustomerOffers(session), 0);
    dialogs.verify();
    EXPECT_FALSE(session.table(zav::db::kOffers).isFiltered());

    Database(session.MainDbFile)
        .exec("INSERT INTO Angebote (GutachtenNr, KundenNr, Rechnungsnummer) VALUES ('AG000007', 8, 260101302), "
              "('AG000008', 9, 260101303)");
    session.table(zav::db::kOffers).reopen();
    session.table(zav::db::kInvoiceItems).reopen();
    session.table(zav::db::kCustomers).locate("KundenNr", 8);
    // Only AG000007 belongs to customer 8. The invoice items are then filtered on its invoice
    // number, and the offer details filter the photos on its number.
    EXPECT_EQ(ShowCustomerOffers(session), 1);
    EXPECT_EQ(session.table(zav::db::kInvoiceItems).filter().describe(), "Rechnungsnummer = 260101302");
    ShowOfferDetails(session);
    EXPECT_EQ(session.table(zav::db::kPhotos).filter().describe(), "Ganummer = 'AG000007'");
}

TEST_F(OffersTest, AReportBecomesAnOfferOnce)
{
    // The report row is copied into Angebote under its own number GA000040 and keeps claim number
    // S-77.
    ASSERT_TRUE(ConvertReportToOffer(session));
    EXPECT_EQ(row("SELECT Schadennummer, KundenNr FROM Angebote WHERE GutachtenNr = 'GA000040'"),
              (QStringList{"S-77", "8"}));
    dialogs.expectMessage("Zu GA000040 gibt es schon ein Angebot.", "Umwandeln");
    EXPECT_FALSE(ConvertReportToOffer(session));
    EXPECT_EQ(count("SELECT count(*) FROM Angebote"), 1);
}

TEST_F(OffersTest, ACopiedCaseIsNeitherPaidNorDunned)
{
    // Answering No returns an empty number and leaves the counter at 41, so no number is used up.
    dialogs.expectMessage(kCaseQuestion + " Kfz Berger Berger", "??????", Buttons::YesNo, Answer::No);
    EXPECT_EQ(CopyReportToCase(session), "");
    EXPECT_EQ(GetLastGANr(session), 41);

    dialogs.expectMessage(kCaseQuestion + " Kfz Berger Berger", "??????", Buttons::YesNo, Answer::Yes);
    EXPECT_EQ(CopyReportToCase(session), "VG000042");
    EXPECT_EQ(session.CurrentGutachtenNr, "VG000042");
    // The copy keeps the customer and claim number and takes a new invoice number and print date
    // from the clock. Status and payment state reset to 0. Payment, bank and dunning dates become
    // null, and the bank name and Word file become empty. Forderung is 595 although the source's
    // is 0.
    EXPECT_EQ(row("SELECT KundenNr, Rechnungsnummer, Druckdatum, Schadennummer, Status, Zahlungseingang IS NULL, "
                  "Zahlunsstatus, Forderung, Bank_ID IS NULL, Bank_ZE, Datum_ZE IS NULL, Mahndatum1 IS NULL, "
                  "Mahndatum2 IS NULL, Mahndatum3 IS NULL, WordDatei FROM gafelder1 WHERE GutachtenNr = 'VG000042'"),
              (QStringList{"8", "260305301", "2026-03-05", "S-77", "0", "1", "0", "595", "1", "", "1", "1", "1", "1",
                           ""}));
    // The source is unchanged.
    EXPECT_EQ(row("SELECT Status, Zahlunsstatus, WordDatei FROM gafelder1 WHERE GutachtenNr = 'GA000040'"),
              (QStringList{"11", "1", "GA000040.docx"}));
}

}  // namespace
