/*
 * Exercises UserInputDialog against the customer table of a session fixture. SetUp seeds two
 * customers, connects the session and shows a host widget named like the request's hostPage, so
 * the box's page lookup finds it. Each test builds an InputBoxRequest, opens it with ShowInputBox
 * beside a caller button, edits the QLineEdits under box.box(), clicks a named button and then
 * reads the rows back through customers(). Save mode 0 appends a row and mode 1 overwrites the
 * current one, judged by the rows each test finds afterwards.
 */
#include "app/userinputdialog.h"

#include "core/inputbox.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using zav::app::UserInputDialog;
using zav::core::InputBoxRequest;
using zav::db::Table;

class InputBoxTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // The rows go in through a separate Database on the file before ConnectDatabase, so the
        // session's table opens with both customers already there.
        zav::db::Database db(session.MainDbFile);
        db.exec("INSERT INTO Kunden (Anrede_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Ort_AST, RecNo) "
                "VALUES ('Herr', 'Müller', 'Berlin', 7), ('Frau', 'Schmidt', 'Bonn', 8)");
        session.ConnectDatabase();
        // Must equal the request's hostPage, since the lookup lambda below returns the host only
        // for this name.
        host.setObjectName("TBS_Kundenliste");
        host.resize(1000, 700);
        caller = new QPushButton("Kunde Neu", &host);
        host.show();
        session.UserInputBoxInstance = &box;
    }

    // The add-customer box, on the first customer.
    InputBoxRequest customerRequest(int saveMode = 0)
    {
        InputBoxRequest r;
        r.rows = {{"Anrede_Anspruchsteller_AST", "Anrede"}, {"Nachname_Anspruchsteller_AST", "Nachname"},
                  {"Ort_AST", "Ort"}};
        r.caption = "Bitte legen Sie den neuen Kunden an";
        r.target = &session.table(zav::db::kCustomers);
        r.targetCommandText = "Kunden";
        // With the default 0 the OK button appends; the edit test passes 1 to write into the
        // current row instead.
        r.saveMode = saveMode;
        r.hostPage = "TBS_Kundenliste";
        return r;
    }

    // The tests index these by row position, so they rely on the edits coming back in the order of
    // the request's rows.
    QList<QLineEdit*> edits() const { return box.box()->findChildren<QLineEdit*>(); }
    QStringList texts() const
    {
        QStringList t;
        for (QLineEdit* e : edits())
            t << e->text();
        return t;
    }
    QPushButton* button(const char* name) const { return box.box()->findChild<QPushButton*>(name); }
    QStringList customers()
    {
        // The coalesce markers tell NULL from an empty string: a missing salutation shows as '-',
        // a missing place or RecNo as 'NULL', while an empty place leaves two spaces, as in "Herr
        // Neumann  NULL".
        QSqlQuery q = session.database().exec(
            "SELECT coalesce(Anrede_Anspruchsteller_AST, '-') || ' ' || Nachname_Anspruchsteller_AST || ' ' || "
            "coalesce(Ort_AST, 'NULL') || ' ' || coalesce(RecNo, 'NULL') FROM Kunden ORDER BY KundenNr");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }

    QWidget host;
    QPushButton* caller = nullptr;
    // Any page name other than the host's yields nullptr.
    UserInputDialog box{dialogs, [this](const QString& name) { return name == host.objectName() ? &host : nullptr; }};
};

