/*
 * Drives the invoice tab page that BuildBillingPages puts on a host window through its widgets,
 * then checks what reaches the report's database columns and the expected dialogs. OnePageHost
 * hands the builder the fixture's session and dialogs and a single named page, and InvoicePageTest
 * looks up the built InvoicePage under that page. SetUp fills the fee classes, one report and one
 * article, and reopens their tables before building, so the bound controls start on that report.
 * Tests act as a user would, with clicks, key clicks and emitted edit signals, and read the
 * columns back with SQL.
 */
#include "billing/invoicepage.h"

#include "billing/billingpages.h"
#include "billing/cashpayment.h"
#include "billing/invoiceitems.h"
#include "billing/reportfee.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/pagehost.h"
#include "support/fakelettermaker.h"
#include "support/recordingdesktop.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace zav::billing {
namespace {

// A window with the one tab page the builder looks for.
class OnePageHost : public ui::PageHost {
public:
    // The page is named after the tab the builder looks for. A layout parented to it gives the
    // builder a place to add its widgets.
    OnePageHost(core::Session& session, ui::Dialogs& dialogs, const QString& name = QStringLiteral("TBS_Rechnung"))
        : m_session(session), m_dialogs(dialogs)
    {
        m_page.setObjectName(name);
        new QVBoxLayout(&m_page);
    }
    core::Session& session() const override { return m_session; }
    ui::Dialogs& dialogs() const override { return m_dialogs; }
    shell::Desktop& desktop() const override { return m_desktop; }
    // Answers only for its own name and returns nullptr for any other, so the builder finds
    // exactly one page. The const_cast lets this const accessor hand out the page the builder
    // fills.
    QWidget* page(const QString& name) const override
    {
        return name == m_page.objectName() ? const_cast<QWidget*>(&m_page) : nullptr;
    }
    // The page itself serves as the window, so showing the window in a test shows the built
    // controls.
    QWidget* window() const override { return const_cast<QWidget*>(&m_page); }
    // This host has no wait-notice button.
    QPushButton* waitNotice() const override { return nullptr; }

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    // Declared mutable because desktop() is const yet returns a non-const reference.
    mutable test::RecordingDesktop m_desktop;
    QWidget m_page;
};

// The invoice page on a current report of damage 1500 with the invoice number
// 261205101, fee classes (1000 -> 250, 2000 -> 350), tax 19 %.
class InvoicePageTest : public test::SessionFixture {
protected:
    // The tables are reopened before BuildBillingPages so the page's bound controls start on
    // report GA000001 and on the article list.
    void SetUp() override
    {
        session.ConnectDatabase();
        exec(QStringLiteral("DELETE FROM GA_Gebuehr"));
        exec(QStringLiteral("INSERT INTO GA_Gebuehr (Reparaturkosten_Brutto, Gutachtengebuehr_Brutto) VALUES "
                            "(1000, 250), (2000, 350)"));
        exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Reparaturkosten_Netto, Rechnungsnummer, "
                            "Zahlungseingang, Firma_AG, Nachname_AG) VALUES ('GA000001', 1500, 261205101, 0, "
                            "'Autohaus Kramer GmbH', 'Kramer')"));
        exec(QStringLiteral("INSERT INTO Artikel (ArtikelNr, Artikelname, Artikelbeschreibung, Einzelpreis) "
                            "VALUES ('1', 'Fotos', 'Zusätzlicher Fotosatz', 12.5)"));
        session.table(zav::db::kReports).reopen();
        session.table(zav::db::kArticles).reopen();
        BuildBillingPages(host, hooks);
        // The InvoicePage is looked up as a child of the host's page, where the builder placed it;
        // every test needs it, hence the fatal assertion.
        page = host.page(QStringLiteral("TBS_Rechnung"))->findChild<InvoicePage*>();
        ASSERT_NE(page, nullptr);
    }

    QSqlQuery exec(const QString& sql) { return session.database().exec(sql); }
    QVariant sqlValue(const QString& sql)
    {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // Reads the column from the first row SQL returns, which is this fixture's single report
    // unless a test inserts another.
    double fee(const char* column)
    {
        return sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(QString::fromLatin1(column))).toDouble();
    }

    // Members are built after the SessionFixture base, so session and dialogs already exist when
    // the host takes them by reference.
    OnePageHost host{session, dialogs};
    ui::PageHooks hooks;
    InvoicePage* page = nullptr;
};

