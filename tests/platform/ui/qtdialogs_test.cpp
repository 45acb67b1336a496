/*
 * Tests the guarded-action helpers and the Qt-backed dialogs. The guard tests run plain actions,
 * signal connections and event hooks against ScriptedDialogs, which is told in advance which error
 * text to expect. The QtDialogs tests show real modal dialogs. Each call blocks in its own event
 * loop, so a WhenShown timer, made before the call, polls for the active modal widget and answers
 * it from inside that loop. The box tests build every kind of dialog through the Make* factories
 * and expect BoxFitFault to return an empty string, after proving the check does catch dialogs
 * built to fail.
 */
#include "platform/db/database.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/qtdialogs.h"
#include "support/scripteddialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QItemSelectionModel>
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
    // Construct this before the blocking dialog call: the timer then ticks every 5 ms inside the
    // dialog's own event loop. If no modal ever appears, it keeps polling until the object is
    // destroyed.
    explicit WhenShown(std::function<void(QWidget*)> act)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, act = std::move(act)] {
            // activeModalWidget is null until the dialog is up. Stopping the timer before act
            // keeps a second modal that act might open from being handled again.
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
    // shown is the error text expected in the box, and ranToEnd is what guard must return. Trace:
    // throwing 42, which is no std exception, gives "Unbekannter Fehler."; SessionExit gives false
    // with no box at all.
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
        // A fresh ScriptedDialogs per case keeps one case's expected error from being used up by
        // another.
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
    // Two handlers are bound to the same signal, one taking its QString argument and one taking
    // none; connectGuarded accepts both.
    connectGuarded(&sender, &QObject::objectNameChanged, &sender, dialogs,
                   [&](const QString& name) { seen = name; });
    connectGuarded(&sender, &QObject::objectNameChanged, &sender, dialogs,
                   [] { throw zav::db::DbError(QStringLiteral("Datenbankfehler: gesperrt")); });
    dialogs.expectError(QStringLiteral("Datenbankfehler: gesperrt"));

    // One name change fires both handlers. The throwing one ends in the expected error box, and
    // the other still records the name.
    sender.setObjectName(QStringLiteral("BT_SendMail"));

    EXPECT_EQ(seen, QStringLiteral("BT_SendMail"));
}

TEST(Guard, EventHooksRunOnTheirEventsOnlyAndThroughTheGuard)
{
    ScriptedDialogs dialogs;
    QLineEdit edit;
    int runs = 0;
    auto context = std::make_unique<QObject>();
    // Trace: the double click is run 1; a single click and a key press count for nothing; the key
    // release is run 2; keyClick's release is run 3, which throws into the expected error box.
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
    // The hook only watches the events: the edit still receives them and types its letter.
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
    // Starting from Warning means a NoIcon result can only come from the box itself.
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
    // The text comes before the title, and rich text reaches the box unchanged.
    EXPECT_EQ(dialogs.message(QStringLiteral("Kunde <b>löschen</b> ?"), QStringLiteral("??????"), Buttons::YesNo),
              Answer::No);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, QStringLiteral("??????"));
    EXPECT_EQ(text, QStringLiteral("Kunde <b>löschen</b> ?"));
}

TEST(QtDialogs, TheInputBoxGivesTheDefaultTextOnCancel)
{
    QtDialogs dialogs;
    // The typed "Meier" is discarded on reject, so the caller gets the default text back.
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
    // Starting as true, this turns false only once the dialog is shown to have no line edit, that
    // is, no typing into the choice.
    bool typeable = true;
    WhenShown answer([&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>(QStringLiteral("ChooseList"));
        ASSERT_NE(list, nullptr);
        typeable = w->findChild<QLineEdit*>() != nullptr;
        list->setCurrentRow(1);
        qobject_cast<QDialog*>(w)->accept();
    });
    // The picked position is returned rather than the text, so the two identical "Nord" entries
    // can still be told apart.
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
    // Enter and Escape both answering No shows that "Abbrechen" is both the default button and the
    // escape button.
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
        // Each case gets its own poller, because a WhenShown stops after the first dialog it
        // handles.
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
        // Sorting before the comparison keeps the check independent of the order in which the box
        // lists its buttons.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Trotzdem überschreiben")}));
        EXPECT_EQ(defaultButton, QStringLiteral("Abbrechen"));
    }
}

