/*
 * Drives the mail page through its real child widgets, found by object name or by member, and
 * checks what the form shows, which send button each mode offers, and what clicks and typing do to
 * the transport, the log grid and the database. Every test starts from MailPageTest::SetUp: the
 * fixture's session, a reminder draft of kind 5, and the page with a hidden wait-notice button
 * inside a shown host widget. Sends land in the fixture's recording transport, so tests read
 * transport.sent and use onSend to inspect the page while a message is in flight. Dialogs are
 * announced with expectMessage before the action and checked afterwards with dialogs.verify().
 * Some tests also drive the email texts page, whose template double click hands the chosen id to
 * the mail page.
 */
#include "mail/emailtextspage.h"
#include "mail/mailpage.h"
#include "mail/mailtemplates.h"

#include "mail/mailfixture.h"
#include "platform/db/table.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using zav::mail::MailPage;

// The host widget owns the page and the wait button through its layout, so both are destroyed with
// the fixture.
class MailPageTest : public zav::test::MailFixture {
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        // Composed before the page is built, so the page opens on this row: kind 5 in reminder
        // mode, which the tests expect to show BitBtn16 rather than BitBtn4.
        compose(QStringLiteral("kunde@example.org"), {}, {}, 5, true);
        host.resize(1100, 700);
        auto* layout = new QVBoxLayout(&host);
        // The page gets the fixture's recording transport, so no test here reaches a mail server.
        page = new MailPage(session, dialogs, &host, &transport);
        layout->addWidget(page);
        btnWait = new QPushButton(&host);
        btnWait->hide();
        layout->addWidget(btnWait);
        // The page shows this button only while it sends; tests read its caption from inside
        // onSend and expect it hidden again afterwards.
        page->setWaitNotice(btnWait);
        host.show();
    }

    // Looks a widget up by object name anywhere under host.
    template <typename W>
    W* child(const char* name)
    {
        auto* w = host.findChild<W*>(QString::fromLatin1(name));
        // A missing widget is a non-fatal failure that names it; the pointer is still returned as
        // found.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QWidget host;
    MailPage* page = nullptr;
    QPushButton* btnWait = nullptr;
};

TEST_F(MailPageTest, FormShowsTheCurrentRowAndTheSendButtonOfItsMode)
{
    EXPECT_EQ(child<QLineEdit>("DBE_EmailReceiver")->text(), "kunde@example.org");
    EXPECT_EQ(child<QLineEdit>("DBEdit169")->text(), "gutachten@sv-berger.example");
    EXPECT_EQ(child<QLineEdit>("DBEdit172")->text(), QStringLiteral("Gutachten GA000042 – Schaden vom 01.03.2026"));
    EXPECT_EQ(child<QPlainTextEdit>("DBMemo_EmailBody")->toPlainText(),
              "Sehr geehrte Damen und Herren,\nanbei das Gutachten.");
    // These two lookups only check that the widgets exist under these names.
    child<QLineEdit>("DBEdit173");
    child<QPlainTextEdit>("DBMemo20");
    EXPECT_TRUE(child<QPushButton>("BitBtn16")->isVisible());
    EXPECT_FALSE(child<QPushButton>("BitBtn4")->isVisible());
    EXPECT_EQ(child<QPushButton>("BitBtn16")->text(), "senden");

    // Recomposing the same row as kind 1 without reminder mode swaps the visible send button
    // without rebuilding the page.
    compose(QStringLiteral("kunde@example.org"), {}, {}, 1, false);
    EXPECT_TRUE(page->BitBtn4->isVisible());
    EXPECT_FALSE(page->BitBtn16->isVisible());
}

