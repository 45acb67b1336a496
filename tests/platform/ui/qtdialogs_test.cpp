#include "platform/db/database.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/qtdialogs.h"
#include "support/scripteddialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using zav::test::ScriptedDialogs;
using namespace zav::ui;

namespace {

// Acts on the modal dialog once the code under test shows it.
class WhenShown {
public:
    explicit WhenShown(std::function<void(QWidget*)> act)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act = std::move(act)] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                m_timer.stop();
                act(modal);
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

TEST(Guard, AnEscapingExceptionEndsTheActionInTheErrorBox)
{
    const struct {
        std::function<void()> action;
        const char* shown;  // nullptr: no box
        bool ranToEnd;
    } cases[] = {
        {[] {}, nullptr, true},
        {[] { throw zav::db::DbError(QStringLiteral("Die Tabelle \"Kunden\" gibt es nicht.")); },
         "Die Tabelle \"Kunden\" gibt es nicht.", false},
        {[] { throw std::runtime_error("'abc' ist kein gültiger Gleitkommawert."); },
         "'abc' ist kein gültiger Gleitkommawert.", false},
        {[] { throw 42; }, "Unbekannter Fehler.", false},
        {[] { throw SessionExit(1); }, nullptr, false},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        if (c.shown)
            dialogs.expectError(QString::fromUtf8(c.shown));
        EXPECT_EQ(guard(dialogs, c.action), c.ranToEnd) << (c.shown ? c.shown : "");
    }
}

TEST(Guard, GuardedConnectionsPassTheSignalArgumentsOrNone)
{
    ScriptedDialogs dialogs;
    QObject sender;
    QString seen;
    connectGuarded(&sender, &QObject::objectNameChanged, &sender, dialogs,
                   [&](const QString& name) { seen = name; });
    connectGuarded(&sender, &QObject::objectNameChanged, &sender, dialogs,
                   [] { throw zav::db::DbError(QStringLiteral("Datenbankfehler: gesperrt")); });
    dialogs.expectError(QStringLiteral("Datenbankfehler: gesperrt"));

    sender.setObjectName(QStringLiteral("BT_SendMail"));

    EXPECT_EQ(seen, QStringLiteral("BT_SendMail"));
}

TEST(Guard, EventHooksRunOnTheirEventsOnlyAndThroughTheGuard)
{
    ScriptedDialogs dialogs;
    QLineEdit edit;
    int runs = 0;
    auto context = std::make_unique<QObject>();
    onEventGuarded(&edit, {QEvent::MouseButtonDblClick, QEvent::KeyRelease}, context.get(), dialogs, [&] {
        if (++runs == 3)
            throw zav::db::DbError(QStringLiteral("Datenbankfehler: gesperrt"));
    });
    QTest::mouseDClick(&edit, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    QTest::mouseClick(&edit, Qt::LeftButton);
    QTest::keyPress(&edit, Qt::Key_A);
    EXPECT_EQ(runs, 1);
    QTest::keyRelease(&edit, Qt::Key_A);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(edit.text(), QStringLiteral("a"));  // the edit still gets its events
    dialogs.expectError(QStringLiteral("Datenbankfehler: gesperrt"));
    QTest::keyClick(&edit, Qt::Key_B);
    dialogs.verify();
    EXPECT_EQ(runs, 3);
    // Its context gone, the hook does nothing.
    context.reset();
    QTest::mouseDClick(&edit, Qt::LeftButton);
    EXPECT_EQ(runs, 3);
}

TEST(QtDialogs, AMessageBoxHasNoIconUnlessAskedAndAnswersByItsButton)
{
    QtDialogs dialogs;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QString text;
    WhenShown answer([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(dialogs.message(QStringLiteral("Kunde <b>löschen</b> ?"), QStringLiteral("??????"), Buttons::YesNo),
              Answer::No);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, QStringLiteral("??????"));
    EXPECT_EQ(text, QStringLiteral("Kunde <b>löschen</b> ?"));
}

TEST(QtDialogs, TheInputBoxGivesTheDefaultTextOnCancel)
{
    QtDialogs dialogs;
    WhenShown answer([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("Meier"));
        dialog->reject();
    });
    EXPECT_EQ(dialogs.inputBox(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                               QStringLiteral("User1")),
              QStringLiteral("User1"));
}

TEST(QtDialogs, AChoiceIsAListThatGivesThePickedPosition)
{
    QtDialogs dialogs;
    bool typeable = true;
    WhenShown answer([&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("ChooseList"));
        ASSERT_NE(list, nullptr);
        typeable = w->findChild<QLineEdit*>() != nullptr;
        list->setCurrentRow(1);
        qobject_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(dialogs.choose(QStringLiteral("Filiale"), QStringLiteral("Bitte wählen"),
                             {QStringLiteral("Nord"), QStringLiteral("Nord"), QStringLiteral("Süd")}),
              std::optional<int>(1));
    EXPECT_FALSE(typeable);
}

// A question's buttons say what they do; the safe one is the default, also
// for Enter and Escape.
TEST(QtDialogs, AQuestionHasItsTwoButtonsAndTheSafeOneIsTheDefault)
{
    QtDialogs dialogs;
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> act;
        Answer answer;
    } cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, Answer::No},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::No},
        {"Abbrechen", [](QMessageBox* box) { box->buttons().value(1)->click(); }, Answer::No},
        {"Trotzdem überschreiben", [](QMessageBox* box) { box->buttons().value(0)->click(); }, Answer::Yes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList buttons;
        QString defaultButton;
        WhenShown answer([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            c.act(box);
        });
        EXPECT_EQ(dialogs.question(QStringLiteral("Das Dokument ist in einem Textprogramm geöffnet."),
                                   QStringLiteral("Gutachten"), QStringLiteral("Trotzdem überschreiben"),
                                   QStringLiteral("Abbrechen"), Icon::Warning),
                  c.answer);
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Trotzdem überschreiben")}));
        EXPECT_EQ(defaultButton, QStringLiteral("Abbrechen"));
    }
}

