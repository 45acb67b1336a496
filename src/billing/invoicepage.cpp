/*
 * Builds the invoice page of a report: fee, reminders, invoice items with their article picker,
 * and the invoice address, with edits bound to the current row of `gafelder1` and two grids on the
 * items and article tables. Resets, current-row changes and posts of the report table all run
 * refresh, which shows the stored net fee, refilters the items and shows their total. The net edit
 * is unbound; m_netTypedFor holds the key of the report the user typed it for, so leaving the edit
 * computes the fee only for that report and refresh does not overwrite the typing. After every
 * successful fee change feeComputed shows the address boxes, drops the typed state and refreshes;
 * the reminder buttons act only after setDocuments.
 */
#include "invoicepage.h"

#include "billing/cashpayment.h"
#include "billing/invoiceitems.h"
#include "billing/invoicereport.h"
#include "billing/postalreminder.h"
#include "billing/reportfee.h"
#include "casefile/reportentrypage.h"
#include "casefile/settlementhistory.h"
#include "core/currentreport.h"
#include "core/invoicenumber.h"
#include "core/session.h"
#include "core/texthelpers.h"
#include "documents/reminderdocument.h"
#include "platform/db/table.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/eventhook.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehooks.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::billing {

namespace {


// `enabled` false marks columns the page computes and the user only reads.
QLineEdit* boundEdit(const char* name, db::Table& table, const QString& field, ui::Dialogs& dialogs,
                     QWidget* parent, bool enabled = true)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    new ui::FieldBinding(table, field, edit, dialogs);
    edit->setEnabled(enabled);
    return edit;
}

// An edit the user types a date or an amount into: shown in its form, and a
// wrong text refused with the entry message, not the database's.
QLineEdit* typedEdit(const char* name, db::Table& table, const QString& field, casefile::EntryKind kind,
                     const core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // Binds the edit and sets its entry kind through the same binding.
    casefile::SetEntryFormat(*new ui::FieldBinding(table, field, edit, dialogs), kind, session);
    return edit;
}

}  // namespace

InvoicePage::InvoicePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("InvoicePage"));
    auto* layout = new QHBoxLayout(this);
    auto* feeColumn = new QVBoxLayout;
    feeColumn->addWidget(buildFee());
    feeColumn->addWidget(buildReminders());
    feeColumn->addStretch(1);
    layout->addLayout(feeColumn);
    layout->addWidget(buildItems(), 1);
    layout->addWidget(buildAddress());

    db::Table& report = m_session.table(db::kReports);
    // A reload, a new current report and a post of the current one all redraw the page from the
    // report.
    connect(&report, &db::Table::rowsReset, this, [this] { refresh(); });
    connect(&report, &db::Table::currentRowChanged, this, [this] { refresh(); });
    connect(&report, &db::Table::rowChanged, this, [this] { refresh(); });
    // The grid posts its edit first; the fee follows once the post is done.
    connect(&m_session.table(db::kInvoiceItems), &db::Table::rowChanged, this,
            [this] { ui::guard(m_dialogs, [this] { itemEdited(); }); }, Qt::QueuedConnection);
    // Fills the page from whatever report is current when it is built.
    refresh();
}

