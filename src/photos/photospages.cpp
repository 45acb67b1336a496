#include "photospages.h"

#include "photos/documentarchivepage.h"
#include "photos/photoeditorwindow.h"
#include "photos/phototabspage.h"
#include "platform/ui/pagehost.h"

namespace zav::photos {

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
}

}  // namespace zav::photos
