#include "photospages.h"

#include "photos/documentarchivepage.h"
#include "photos/photoeditorwindow.h"
#include "photos/phototables.h"
#include "photos/phototabspage.h"
#include "platform/ui/guard.h"
#include "platform/ui/pagehost.h"
#include "platform/ui/widgets.h"

#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zav::photos {

namespace {

// The check of the working table against the current picture database, a
// button of its own on the test tab's page `TabSheet8` when the window has it.
void addPictureIdCheck(ui::PageHost& host)
{
    QWidget* sheet = host.page(QStringLiteral("TabSheet8"));
    if (!sheet)
        return;
    QPushButton* check = ui::MakeButton("Check_BildID_PicDB", QStringLiteral("Check_BildID_PicDB"), nullptr);
    QLayout* layout = sheet->layout() ? sheet->layout() : new QVBoxLayout(sheet);
    layout->addWidget(check);
    layout->setAlignment(check, Qt::AlignLeft | Qt::AlignTop);
    ui::connectGuarded(check, &QPushButton::clicked, check, host.dialogs(),
                       [&host] { Check_BildID_PicDB(host.session()); });
}

}  // namespace

void BuildPhotoPages(ui::PageHost& host, ui::PageHooks& hooks)
{
    // The preview stands on the customer list, in the place the list keeps for it when it has one.
    QWidget* customers = host.page(QStringLiteral("TBS_Kundenliste"));
    QWidget* preview = customers ? customers->findChild<QWidget*>(QStringLiteral("PreviewPlace")) : nullptr;
    auto* tabs = new PhotoTabsPage(host.session(), host.dialogs(), host.page(QStringLiteral("TBS_Fahrzeugbilder")),
                                   host.page(QStringLiteral("TBS_RepBestaetigung")), preview ? preview : customers);
    tabs->registerHooks(hooks);
    auto* editor = new PhotoEditorWindow(host.session(), host.dialogs(), host.window());
    tabs->setPhotoEditor(editor);
    auto* archive = new DocumentArchivePage(host.session(), host.dialogs(), host.desktop(),
                                            host.page(QStringLiteral("TBS_Archiv")));
    archive->registerHooks(hooks);
    archive->setPhotoEditor(editor);
    addPictureIdCheck(host);
}

}  // namespace zav::photos