QWidget* InvoicePage::buildFee()
{
    db::Table& report = m_session.table(db::kReports);
    auto* box = new QGroupBox(QStringLiteral("Honorar"), this);
    auto* form = new QFormLayout(box);

    // Not bound: leaving it computes the fee from the typed net amount, which
    // then stores it; a binding would store the text on its own first.
    DBE_Nettobetrag = new QLineEdit(box);
    DBE_Nettobetrag->setObjectName(QStringLiteral("DBE_Nettobetrag"));
    // Computed by the fee calculation, so the edit is both disabled and read-only.
    DBE_Bruttobetrag = boundEdit("DBE_Bruttobetrag", report, QStringLiteral("Gebuehr_Brutto"), m_dialogs, box, false);
    DBE_Bruttobetrag->setReadOnly(true);
    DBEdit96 = boundEdit("DBEdit96", report, QStringLiteral("Gebuehr_Steuer"), m_dialogs, box, false);
    DBEdit95 = boundEdit("DBEdit95", report, QStringLiteral("Feld3"), m_dialogs, box, false);
    // Starts at 0.00 and is set by refresh to the items' total.
    LB_NBK_Betrag = ui::MakePlainLabel(QStringLiteral("0.00"), box, "LB_NBK_Betrag");
    // Claim, payment and payment date are typed by the user and checked as money or date.
    DBEdit115 = typedEdit("DBEdit115", report, QStringLiteral("Forderung"), casefile::EntryKind::Money, m_session, m_dialogs, box);
    DBEdit114 = typedEdit("DBEdit114", report, QStringLiteral("Zahlungseingang"), casefile::EntryKind::Money, m_session, m_dialogs, box);
    DBEdit116 = typedEdit("DBEdit116", report, QStringLiteral("Datum_ZE"), casefile::EntryKind::Date, m_session, m_dialogs, box);
    DBCheckBox1 = ui::MakeNamed<QCheckBox>(QStringLiteral("DBCheckBox1"), QStringLiteral("Bezahlt"), box);
    // The box edits `Zahlunsstatus` of the current report directly.
    new ui::FieldBinding(report, QStringLiteral("Zahlunsstatus"), DBCheckBox1, m_dialogs);
    BitBtn13 = ui::MakeButton("BitBtn13", QStringLiteral("Rechnung nach HUK-Tabelle"), box);
    BT_Payed = ui::MakeButton("BT_Payed", QStringLiteral("Zahlungseingang  manuell verbuchen"), box);
    BT_Payed->hide();  // the administration shows it

    form->addRow(QStringLiteral("Nettobetrag"), DBE_Nettobetrag);
    form->addRow(QStringLiteral("Nebenkosten"), LB_NBK_Betrag);
    form->addRow(QStringLiteral("Nettob gesamt"), DBEdit95);
    form->addRow(QStringLiteral("MwSt."), DBEdit96);
    form->addRow(QStringLiteral("Bruttobetrag"), DBE_Bruttobetrag);
    form->addRow(QStringLiteral("Offener Betrag"), DBEdit115);
    form->addRow(QStringLiteral("Zahlungseingang"), DBEdit114);
    form->addRow(QStringLiteral("Datum Zahlungseingang"), DBEdit116);
    form->addRow(DBCheckBox1);
    form->addRow(BitBtn13);
    form->addRow(BT_Payed);

    // What the user types belongs to the report it was typed for.
    connect(DBE_Nettobetrag, &QLineEdit::textEdited, this, [this] {
        // textEdited fires only on the user's typing, not on showNet's setText, so only real
        // typing claims the edit for a report.
        m_netTypedFor = currentReportKey();
    });
    // editingFinished also fires when focus leaves; DBE_NettobetragExit decides whether anything
    // was typed.
    ui::connectGuarded(DBE_Nettobetrag, &QLineEdit::editingFinished, this, m_dialogs,
                       [this] { DBE_NettobetragExit(); });
    ui::connectGuarded(BitBtn13, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn13Click(); });
    ui::connectGuarded(BT_Payed, &QPushButton::clicked, this, m_dialogs, [this] { BT_PayedClick(); });
    return box;
}

InvoicePage::~InvoicePage() = default;

void InvoicePage::setDocuments(shell::Desktop& desktop, std::unique_ptr<casefile::StatementDocumentMaker> maker)
{
    // Stored for the reminder buttons; until this is called m_desktop and m_letters are null and
    // both buttons do nothing.
    m_desktop = &desktop;
    m_letters = std::move(maker);
}

QWidget* InvoicePage::buildReminders()
{
    db::Table& report = m_session.table(db::kReports);
    auto* box = new QGroupBox(QStringLiteral("Mahnungen"), this);
    auto* form = new QFormLayout(box);
    // The three reminder dates are typed as dates.
    DBEdit179 = typedEdit("DBEdit179", report, QStringLiteral("Mahndatum1"), casefile::EntryKind::Date, m_session, m_dialogs, box);
    DBEdit180 = typedEdit("DBEdit180", report, QStringLiteral("Mahndatum2"), casefile::EntryKind::Date, m_session, m_dialogs, box);
    DBEdit181 = typedEdit("DBEdit181", report, QStringLiteral("Mahndatum3"), casefile::EntryKind::Date, m_session, m_dialogs, box);
    BBT_Mahnung = ui::MakeButton("BBT_Mahnung", QStringLiteral("Mahnung"), box);
    BBT_Zahlungserinnerung = ui::MakeButton("BBT_Zahlungserinnerung", QStringLiteral("Z-Erinnerung Kunde"), box);
    BBT_Zahlungserinnerung->hide();  // the administration shows it
    form->addRow(QStringLiteral("Mahnung 1"), DBEdit179);
    form->addRow(QStringLiteral("Mahnung 2"), DBEdit180);
    form->addRow(QStringLiteral("Mahnung 3"), DBEdit181);
    form->addRow(BBT_Mahnung);
    form->addRow(BBT_Zahlungserinnerung);
    ui::connectGuarded(BBT_Mahnung, &QPushButton::clicked, this, m_dialogs, [this] { BBT_MahnungClick(); });
    ui::connectGuarded(BBT_Zahlungserinnerung, &QPushButton::clicked, this, m_dialogs,
                       [this] { ZahlungserinnerungWordClick(); });
    return box;
}

