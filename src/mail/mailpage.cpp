#include "mailpage.h"

#include "core/session.h"
#include "mail/mailcompose.h"
#include "mail/mailform.h"
#include "mail/mailtemplates.h"
#include "mail/roundmail.h"
#include "mail/mailsend.h"
#include "platform/db/table.h"
#include "platform/smtp/smtptransport.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::mail {

namespace {

// The round mail's progress box, "Neujahrsgrüße werden versendet ..." with
// "Abbrechen", and the run's boxes, which pass through here: the box comes up
// when the run waits after a greeting, stays up while the next ones are sent,
// and goes before any box of the run opens, so that no box opens above or
// beneath it. It never shows by itself.
class RoundMailBoxes final : public ui::Dialogs {
public:
    RoundMailBoxes(core::Session& session, QWidget* parent)
        : m_session(session), m_dialogs(session.dialogs()),
          m_progress(QStringLiteral("Neujahrsgrüße werden versendet ..."), QStringLiteral("Abbrechen"), 0, 0, parent)
    {
        m_progress.setObjectName(QStringLiteral("RoundMailProgress"));
        m_progress.setWindowTitle(QStringLiteral("Rundmail Weihnachtsglückwünsche"));  // the run's caption
        m_progress.setWindowModality(Qt::WindowModal);
        m_progress.setAutoClose(false);
        m_progress.setAutoReset(false);
        m_progress.reset();  // stops the timer that would show it after a few seconds
        m_before = session.setDialogsInstead(this);
    }
    ~RoundMailBoxes() override { m_session.setDialogsInstead(m_before); }
    RoundMailBoxes(const RoundMailBoxes&) = delete;
    RoundMailBoxes& operator=(const RoundMailBoxes&) = delete;

    // Waits `ms` milliseconds with the box up, the window painted; "Abbrechen" ends the wait.
    void wait(int ms)
    {
        if (m_progress.wasCanceled())
            return;
        m_progress.show();
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        QObject::connect(&m_progress, &QProgressDialog::canceled, &wait, &QEventLoop::quit);
        wait.exec();
    }
    bool cancelled() const { return m_progress.wasCanceled(); }

protected:
    ui::Answer showMessage(const QString& text, const QString& caption, ui::Buttons buttons, ui::Icon icon) override
    {
        m_progress.hide();
        return m_dialogs.message(text, caption, buttons, icon);
    }
    ui::Answer showQuestion(const QString& text, const QString& caption, const QString& yes, const QString& no,
                            ui::Icon icon) override
    {
        m_progress.hide();
        return m_dialogs.question(text, caption, yes, no, icon);
    }
    QString showInputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        m_progress.hide();
        return m_dialogs.inputBox(caption, prompt, defaultText);
    }
    std::optional<QString> showInput(const QString& caption, const QString& prompt, const QString& defaultText,
                                     bool secret) override
    {
        m_progress.hide();
        return m_dialogs.input(caption, prompt, defaultText, secret);
    }
    std::optional<int> showChoice(const QString& caption, const QString& prompt, const QStringList& items,
                                  int current) override
    {
        m_progress.hide();
        return m_dialogs.choose(caption, prompt, items, current);
    }
    QString showOpenFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_progress.hide();
        return m_dialogs.openFile(caption, folder, filter);
    }
    QStringList showOpenFiles(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_progress.hide();
        return m_dialogs.openFiles(caption, folder, filter);
    }
    QString showSaveFile(const QString& caption, const QString& folder, const QString& filter) override
    {
        m_progress.hide();
        return m_dialogs.saveFile(caption, folder, filter);
    }
    QString showChooseFolder(const QString& caption, const QString& folder) override
    {
        m_progress.hide();
        return m_dialogs.chooseFolder(caption, folder);
    }
    void showError(const QString& text) override
    {
        m_progress.hide();
        m_dialogs.error(text);
    }

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::Dialogs* m_before = nullptr;
    QProgressDialog m_progress;
};

}  // namespace

