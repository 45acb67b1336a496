// The boxes of the real window, as a new office meets them on its first day:
// the window's own message boxes, answered with the mouse, and keys typed at
// a person's speed. A box comes alone, takes no key meant for a field, says
// what to do, and fits a screen of 1024 x 768.
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "billing/bankbookingspage.h"
#include "billing/bankimportpage.h"
#include "casefile/customerlistpage.h"
#include "core/currentreport.h"
#include "core/mailsecrets.h"
#include "core/session.h"
#include "mail/mailpage.h"
#include "mail/roundmail.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/smtp/smtptransport.h"
#include "platform/ui/qtdialogs.h"
#include "platform/ui/tablemodel.h"
#include "support/fakesecretstore.h"
#include "support/realboxes.h"
#include "support/sampleoffice.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zav::app {
namespace {

using test::ClickButton;
using test::SeenBox;

// Hands every box to `to`: the scripted dialogs while the test logs in, then
// the window's own boxes.
class RoutedDialogs final : public ui::Dialogs {
public:
    ui::Dialogs* to = nullptr;

protected:
    ui::Answer showMessage(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override
    {
        return to->message(text, caption, buttons, icon);
    }
    ui::Answer showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                            ui::Icon icon) override
    {
        return to->question(text, caption, yes, no, icon);
    }
    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        return to->inputBox(caption, prompt, defaultText);
    }
    std::optional<QString> showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                     bool secret) override
    {
        return to->input(caption, prompt, defaultText, secret);
    }
    std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current) override
    {
        return to->choose(caption, prompt, items, current);
    }
    QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        return to->openFile(caption, folder, filter);
    }
    QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        return to->openFiles(caption, folder, filter);
    }
    QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        return to->saveFile(caption, folder, filter);
    }
    QString showChooseFolder(const QString& caption, const QString& folder) override
    {
        return to->chooseFolder(caption, folder);
    }
    void showError(const QString& text) override { to->error(text); }
};

// The server's side: who each message went to. While a message travels the
// window is kept painted; `whileSending` runs then.
class RecordingTransport final : public smtp::SmtpTransport {
public:
    void send(const smtp::SmtpAccount&, const smtp::MailMessage& message,
              const smtp::WhileSending& progress) override
    {
        if (whileSending)
            whileSending();
        if (progress)
            progress(50);
        to << message.to.join(u';');
    }
    QStringList to;
    std::function<void()> whileSending;
};

class NetworkUp final : public mail::NetworkState {
public:
    bool lanConnected() const override { return true; }
};

// The page that holds `w` becomes the current page of every tab control above it.
void showPageOf(QWidget* w)
{
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        auto* tabs = qobject_cast<QTabWidget*>(child->parentWidget()->parentWidget());
        if (tabs && tabs->indexOf(child) >= 0) {
            tabs->setTabVisible(tabs->indexOf(child), true);
            tabs->setCurrentWidget(child);
        }
    }
    QApplication::processEvents();
}

// The titles of the tabs of `tabs`.
QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// Anna logged in on a new office's base, the window at 1280 x 800 and active;
// the window's boxes are real from then on.
class WindowBoxesTest : public ::testing::Test {
protected:
    ~WindowBoxesTest() override { window.reset(); }