// Checks the labels, the items grid's second header and its column count, and that the gross edit
// is both read-only and disabled.
TEST_F(InvoicePageTest, TheBuilderPutsThePageOnItsTabWithItsControls)
{
    EXPECT_EQ(page->BitBtn13->text(), QStringLiteral("Rechnung nach HUK-Tabelle"));
    EXPECT_EQ(page->BT_Payed->text(), QStringLiteral("Zahlungseingang  manuell verbuchen"));
    EXPECT_EQ(page->Pan_Artikel->title(), QStringLiteral("Artikel auswählen"));
    EXPECT_EQ(page->CheckBox2->text(), QStringLiteral("Rechnungsadresse von Kundendaten übernehmen "));
    EXPECT_EQ(page->CheckBox3->text(), QStringLiteral("Rechnungsadresse von Auftraggeberdaten übernehmen"));
    EXPECT_EQ(page->DBGrid56->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Betrag"));
    EXPECT_EQ(page->DBG_Artikel->model()->columnCount(), 4);
    EXPECT_TRUE(page->DBE_Bruttobetrag->isReadOnly());
    EXPECT_FALSE(page->DBE_Bruttobetrag->isEnabled());
    // Hidden until the administration, the fee computation or the add button shows them.
    for (QWidget* w : std::initializer_list<QWidget*>{page->BT_Payed, page->CheckBox2, page->CheckBox3,
                                                      page->Pan_Artikel})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // Only the presence of these controls under the given object names is checked.
    for (const char* name : {"DBEdit108", "DBEdit109", "DBEdit110", "DBEdit111", "DBEdit112", "DBEdit113",
                             "DBEdit129", "DBMemo12", "DBEdit95", "DBEdit96", "DBEdit114", "DBEdit115", "DBEdit116",
                             "DBCheckBox1", "LB_NBK_Betrag", "BBT_NewArticle", "BBT_DelArticle"})
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

// BitBtn13 computes from the fee table, leaving the net edit computes from the
// typed net amount; both show the address boxes and the stored values.
TEST_F(InvoicePageTest, FeeButtonAndTypedNetFee)
{
    // 1500 falls in the 2000 class, whose gross fee 350 divided by 1.19 gives the net 294.12; the
    // edit shows this value formatted by ui::fieldText.
    page->BitBtn13->click();
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Netto"), 294.12);
    EXPECT_EQ(page->DBE_Nettobetrag->text(), ui::fieldText(294.12));
    EXPECT_FALSE(page->CheckBox2->isHidden());
    EXPECT_FALSE(page->CheckBox3->isHidden());

    page->DBE_Nettobetrag->selectAll();
    // Typing 150,50 and leaving the edit stores it as the net fee: 150.50 × 1.19 = 179.095, stored
    // as the gross 179.10.
    QTest::keyClicks(page->DBE_Nettobetrag, QStringLiteral("150,50"));
    emit page->DBE_Nettobetrag->editingFinished();
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Netto"), 150.50);
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Brutto"), 179.10);
    EXPECT_EQ(page->DBEdit95->text(), QStringLiteral("150,50"));

    // Left again without a change: nothing is computed.
    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Brutto = 1"));
    // The gross of 1 works as a marker: it survives only if no computation runs.
    emit page->DBE_Nettobetrag->editingFinished();
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Brutto"), 1.0);
}

// The net fee edit shows the stored fee whatever happened to the report table
// (a reopen, a close, another report) unless the user typed a fee for the
// current report; leaving it without typing stores nothing.
TEST_F(InvoicePageTest, TheNetFeeEditShowsTheStoredFeeAndLeavingItStoresNothing)
{
    exec(QStringLiteral("UPDATE gafelder1 SET Gebuehr_Netto = 975, Gebuehr_Steuer = 190, Gebuehr_Brutto = 1190, "
                        "Forderung = 1190, Feld3 = '1000,00'"));
    exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Rechnungsnummer, Gebuehr_Netto, Gebuehr_Brutto) "
                        "VALUES ('GA000002', 261205102, 500, 595)"));
    db::Table& report = session.table(zav::db::kReports);
    report.reopen();
    // The window is shown and made active so setFocus really moves focus and the edit receives its
    // focus-in and focus-out events.
    QWidget* window = page->window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QLineEdit* net = page->DBE_Nettobetrag;
    // Puts both reports' net, gross, Forderung and Feld3 into one text, so a single comparison
    // shows that neither row was written.
    const auto fees = [this] {
        QStringList rows;
        QSqlQuery q = exec(QStringLiteral("SELECT GutachtenNr || '|' || Gebuehr_Netto || '|' || Gebuehr_Brutto || "
                                          "'|' || ifnull(Forderung, '') || '|' || ifnull(Feld3, '') FROM gafelder1 "
                                          "ORDER BY GutachtenNr"));
        while (q.next())
            rows << q.value(0).toString();
        return rows.join(u'\n').toStdString();
    };
    const std::string stored = fees();
    // GA000002 has no Forderung or Feld3, which ifnull turns into empty fields.
    ASSERT_EQ(stored, "GA000001|975.0|1190.0|1190.0|1000,00\nGA000002|500.0|595.0||");
    // In and out of the edit, typing nothing.
    const auto focusInAndOut = [&] {
        // processEvents after each setFocus delivers the focus events before the next step.
        net->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        page->DBEdit108->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    };

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* shown;
    };
    // After each change to the reports table, the edit must show the current row's stored net fee,
    // or nothing while the table is closed, and a focus round trip must store nothing.
    const Case cases[] = {
        {"reopened", [&] { report.reopen(); }, "975"},
        {"closed and opened", [&] { report.close(); report.open(); }, "975"},
        {"closed", [&] { report.close(); }, ""},
        {"another report", [&] { report.open(); report.locate(QStringLiteral("GutachtenNr"), "GA000002"); }, "500"},
        {"back", [&] { report.first(); }, "975"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(net->text().toStdString(), c.shown) << c.what;
        focusInAndOut();
        EXPECT_EQ(net->text().toStdString(), c.shown) << c.what;
        EXPECT_EQ(fees(), stored) << c.what;
    }

    // Typed for GA000001, then GA000002 becomes current: the text is neither
    // shown on it nor computed for it.
    net->setFocus(Qt::MouseFocusReason);
    net->selectAll();
    QTest::keyClicks(net, QStringLiteral("100"));
    // locate moves the current row while the edit still has focus and holds typed text.
    report.locate(QStringLiteral("GutachtenNr"), "GA000002");
    EXPECT_EQ(net->text().toStdString(), "500");
    page->DBEdit108->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(fees(), stored);

    // Typed for the current report, whose row another edit posts meanwhile:
    // the typed fee stays and leaving computes it.
    report.first();
    net->setFocus(Qt::MouseFocusReason);
    net->selectAll();
    QTest::keyClicks(net, QStringLiteral("150,50"));
    // Posting another column of the same row does not reset the typed text. Leaving the edit then
    // also sets Forderung to the new gross 179.1 and Feld3 to the net as text.
    report.editRecord({{QStringLiteral("Firma_RG"), QStringLiteral("Kramer")}});
    EXPECT_EQ(net->text().toStdString(), "150,50");
    page->DBEdit108->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Netto"), 150.50);
    EXPECT_EQ(net->text(), ui::fieldText(150.5));
    EXPECT_EQ(fees(), "GA000001|150.5|179.1|179.1|150,50\nGA000002|500.0|595.0||");
}

