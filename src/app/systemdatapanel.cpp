/*
 * Builds the admin page "System": a grid over the session's `System` table, line edits bound to
 * fields of its current row, a `Typ` filter, two scramble tools and two password forms. The grid
 * model, the field bindings and every handler work on the same `System` table, so they all follow
 * its current row. The row whose `Feld` is kAdminPasswordFeld is hidden in the grid, and the bound
 * edits and the first scramble tool also hide it while it is current. Both password forms go
 * through newPassword, which clears the typed passwords before anything is saved. The filter combo
 * stays empty until ReadSystemTypList is called.
 */
#include "systemdatapanel.h"

#include "core/adminlock.h"
#include "app/login.h"
#include "core/passwordhash.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

}  // namespace

SystemDataPanel::SystemDataPanel(Session& session) : m_session(session)
{
    setObjectName(QStringLiteral("System"));
    // `uni` is the one table behind the grid model, the four field bindings, onHiddenRow and the
    // filter handlers.
    db::Table& uni = m_session.system();

    DBGrid27 = ui::MakeNamed<QTableView>(QStringLiteral("DBGrid27"));
    m_systemModel = new ui::TableModel(uni, m_session.dialogs(), this);
    m_systemModel->setColumns({{QStringLiteral("Feld"), {}},
                               {QStringLiteral("WertText"), QStringLiteral("Wert")},
                               {QStringLiteral("Label"), QStringLiteral("Beschreibung")},
                               {QStringLiteral("WertInteger"), QStringLiteral("Zahl")},
                               {QStringLiteral("Typ"), {}}});
    // The administrator password's hash is nobody's to read or change here.
    m_systemModel->hideRowsWhere(QStringLiteral("Feld"), core::kAdminPasswordFeld);
    m_systemModel->bindSelection(DBGrid27);

    // Data fields of the current row.
    auto* fields = new QFormLayout;
    // Each pair is a table field and its form caption; the edit is named "DBE_" plus the field,
    // e.g. DBE_WertText.
    for (const auto& [field, caption] : {std::pair{QStringLiteral("Feld"), QStringLiteral("Feld")},
                                         std::pair{QStringLiteral("WertText"), QStringLiteral("Wert")},
                                         std::pair{QStringLiteral("Beschreibung"), QStringLiteral("Beschreibung")},
                                         std::pair{QStringLiteral("Label"), QStringLiteral("Label")}}) {
        auto* edit = ui::MakeNamed<QLineEdit>(QStringLiteral("DBE_") + field);
        auto* binding = new ui::FieldBinding(uni, field, edit, m_session.dialogs());
        // The grid hiding the row is not enough, because the binding reads whatever row is
        // current; this predicate is checked so the admin password's value is hidden in these
        // edits too.
        binding->setHiddenWhen([this] { return onHiddenRow(); });
        fields->addRow(caption + QStringLiteral(":"), edit);
    }

    Button36 = ui::MakeButton(QStringLiteral("Button36"), QStringLiteral("Filter Off"));
    CB_FilterSysData = ui::MakeNamed<QComboBox>(QStringLiteral("CB_FilterSysData"));
    CB_FilterSysData->setPlaceholderText(QStringLiteral("Filter"));
    CB_FilterSysData->setMinimumContentsLength(20);
    BBT_ReadSystemDataTyp = ui::MakeButton(QStringLiteral("BBT_ReadSystemDataTyp"), QStringLiteral("ReadSystemDataTyp"));
    Memo14 = ui::MakeNamed<QPlainTextEdit>(QStringLiteral("Memo14"));
    BitBtn5 = ui::MakeButton(QStringLiteral("BitBtn5"), QStringLiteral("Wert umwandeln"));
    Edit11 = ui::MakeNamed<QLineEdit>(QStringLiteral("Edit11"));
    BitBtn36 = ui::MakeButton(QStringLiteral("BitBtn36"), QStringLiteral("Text umwandeln"));
    Edit14 = ui::MakeNamed<QLineEdit>(QStringLiteral("Edit14"));

    ED_NeuesPasswort = ui::MakeNamed<QLineEdit>(QStringLiteral("ED_NeuesPasswort"));
    ED_NeuesPasswort2 = ui::MakeNamed<QLineEdit>(QStringLiteral("ED_NeuesPasswort2"));
    // Both entries echo as password characters, so a typing error shows only when newPassword
    // compares them.
    for (QLineEdit* edit : {ED_NeuesPasswort, ED_NeuesPasswort2})
        edit->setEchoMode(QLineEdit::Password);
    BBT_PasswortAendern = ui::MakeButton(QStringLiteral("BBT_PasswortAendern"), QStringLiteral("Passwort ändern"));
    auto* passwordBox =
        ui::MakeNamed<QGroupBox>(QStringLiteral("GB_AdminPasswort"), QStringLiteral("Administrator-Passwort"));
    auto* passwordForm = new QFormLayout(passwordBox);
    passwordForm->addRow(QStringLiteral("Neues Passwort:"), ED_NeuesPasswort);
    passwordForm->addRow(QStringLiteral("Wiederholung:"), ED_NeuesPasswort2);
    passwordForm->addRow(BBT_PasswortAendern);

    ED_BenutzerName = ui::MakeNamed<QLineEdit>(QStringLiteral("ED_BenutzerName"));
    ED_BenutzerPasswort = ui::MakeNamed<QLineEdit>(QStringLiteral("ED_BenutzerPasswort"));
    ED_BenutzerPasswort2 = ui::MakeNamed<QLineEdit>(QStringLiteral("ED_BenutzerPasswort2"));
    for (QLineEdit* edit : {ED_BenutzerPasswort, ED_BenutzerPasswort2})
        edit->setEchoMode(QLineEdit::Password);
    BBT_BenutzerPasswort = ui::MakeButton(QStringLiteral("BBT_BenutzerPasswort"), QStringLiteral("Passwort setzen"));
    auto* userBox = ui::MakeNamed<QGroupBox>(QStringLiteral("GB_BenutzerPasswort"), QStringLiteral("Benutzer-Passwort"));
    auto* userForm = new QFormLayout(userBox);
    userForm->addRow(QStringLiteral("Benutzer:"), ED_BenutzerName);
    userForm->addRow(QStringLiteral("Neues Passwort:"), ED_BenutzerPasswort);
    userForm->addRow(QStringLiteral("Wiederholung:"), ED_BenutzerPasswort2);
    userForm->addRow(BBT_BenutzerPasswort);
    // The new-user button sits in the user form because, after a user is added,
    // BBT_BenutzerNeuClick puts the name into ED_BenutzerName for the password that follows.
    BBT_BenutzerNeu = ui::MakeButton(QStringLiteral("BBT_BenutzerNeu"), QStringLiteral("Benutzer anlegen"));
    userForm->addRow(BBT_BenutzerNeu);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(CB_FilterSysData);
    filterRow->addWidget(Button36);
    filterRow->addStretch(1);

    auto* tools = new QGridLayout;
    tools->addWidget(BBT_ReadSystemDataTyp, 0, 0);
    tools->addWidget(Memo14, 1, 0, 1, 2);
    tools->addWidget(BitBtn5, 2, 0);
    tools->addWidget(Edit11, 2, 1);
    tools->addWidget(BitBtn36, 3, 0);
    tools->addWidget(Edit14, 3, 1);

    auto* side = new QVBoxLayout;
    side->addLayout(tools);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(DBGrid27, 1);
    top->addLayout(side);

    // The fields of the current row and the two password forms share the bottom row.
    auto* bottom = new QHBoxLayout;
    // Stretch 1 gives the field edits all spare width; the two password boxes keep their preferred
    // size.
    bottom->addLayout(fields, 1);
    bottom->addWidget(passwordBox);
    bottom->addWidget(userBox);

    // Built with `this` as parent, this layout becomes the panel's layout, and every widget added
    // below it is reparented to the panel.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    ui::Dialogs& dialogs = m_session.dialogs();
    ui::connectGuarded(Button36, &QPushButton::clicked, this, dialogs, [this] { BT_Filter_Off_SYSDATClick(); });
    // `activated` fires only on a choice by the user, even when the same `Typ` is chosen again;
    // filling the combo from code does not filter.
    ui::connectGuarded(CB_FilterSysData, &QComboBox::activated, this, dialogs, [this] { CB_FilterSysDataChange(); });
    ui::connectGuarded(BBT_ReadSystemDataTyp, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_ReadSystemDataTypClick(); });
    ui::connectGuarded(BitBtn5, &QPushButton::clicked, this, dialogs, [this] { BitBtn5Click(); });
    ui::connectGuarded(BitBtn36, &QPushButton::clicked, this, dialogs, [this] { BitBtn36Click(); });
    ui::connectGuarded(BBT_PasswortAendern, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_PasswortAendernClick(); });
    ui::connectGuarded(BBT_BenutzerPasswort, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_BenutzerPasswortClick(); });
    ui::connectGuarded(BBT_BenutzerNeu, &QPushButton::clicked, this, dialogs, [this] { BBT_BenutzerNeuClick(); });
}