MailPage::MailPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent, smtp::SmtpTransport* transport)
    : QWidget(parent), m_session(session), m_dialogs(dialogs),
      m_templates(std::make_unique<db::Table>(session.database(), db::kSystem.sql())), m_transport(transport),
      m_ownNetwork(std::make_unique<mail::SystemNetworkState>()), m_network(m_ownNetwork.get())
{
    setObjectName(QStringLiteral("MailPage"));
    if (!m_transport) {
        m_ownTransport = std::make_unique<smtp::CurlSmtpTransport>();
        m_transport = m_ownTransport.get();
    }
    db::Table& form = session.table(db::kMailForm);
    db::Table& log = session.table(db::kMailLog);

    DBEdit169 = ui::Named(QStringLiteral("DBEdit169"), new QLineEdit);
    DBE_EmailReceiver = ui::Named(QStringLiteral("DBE_EmailReceiver"), new QLineEdit);
    DBEdit173 = ui::Named(QStringLiteral("DBEdit173"), new QLineEdit);
    DBEdit172 = ui::Named(QStringLiteral("DBEdit172"), new QLineEdit);
    DBMemo_EmailBody = ui::Named(QStringLiteral("DBMemo_EmailBody"), new QPlainTextEdit);
    DBMemo20 = ui::Named(QStringLiteral("DBMemo20"), new QPlainTextEdit);
    DBMemo20->setMaximumHeight(80);
    const std::pair<QWidget*, const char*> bound[] = {
        {DBEdit169, "Von"},         {DBE_EmailReceiver, "An"}, {DBEdit173, "CC"},
        {DBEdit172, "subject"},     {DBMemo_EmailBody, "body"}, {DBMemo20, "Attachment"},
    };
    for (const auto& [editor, field] : bound) {
        auto* binding = new ui::FieldBinding(form, QString::fromLatin1(field), editor, dialogs);
        binding->setRowStarter([&session] { StartTypedDraft(session); });
    }

    BitBtn2 = ui::Named(QStringLiteral("BitBtn2"), new QPushButton(QStringLiteral("Kunde")));
    BitBtn3 = ui::Named(QStringLiteral("BitBtn3"), new QPushButton(QStringLiteral("Versicherung")));
    FillMailFormAnwalt = ui::Named(QStringLiteral("FillMailFormAnwalt"), new QPushButton(QStringLiteral("Anwalt")));
    BitBtn15 = ui::Named(QStringLiteral("BitBtn15"), new QPushButton(QStringLiteral("Restwertanfrage")));
    btnCustomerZE = ui::Named(QStringLiteral("btnCustomerZE"), new QPushButton(QStringLiteral("Erinnerung Kunde")));
    btnInsuranceInquiry =
        ui::Named(QStringLiteral("btnInsuranceInquiry"), new QPushButton(QStringLiteral("Erinnerung Versicherung")));
    BitBtn31 = ui::Named(QStringLiteral("BitBtn31"), new QPushButton(QStringLiteral("Anhang")));
    DBMemo20->viewport()->installEventFilter(this);
    BitBtn14 = ui::Named(QStringLiteral("BitBtn14"), new QPushButton(QStringLiteral("Happy New Year")));
    BitBtn14->hide();
    BitBtn4 = ui::Named(QStringLiteral("BitBtn4"), new QPushButton(QStringLiteral("senden")));
    BitBtn16 = ui::Named(QStringLiteral("BitBtn16"), new QPushButton(QStringLiteral("senden")));
    BitBtn16->hide();

    DBGrid29 = ui::Named(QStringLiteral("DBGrid29"), new QTableView);
    auto* model = new ui::TableModel(log, dialogs, DBGrid29);
    model->setColumns({{QStringLiteral("ID"), {}},
                       {QStringLiteral("GANr"), QStringLiteral("Gutachten")},
                       {QStringLiteral("Von"), {}},
                       {QStringLiteral("An"), {}},
                       {QStringLiteral("subject"), QStringLiteral("Betreff")},
                       {QStringLiteral("Datum"), {}},
                       {QStringLiteral("Attachment"), QStringLiteral("Anhang")}});
    model->bindSelection(DBGrid29);
    DBGrid29->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid29->setSelectionBehavior(QAbstractItemView::SelectRows);

    // Its own view of the texts: no reader of the settings moves it onto a setting.
    // The database repair reopens the connection; this view must follow it.
    m_session.addPageTable(m_templates.get());
    FilterEmailTexts(*m_templates, -1);
    m_templates->open();
    CB_Auswahl_EMailTexte = ui::Named(QStringLiteral("CB_Auswahl_EMailTexte"), new QComboBox);
    DBG_EmailTexteAuswahlKunde = ui::Named(QStringLiteral("DBG_EmailTexteAuswahlKunde"), new QTableView);
    auto* texts = new ui::TableModel(*m_templates, dialogs, DBG_EmailTexteAuswahlKunde);
    texts->setColumns({{QStringLiteral("Label"), QStringLiteral("Email Text Kategorie")}});
    texts->bindSelection(DBG_EmailTexteAuswahlKunde);
    DBG_EmailTexteAuswahlKunde->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG_EmailTexteAuswahlKunde->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto* composers = new QHBoxLayout;
    const std::pair<QPushButton*, bool (*)(core::Session&)> composerButtons[] = {
        {BitBtn2, mail::ComposeCustomerMail},           {BitBtn3, mail::ComposeInsurerMail},
        {FillMailFormAnwalt, mail::ComposeLawyerMail},  {BitBtn15, mail::ComposeBidderInquiry},
        {btnCustomerZE, mail::ComposePaymentReminder}, {btnInsuranceInquiry, mail::ComposeInsurerInquiry},
    };
    for (const auto& [button, composer] : composerButtons) {
        composers->addWidget(button);
        ui::connectGuarded(button, &QPushButton::clicked, this, dialogs, [this, c = composer] { compose(c); });
    }
    composers->addStretch(1);

    auto* fields = new QFormLayout;
    fields->addRow(composers);
    fields->addRow(QStringLiteral("Von"), DBEdit169);
    fields->addRow(QStringLiteral("An"), DBE_EmailReceiver);
    fields->addRow(QStringLiteral("CC"), DBEdit173);
    fields->addRow(QStringLiteral("Betreff"), DBEdit172);
    fields->addRow(QStringLiteral("Nachricht"), DBMemo_EmailBody);
    fields->addRow(QStringLiteral("Anhang"), DBMemo20);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn31);
    buttons->addWidget(BitBtn14);
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn16);
    buttons->addStretch(1);
    fields->addRow(buttons);
    auto* templates = new QVBoxLayout;
    templates->addWidget(CB_Auswahl_EMailTexte);
    templates->addWidget(DBG_EmailTexteAuswahlKunde, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 3);
    top->addLayout(templates, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top, 3);
    layout->addWidget(DBGrid29, 2);

    for (QPushButton* send : {BitBtn4, BitBtn16})
        ui::connectGuarded(send, &QPushButton::clicked, this, dialogs, [this] { BT_SendMailClick(); });
    ui::connectGuarded(BitBtn14, &QPushButton::clicked, this, dialogs, [this] { BBT_HappyNewYearClick(); });
    ui::connectGuarded(BitBtn31, &QPushButton::clicked, this, dialogs, [this] { DBMemo20DblClick(); });
    ui::connectGuarded(CB_Auswahl_EMailTexte, &QComboBox::activated, this, dialogs,
                       [this] { CB_Auswahl_EMailTexteChange(); });
    ui::connectGuarded(DBG_EmailTexteAuswahlKunde, &QAbstractItemView::doubleClicked, this, dialogs, [this] {
        if (m_templates->hasCurrentRow())
            composeTemplate(m_templates->value(QStringLiteral("ID")).toLongLong());
    });
    ui::connectGuarded(DBGrid29, &QAbstractItemView::clicked, this, dialogs, [this] { DBGrid29CellClick(); });
    connect(&form, &db::Table::rowsReset, this, [this] { showSendButton(); });
    connect(&form, &db::Table::currentRowChanged, this, [this] { showSendButton(); });
    connect(&form, &db::Table::rowChanged, this, [this] { showSendButton(); });
    showSendButton();
}