QWidget* InvoicePage::buildItems()
{
    auto* box = new QGroupBox(QStringLiteral("Weitere Rechnungsleistungen"), this);
    auto* column = new QVBoxLayout(box);

    DBGrid56 = ui::MakeRowGrid("DBGrid56", box);
    // Items are shown through the items table, which refresh keeps filtered to the current
    // report's invoice number.
    m_items = new ui::TableModel(m_session.table(db::kInvoiceItems), m_dialogs, this);
    m_items->setColumns({{QStringLiteral("Artikelbeschreibung"), QString()}, {QStringLiteral("Summe_pos"),
                                                                              QStringLiteral("Betrag")}});
    m_items->bindSelection(DBGrid56);
    BBT_AddArticle = ui::MakeButton("BBT_AddArticle", QStringLiteral("Artikel"), box,
                                    QStringLiteral("Artikel als Rechnungsposition auswählen"));
    BBT_RemoveArticle = ui::MakeButton("BBT_RemoveArticle", QStringLiteral("Artikel"), box,
                                       QStringLiteral("Markierte Rechnungsposition entfernen"));
    auto* itemButtons = new QHBoxLayout;
    itemButtons->addWidget(BBT_AddArticle);
    itemButtons->addWidget(BBT_RemoveArticle);
    itemButtons->addStretch(1);

    // The article picker stays hidden until the add button shows it; choosing or closing hides it
    // again.
    Pan_Artikel = new QGroupBox(QStringLiteral("Artikel auswählen"), box);
    Pan_Artikel->setObjectName(QStringLiteral("Pan_Artikel"));
    auto* panel = new QVBoxLayout(Pan_Artikel);
    DBG_Artikel = ui::MakeRowGrid("DBG_Artikel", Pan_Artikel);
    m_articles = new ui::TableModel(m_session.table(db::kArticles), m_dialogs, this);
    m_articles->setColumns({{QStringLiteral("ArtikelNr"), QStringLiteral("Artikel-Nr.")},
                            {QStringLiteral("Artikelname"), QString()},
                            {QStringLiteral("Artikelbeschreibung"), QString()},
                            {QStringLiteral("Einzelpreis"), QString()}});
    m_articles->bindSelection(DBG_Artikel);
    BBT_NewArticle = ui::MakeButton("BBT_NewArticle", QStringLiteral("Artikel Neu"), Pan_Artikel);
    BBT_DelArticle = ui::MakeButton("BBT_DelArticle", QStringLiteral("Artikel löschen"), Pan_Artikel);
    BBT_ChooseArticle = ui::MakeButton("BBT_ChooseArticle", QStringLiteral("Artikel übernehmen"), Pan_Artikel);
    BBT_CancelArticleChoice = ui::MakeButton("BBT_CancelArticleChoice", QStringLiteral("Schließen"), Pan_Artikel);
    auto* panelButtons = new QHBoxLayout;
    for (QPushButton* b : {BBT_NewArticle, BBT_DelArticle, BBT_ChooseArticle, BBT_CancelArticleChoice})
        panelButtons->addWidget(b);
    panelButtons->addStretch(1);
    panel->addWidget(DBG_Artikel, 1);
    panel->addLayout(panelButtons);
    Pan_Artikel->hide();

    column->addWidget(DBGrid56, 1);
    column->addLayout(itemButtons);
    column->addWidget(Pan_Artikel, 1);

    ui::connectGuarded(BBT_AddArticle, &QPushButton::clicked, this, m_dialogs, [this] { BBT_AddArticleClick(); });
    ui::connectGuarded(BBT_RemoveArticle, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_RemoveArticleClick(); });
    ui::connectGuarded(BBT_NewArticle, &QPushButton::clicked, this, m_dialogs, [this] { BBT_NewArticleClick(); });
    ui::connectGuarded(BBT_DelArticle, &QPushButton::clicked, this, m_dialogs, [this] { BBT_DelArticleClick(); });
    ui::connectGuarded(BBT_ChooseArticle, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_ChooseArticleClick(); });
    ui::connectGuarded(BBT_CancelArticleChoice, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBT_CancelArticleChoiceClick(); });
    return box;
}

