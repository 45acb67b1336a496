#pragma once

// The report the invoice page works on.

#include <QString>

namespace zav::core {
class Session;
}
namespace zav::db {
class Table;
}

namespace zav::billing {

// The report table `gafelder1` standing on the current report, or null after
// the message kNoCurrentReport (with `caption`) when no report with a number
// is current.
db::Table* CurrentInvoiceReport(core::Session& session, const QString& caption);

}  // namespace zav::billing