// Every kind of box wraps a long text and stays within 1024 x 768; the check
// finds a box wider than that and a text cut.
TEST(QtDialogs, EveryBoxWrapsItsTextAndFitsTheSmallestScreen)
{
    const QString path =
        QStringLiteral("/home/buero/ZAV/GA/2026/GA000123 Müller-Lüdenscheidt, Karl-Theodor/Dokumente/GA000123RepBest.docx");
    const QString text = QStringLiteral("Das Dokument ") + path
                         + QStringLiteral(" ist in einem Textprogramm geöffnet. Schließen Sie es dort und versuchen Sie "
                                          "es dann noch einmal: sonst schreibt das Textprogramm beim Speichern die "
                                          "alten Werte zurück.\n\nDas sagt die Sperrdatei ")
                         + path + QStringLiteral(".");
    const QStringList items{QStringLiteral("Nord"), QStringLiteral("Süd")};
    const struct {
        const char* kind;
        std::unique_ptr<QDialog> box;
    } boxes[] = {
        {"message", MakeMessageBox(nullptr, text, QStringLiteral("Gutachten"), Buttons::OkCancel, Icon::Warning)},
        {"question", MakeQuestionBox(nullptr, text, QStringLiteral("Gutachten"), QStringLiteral("Trotzdem überschreiben"),
                                     QStringLiteral("Abbrechen"), Icon::Warning)},
        {"input", MakeInputBox(nullptr, QStringLiteral("Gutachten"), text, path, false)},
        {"choice", MakeChoiceBox(nullptr, QStringLiteral("Gutachten"), text, items, 0)},
        {"error", MakeErrorBox(nullptr, text)},
    };
    for (const auto& b : boxes)
        EXPECT_EQ(BoxFitFault(*b.box), QString()) << b.kind;

    // What the check is for: a text that does not wrap, or is cut.
    QDialog wide;
    auto* layout = new QVBoxLayout(&wide);
    layout->addWidget(new QLabel(text.simplified(), &wide));
    EXPECT_TRUE(BoxFitFault(wide).contains(QStringLiteral("larger than 1024 x 768"))) << BoxFitFault(wide).toStdString();
    QDialog cut;
    auto* label = new QLabel(QStringLiteral("Das Dokument bleibt, wie es ist."), &cut);
    label->setGeometry(0, 0, 40, 20);
    EXPECT_TRUE(BoxFitFault(cut).startsWith(QStringLiteral("text cut"))) << BoxFitFault(cut).toStdString();
}

}  // namespace