// Through the article panel an item comes in and the sum of the items shows;
// an amount edited in the items grid enters the fee once the edit is posted.
TEST_F(InvoicePageTest, ArticlePanelAndGridEdit)
{
    // Choosing takes the current article as an item and closes the panel. Net 294.12 + 12.50 =
    // 306.62, and times 1.19 that gives the gross 364.88; the label shows the item sum as 12.5.
    page->BBT_AddArticle->click();
    EXPECT_FALSE(page->Pan_Artikel->isHidden());
    page->BBT_ChooseArticle->click();
    EXPECT_TRUE(page->Pan_Artikel->isHidden());
    EXPECT_EQ(page->DBGrid56->model()->rowCount(), 1);
    EXPECT_EQ(page->LB_NBK_Betrag->text(), QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Brutto"), 364.88);

    QAbstractItemModel* items = page->DBGrid56->model();
    // Setting column 1 of the grid's model is the grid edit, and processEvents lets the posted
    // edit reach the fee: 294.12 + 50 = 344.12, and times 1.19 that gives 409.50.
    ASSERT_TRUE(items->setData(items->index(0, 1), 50.0));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Brutto"), 409.50);
    EXPECT_EQ(page->LB_NBK_Betrag->text(), QStringLiteral("50"));

    // Removing the only item after Yes brings the gross back to the fee table's 350 and the item
    // sum to 0.
    dialogs.expectMessage(kRemoveItemQuestion, QString(), ui::Buttons::YesNo, ui::Answer::Yes);
    page->BBT_RemoveArticle->click();
    dialogs.verify();
    EXPECT_EQ(page->DBGrid56->model()->rowCount(), 0);
    EXPECT_DOUBLE_EQ(fee("Gebuehr_Brutto"), 350.0);
    EXPECT_EQ(page->LB_NBK_Betrag->text(), QStringLiteral("0"));
}

TEST_F(InvoicePageTest, AddressBoxesCopyIntoTheBoundEdits)
{
    // Clicking the client box copies the report's client into the invoice address, and the bound
    // edits show it without a reopen.
    page->CheckBox3->click();
    EXPECT_EQ(page->DBEdit108->text(), QStringLiteral("Autohaus Kramer GmbH"));
    EXPECT_EQ(page->DBEdit111->text(), QStringLiteral("Kramer"));
}

// The button refuses while the administration has not switched it on, even
// when it can be clicked; switched on, it books.
TEST_F(InvoicePageTest, CashPaymentButton)
{
    // BT_Payed starts hidden, so it is shown first to make the click reach it.
    page->BT_Payed->show();
    dialogs.expectMessage(kCashPaymentDisabled, kPaymentCaption, ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
    page->BT_Payed->click();
    dialogs.verify();

    // With Forderung at 350 and the switch on, the dialogs come in this order: an amount prompt
    // left without a value, a date prompt, a yes-no question naming 350, then the payer prompt.
    // Yes books one row in Buchungen_Lexware, ticks DBCheckBox1 and puts the date into DBEdit116.
    exec(QStringLiteral("UPDATE gafelder1 SET Forderung = 350"));
    session.table(zav::db::kReports).reopen();
    session.billing.CashPaymentEnabled = true;
    dialogs.expectInput(kPaymentCaption, kPaymentAmountPrompt, std::nullopt);
    dialogs.expectInput(kPaymentCaption, kPaymentDatePrompt, QStringLiteral("05.03.2026"));
    dialogs.expectMessage(PaymentQuestion(QStringLiteral("350"), 350), kPaymentQuestionCaption, ui::Buttons::YesNo,
                          ui::Answer::Yes);
    dialogs.expectInput(kPaymentCaption, kPayerPrompt, QStringLiteral("Müller"));
    page->BT_Payed->click();
    dialogs.verify();
    EXPECT_TRUE(page->DBCheckBox1->isChecked());
    EXPECT_EQ(page->DBEdit116->text(), QStringLiteral("05.03.2026"));
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware")).toInt(), 1);
}

// "Rechnung" on the bookings page makes the bookkeeping invoice of the
// current report; without one it says so and makes nothing.
class BookingsInvoiceButton : public test::SessionFixture {};

// The fixture has no host of its own, so this test builds one whose only page is the bookings tab;
// the expected message is the one for no current report.
TEST_F(BookingsInvoiceButton, MakesTheBookkeepingInvoiceOfTheCurrentReport)
{
    session.ConnectDatabase();
    OnePageHost host(session, dialogs, QStringLiteral("TBS_Rechnungspruefung"));
    ui::PageHooks hooks;
    BuildBillingPages(host, hooks);
    auto* invoice = host.page(QStringLiteral("TBS_Rechnungspruefung"))->findChild<QPushButton*>("BBT_Rng_Druck");
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->text(), QStringLiteral("Rechnung"));
    dialogs.expectMessage(QStringLiteral("Es ist kein Gutachten ausgewählt."), QStringLiteral("Word-Dokument"));
    invoice->click();
    dialogs.verify();
}

// "Mahnung" makes the due letter through the page's maker and shows the
// stored date; "Z-Erinnerung Kunde" waits for the administration.
TEST_F(InvoicePageTest, ReminderButtons)
{
    // At first only the dunning button is visible.
    EXPECT_EQ(page->BBT_Mahnung->text(), QStringLiteral("Mahnung"));
    EXPECT_FALSE(page->BBT_Mahnung->isHidden());
    EXPECT_EQ(page->BBT_Zahlungserinnerung->text(), QStringLiteral("Z-Erinnerung Kunde"));
    EXPECT_TRUE(page->BBT_Zahlungserinnerung->isHidden());

    // The reference is taken before the maker is moved into the page, so the test can still read
    // the labels the maker was asked for.
    auto maker = std::make_unique<test::FakeLetterMaker>();
    test::FakeLetterMaker& letters = *maker;
    test::RecordingDesktop desktop;
    page->setDocuments(desktop, std::move(maker));
    // The fixed clock makes the stored reminder date 12.03.2026; only the first reminder date is
    // set, and the second stays empty.
    session.clock = [] { return QDateTime(QDate(2026, 3, 12), QTime(9, 0)); };
    page->BBT_Mahnung->click();
    EXPECT_EQ(letters.labels, QStringList{QStringLiteral("Standard-Mahnschreiben1")});
    EXPECT_EQ(page->DBEdit179->text(), QStringLiteral("12.03.2026"));
    EXPECT_TRUE(page->DBEdit180->text().isEmpty());

    // The payment reminder looks for its template; this base has none.
    dialogs.expectMessage(QStringLiteral("Die Word-Vorlage wurde nicht gefunden ! "),
                          QDir(base.root()).filePath(QStringLiteral("template/Zahlungserinnerung.docx")),
                          ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::None, true);
    // The message names the full template path under the test base, and an empty desktop.opened
    // shows that no document was opened.
    page->BBT_Zahlungserinnerung->click();
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// The payment and reminder edits read what is typed in their form: a wrong
// text is refused with the entry message (caption "Eingabefehler"), not the
// database's, stores nothing and the edit shows the stored value again; a
// right one is stored.
TEST_F(InvoicePageTest, TypedDatesAndAmountsAreReadInTheirForm)
{
    // %1 takes the rejected text.
    const QString badDate = QStringLiteral("Das Datum \"%1\" ist ungültig. Bitte geben Sie es als TT.MM.JJ oder "
                                           "TT.MM.JJJJ ein.");
    const QString badAmount = QStringLiteral("Der Betrag \"%1\" ist ungültig. Bitte geben Sie ihn in Euro ein, "
                                             "z.B. 1.234,56.");
    struct Case {
        QLineEdit* edit;
        const char* column;
        const char* bad;
        const QString* refusal;
        const char* good;
        QVariant stored;
    };
    // The bad texts include an amount typed into a date edit and an impossible date. The good ones
    // include a two-digit year (12.03.26 stored as 2026-03-12), a thousands dot (1.234,56 read as
    // 1234.56) and a negative amount.
    const Case cases[] = {
        {page->DBEdit116, "Datum_ZE", "-1000.50", &badDate, "05.03.2026", QDate(2026, 3, 5)},
        {page->DBEdit179, "Mahndatum1", "32.13.2026", &badDate, "12.03.26", QDate(2026, 3, 12)},
        {page->DBEdit180, "Mahndatum2", "-1000.50", &badDate, "13.03.2026", QDate(2026, 3, 13)},
        {page->DBEdit181, "Mahndatum3", "morgen", &badDate, "14.03.2026", QDate(2026, 3, 14)},
        {page->DBEdit114, "Zahlungseingang", "12,3,4", &badAmount, "1.234,56", 1234.56},
        {page->DBEdit115, "Forderung", "zwölf", &badAmount, "-45,90", -45.9},
    };
    session.clock = [] { return QDateTime(QDate(2026, 3, 12), QTime(9, 0)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        const QVariant before = sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(column));
        const QString shown = c.edit->text();
        // setText alone does not emit textEdited, so both signals are emitted, as typing and then
        // leaving the edit would.
        const auto type = [&](const char* text) {
            c.edit->setText(QString::fromUtf8(text));
            emit c.edit->textEdited(c.edit->text());
            emit c.edit->editingFinished();
        };
        dialogs.expectMessage(c.refusal->arg(QString::fromUtf8(c.bad)), QStringLiteral("Eingabefehler"),
                              ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning);
        type(c.bad);
        dialogs.verify();
        // After a refusal the column keeps its old value and the edit again shows what it showed
        // before.
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(column)), before);
        EXPECT_EQ(c.edit->text(), shown);

        type(c.good);
        dialogs.verify();
        const QVariant stored = sqlValue(QStringLiteral("SELECT %1 FROM gafelder1").arg(column));
        // Dates are compared on their first ten characters, since the stored value may carry a
        // time after the date.
        if (c.stored.typeId() == QMetaType::QDate)
            EXPECT_EQ(QDate::fromString(stored.toString().left(10), Qt::ISODate), c.stored.toDate());
        else
            EXPECT_DOUBLE_EQ(stored.toDouble(), c.stored.toDouble());
    }
}

}  // namespace
}  // namespace zav::billing
