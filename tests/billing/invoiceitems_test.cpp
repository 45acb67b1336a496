#include "billing/invoiceitems.h"

#include "billing/reportfee.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/failingdialogs.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>

namespace zav::billing {
namespace {

using test::SessionFixture;

// A report of damage 1500 under the fee classes (1000 -> 250, 2000 -> 350),
// tax 19 %: the fee table gives the net fee 294,12.
class InvoiceItems : public SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        exec(QStringLiteral("DELETE FROM GA_Gebuehr"));
        exec(QStringLiteral("INSERT INTO GA_Gebuehr (Reparaturkosten_Brutto, Gutachtengebuehr_Brutto) VALUES "
                            "(1000, 250), (2000, 350)"));
        addReport(QStringLiteral("GA000001"), 261205101);
    }

    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }
    QVariant sqlValue(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

    void addReport(const QString& nr, qint64 invoiceNumber)
    {
        exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Reparaturkosten_Netto, Rechnungsnummer, "
                            "Firma_AG, Anrede_AG, Vorname_AG, Nachname_AG, Strasse_Nr_AG, Postleitzahl_AG, Ort_AG) "
                            "VALUES (?, 1500, ?, 'Autohaus Kramer GmbH', 'Firma', '', 'Kramer', 'Hauptstr. 5', "
                            "'50667', 'Köln')"),
             {nr, invoiceNumber});
    }
    // Makes the report current, as a click in the report grid leaves it.
    db::Table& select(const QString& nr = QStringLiteral("GA000001"))
    {
        db::Table& report = session.table(zav::db::kReports);
        report.reopen();
        EXPECT_TRUE(report.locate(QStringLiteral("GutachtenNr"), nr));
        return report;
    }
    void addArticle(const QString& text, double price)
    {
        exec(QStringLiteral("INSERT INTO Artikel (ArtikelNr, Artikelname, Artikelbeschreibung, Einzelpreis) "
                            "VALUES ('1', 'Fotos', ?, ?)"),
             {text, price});
        db::Table& articles = session.table(zav::db::kArticles);
        articles.reopen();
        articles.last();
    }
    double fee(const QString& column, const QString& nr = QStringLiteral("GA000001"))
    {
        return sqlValue(QStringLiteral("SELECT %1 FROM gafelder1 WHERE GutachtenNr = ?").arg(column), {nr}).toDouble();
    }
    int itemCount() { return sqlValue(QStringLiteral("SELECT count(*) FROM Rechnungsdetails")).toInt(); }
};

// An article of 12,50 becomes an item of quantity 1, and the fee is computed
// from the fee table again, so a net fee typed earlier gives way.
TEST_F(InvoiceItems, AnArticleBecomesAnItemAndTheFeeTableFeeReturns)
{
    ASSERT_TRUE(Calc_GA_Gebuehr(session, QStringLiteral("GA000001"), FeeMode::TypedNet, QStringLiteral("150,50")));
    select();
    addArticle(QStringLiteral("Zusätzlicher Fotosatz"), 12.50);
    const qint64 articleId = sqlValue(QStringLiteral("SELECT ID FROM Artikel")).toLongLong();

    ASSERT_TRUE(TakeArticleAsItem(session));

    QSqlQuery q = exec(QStringLiteral("SELECT Rechnungsnummer, ArtikelNr, Artikelbeschreibung, Menge, Stueckpreis, "
                                      "Summe_pos FROM Rechnungsdetails"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 261205101);
    EXPECT_EQ(q.value(1).toString(), QString::number(articleId));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Zusätzlicher Fotosatz"));
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 12.50);
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 12.50);
    EXPECT_FALSE(q.next());

    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Netto")), 294.12);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Feld3 FROM gafelder1")).toString(), QStringLiteral("306,62"));
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Steuer")), 58.26);
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto")), 364.88);
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Forderung")), 364.88);
    // The items grid shows the report's items.
    EXPECT_EQ(session.table(zav::db::kInvoiceItems).recordCount(), 1);
}