TEST_F(InputBoxTest, AppendStartsFromTheCurrentRowAndEndsOnTheNewOne)
{
    // The box opens prefilled from the current (first) row, disables its caller and starts at
    // BoxState 0.
    box.ShowInputBox(customerRequest(), caller);
    ASSERT_TRUE(box.box());
    EXPECT_EQ(box.box()->objectName(), "UserInputBox");
    EXPECT_EQ(box.box()->title(), "Bitte legen Sie den neuen Kunden an");
    EXPECT_EQ(button("Button_OK")->text(), "Speichern");
    EXPECT_EQ(button("Button_NO")->text(), "verwerfen");
    EXPECT_FALSE(button("Button_YES")->isVisible());
    EXPECT_EQ(texts(), QStringList({"Herr", "Müller", "Berlin"}));
    EXPECT_FALSE(caller->isEnabled());
    EXPECT_EQ(box.BoxState, 0);

    edits()[1]->setText("Neumann");
    edits()[2]->setText("");
    button("Button_OK")->click();
    EXPECT_EQ(box.BoxState, 3);
    EXPECT_TRUE(caller->isEnabled());
    // The closed-box check comes after processEvents, so it also holds if the box is removed by a
    // queued deletion.
    QApplication::processEvents();
    EXPECT_FALSE(box.box());
    // An empty edit is an empty text in a text column.
    EXPECT_EQ(customers(), QStringList({"Herr Müller Berlin 7", "Frau Schmidt Bonn 8", "Herr Neumann  NULL"}));
    Table& kunden = session.table(zav::db::kCustomers);
    // The cursor ends on the appended third row, which recNo() reports as 2.
    EXPECT_EQ(kunden.recNo(), 2);
    EXPECT_EQ(kunden.value("Nachname_Anspruchsteller_AST").toString(), "Neumann");
}

TEST_F(InputBoxTest, TypingReplacesThePrefilledTextOfTheFocusedField)
{
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    box.ShowInputBox(customerRequest(), caller);
    // The first field has the focus on opening, by click and by tab alike.
    QApplication::processEvents();
    // Typing "Frau" into the field prefilled with "Herr" yields exactly "Frau", so gaining focus
    // selects the whole prefilled text.
    QTest::keyClicks(edits()[0], "Frau");
    QTest::mouseClick(edits()[2], Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    QTest::keyClicks(edits()[2], "Bonn");
    // Focus set by mouse and then moved by Tab lands on the second field, whose "Müller" the typed
    // "Opel" replaces in the same way.
    edits()[0]->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edits()[0], Qt::Key_Tab);
    QApplication::processEvents();
    QTest::keyClicks(edits()[1], "Opel");
    EXPECT_EQ(texts(), QStringList({"Frau", "Opel", "Bonn"}));
    button("Button_OK")->click();
    EXPECT_EQ(customers().last(), "Frau Opel Bonn NULL");
}

TEST_F(InputBoxTest, EditChangesTheCurrentRowAndEmptyMeansNullForNumbers)
{
    // Moving to the second customer first makes the box prefill Schmidt, and saveMode 1 writes
    // back into that row.
    session.table(zav::db::kCustomers).next();
    InputBoxRequest r = customerRequest(1);
    r.rows.append(zav::core::InputBoxRow{"RecNo", "Nummer"});
    box.ShowInputBox(r, caller);
    EXPECT_EQ(texts(), QStringList({"Frau", "Schmidt", "Bonn", "8"}));
    edits()[2]->setText("Köln");
    // A blank in the numeric RecNo column is stored as NULL, unlike the empty text column in the
    // append test.
    edits()[3]->setText(" ");
    button("Button_OK")->click();
    EXPECT_EQ(customers(), QStringList({"Herr Müller Berlin 7", "Frau Schmidt Köln NULL"}));
}

