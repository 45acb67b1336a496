#include "documentpages.h"

#include "documents/textblockspage.h"
#include "platform/ui/pagehost.h"

#include <QLayout>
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
    QWidget* texts = host.page(QStringLiteral("TBS_Texte"));
    if (!texts)
        return;
    auto* textBlocks = new TextBlocksPage(host.session(), host.dialogs());
    textBlocks->registerHooks(hooks);
    textPages(texts)->addTab(textBlocks, QStringLiteral("Text-Bausteine"));
}

}  // namespace zav::documents