// Without an invoice number the item would be everybody's: it is refused, and
// nothing else happens; a missing article or report has its own message.
TEST_F(InvoiceItems, AnItemNeedsAnInvoiceNumberAnArticleAndAReport)
{
    addReport(QStringLiteral("GA000002"), 0);
    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1"));
    select(QStringLiteral("GA000002"));
    addArticle(QStringLiteral("Fotos"), 12.50);
    dialogs.expectMessage(kNoInvoiceNumber, kItemsCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    EXPECT_FALSE(TakeArticleAsItem(session));
    dialogs.verify();
    EXPECT_EQ(itemCount(), 0);
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto"), QStringLiteral("GA000002")), 1.0);

    select();
    exec(QStringLiteral("DELETE FROM Artikel"));
    session.table(zav::db::kArticles).reopen();
    dialogs.expectMessage(kNoArticle, kItemsCaption);
    EXPECT_FALSE(TakeArticleAsItem(session));

    exec(QStringLiteral("DELETE FROM gafelder1"));
    session.table(zav::db::kReports).reopen();
    dialogs.expectMessage(kNoCurrentReport, kItemsCaption);
    EXPECT_FALSE(TakeArticleAsItem(session));
    dialogs.verify();
    EXPECT_EQ(itemCount(), 0);
}

// The question comes only for a numbered item; Yes removes it; the fee is
// recomputed after Yes, after No, and when nothing was asked.
TEST_F(InvoiceItems, RemovingAnItemAlwaysRecomputesTheFee)
{
    const struct {
        const char* name;
        qint64 itemNumber;
        bool asked;
        ui::Answer answer;
        int itemsLeft;
        double gross;  // Gebuehr_Brutto afterwards
    } cases[] = {
        {"yes_removes", 261205101, true, ui::Answer::Yes, 0, 350.00},
        {"no_keeps_and_recomputes", 261205101, true, ui::Answer::No, 1, 364.88},
        {"unnumbered_item_is_not_offered", 0, false, ui::Answer::Ok, 1, 350.00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Rechnungsdetails"));
        exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, Summe_pos) VALUES (?, 12.5)"),
             {c.itemNumber});
        exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1"));
        select();
        db::Table& items = session.table(zav::db::kInvoiceItems);
        items.setFiltered(false);
        items.reopen();
        if (c.asked)
            dialogs.expectMessage(kRemoveItemQuestion, QString(), ui::Buttons::YesNo, c.answer);

        RemoveInvoiceItem(session);

        dialogs.verify();
        EXPECT_EQ(itemCount(), c.itemsLeft);
        EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto")), c.gross);
    }
}

// The user who answers "Ja" to whatever is asked.
class YesDialogs final : public test::DefaultDialogs {
public:
    ui::Answer showMessage(const QString& text, const QString&, ui::Buttons, ui::Icon) override
    {
        asked << text;
        return ui::Answer::Yes;
    }
    QStringList asked;
};

// The items table unfiltered, as nothing had selected a report yet, standing
// on another report's item: removing keeps that item, whatever the user
// answers, and the current report's fee is recomputed as after any removal.
TEST_F(InvoiceItems, AnotherReportsItemIsNotRemoved)
{
    addReport(QStringLiteral("GA000002"), 261205102);
    exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, Artikelbeschreibung, Summe_pos) VALUES "
                        "(261205102, 'Fotos GA000002', 12.5)"));
    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1"));
    select();
    db::Table& items = session.table(zav::db::kInvoiceItems);
    items.setFiltered(false);
    items.reopen();
    ASSERT_EQ(items.value(QStringLiteral("Rechnungsnummer")).toLongLong(), 261205102);
    YesDialogs yes;
    session.setDialogsInstead(&yes);

    RemoveInvoiceItem(session);

    session.setDialogsInstead(nullptr);
    EXPECT_EQ(yes.asked, QStringList());
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Artikelbeschreibung FROM Rechnungsdetails")).toString(),
              QStringLiteral("Fotos GA000002"));
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto")), 350.00);
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto"), QStringLiteral("GA000002")), 1.0);
}