TEST_F(MailPageTest, SendTakesWhatWasTypedShowsTheWaitNoticeAndLogsIntoTheGrid)
{
    // Typed, and the edit not yet left.
    QLineEdit* an = page->DBE_EmailReceiver;
    // The new address is typed over the old one while focus stays in the edit, so the send must
    // pick up text that was never committed by leaving the field.
    an->setFocus();
    an->selectAll();
    QTest::keyClicks(an, QStringLiteral("kanzlei@anwalt.example"));
    QString waitCaption;
    // Runs inside FakeTransport::send, so it sees the wait notice as it is during the send.
    transport.onSend = [&] { waitCaption = btnWait->isVisible() ? btnWait->text() : QString(); };

    QTest::mouseClick(page->BitBtn16, Qt::LeftButton);

    ASSERT_EQ(transport.sent.size(), 1);
    EXPECT_EQ(transport.sent[0].message.to, QStringList{"kanzlei@anwalt.example"});
    EXPECT_EQ(waitCaption, " Bitte warten, sende Email-Nachricht.....");
    // After the send returns, the notice is hidden again.
    EXPECT_FALSE(btnWait->isVisible());
    QAbstractItemModel* grid = page->DBGrid29->model();
    ASSERT_EQ(grid->rowCount(), 1);
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c)
        titles << grid->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"ID", "Gutachten", "Von", "An", "Betreff", "Datum", "Anhang"}));
    EXPECT_EQ(grid->index(0, 3).data().toString(), "kanzlei@anwalt.example");
    // The draft is a reminder, so the send stamps the first reminder date with the day of the
    // fixture's clock.
    EXPECT_EQ(scalar("SELECT Mahndatum1 FROM gafelder1").toString(), "2026-03-09");
}