void SystemDataPanel::ReadSystemTypList()
{
    // The items are appended to what the combo already holds; nothing is cleared first.
    CB_FilterSysData->addItems(SystemTypList(m_session.system()));
}

void SystemDataPanel::BT_Filter_Off_SYSDATClick()
{
    // Only the table's filter is removed; the combo keeps its chosen text.
    ClearFilterAndCount(m_session.system());
}

void SystemDataPanel::CB_FilterSysDataChange()
{
    // Exact match on `Typ`: only rows whose `Typ` equals the combo's current text stay.
    SetFilterAndCount(m_session.system(),
                      db::Filter::eq(QStringLiteral("Typ"), CB_FilterSysData->currentText()));
}

void SystemDataPanel::BBT_ReadSystemDataTypClick()
{
    // Each call appends after the memo's earlier text, one `Typ` per line.
    for (const QString& typ : SystemTypList(m_session.system()))
        Memo14->appendPlainText(typ);
}

bool SystemDataPanel::onHiddenRow() const
{
    db::Table& uni = m_session.system();
    // With a closed table or a negative recNo the row counts as not hidden, and `Feld` is read
    // only when both checks pass.
    return uni.isOpen() && uni.recNo() >= 0
           && uni.value(QStringLiteral("Feld")).toString() == core::kAdminPasswordFeld;
}

