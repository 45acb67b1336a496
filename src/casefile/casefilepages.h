#pragma once

// The page builder of customers and reports: the customer list (with the
// status combo on the report tab), the report's pages "Auftraggeber",
// "Rechtsanwalt", "Vermittler", "Versicherung", "Zustand"/"Beurteilung",
// "Status", the tab "Werkstatt" and "Verlauf".

#include "platform/ui/pagehost.h"

namespace zav::casefile {

void BuildCaseFilePages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::casefile