    void start()
    {
        test::AddUser(base.mainDb(), QStringLiteral("Anna"), 3, 800, QStringLiteral("pw"));
        MainWindow::Options options;
        options.appDir = base.root();
        options.dialogs = &routed;
        routed.to = &scripted;
        window = std::make_unique<MainWindow>(options);
        window->resize(1280, 800);
        window->show();
        scripted.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                             QStringLiteral("Anna"));
        scripted.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Passwort eingeben :"),
                             QStringLiteral("pw"));
        QComboBox* branches = window->BranchYearBox->CB_Selected_Filiale;
        branches->setCurrentIndex(branches->findText(QStringLiteral("Test")));
        emit branches->activated(branches->currentIndex());
        scripted.verify();
        ASSERT_TRUE(window->session().isConnected());
        real = std::make_unique<ui::QtDialogs>(window.get());
        routed.to = real.get();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Mails go to `transport`, the network is up, the account's password is in the store.
    void connectMail()
    {
        auto* page = window->findChild<mail::MailPage*>();
        ASSERT_NE(page, nullptr);
        page->setMailLine(transport, network);
        window->session().secrets.store = &secrets;
        core::StoreMailPassword(window->session(), QStringLiteral("EmailPW1"), QStringLiteral("geheim-1"));
    }

    QVariant sql(const QString& query, const QVariantList& values = {})
    {
        QSqlQuery q = window->session().database().exec(query, values);
        return q.next() ? q.value(0) : QVariant();
    }

    test::TempBase base;
    test::ScriptedDialogs scripted;
    std::unique_ptr<ui::QtDialogs> real;
    RoutedDialogs routed;
    RecordingTransport transport;
    NetworkUp network;
    test::FakeSecretStore secrets;
    std::unique_ptr<MainWindow> window;
};

std::string seenText(const QVector<SeenBox>& seen)
{
    QStringList lines;
    for (const SeenBox& box : seen)
        lines << QStringLiteral("[%1] %2 | beneath: %3 | fit: %4")
                     .arg(box.caption, box.text, box.beneath.join(QStringLiteral(" / ")), box.fitFault);
    return lines.join(u'\n').toStdString();
}

