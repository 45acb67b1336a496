/*
 * Builds the e-mail parts of the report window: the mail form placed at the top of the "Email"
 * page, an address-validity test sheet under the test tab, and the "Email Texte" tab under
 * "Texte". BuildMailPages creates one MailPage and hands that same instance to the address test's
 * round-mail button and to the texts page's template choice. The texts page can only be added
 * after another builder has made the "Texte" page control.
 */
#include "mailpages.h"

#include "mail/emailtextspage.h"
#include "mail/mailform.h"
#include "mail/mailpage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace zav::mail {

namespace {

// The test tab's sub-page "Email-FTP": the address plausibility test.
void buildAddressTest(ui::PageHost& host, MailPage* mailPage)
{
    auto* testTabs = host.page(QStringLiteral("TBS_Test"));
    auto* pages = testTabs ? testTabs->findChild<QTabWidget*>(QStringLiteral("PageControl8")) : nullptr;
    // Without the test tab or its page control the address test sheet is not built, and no message
    // is shown.
    if (!pages)
        return;
    auto* sheet = ui::Named(QStringLiteral("TabSheetEmailFTP"), new QWidget);
    auto* Edit13 = ui::Named(QStringLiteral("Edit13"), new QLineEdit);
    auto* Button4 = ui::Named(QStringLiteral("Button4"), new QPushButton(QStringLiteral("Email Validation")));
    auto* Label282 = ui::Named(QStringLiteral("Label282"), new QLabel);
    auto* BBT_HappyNewYear = ui::Named(QStringLiteral("BBT_HappyNewYear"), new QPushButton(QStringLiteral("Happy New Year")));
    auto* row = new QHBoxLayout(sheet);
    row->addWidget(Edit13, 1);
    row->addWidget(Button4);
    row->addWidget(Label282, 1);
    row->addWidget(BBT_HappyNewYear);
    pages->addTab(sheet, QStringLiteral("Email-FTP"));
    ui::connectGuarded(BBT_HappyNewYear, &QPushButton::clicked, sheet, host.dialogs(),
                       [mailPage] { mailPage->BBT_HappyNewYearClick(); });
    ui::connectGuarded(Button4, &QPushButton::clicked, sheet, host.dialogs(), [Edit13, Label282] {
        const QString address = Edit13->text();
        // The label shows "valid" only when IsValidEmailAddress returns exactly 1; any other
        // return value counts as not valid.
        Label282->setText(IsValidEmailAddress(&address) == 1 ? QStringLiteral("Email is Valid")
                                                             : QStringLiteral("Email is not Valid"));
    });
}

}  // namespace

void BuildMailPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    auto* page = new MailPage(host.session(), host.dialogs());
    page->setWaitNotice(host.waitNotice());
    hooks.fillOnStart(QStringLiteral("CB_Auswahl_EMailTexte"), ui::StartList::EmailTextCategories);
    // Above what other pages put on "Email" (the workshop's inquiry button).
    if (auto* email = qobject_cast<QBoxLayout*>(host.page(QStringLiteral("Email"))->layout()))
        email->insertWidget(0, page, 1);
    // Each time "Email" is shown, the text list is reloaded for the first category.
    host.onPageShown(QStringLiteral("Email"), [page] { page->EmailShow(); });
    buildAddressTest(host, page);

    // Everything up to here, the mail form included, is built even when the text tab's page
    // control is missing.
    QWidget* texts = host.page(QStringLiteral("TBS_Texte"));
    auto* textTabs = texts ? texts->findChild<QTabWidget*>(QStringLiteral("PageControl9")) : nullptr;
    if (!textTabs)
        return;  // the text blocks' builder makes the page control of "Texte"
    auto* emailTexts = new EmailTextsPage(host.session(), host.dialogs());
    emailTexts->registerHooks(hooks);
    textTabs->addTab(emailTexts, QStringLiteral("Email Texte"));
    if (QWidget* testSheet = host.page(QStringLiteral("TabSheet8")))
        emailTexts->buildTestEditor(testSheet);
    // A template chosen on the texts page is composed into this page's form.
    emailTexts->templateChosen = [page](qint64 id) { page->composeTemplate(id); };
}

}  // namespace zav::mail
