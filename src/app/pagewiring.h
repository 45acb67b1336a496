#pragma once

// The links between the pages of two subsystems (or a subsystem and the
// administration), made once every page builder ran: the account window
// buttons of the administration, the workshop inquiry sent by the mail page,
// the photo editor shared with the residual-value page, the calculation
// import behind the administration's buttons, the DAT3 import, whose photos
// and calculation pages go in through the photo tabs and the archive, the
// statement letter of the status page, made by the documents, the event
// type of the status page, which the outgoing invoices' "Neu" gives its events,
// and the broker page's bookings and the test tab's reports, served as
// billing's booking and invoice lists.

#include "platform/ui/pagehost.h"

namespace zav::app {

class AdminPage;

void WirePages(ui::PageHost& host, AdminPage& admin);

}  // namespace zav::app
