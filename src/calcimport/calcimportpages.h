#pragma once

// The page builder of the calculation import: the field-mapping pages (test
// and configuration tabs), the line-format import panel, the loss of use on
// `TBS_Kalkulation` and "DAT-Pfad suchen" with its folder label. Runs after
// the application built its test and configuration tabs. The DAT3 import
// panel takes the photos and archive steps of other subsystems: the
// application's page wiring builds it.

#include "platform/ui/pagehost.h"

namespace zav::calcimport {

void BuildCalcImportPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::calcimport