void SystemDataPanel::BitBtn5Click()
{
    // On the administrator password's row Edit11 is emptied, so the scrambled hash is never shown;
    // on any other row it gets the scrambled `WertText` of the current row.
    Edit11->setText(onHiddenRow() ? QString()
                                  : Scramble(SystemFieldText(m_session.system(), QStringLiteral("WertText"))));
}

void SystemDataPanel::BitBtn36Click()
{
    // Scrambles whatever Edit11 holds, whether BitBtn5 filled it or it was typed by hand.
    Edit14->setText(Scramble(Edit11->text()));
}

std::optional<QString> SystemDataPanel::newPassword(QLineEdit* first, QLineEdit* second, const QString& caption)
{
    const QString password = first->text();
    const QString problem = NewPasswordProblem(password, second->text());
    // Both edits are cleared before the check, so after a refusal the password must be typed twice
    // again, and an accepted one leaves no copy in the form.
    first->clear();
    second->clear();
    if (!problem.isEmpty()) {
        m_session.dialogs().message(problem, caption);
        return std::nullopt;
    }
    return password;
}

void SystemDataPanel::BBT_PasswortAendernClick()
{
    const QString caption = QStringLiteral("Passwort ändern");
    const std::optional<QString> password = newPassword(ED_NeuesPasswort, ED_NeuesPasswort2, caption);
    if (!password)
        return;
    // SetAdminPassword's result is not checked; the confirmation follows whenever the call
    // returns.
    SetAdminPassword(m_session, *password);
    m_session.dialogs().message(QStringLiteral("Das Administrator-Passwort wurde geändert."), caption);
}

void SystemDataPanel::BBT_BenutzerPasswortClick()
{
    const QString caption = QStringLiteral("Benutzer-Passwort");
    // The name is read from an edit that is never cleared, so after a refusal or success it stays
    // for the next try.
    const QString name = ED_BenutzerName->text();
    const std::optional<QString> password = newPassword(ED_BenutzerPasswort, ED_BenutzerPasswort2, caption);
    if (!password)
        return;
    // A false result is taken as an unknown name; the typed passwords are already gone by then.
    if (!SetUserPassword(m_session, name, *password)) {
        m_session.dialogs().message(QStringLiteral("Unbekannter Benutzer !"), caption);
        return;
    }
    m_session.dialogs().message(QStringLiteral("Das Passwort des Benutzers ") + name
                                    + QStringLiteral(" wurde gesetzt."),
                                caption);
}

void SystemDataPanel::BBT_BenutzerNeuClick()
{
    const QString caption = QStringLiteral("Benutzer anlegen");
    ui::Dialogs& dialogs = m_session.dialogs();
    const std::optional<QString> name =
        dialogs.input(caption, QStringLiteral("Name des neuen Benutzers (Buchstaben und Ziffern) :"));
    // Cancel (nullopt) and an empty name both end without a message; any further check of the name
    // is AddUser's, which returns a non-empty refusal text.
    if (!name || name->isEmpty())
        return;
    const std::optional<int> rights = dialogs.choose(
        caption, QStringLiteral("Rechte des neuen Benutzers :"),
        {QStringLiteral("alle Seiten"), QStringLiteral("eingeschränkt (ohne Rechnungen und Verwaltung)")}, 0);
    if (!rights)
        return;
    // Choice 0 ("alle Seiten") gives kUserLevel; the only other choice, 1, gives
    // kRestrictedUserLevel.
    const QString refused = AddUser(m_session, *name, *rights == 0 ? kUserLevel : kRestrictedUserLevel);
    if (!refused.isEmpty()) {
        dialogs.message(refused, caption);
        return;
    }
    // Prefills the user form so the password the message asks for goes to the new user.
    ED_BenutzerName->setText(*name);
    dialogs.message(QStringLiteral("Benutzer ") + *name
                        + QStringLiteral(" wurde angelegt. Bitte geben Sie ihm jetzt ein Passwort."),
                    caption);
}

}  // namespace zav::app