QWidget* InvoicePage::buildAddress()
{
    db::Table& report = m_session.table(db::kReports);
    auto* box = new QGroupBox(QStringLiteral("Rechnungsadresse"), this);
    auto* form = new QFormLayout(box);
    DBEdit108 = boundEdit("DBEdit108", report, QStringLiteral("Firma_RG"), m_dialogs, box);
    DBEdit109 = boundEdit("DBEdit109", report, QStringLiteral("Anrede_RG"), m_dialogs, box);
    DBEdit110 = boundEdit("DBEdit110", report, QStringLiteral("Vorname_RG"), m_dialogs, box);
    DBEdit111 = boundEdit("DBEdit111", report, QStringLiteral("Nachname_RG"), m_dialogs, box);
    DBEdit112 = boundEdit("DBEdit112", report, QStringLiteral("Strasse_Nr_RG"), m_dialogs, box);
    DBEdit113 = boundEdit("DBEdit113", report, QStringLiteral("Postleitzahl_RG"), m_dialogs, box);
    DBEdit129 = boundEdit("DBEdit129", report, QStringLiteral("Ort_RG"), m_dialogs, box);
    DBMemo12 = new QPlainTextEdit(box);
    DBMemo12->setObjectName(QStringLiteral("DBMemo12"));
    new ui::FieldBinding(report, QStringLiteral("Leistungen_RG"), DBMemo12, m_dialogs);
    CheckBox2 = ui::MakeNamed<QCheckBox>(QStringLiteral("CheckBox2"), QStringLiteral("Rechnungsadresse von Kundendaten übernehmen "), box);
    CheckBox3 = ui::MakeNamed<QCheckBox>(QStringLiteral("CheckBox3"), QStringLiteral("Rechnungsadresse von Auftraggeberdaten übernehmen"), box);
    // Shown by the first fee computation of the page.
    CheckBox2->hide();
    CheckBox3->hide();

    form->addRow(QStringLiteral("Firma"), DBEdit108);
    form->addRow(QStringLiteral("Anrede"), DBEdit109);
    form->addRow(QStringLiteral("Vorname"), DBEdit110);
    form->addRow(QStringLiteral("Nachname"), DBEdit111);
    form->addRow(QStringLiteral("Strasse"), DBEdit112);
    form->addRow(QStringLiteral("PLZ"), DBEdit113);
    form->addRow(QStringLiteral("Ort"), DBEdit129);
    form->addRow(QStringLiteral("Leistungen"), DBMemo12);
    form->addRow(CheckBox2);
    form->addRow(CheckBox3);

    ui::connectGuarded(CheckBox2, &QCheckBox::clicked, this, m_dialogs, [this] { CheckBox2Click(); });
    ui::connectGuarded(CheckBox3, &QCheckBox::clicked, this, m_dialogs, [this] { CheckBox3Click(); });
    return box;
}

void InvoicePage::registerHooks(ui::PageHooks& hooks)
{
    // refresh is also run through the page hooks for this page.
    hooks.follow(this, {this}, m_dialogs, [this] { refresh(); });
}

qint64 InvoicePage::currentReportKey() const
{
    // 0 stands for no current report throughout the page.
    return core::HaveCurrentReport(m_session) ? m_session.table(db::kReports).currentKey() : 0;
}

void InvoicePage::refresh()
{
    db::Table& report = m_session.table(db::kReports);
    const qint64 key = currentReportKey();
    // The stored fee shows unless the user is typing one for this very report.
    if (key == 0 || m_netTypedFor != key) {
        m_netTypedFor = 0;
        showNet(key == 0 ? QString() : ui::fieldText(report.value(QStringLiteral("Gebuehr_Netto"))));
    }
    // The items grid lists this report's items only, as "Nebenkosten" sums them.
    ShowInvoiceItemsOfCurrentReport(m_session);
    // Without a report the total shows 0.00 and the items total is not asked.
    if (key == 0) {
        LB_NBK_Betrag->setText(QStringLiteral("0.00"));
        return;
    }
    // The items total is looked up by the report's invoice number.
    const Money items = InvoiceItemsTotal(m_session, report.value(QStringLiteral("Rechnungsnummer")).toLongLong());
    LB_NBK_Betrag->setText(core::FloatToStdString(items.toDouble()));
}

void InvoicePage::showNet(const QString& text)
{
    // setText(), not clear(): a cleared edit counts as modified.
    if (DBE_Nettobetrag->text() != text)
        DBE_Nettobetrag->setText(text);
    DBE_Nettobetrag->setModified(false);
}