// Every kind of box wraps a long text and stays within 1024 x 768; the check
// finds a box wider than that and a text cut.
TEST(QtDialogs, EveryBoxWrapsItsTextAndFitsTheSmallestScreen)
{
    // A long path with no break points inside words, used twice in the text, pushes every box
    // toward its widest size.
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
    // An empty string means the box wraps its text and fits 1024 x 768; any other result is the
    // reason and shows as the failure message.
    for (const auto& b : boxes)
        EXPECT_EQ(BoxFitFault(*b.box), QString()) << b.kind;

    // What the check is for: a text that does not wrap, or is cut.
    QDialog wide;
    auto* layout = new QVBoxLayout(&wide);
    // simplified() folds the paragraph break into a space, and a plain QLabel does not wrap, so
    // the text becomes a single line far wider than the screen.
    layout->addWidget(new QLabel(text.simplified(), &wide));
    EXPECT_TRUE(BoxFitFault(wide).contains(QStringLiteral("larger than 1024 x 768"))) << BoxFitFault(wide).toStdString();
    QDialog cut;
    auto* label = new QLabel(QStringLiteral("Das Dokument bleibt, wie es ist."), &cut);
    // A 40 x 20 label is smaller than its text, so the check must report it as cut.
    label->setGeometry(0, 0, 40, 20);
    EXPECT_TRUE(BoxFitFault(cut).startsWith(QStringLiteral("text cut"))) << BoxFitFault(cut).toStdString();
}