// Test › Email-FTP › "Happy New Year", "Ja" after reading the question for a
// few seconds: the questions and the closing message come alone, each
// answerable with the mouse; the progress box comes only while greetings are
// being sent, and its "Abbrechen" stops the sending.
TEST_F(WindowBoxesTest, TheRoundMailAsksAndTellsAloneAndShowsItsProgressOnlyWhileSending)
{
    test::AddSampleOffice(base.mainDb());
    db::Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Email_AST) VALUES "
                             "(1, 'Albers', 'albers@example.org'), (2, 'Brandt', 'brandt@example.org'), "
                             "(3, 'Claasen', 'claasen@example.org')"));
    QFile picture(base.file(QStringLiteral("HappyNewYear.jpg")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("\xFF\xD8\xFF\xD9");
    picture.close();
    start();
    connectMail();
    auto* button = window->findChild<QPushButton*>(QStringLiteral("BBT_HappyNewYear"));
    ASSERT_NE(button, nullptr);
    showPageOf(button);
    ASSERT_TRUE(button->isVisible());

    const QString question = QStringLiteral("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?");
    int progressShown = 0;
    bool read = false;
    test::RealBoxes boxes([&](QWidget* box, const SeenBox& seen) {
        if (qobject_cast<QProgressDialog*>(box)) {
            // The first wait runs out; in the second the user stops. A box it
            // hides is freed as a user frees it.
            if (++progressShown == 2 || !seen.beneath.isEmpty()) {
                EXPECT_TRUE(ClickButton(box, QStringLiteral("Abbrechen")));
            }
            return;
        }
        if (seen.text == question && !read) {
            // The question is read for a few seconds before "Ja".
            read = true;
            QTimer::singleShot(4500, box, [box] { ClickButton(box, QMessageBox::Yes); });
            return;
        }
        EXPECT_TRUE(ClickButton(box, QMessageBox::Yes) || ClickButton(box, QMessageBox::Ok)) << seen.text.toStdString();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(boxes.timedOut);

    const QString caption = QStringLiteral("Rundmail Weihnachtsglückwünsche");
    const QString progress = QStringLiteral("Neujahrsgrüße werden versendet ...");
    const QStringList expected{
        question,
        progress,
        QStringLiteral("Weitersenden senden ?"),
        progress,
        QStringLiteral("Neujahrsgrüße versendet: 2, nicht versendet: 1.\n\nDie nicht versendeten Grüße bleiben "
                       "gespeichert; der nächste Lauf der Rundmail versendet sie."),
    };
    QStringList texts;
    for (const SeenBox& box : boxes.seen) {
        texts << box.text;
        EXPECT_EQ(box.caption, caption) << box.text.toStdString();
        EXPECT_TRUE(box.beneath.isEmpty()) << box.text.toStdString() << " came above "
                                           << box.beneath.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(box.fitFault.isEmpty()) << box.text.toStdString() << ": " << box.fitFault.toStdString();
    }
    EXPECT_EQ(texts, expected) << seenText(boxes.seen);
    EXPECT_EQ(transport.to.join(u',').toStdString(), "albers@example.org,brandt@example.org");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// "Anfangssaldo" on "Bankbuchungen": the hint stands below the field as soon
// as it has the focus, and "1.000,50" typed at 150 ms a key lands whole; no
// box takes a key.
TEST_F(WindowBoxesTest, TheStartBalanceHintTakesNoKey)
{
    start();
    auto* bookings = window->findChild<billing::BankBookingsPage*>();
    ASSERT_NE(bookings, nullptr);
    showPageOf(bookings);
    QLineEdit* field = bookings->ED_StartSaldo;
    ASSERT_TRUE(field->isVisible());
    test::RealBoxes boxes([](QWidget*, const SeenBox&) {});  // a box stays until the typing is done

    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), field);
    auto* hint = bookings->findChild<QLabel*>(QStringLiteral("LB_StartSaldoHint"));
    EXPECT_TRUE(hint && hint->isVisible());

    // Keys go where the focus is, one every 150 ms, whatever opens meanwhile.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    const QString typed = QStringLiteral("1.000,50");
    int next = 0;
    bool done = false;
    std::function<void()> key = [&] {
        if (next == typed.size()) {
            done = true;
            if (QWidget* box = QApplication::activeModalWidget())
                ClickButton(box, QMessageBox::Ok);
            return;
        }
        const char c = typed.at(next++).toLatin1();
        QTimer::singleShot(150, key);
        QTest::keyClick(QApplication::focusWidget(), c);
    };
    QTimer::singleShot(0, key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    QApplication::processEvents();

    EXPECT_EQ(field->text(), typed);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(boxes.seen.isEmpty()) << seenText(boxes.seen);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("Tragen Sie bitte manuell hier den Anfangssaldo aus Ihrem Bankbeleg ein !"));
    // Beside the field, not over it.
    EXPECT_GE(hint->pos().y(), field->mapToGlobal(QPoint(0, field->height())).y());

    // Gone with the focus.
    QTest::mouseClick(bookings->CB_ZEingang, Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
}

// "senden" on a mail without sender, in a new office: the message names the
// page and the rows to fill in, and they are there under those names.
TEST_F(WindowBoxesTest, AMailWithoutSenderSaysWhereToEnterIt)
{
    start();
    auto* page = window->findChild<mail::MailPage*>();
    ASSERT_NE(page, nullptr);
    showPageOf(page);
    QTest::mouseClick(page->DBE_EmailReceiver, Qt::LeftButton);
    QTest::keyClicks(page->DBE_EmailReceiver, QStringLiteral("kunde@example.org"));
    ASSERT_TRUE(page->DBEdit169->text().isEmpty());
    test::RealBoxes boxes([](QWidget* box, const SeenBox&) { ClickButton(box, QMessageBox::Ok); });
    QTest::mouseClick(page->BitBtn4, Qt::LeftButton);
    ASSERT_EQ(boxes.seen.size(), 1) << seenText(boxes.seen);
    EXPECT_EQ(boxes.seen[0].text,
              QStringLiteral("Die Nachricht kann nicht versendet werden: Es ist kein Absender (Von) eingetragen. "
                             "Tragen Sie ihn unter Konfiguration › Email-Account ein (\"Postfach Gutachten\" / "
                             "\"Postfach Buchhaltung\")."));
    EXPECT_TRUE(boxes.seen[0].fitFault.isEmpty()) << boxes.seen[0].fitFault.toStdString();

    // Konfiguration › Email-Account, with both rows.
    EXPECT_TRUE(tabTexts(window->PageControl1).contains(QStringLiteral("Konfiguration")));
    auto* config = window->page(QStringLiteral("TBS_Konfiguration"))->findChild<QTabWidget*>(QStringLiteral("PC_Konfiguration"));
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(tabTexts(config).contains(QStringLiteral("Email-Account")));
    auto* accounts = config->findChild<QTableView*>(QStringLiteral("DBGrid19"));
    ASSERT_NE(accounts, nullptr);
    showPageOf(accounts);
    QStringList labels;
    for (int row = 0; row < accounts->model()->rowCount(); ++row)
        labels << accounts->model()->index(row, 0).data().toString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Postfach Gutachten"))) << labels.join(u',').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Postfach Buchhaltung"))) << labels.join(u',').toStdString();
}

