#pragma once

// The page builder of billing: the fee table "BVSK" on the configuration tab.
// A new billing page is built here (and its files listed in this folder's
// CMakeLists.txt and README); the main window stays as it is.

#include "platform/ui/pagehost.h"

namespace zav::billing {

void BuildBillingPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::billing