// A word wider than a wrapping label is cut at its edge (or broken amid its
// letters) although the label is as high as its text: the check sees it. The
// boxes shorten such a word, so a typed search of 6,000 "<" fits.
TEST(QtDialogs, AWordWiderThanItsLabelIsCutAndEveryBoxShortensIt)
{
    // A run of 6000 identical characters has no point where a line could break.
    const QString typed(6000, u'<');
    QDialog cut;
    auto* layout = new QVBoxLayout(&cut);
    // A word of 300 characters in a label fixed at 300 pixels cannot fit even though the label
    // wraps.
    auto* label = new QLabel(QStringLiteral("Keine Übereinstimmung gefunden mit ") + QString(300, u'<'), &cut);
    label->setWordWrap(true);
    label->setFixedWidth(300);
    layout->addWidget(label);
    EXPECT_TRUE(BoxFitFault(cut).startsWith(QStringLiteral("text cut"))) << BoxFitFault(cut).toStdString();

    const QString caption = QStringLiteral("Keine Übereinstimmung gefunden mit ");
    const QStringList items{typed};
    const struct {
        const char* kind;
        std::unique_ptr<QDialog> box;
    } boxes[] = {
        {"message", MakeMessageBox(nullptr, typed, caption, Buttons::Ok, Icon::None)},
        {"question", MakeQuestionBox(nullptr, QStringLiteral("Wollen Sie den Benutzer ") + typed
                                                  + QStringLiteral(" wirklich anlegen ?"),
                                     QStringLiteral("Anlegen ?"), QStringLiteral("Ja"), QStringLiteral("Nein"),
                                     Icon::None)},
        {"input", MakeInputBox(nullptr, caption, typed, typed, false)},
        {"choice", MakeChoiceBox(nullptr, caption, typed, items, 0)},
        {"error", MakeErrorBox(nullptr, QStringLiteral("Die Datei ") + typed + QStringLiteral(" fehlt."))},
    };
    // Every factory has to shorten the long word before it shows it, or this check would report
    // the text as cut.
    for (const auto& b : boxes)
        EXPECT_EQ(BoxFitFault(*b.box), QString()) << b.kind;
    // A text within the widest word is shown as it is.
    auto plain = MakeMessageBox(nullptr, QStringLiteral("GA000123 <<<<"), caption, Buttons::Ok, Icon::None);
    // Nothing is shortened when no word is too wide.
    EXPECT_EQ(static_cast<QMessageBox*>(plain.get())->text(), QStringLiteral("GA000123 <<<<"));

    // What a box quotes of a typed text: its beginning.
    EXPECT_EQ(Shortened(typed), QString(79, u'<') + QChar(0x2026));
    EXPECT_EQ(Shortened(QStringLiteral("Müller")), QStringLiteral("Müller"));
    // The four UTF-8 bytes become a surrogate pair at positions 79 and 80, so a cut after 79 would
    // split it; Shortened drops the whole pair and keeps 78 letters.
    const QString pairs = QString(78, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("bb");
    EXPECT_EQ(Shortened(pairs), QString(78, u'a') + QChar(0x2026));  // the pair is not split
}

TEST(QtDialogs, TheNameFieldsListOfTypedNames)
{
    const struct {
        const char* typed;
        QStringList names;
    } cases[] = {
        {"Schaden_01.jpg", {"Schaden_01.jpg"}},
        {"\"Schaden_01.jpg\" \"Schaden_02.jpg\"", {"Schaden_01.jpg", "Schaden_02.jpg"}},
        {"\"Schaden 01.jpg\"\"Schaden_02.jpg\"", {"Schaden 01.jpg", "Schaden_02.jpg"}},
        {"\"a.jpg\" \"\" \"b.jpg", {"a.jpg", "b.jpg"}},
        {"  ", {}},
        {"", {}},
    };
    // The cases cover quoted names with and without a space between them, an empty pair of quotes
    // that is dropped, an unclosed last quote that is still taken, and blank input that gives no
    // names.
    for (const auto& c : cases)
        EXPECT_EQ(TypedFileNames(QString::fromUtf8(c.typed)), c.names) << c.typed;
}

// Six names typed into the name field of Qt's file dialog, its list having
// selected only five of them (it follows typing only as far as it has read the
// folder): all six are chosen, in the typed order.
TEST(QtDialogs, EveryNameTypedIntoTheFileDialogIsChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList expected;
    QString typed;
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("Schaden_0%1.jpg").arg(i);
        QFile file(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A few bytes are written so that each file exists and the dialog's list can show it.
        file.write("\xFF\xD8\xFF\xD9");
        expected << QDir(dir.path()).filePath(name);
        typed += u'"' + name + QStringLiteral("\" ");
    }
    QtDialogs dialogs;
    bool acted = false;
    WhenShown act([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(list, nullptr);
        // Waiting until the folder has been read into the list gives the list its full six rows
        // before the name is typed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 6; }, 5000));
        dialog->activateWindow();
        // The dialog must be active, with focus in the name field, for the Return key to reach
        // that field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        name->setFocus();
        ASSERT_TRUE(name->hasFocus());
        name->setText(typed.trimmed());
        // The list lags: one typed file is not selected in it.
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        // Deselecting one row reproduces the lagging list, so all six names can only come from the
        // typed text.
        if (!selected.isEmpty())
            list->selectionModel()->select(selected.last(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        acted = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    const QStringList chosen = dialogs.openFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), dir.path(),
                                                 QStringLiteral("Fahrzeugbilder (*.jpg *.jpeg *.JPG *.JPEG)"));
    EXPECT_TRUE(acted);
    // Full paths in the typed order are expected, even though the list had selected only five of
    // them.
    EXPECT_EQ(chosen, expected) << chosen.join(u',').toStdString();
}

}  // namespace