// A refused encrypted connection: the box's text says why, not only its
// caption, which a title bar cuts; nothing is logged.
TEST_F(MailPageTest, ARefusedConnectionShowsItsReasonInTheText)
{
    const QString reason = QStringLiteral("Die verschlüsselte Verbindung zum Mailserver smtp.example.org:587 kam nicht "
                                          "zustande (TLS connect error: error:0A00010B:SSL routines::wrong version "
                                          "number).");
    transport.failWith = zav::smtp::SmtpError(zav::smtp::SmtpError::Kind::Tls, reason);
    // Both the box text (the fixed heading plus the reason) and its caption carry the full reason,
    // so the reason stays readable even when the title bar cuts the caption.
    dialogs.expectMessage(QStringLiteral("Fehler beim Versenden der Nachricht\n\n") + reason, reason,
                          zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::Error);

    QTest::mouseClick(page->BitBtn16, Qt::LeftButton);

    dialogs.verify();
    EXPECT_FALSE(btnWait->isVisible());
    // A failed send adds no row to the log grid and none to EmailSent.
    EXPECT_EQ(page->DBGrid29->model()->rowCount(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM EmailSent").toInt(), 0);
}

TEST_F(MailPageTest, TypingIntoTheEmptyFormMakesTheDraftThatIsKeptAndSent)
{
    // Removing every draft and reopening the form table leaves it with no current row, the state a
    // fresh page starts in.
    session.database().exec(QStringLiteral("DELETE FROM EmailSentTemp"));
    zav::db::Table& form = session.table(zav::db::kMailForm);
    form.reopen();
    ASSERT_FALSE(form.hasCurrentRow());
    // The window must be active for setFocus to move focus and deliver the focus-out that creates
    // the row.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    QLineEdit* an = page->DBE_EmailReceiver;
    an->setFocus();
    QTest::keyClicks(an, QStringLiteral("kanzlei@anwalt.example"));
    // Moving focus away from "An" is what appends the draft row and stores the typed address.
    page->DBEdit172->setFocus();  // leaving "An" keeps what was typed
    EXPECT_EQ(an->text(), "kanzlei@anwalt.example");
    ASSERT_TRUE(form.hasCurrentRow());
    // A new draft takes its sender from the configured mailbox 1 address.
    EXPECT_EQ(page->DBEdit169->text(), "buero@sv-berger.example");
    QTest::keyClicks(page->DBEdit172, QStringLiteral("Ihre Anfrage"));
    page->DBMemo_EmailBody->setFocus();
    QTest::keyClicks(page->DBMemo_EmailBody, QStringLiteral("Guten Tag"));
    EXPECT_EQ(page->DBEdit172->text(), "Ihre Anfrage");

    // A draft made by typing is an ordinary mail, so BitBtn4 is the send button.
    ASSERT_TRUE(page->BitBtn4->isVisible());
    QTest::mouseClick(page->BitBtn4, Qt::LeftButton);
    ASSERT_EQ(transport.sent.size(), 1);
    EXPECT_EQ(transport.sent[0].message.to, QStringList{"kanzlei@anwalt.example"});
    EXPECT_EQ(transport.sent[0].message.subject, "Ihre Anfrage");
    // One row remains in EmailSentTemp: the draft is kept after it was sent.
    EXPECT_EQ(scalar("SELECT count(*) FROM EmailSentTemp").toInt(), 1);
}

TEST_F(MailPageTest, AClickWhileSendingSendsNothingMore)
{
    // Runs while the first message is in flight: the button must already be disabled, and a press
    // and release are posted to it for the event loop to deliver.
    transport.onSend = [&] {
        EXPECT_FALSE(page->BitBtn16->isEnabled());
        const QPointF at = QRectF(page->BitBtn16->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(page->BitBtn16, new QMouseEvent(type, at, page->BitBtn16->mapToGlobal(at),
                                                                        Qt::LeftButton, Qt::LeftButton, {}));
    };
    QTest::mouseClick(page->BitBtn16, Qt::LeftButton);
    // By the time the posted events have been processed, only the first message may have gone out
    // and the button must be enabled again.
    QCoreApplication::processEvents();

    EXPECT_EQ(transport.sent.size(), 1);
    EXPECT_TRUE(page->BitBtn16->isEnabled());
}

TEST_F(MailPageTest, WorkshopInquiryGoesThroughItsOwnFormRowAsAnOrdinaryMail)
{
    zav::casefile::WorkshopInquiry inquiry{QStringLiteral("buero@sv-berger.example"),
                                           QStringLiteral("service@autohaus-becker.example"),
                                           zav::casefile::WorkshopInquirySubject(17), QStringLiteral("Standort : Köln")};
    // The inquiry is sent through its own form row; the reminder draft from SetUp is left as it
    // was.
    page->sendInquiry(session, inquiry);

    ASSERT_EQ(transport.sent.size(), 1);
    EXPECT_EQ(transport.sent[0].account.host, "smtp.example.org");
    EXPECT_EQ(transport.sent[0].message.to, QStringList{"service@autohaus-becker.example"});
    EXPECT_EQ(transport.sent[0].message.subject, "Anfrage Stundenverrechnungssätze  ID:17");
    // Two rows: the untouched reminder draft and the inquiry's own row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp"), 2);  // the reminder draft stays
    EXPECT_EQ(count("SELECT COUNT(*) FROM EmailSentTemp WHERE MailKind = 4 AND ReminderMode = 0 AND GANr = "
                    "'GA000042'"),
              1);
    // The inquiry is booked in the history as an ordinary mail send.
    EXPECT_EQ(scalar("SELECT Ereignis FROM Regulierungsverlauf").toString(), "Email-Versand");
    EXPECT_TRUE(page->BitBtn4->isVisible());
}

TEST_F(MailPageTest, GridClickTakesTheLoggedMailBackAsAnOrdinaryMail)
{
    QTest::mouseClick(page->BitBtn16, Qt::LeftButton);
    ASSERT_EQ(transport.sent.size(), 1);
    compose(QStringLiteral("anderer@example.org"), {}, {}, 5, true);
    // Column 3 of the log grid is "An"; its cell rectangle gives a point to click on.
    const QRect cell = page->DBGrid29->visualRect(page->DBGrid29->model()->index(0, 3));

    QTest::mouseClick(page->DBGrid29->viewport(), Qt::LeftButton, {}, cell.center());

    // Clicking the logged row replaces the newer draft with the logged mail, including its
    // original receiver, and switches to the ordinary-mail button.
    EXPECT_EQ(page->DBE_EmailReceiver->text(), "kunde@example.org");
    EXPECT_TRUE(page->BitBtn4->isVisible());
    EXPECT_FALSE(page->BitBtn16->isVisible());
}

TEST_F(MailPageTest, ComposerButtonsFillTheFormAndShowTheirSendButton)
{
    // The customer template carries the marker <<GutachtenNr>>, which composing replaces with the
    // current report's number.
    session.database().exec("UPDATE System SET WertMemo = 'Guten Tag <<GutachtenNr>>' WHERE Feld = 'MailToCustomer'");
    QTest::mouseClick(page->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("DBE_EmailReceiver")->text(), "kunde@example.org");
    EXPECT_EQ(child<QLineEdit>("DBEdit169")->text(), "buero@sv-berger.example");
    // The subject is built from the report number alone, with a trailing comma and space.
    EXPECT_EQ(child<QLineEdit>("DBEdit172")->text(), "GA-Nr.:GA000042, ");
    EXPECT_EQ(child<QPlainTextEdit>("DBMemo_EmailBody")->toPlainText(), "Guten Tag GA000042");
    EXPECT_TRUE(page->BitBtn4->isVisible());
    EXPECT_FALSE(page->BitBtn16->isVisible());

    // A claim is set and the report table reopened, so the insurance inquiry button works on the
    // changed row.
    session.database().exec("UPDATE gafelder1 SET Forderung = 100");
    session.table(zav::db::kReports).reopen();
    QTest::mouseClick(page->btnInsuranceInquiry, Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("DBE_EmailReceiver")->text(), "schaden@versicherung.example");
    EXPECT_TRUE(page->BitBtn16->isVisible());
    // The remaining composer buttons are only checked to exist.
    for (const char* name : {"BitBtn3", "FillMailFormAnwalt", "BitBtn15", "btnCustomerZE", "BitBtn31"})
        child<QPushButton>(name);
    // No dialog was announced, so verify fails if either composer button raised one.
    dialogs.verify();
}

TEST_F(MailPageTest, TemplateDoubleClickUsesTheCategoryOfTheMailPage)
{
    // Adds a template in category 2 and returns its System row id, whose memo is then set to the
    // body expected at the end.
    const qint64 id = zav::mail::AddEmailTemplate(session, "Anfrage", 2);
    session.database().exec("UPDATE System SET WertMemo = 'Stand?' WHERE ID = ?", {id});
    page->CB_Auswahl_EMailTexte->addItems(zav::mail::EmailTextCategories());
    page->CB_Auswahl_EMailTexte->setCurrentIndex(3);
    // Showing the page resets the category combo to its first entry, and that category lists none
    // of the templates.
    page->EmailShow();
    EXPECT_EQ(page->CB_Auswahl_EMailTexte->currentIndex(), 0);
    EXPECT_EQ(page->DBG_EmailTexteAuswahlKunde->model()->rowCount(), 0);
    // Choosing category 2 and running the change handler lists the one template.
    page->CB_Auswahl_EMailTexte->setCurrentIndex(2);
    page->CB_Auswahl_EMailTexteChange();
    ASSERT_EQ(page->DBG_EmailTexteAuswahlKunde->model()->rowCount(), 1);

    // A double click on "Email Texte" takes the category chosen here.
    zav::mail::EmailTextsPage texts(session, dialogs);
    // This connection is what lets a double click on the texts page compose on the mail page.
    texts.templateChosen = [this](qint64 chosen) { page->composeTemplate(chosen); };
    texts.CB_Auswahl_EMailTexteEdit->addItems(zav::mail::EmailTextCategories());
    // The texts page stands on category 4, while the composed mail must follow category 2, the one
    // chosen on the mail page.
    texts.CB_Auswahl_EMailTexteEdit->setCurrentIndex(4);
    texts.TBS_Email_TexteShow();
    texts.templates().first();
    // Composing this template is expected to show this notice, and the mail is then addressed to
    // the report's lawyer with the template's memo as body.
    dialogs.expectMessage("Diese Forderung ist bereits ausgeglichen oder ist zweifelhaft. ", "Zahlungserinnerung per Email");
    texts.DBG_EmailTexteDblClick();
    EXPECT_EQ(child<QLineEdit>("DBE_EmailReceiver")->text(), "kanzlei@anwalt.example");
    EXPECT_EQ(child<QPlainTextEdit>("DBMemo_EmailBody")->toPlainText(), "Stand?");
    dialogs.verify();
}

TEST_F(MailPageTest, EmailTextsPageAddsATextAndPutsMarkersIntoIt)
{
    zav::mail::EmailTextsPage texts(session, dialogs);
    texts.CB_Auswahl_EMailTexteEdit->addItems(zav::mail::EmailTextCategories());
    // The new text is filed under category 1; the check below finds that number stored in
    // WertInteger.
    texts.CB_Auswahl_EMailTexteEdit->setCurrentIndex(1);
    texts.CB_gaFelderET->addItems({"GutachtenNr", "Versicherung"});
    texts.Edit10->setText("Mahnung1");
    QTest::mouseClick(texts.BBT_NewEmailText, Qt::LeftButton);
    EXPECT_EQ(texts.DBEdit213->text(), "Mahnung1");
    texts.CB_gaFelderET->setCurrentIndex(0);
    // Inserting the chosen field puts its marker <<GutachtenNr>> into the stored memo of the new
    // text.
    texts.CB_gaFelderETSelect();
    EXPECT_EQ(count("SELECT count(*) FROM System WHERE Feld = 'Mahnung1' AND WertInteger = 1 AND "
                    "WertMemo LIKE '%<<GutachtenNr>>%'"),
              1);
    dialogs.expectMessage("Wollen Sie dieses Email-Text-Vorlage löschen ?", "Mahnung1", zav::ui::Buttons::YesNo,
                          zav::ui::Answer::Yes);
    QTest::mouseClick(texts.BBT_DeleteEmailText, Qt::LeftButton);
    // After the confirmed deletion no user email text is left in System.
    EXPECT_EQ(count("SELECT count(*) FROM System WHERE Typ = 'Benutzer-Email-Texte'"), 0);
    dialogs.verify();
}

TEST_F(MailPageTest, EmailTextsPageCaptionsItsMarkerCombos)
{
    zav::mail::EmailTextsPage texts(session, dialogs);
    // Maps each label's text to its buddy, so each combo can be found by the caption that names
    // it.
    QMap<QString, QWidget*> buddies;
    for (QLabel* label : texts.findChildren<QLabel*>())
        buddies.insert(label->text(), label->buddy());
    EXPECT_EQ(buddies.value("Gutachtenfeld auswählen und an Cursorposition einsetzen"), texts.CB_gaFelderET);
    EXPECT_EQ(buddies.value("Ihre Firmendaten"), texts.CB_FirmendatenET);
}

// The test tab's grid: a double click lets the shown name be changed in place
// (the key `Feld` stays); entering or leaving the grid makes it read-only again.
TEST_F(MailPageTest, TestTabGridRenamesATextByDoubleClickAndIsReadOnlyAgainWhenLeft)
{
    // A category 0 template whose Label and Feld both start as "Mahnung1".
    const qint64 id = zav::mail::AddEmailTemplate(session, "Mahnung1", 0);
    QWidget sheet;
    auto* layout = new QVBoxLayout(&sheet);
    auto* elsewhere = new QLineEdit(&sheet);
    layout->addWidget(elsewhere);
    zav::mail::EmailTextsPage texts(session, dialogs);
    // Builds the test tab's editor into the sheet; the sheet's other line edit gives focus a place
    // to go when the grid is left.
    texts.buildTestEditor(&sheet);
    texts.TBS_Email_TexteShow();
    sheet.resize(800, 500);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTableView* grid = texts.DBG_EmailTexteEdit;
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // Reads one column of the template's System row straight from the database, not from the
    // grid's model.
    const auto stored = [&](const char* column) {
        QSqlQuery q = session.database().exec(QString("SELECT %1 FROM System WHERE ID = ?").arg(column), {id});
        return q.next() ? q.value(0).toString() : QString();
    };

    // Read-only at first: typing in the grid edits nothing.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // While the grid is read-only, typing neither opens an editor nor changes the stored label.
    QTest::keyClicks(grid, "X");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(stored("Label"), "Mahnung1");

    const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
    // A single click selects the cell first; the double click that follows opens the in-place
    // editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(grid->isAncestorOf(editor));
    editor->selectAll();
    QTest::keyClicks(editor, "Erinnerung1");
    QTest::keyClick(editor, Qt::Key_Return);
    // The stored label is checked only after the queued commit has run.
    QCoreApplication::processEvents();  // the delegate commits the editor's text queued
    EXPECT_EQ(stored("Label"), "Erinnerung1");
    // Only the shown label changes; the key column Feld keeps its first value.
    EXPECT_EQ(stored("Feld"), "Mahnung1");
    EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);  // still inside the grid

    elsewhere->setFocus();
    // Leaving the grid for another widget makes it read-only again.
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Entering it again, it stays read-only until the next double click.
    grid->setFocus();
    // Focus back in the grid does not reopen editing: typed text again stores nothing.
    QTest::keyClicks(grid, "Y");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(stored("Label"), "Erinnerung1");
    dialogs.verify();
}

}  // namespace