MailPage::~MailPage() = default;

void MailPage::showSendButton()
{
    const db::Table& form = m_session.table(db::kMailForm);
    const bool reminder = form.isOpen() && form.value(QStringLiteral("ReminderMode")).toBool();
    BitBtn16->setVisible(reminder);
    BitBtn4->setVisible(!reminder);
}

bool MailPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBMemo20->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ui::guard(m_dialogs, [this] { DBMemo20DblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MailPage::DBMemo20DblClick()
{
    mail::PickAttachment(m_session, DBMemo20->toPlainText());
    showSendButton();
}

void MailPage::BBT_HappyNewYearClick()
{
    RoundMailBoxes boxes(m_session, this);
    mail::RoundMailHooks hooks;
    hooks.network = m_network;
    hooks.pause = [&boxes](int ms) { boxes.wait(ms); };
    hooks.cancelled = [&boxes] { return boxes.cancelled(); };
    mail::RunRoundMail(m_session, *m_transport, hooks);
    showSendButton();
}

void MailPage::EmailShow()
{
    CB_Auswahl_EMailTexte->setCurrentIndex(CB_Auswahl_EMailTexte->count() > 0 ? 0 : -1);
    CB_Auswahl_EMailTexteChange();
}

void MailPage::CB_Auswahl_EMailTexteChange() { FilterEmailTexts(*m_templates, CB_Auswahl_EMailTexte->currentIndex()); }

void MailPage::composeTemplate(qint64 templateId)
{
    mail::ComposeTemplateMail(m_session, templateId, CB_Auswahl_EMailTexte->currentIndex());
    showSendButton();
}

void MailPage::compose(bool (*composer)(core::Session&))
{
    composer(m_session);
    showSendButton();
}

void MailPage::showWait(const QString& caption)
{
    if (!m_btnWait)
        return;
    m_btnWait->setText(caption);
    m_btnWait->setVisible(!caption.isEmpty());
    if (m_btnWait->isVisible())
        m_btnWait->repaint();
}

void MailPage::sending(const std::function<void(const mail::SendFeedback&)>& send)
{
    mail::SendFeedback feedback;
    feedback.waitNotice = [this](const QString& caption) { showWait(caption); };
    feedback.keepPainted = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Clicks made while sending wait in the queue: they reach the buttons while
    // these are still disabled, so an impatient second click sends nothing.
    BitBtn4->setEnabled(false);
    BitBtn16->setEnabled(false);
    struct Enable {
        MailPage* page;
        ~Enable()
        {
            QCoreApplication::processEvents();
            page->BitBtn4->setEnabled(true);
            page->BitBtn16->setEnabled(true);
        }
    } enable{this};
    send(feedback);
}

void MailPage::BT_SendMailClick()
{
    sending([this](const mail::SendFeedback& feedback) { mail::SendMailForm(m_session, *m_transport, feedback); });
}

bool MailPage::senderUsable(core::Session& session, const QString& von)
{
    return mail::RunSenderUsable(session, von);
}

void MailPage::sendInquiry(core::Session& session, const casefile::WorkshopInquiry& inquiry)
{
    mail::MailDraft draft;
    draft.Von = inquiry.Von;
    draft.An = inquiry.An;
    draft.subject = inquiry.subject;
    draft.body = inquiry.body;
    draft.MailKind = mail::KindInquiry;
    sending([&](const mail::SendFeedback& feedback) { mail::SendDraft(session, *m_transport, draft, feedback); });
    showSendButton();
}

void MailPage::DBGrid29CellClick()
{
    mail::CopyLoggedMailToForm(m_session);
    showSendButton();
}

}  // namespace zav::mail