void InvoicePage::feeComputed()
{
    // Nothing on the page hides them again.
    CheckBox2->show();
    CheckBox3->show();
    // Cleared before refresh, so refresh replaces the typed text with the stored fee the
    // computation just wrote.
    m_netTypedFor = 0;
    refresh();
}

void InvoicePage::BitBtn13Click()
{
    // Without a current report no fee is computed; success marks the fee as changed.
    if (CurrentInvoiceReport(m_session, kFeeCaption)
        && Calc_GA_Gebuehr(m_session, core::CurrentReportNumber(m_session), FeeMode::FeeTable))
        feeComputed();
}

void InvoicePage::DBE_NettobetragExit()
{
    // Leaving the edit without typing computes nothing, and neither does text
    // typed for another report.
    if (m_netTypedFor == 0 || m_netTypedFor != currentReportKey())
        return;
    // The typed text goes to the fee calculation as it stands.
    const QString typed = DBE_Nettobetrag->text();
    if (CurrentInvoiceReport(m_session, kFeeCaption)
        && Calc_GA_Gebuehr(m_session, core::CurrentReportNumber(m_session), FeeMode::TypedNet, typed))
        feeComputed();
}

void InvoicePage::BBT_AddArticleClick()
{
    // The item is taken only by BBT_ChooseArticleClick.
    Pan_Artikel->show();
}

void InvoicePage::BBT_RemoveArticleClick()
{
    RemoveInvoiceItem(m_session);
    // Called whether or not an item was removed, since RemoveInvoiceItem recomputes the fee in
    // every case.
    feeComputed();
}

void InvoicePage::BBT_NewArticleClick()
{
    NewArticle(m_session);
}

void InvoicePage::BBT_DelArticleClick()
{
    DeleteArticle(m_session);
}

void InvoicePage::BBT_ChooseArticleClick()
{
    // The picker closes even when the article cannot be taken.
    Pan_Artikel->hide();
    if (TakeArticleAsItem(m_session))
        feeComputed();
}

void InvoicePage::BBT_CancelArticleChoiceClick()
{
    Pan_Artikel->hide();
}

void InvoicePage::CheckBox2Click()
{
    // Copies from the current customer row; without one only its message appears.
    CopyInvoiceAddress(m_session, AddressSource::Customer);
}

void InvoicePage::CheckBox3Click()
{
    // Copies the report's own client columns into the invoice address.
    CopyInvoiceAddress(m_session, AddressSource::Client);
}

void InvoicePage::BT_PayedClick()
{
    // The page is redrawn only when the payment was booked.
    if (BookCashPayment(m_session))
        refresh();
}

void InvoicePage::BBT_MahnungClick()
{
    // Nothing happens until setDocuments supplied the letter maker.
    if (m_letters)
        billing::BBT_MahnungClick(m_session, *m_letters);
}

void InvoicePage::ZahlungserinnerungWordClick()
{
    // The mail merge needs the desktop set by setDocuments.
    if (m_desktop)
        documents::DocFromTemplateMailMerge(m_session, *m_desktop, documents::kReminderTemplate,
                                            documents::kReminderSuffix);
}

void InvoicePage::itemEdited()
{
    // A false result, e.g. for an item of another invoice, leaves the page as it is.
    if (RecalcFeeAfterItemEdit(m_session))
        feeComputed();
}

// Puts a labelled invoice-number edit in the top right corner of `tabs`, bound to the current
// report's `Rechnungsnummer` and checked as a number; a double-click runs core::DBEdit54DblClick.
QLineEdit* AddInvoiceNumberEdit(const QString& name, core::Session& session, ui::Dialogs& dialogs, QTabWidget* tabs)
{
    auto* corner = new QWidget(tabs);
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(new QLabel(QStringLiteral("Rechnungs-Nr"), corner));
    auto* edit = ui::MakeNamed<QLineEdit>(name, corner);
    edit->setMaxLength(12);
    // As wide as thirteen zeros in the edit's font, one more than the 12 characters it accepts.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")));
    auto* binding = new ui::FieldBinding(session.table(db::kReports), QStringLiteral("Rechnungsnummer"), edit, dialogs);
    casefile::SetEntryFormat(*binding, casefile::EntryKind::Number, session);
    // The handler holds `session` by reference, so the session must outlive the edit.
    ui::onEventGuarded(edit, {QEvent::MouseButtonDblClick}, edit, dialogs,
                       [&session] { core::DBEdit54DblClick(session); });
    row->addWidget(edit);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    return edit;
}

}  // namespace zav::billing
