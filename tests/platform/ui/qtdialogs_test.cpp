#include "platform/db/database.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/qtdialogs.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

}  // namespace