TEST_F(InputBoxTest, DiscardWritesNothingAndARowWithoutColumnIsShownOnly)
{
    InputBoxRequest r = customerRequest();
    // A row with an empty column name still gets a label and an empty edit, but its text is never
    // saved.
    r.rows.insert(1, zav::core::InputBoxRow{"", "Hinweis"});
    box.ShowInputBox(r, caller);
    EXPECT_EQ(texts(), QStringList({"Herr", "", "Müller", "Berlin"}));
    QStringList labels;
    for (QLabel* l : box.box()->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_EQ(labels, QStringList({"Anrede", "Hinweis", "Nachname", "Ort"}));
    edits()[1]->setText("nirgends gespeichert");
    button("Button_NO")->click();
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_EQ(customers(), QStringList({"Herr Müller Berlin 7", "Frau Schmidt Bonn 8"}));

    // The same request opens again; because of the extra row, index 2 is now the surname edit.
    box.ShowInputBox(r, caller);
    edits()[2]->setText("Weber");
    button("Button_OK")->click();
    EXPECT_EQ(customers().last(), "Herr Weber Berlin NULL");
}

TEST_F(InputBoxTest, HeightFollowsTheRows)
{
    // Eight rows give a height of 500 and two rows 200, with the width fixed at 800 either way.
    for (const auto& [rows, height] : {std::pair{8, 500}, {2, 200}}) {
        InputBoxRequest r = customerRequest();
        r.rows.clear();
        for (int i = 0; i < rows; ++i)
            r.rows.append(zav::core::InputBoxRow{"Ort_AST", QStringLiteral("Zeile %1").arg(i)});
        box.ShowInputBox(r, caller);
        EXPECT_EQ(box.box()->height(), height) << rows;
        EXPECT_EQ(box.box()->width(), 800);
    }
    // Closes the last box as the discard button would.
    box.ButtonNoClick();
}

TEST_F(InputBoxTest, AFailingSaveClosesTheBoxAndWritesNothing)
{
    InputBoxRequest r = customerRequest();
    r.rows.append(zav::core::InputBoxRow{"RecNo", "Nummer"});
    box.ShowInputBox(r, caller);
    edits()[1]->setText("Neu");
    // "abc" cannot be stored in the numeric RecNo column, so the save fails with the expected
    // error.
    edits()[3]->setText("abc");
    dialogs.expectError("\"abc\" ist kein gültiger Wert für das Feld \"RecNo\".");
    button("Button_OK")->click();
    EXPECT_TRUE(caller->isEnabled());
    QApplication::processEvents();
    EXPECT_FALSE(box.box());
    EXPECT_EQ(customers(), QStringList({"Herr Müller Berlin 7", "Frau Schmidt Bonn 8"}));
    // After the failure the table is back in Browse, not left in an insert state.
    EXPECT_EQ(session.table(zav::db::kCustomers).state(), Table::State::Browse);

    // A column the table lacks fails alike.
    r.rows.append(zav::core::InputBoxRow{"Gibtsnicht", "Falsch"});
    box.ShowInputBox(r, caller);
    dialogs.expectError("Das Feld \"Gibtsnicht\" gibt es in der Tabelle \"Kunden\" nicht.");
    button("Button_OK")->click();
    EXPECT_TRUE(caller->isEnabled());
    EXPECT_EQ(customers().size(), 2);
}

TEST_F(InputBoxTest, SecretsAreNeverShown)
{
    zav::db::Table& system = session.system();
    session.database().exec("INSERT INTO System (Feld, Typ, WertText, Label) VALUES ('EmailPW1', 'Email', 'geheim', "
                            "'Passwort')");
    system.reopen();
    // Locating the secret row makes it the current row that the saveMode 1 request targets.
    ASSERT_TRUE(system.locate("Feld", "EmailPW1"));
    InputBoxRequest r;
    r.rows = {{"WertText", "Wert"}, {"Label", "Beschreibung"}};
    r.caption = "Ändern Word-Datei-Vorlage";
    r.target = &system;
    r.targetCommandText = "system";
    r.saveMode = 1;
    r.hostPage = "TBS_Kundenliste";
    // InputBoxFields already yields no fields for the secret row, and the box shown afterwards has
    // no edit.
    EXPECT_TRUE(zav::core::InputBoxFields(r).isEmpty());
    box.ShowInputBox(r, caller);
    EXPECT_TRUE(edits().isEmpty());
    box.ButtonNoClick();
}

}  // namespace