// An item amount edited in the grid enters the fee at once; an item of
// another invoice leaves the current report alone.
TEST_F(InvoiceItems, AnEditedItemAmountRecomputesTheFee)
{
    select();
    addArticle(QStringLiteral("Fotos"), 12.50);
    ASSERT_TRUE(TakeArticleAsItem(session));
    db::Table& items = session.table(zav::db::kInvoiceItems);
    items.editRecord({{QStringLiteral("Summe_pos"), 50.0}});

    ASSERT_TRUE(RecalcFeeAfterItemEdit(session));

    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Feld3 FROM gafelder1")).toString(), QStringLiteral("344,12"));
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto")), 409.50);

    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1"));
    items.editRecord({{QStringLiteral("Rechnungsnummer"), 99}});
    EXPECT_FALSE(RecalcFeeAfterItemEdit(session));
    EXPECT_DOUBLE_EQ(fee(QStringLiteral("Gebuehr_Brutto")), 1.0);
}

TEST_F(InvoiceItems, NewAndDeletedArticles)
{
    exec(QStringLiteral("DELETE FROM Artikel"));
    db::Table& articles = session.table(zav::db::kArticles);
    articles.reopen();

    NewArticle(session);  // on an empty list
    EXPECT_EQ(articles.value(QStringLiteral("ArtikelNr")).toString(), QStringLiteral("0"));
    const qint64 first = articles.value(QStringLiteral("ID")).toLongLong();
    NewArticle(session);  // numbered after the current one
    EXPECT_EQ(articles.value(QStringLiteral("ArtikelNr")).toString(), QString::number(first));

    // An item taken from an article outlives it.
    exec(QStringLiteral("INSERT INTO Rechnungsdetails (Rechnungsnummer, ArtikelNr, Summe_pos) VALUES (1, ?, 5)"),
         {QString::number(first)});
    dialogs.expectMessage(kDeleteArticleQuestion, QString(), ui::Buttons::YesNo, ui::Answer::No);
    EXPECT_FALSE(DeleteArticle(session));
    dialogs.expectMessage(kDeleteArticleQuestion, QString(), ui::Buttons::YesNo, ui::Answer::Yes);
    EXPECT_TRUE(DeleteArticle(session));
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Artikel")).toInt(), 1);
    EXPECT_EQ(itemCount(), 1);

    exec(QStringLiteral("DELETE FROM Artikel"));
    articles.reopen();
    EXPECT_FALSE(DeleteArticle(session));  // nothing to delete, nothing asked
}

// Each click copies, whether it ticks or clears the box: the customer's
// address, or the report's client, into the invoice address.
TEST_F(InvoiceItems, InvoiceAddressFromCustomerOrClient)
{
    exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Firma_AST, Anrede_Anspruchsteller_AST, "
                        "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, "
                        "Ort_AST) VALUES (7, '', 'Herr', 'Max', 'Müller', 'Ringstr. 1', '53111', 'Bonn')"));
    db::Table& customers = session.table(zav::db::kCustomers);
    customers.reopen();
    ASSERT_TRUE(customers.locate(QStringLiteral("KundenNr"), 7));
    db::Table& report = select();
    const QString columns = QStringLiteral(
        "SELECT Firma_RG || '|' || Anrede_RG || '|' || Vorname_RG || '|' || Nachname_RG || '|' || Strasse_Nr_RG "
        "|| '|' || Postleitzahl_RG || '|' || Ort_RG FROM gafelder1");

    CopyInvoiceAddress(session, AddressSource::Customer);
    EXPECT_EQ(sqlValue(columns).toString(), QStringLiteral("|Herr|Max|Müller|Ringstr. 1|53111|Bonn"));
    EXPECT_EQ(report.value(QStringLiteral("Ort_RG")).toString(), QStringLiteral("Bonn"));

    CopyInvoiceAddress(session, AddressSource::Client);
    EXPECT_EQ(sqlValue(columns).toString(), QStringLiteral("Autohaus Kramer GmbH|Firma||Kramer|Hauptstr. 5|50667|Köln"));

    // The second click on the customer box copies again.
    CopyInvoiceAddress(session, AddressSource::Customer);
    EXPECT_EQ(sqlValue(columns).toString(), QStringLiteral("|Herr|Max|Müller|Ringstr. 1|53111|Bonn"));
}

}  // namespace
}  // namespace zav::billing
