#pragma once

// The page builder of photos: the photo tabs "Unfallbilder" and
// "Reparaturbilder" with the preview on the customer list, the photo editor
// (one for the run, shared with the residual-value page through the
// application's page wiring), the tab "GA Dokumente" and, on the test tab's
// page `TabSheet8`, the button `Check_BildID_PicDB`.

#include "platform/ui/pagehost.h"

namespace zav::photos {

void BuildPhotoPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::photos