// A mail of the form that names no report, sent from GA000001's page while a
// queued call (a search's result, a timer) makes GA000002 current: the log,
// like the history and the stamps, keeps the report the mail was sent from.
TEST_F(WindowBoxesTest, TheMailLogKeepsTheReportTakenBeforeTheSend)
{
    test::AddSampleOffice(base.mainDb());
    db::Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Email_AST) VALUES "
                           "(1, 'Albers', 'albers@example.org'), (2, 'Brandt', 'brandt@example.org')"));
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000001', 1), ('GA000002', 2)"));
    QFile attachment(QDir(base.root()).filePath(QStringLiteral("Sender.txt")));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("Absenderangaben\n");
    attachment.close();
    // A mail kept in the form without a report of its own.
    db.exec(QStringLiteral("INSERT INTO EmailSentTemp (Von, An, subject, body) VALUES ('gutachten@sv-berger.example', "
                           "'albers@example.org', 'Ihr Termin', 'Guten Tag')"));
    start();
    connectMail();
    core::Session& session = window->session();
    core::SetCurrentReport(session, QStringLiteral("GA000001"), 1);
    ASSERT_EQ(core::CurrentReportNumber(session), QStringLiteral("GA000001"));
    transport.whileSending = [&session] {
        QTimer::singleShot(0, [&session] { core::SetCurrentReport(session, QStringLiteral("GA000002"), 2); });
    };
    auto* page = window->findChild<mail::MailPage*>();
    ASSERT_NE(page, nullptr);
    showPageOf(page);
    ASSERT_EQ(page->DBE_EmailReceiver->text(), QStringLiteral("albers@example.org"));
    test::RealBoxes boxes([](QWidget* box, const SeenBox&) { ClickButton(box, QMessageBox::Ok); });
    QTest::mouseClick(page->BitBtn4, Qt::LeftButton);
    EXPECT_TRUE(boxes.seen.isEmpty()) << seenText(boxes.seen);
    ASSERT_EQ(transport.to, QStringList{QStringLiteral("albers@example.org")});
    ASSERT_EQ(core::CurrentReportNumber(session), QStringLiteral("GA000002"));  // the queued call ran

    EXPECT_EQ(sql(QStringLiteral("SELECT GROUP_CONCAT(GANr) FROM EmailSent")).toString(), QStringLiteral("GA000001"));
    EXPECT_EQ(sql(QStringLiteral("SELECT GROUP_CONCAT(GutachtenNr) FROM Regulierungsverlauf WHERE Typ = 'Emailversand'"))
                  .toString(),
              QStringLiteral("GA000001"));
    EXPECT_EQ(sql(QStringLiteral("SELECT GANr FROM EmailSentTemp")).toString(), QStringLiteral("GA000001"));
}

}  // namespace
}  // namespace zav::app
