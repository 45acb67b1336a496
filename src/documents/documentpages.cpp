/*
 * Adds the document controls to the main window's pages. On the customer list it places the
 * template choice panel and wires its report, free-template and invoice buttons; on the Word page
 * it adds the footer-lines tab; on the texts page it adds the text-block tab. Every report
 * generator button goes through wireGenerator, which builds a new category-choice asker over the
 * window on each click and runs CallWordGAClick with a document kind fixed at wiring time. Pages
 * and placeholders are looked up by object name, and a missing one is skipped without a message.
 */
#include "documentpages.h"

#include "documents/documentchoicedialog.h"
#include "documents/footerlinespage.h"
#include "documents/invoicedocument.h"
#include "documents/reportgenerator.h"
#include "documents/templatechoicepanel.h"
#include "documents/textblockspage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/widgets.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

namespace zav::documents {

namespace {

// The page control of the page "Texte", which the mail's text templates share.
QTabWidget* textPages(QWidget* texts)
{
    // Reusing an existing PageControl9 keeps a single shared control, so later callers add their
    // tabs beside this one. The page must already have a layout.
    if (auto* existing = texts->findChild<QTabWidget*>(QStringLiteral("PageControl9")))
        return existing;
    auto* tabs = new QTabWidget(texts);
    tabs->setObjectName(QStringLiteral("PageControl9"));
    texts->layout()->addWidget(tabs);
    return tabs;
}

// A report generator's button: makes the document `kind` of the current report.
void wireGenerator(ui::PageHost& host, QPushButton* button, ReportDocumentKind kind)
{
    // The lambda captures references to the host's session and desktop, so both must outlive the
    // button.
    core::Session& session = host.session();
    shell::Desktop& desktop = host.desktop();
    QWidget* window = host.window();
    ui::connectGuarded(button, &QPushButton::clicked, button, host.dialogs(), [&session, &desktop, window, kind] {
        // A new asker is made for each click, modal over the window taken when the button was
        // wired.
        DocumentChoiceDialogAsker asker(window);
        CallWordGAClick(session, desktop, asker, kind);
    });
}

}  // namespace

void AddRepairConfirmationButton(ui::PageHost& host, QWidget* repairPhotos)
{
    auto* button = ui::MakeButton("CallWord4RepBest", QStringLiteral("Rep.-Bestätigung"), repairPhotos);
    auto* column = qobject_cast<QBoxLayout*>(repairPhotos->layout());
    // The first item of the page's box layout is taken as the button row, and the button goes
    // before the row's last item: in a row of 3 items it lands at index 2, and in an empty row at
    // 0. Without a row the button is appended to the column; with no box layout at all, the button
    // is only parented to the page.
    QBoxLayout* row = column && column->count() > 0 ? qobject_cast<QBoxLayout*>(column->itemAt(0)->layout()) : nullptr;
    if (row)
        row->insertWidget(std::max(0, row->count() - 1), button);
    else if (column)
        column->addWidget(button);
    wireGenerator(host, button, ReportDocumentKind::RepairConfirmation);
}

ResidualInquiryMaker::ResidualInquiryMaker(shell::Desktop& desktop) : m_desktop(desktop) {}

void ResidualInquiryMaker::makeResidualInquiry(core::Session& session)
{
    // The inquiry asks no category choice; the asker is never used.
    DocumentChoiceDialogAsker unused(nullptr);
    CallWordGAClick(session, m_desktop, unused, ReportDocumentKind::ResidualInquiry);
}

void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    core::Session& session = host.session();
    ui::Dialogs& dialogs = host.dialogs();

    if (QWidget* customers = host.page(QStringLiteral("TBS_Kundenliste"))) {
        if (auto* place = customers->findChild<QWidget*>(QStringLiteral("PN_WordTemplate"))) {
            // The placeholder's existing layout is reused when it has one; zero margins let the
            // panel fill the placeholder.
            auto* layout = place->layout() ? place->layout() : new QHBoxLayout(place);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* panel = new TemplateChoicePanel(session, dialogs, place);
            layout->addWidget(panel);
            QPushButton* invoice = panel->CallWord4Invoice;
            // Session and desktop are read from the host at click time, so the host must outlive
            // the panel; the invoice kind comes from the button's object name.
            ui::connectGuarded(invoice, &QPushButton::clicked, panel, dialogs, [&host, invoice] {
                CallWord4InvoiceClick(host.session(), host.desktop(), invoice->objectName());
            });
            hooks.fillOnStart(QStringLiteral("ComboBox1"), ui::StartList::WordTemplates);
            wireGenerator(host, panel->CallWordGA, ReportDocumentKind::Report);
            wireGenerator(host, panel->BBT_UNI_Word1, ReportDocumentKind::FreeTemplate);
        }
    }

    if (QWidget* word = host.page(QStringLiteral("TBS_Word"))) {
        if (auto* pages = word->findChild<QTabWidget*>(QStringLiteral("PC_WinConf"))) {
            // The footer tab exists only when the Word page has its PC_WinConf control.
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
