#pragma once

// The page builder of e-mail: the mail form and the sent mails on the
// report's page "Email".

#include "platform/ui/pagehost.h"

namespace zav::mail {

void BuildMailPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::mail
