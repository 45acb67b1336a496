#include "documentpages.h"

#include "documents/footerlinespage.h"
#include "documents/invoicedocument.h"
#include "documents/templatechoicepanel.h"
#include "documents/textblockspage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

namespace zav::documents {

namespace {

// The page control of the page "Texte", which the mail's text templates share.
QTabWidget* textPages(QWidget* texts)
{
    if (auto* existing = texts->findChild<QTabWidget*>(QStringLiteral("PageControl9")))
        return existing;
    auto* tabs = new QTabWidget(texts);
    tabs->setObjectName(QStringLiteral("PageControl9"));
    texts->layout()->addWidget(tabs);
    return tabs;
}

}  // namespace

void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    core::Session& session = host.session();
    ui::Dialogs& dialogs = host.dialogs();

    if (QWidget* customers = host.page(QStringLiteral("TBS_Kundenliste"))) {
        if (auto* place = customers->findChild<QWidget*>(QStringLiteral("PN_WordTemplate"))) {
            auto* layout = place->layout() ? place->layout() : new QHBoxLayout(place);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* choice = new TemplateChoicePanel(session, dialogs, place);
            layout->addWidget(choice);
            QPushButton* invoice = choice->CallWord4Invoice;
            ui::connectGuarded(invoice, &QPushButton::clicked, choice, dialogs, [&host, invoice] {
                CallWord4InvoiceClick(host.session(), host.desktop(), invoice->objectName());
            });
            hooks.fillOnStart(QStringLiteral("ComboBox1"), ui::StartList::WordTemplates);
        }
    }

    if (QWidget* word = host.page(QStringLiteral("TBS_Word"))) {
        if (auto* pages = word->findChild<QTabWidget*>(QStringLiteral("PC_WinConf"))) {
            auto* footer = new FooterLinesPage(session, dialogs);
            pages->addTab(footer, QStringLiteral("Fusszeilen"));
            hooks.fillOnStart(QStringLiteral("ComboBox2"), ui::StartList::CompanyValues);
        }
    }

    if (QWidget* texts = host.page(QStringLiteral("TBS_Texte"))) {
        auto* textBlocks = new TextBlocksPage(session, dialogs);
        textBlocks->registerHooks(hooks);
        textPages(texts)->addTab(textBlocks, QStringLiteral("Text-Bausteine"));
    }
}

}  // namespace zav::documents
