/*
 * Builds the page "Versicherung" and sends its events to casefile/insurers. Two forms of line
 * edits sit side by side. The left form edits claim columns of the current report row. The right
 * form edits the current entry of the insurance list, with a remark memo and the search edit.
 * Under them are the "Neu" and delete buttons and a read-only grid of the same list, so grid,
 * forms and memo all work on one table. The show event, the search edit's text and both buttons
 * each reach one handler through the dialogs' guard, and each handler forwards to one routine.
 */
#include "insurancepage.h"

#include "casefile/insurers.h"
#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::casefile {

namespace {

using Column = ui::TableModel::Column;

// Columns of the reports table, each with a field and a label. The field names contain no blanks,
// so each edit's object name is "DBEdit_GA_" followed by the field unchanged.
const QList<Column> kClaimEdits = {
    {"Schadennummer", "Schadennummer"},
    {"Versicherungsnummer", "Versicherungsnummer"},
    {"Amtliches_Kennzeichen_VN", "Amtliches Kennzeichen VN"},
    {"Versicherungsfall", "Vesicherungsfall"},
    {"Email_Versicherung", "Email Versicherung"},
    {"Tel_Versicherung", "Telefon Versicherung"},
    {"Versicherung", "Versicherung"},
};

// Columns of the insurance list edited in the right form. Blanks are dropped in the object names,
// so "Strasse VG" gives "DBEdit_VG_StrasseVG".
const QList<Column> kEntryEdits = {
    {"Versicherung", "Versicherung"},      {"Strasse VG", "Strasse"},
    {"Hausnummer VG", "Nr"},               {"Postleitzahl VG", "Postleitzahl"},
    {"Ort VG", "Ort"},                     {"Telefonnummer VG", "Telefon"},
    {"EmailAdresse VG", "Email"},          {"Vorname Kontaktperson", "Vorname"},
    {"Nachname Kontaktperson", "Nachname"},
};

// Grid columns of the insurance list in display order, each field paired with its header title.
const QList<Column> kListColumns = {
    {"ID", ""},
    {"Versicherung", ""},
    {"Strasse VG", "Strasse"},
    {"Hausnummer VG", "Nr"},
    {"Postleitzahl VG", "PLZ"},
    {"Ort VG", "Ort "},
    {"Telefonnummer VG", "Telefon"},
    {"EmailAdresse VG", "Email"},
    {"Vorname Kontaktperson", "Vorname"},
    {"Nachname Kontaktperson", "Nachname "},
    {"Bemerkung", ""},
};

// Edits bound to `table`; object names "<prefix><column without blanks>".
QFormLayout* boundForm(db::Table& table, ui::Dialogs& dialogs, const QList<Column>& columns, const QString& prefix,
                       QWidget* parent)
{
    auto* form = new QFormLayout;
    for (const Column& c : columns) {
        auto* edit = new QLineEdit(parent);
        // The field is copied before the blanks are removed, because QString::remove changes the
        // string in place and the column entry is const.
        edit->setObjectName(prefix + QString(c.field).remove(u' '));
        new ui::FieldBinding(table, c.field, edit, dialogs);
        // Rows appear in list order, labelled with the column's title.
        form->addRow(c.title, edit);
    }
    return form;
}

}  // namespace

InsurancePage::InsurancePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("InsurancePage"));
    db::Table& list = session.table(db::kInsurers);

    SearchAssurance = new QLineEdit(this);
    SearchAssurance->setObjectName(QStringLiteral("SearchAssurance"));
    BBT_AddAssurance = new QPushButton(QStringLiteral("Neu"), this);
    BBT_AddAssurance->setObjectName(QStringLiteral("BBT_AddAssurance"));
    BBT_DeleteAssurance = new QPushButton(this);
    BBT_DeleteAssurance->setObjectName(QStringLiteral("BBT_DeleteAssurance"));
    BBT_DeleteAssurance->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    DBGrid_Versicherungen = new QTableView(this);
    DBGrid_Versicherungen->setObjectName(QStringLiteral("DBGrid_Versicherungen"));
    // The grid only shows and selects rows; the list is changed through the bound edits and the
    // two buttons.
    DBGrid_Versicherungen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid_Versicherungen->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid_Versicherungen->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* model = new ui::TableModel(list, dialogs, this);
    model->setColumns(kListColumns);
    model->bindSelection(DBGrid_Versicherungen);

    auto* remark = new QPlainTextEdit(this);
    remark->setObjectName(QStringLiteral("DBMemo_Bemerkung"));
    // The remark memo is bound to the same insurance list as the right form and is added under its
    // edits.
    new ui::FieldBinding(list, QStringLiteral("Bemerkung"), remark, dialogs);
    QFormLayout* entry = boundForm(list, dialogs, kEntryEdits, QStringLiteral("DBEdit_VG_"), this);
    entry->addRow(QStringLiteral("Bemerkung"), remark);
    // The search edit is not bound to a column; its text only drives the list's filter through
    // SearchAssuranceChange.
    entry->addRow(QStringLiteral("Suche Versicherung"), SearchAssurance);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBT_AddAssurance);
    buttons->addWidget(BBT_DeleteAssurance);
    buttons->addStretch(1);
    auto* forms = new QHBoxLayout;
    // This form is bound to the reports table, so its edits change the current report and not the
    // insurance entry.
    forms->addLayout(boundForm(session.table(db::kReports), dialogs, kClaimEdits,
                               QStringLiteral("DBEdit_GA_"), this));
    forms->addLayout(entry);
    auto* layout = new QVBoxLayout(this);
    // The forms shrink to what their edits need before the list does.
    layout->addLayout(forms, 1);
    layout->addLayout(buttons);
    // The grid gets stretch 2 against the forms' 1, so of any extra height it takes two thirds.
    layout->addWidget(DBGrid_Versicherungen, 2);

    // All three signals run their handler through connectGuarded with the page's dialogs. Each
    // lambda calls a member, so the connections are made with this page as context.
    ui::connectGuarded(SearchAssurance, &QLineEdit::textChanged, this, dialogs, [this] { SearchAssuranceChange(); });
    ui::connectGuarded(BBT_AddAssurance, &QPushButton::clicked, this, dialogs, [this] { BBT_AddAssuranceClick(); });
    ui::connectGuarded(BBT_DeleteAssurance, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_DeleteAssuranceClick(); });
}

void InsurancePage::showEvent(QShowEvent* event)
{
    // The base class handles the show event first; then the handler runs under the same guard as
    // the connected signals.
    QWidget::showEvent(event);
    ui::guard(m_dialogs, [this] { TBS_VersicherungShow(); });
}

void InsurancePage::TBS_VersicherungShow()
{
    // Narrows the list to the current report's insurer each time the page becomes visible.
    casefile::ShowReportInsurer(m_session);
}

void InsurancePage::SearchAssuranceChange()
{
    // The count of listed entries that SearchInsurers returns is not used here.
    casefile::SearchInsurers(m_session, SearchAssurance->text());
}

void InsurancePage::BBT_AddAssuranceClick()
{
    // Appends the entry and asks for its name in one step.
    casefile::AddInsurer(m_session);
}

void InsurancePage::BBT_DeleteAssuranceClick()
{
    // The result of DeleteInsurer is not used; the question and the deletion happen inside it.
    casefile::DeleteInsurer(m_session);
}

}  // namespace zav::casefile
