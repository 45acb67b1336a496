#pragma once

// The page builder of photos: the photo tabs "Unfallbilder" and
// "Reparaturbilder" with the preview on the customer list, the photo editor
// (one for the run, shared with the residual-value page through the
// application's page wiring) and the tab "GA Dokumente".

#include "platform/ui/pagehost.h"

namespace zav::photos {

void BuildPhotoPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::photos
