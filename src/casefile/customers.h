#pragma once

// Creating and deleting customers and cases, the buttons of the customer
// list: "Kunde Neu" (through the input box), "Vorgang Neu" (a plain case,
// "VG" and six digits, for the current customer), the deletion of the
// selected customers with what hangs on their reports, and the deletion of
// the current report row.
//
// After every deletion the current report is chosen again, so that
// `CurrentGutachtenNr` never names a report that is gone.

#include "core/inputbox.h"

#include <QObject>
#include <QString>
#include <QVector>


namespace zav::core {
class Session;
}

namespace zav::casefile {

// The customer box: its eight rows (label, `Kunden` column), appending.
core::InputBoxRequest NewCustomerRequest(core::Session& session);

// "Kunde Neu": shows the customer box on the customer list through the
// session's input box; `callerButton` stays disabled while it is open.
// Throws std::logic_error when the session has no input box.
void AddCustomer(core::Session& session, QObject* callerButton);

// "Vorgang Neu": after the question, a plain case for the current customer
// with a new report number (the counter raised atomically), a new invoice
// number, today as `DruckDatum` and the customer as client; it becomes the
// current report. The number, the invoice number and the row are taken in one
// transaction: when the row cannot be stored, no number is used up. Refused
// with a message without a current customer; false when nothing was made.
bool NewCase(core::Session& session);

// The question before deleting `count` customers.
QString DeleteCustomersQuestion(int count);

// Deletes the customers `customerNumbers` (`KundenNr`, as selected in the
// customer grid) after one question: each customer, and for each of its
// reports the claim history and the photo rows keyed by exactly the report
// number in the main database's `tblBilderBLOB2k` and `tblBilderUC`, in this
// connection's working table `temp.tblBilderBLOB2ktmp` and in `tblBilderUC`
// of the newest picture database, then its
// reports. What stays: photos in the picture databases' other tables and in
// older picture databases, rows keyed by the number with a suffix ("RP",
// "DOC"), documents, mails, invoice items, bookings and report folders.
// All of it in one transaction: a failure deletes nothing and throws.
// Afterwards the customer list stands on the customer after the current one
// (or the current one when it was the last, or the first when it is gone), the
// report list is unfiltered, and a current report that was deleted is chosen
// again, and "reports changed" goes out with the deleted report numbers.
// Returns false when the user said No.
bool DeleteCustomers(core::Session& session, const QVector<int>& customerNumbers);

// "Gutachten": deletes the current report row after the question and makes
// its neighbour the current report; nothing else of the report is deleted.
// Nothing happens when the report table has no current row. Announces
// "reports changed" with its number after the delete.
bool DeleteCurrentReport(core::Session& session);

// Hands what the user typed into the report and customer pages to their rows
// and posts them, so the database holds what the screen shows. A table
// without a current row is left alone.
void PostCurrentCaseAndCustomer(core::Session& session);

}  // namespace zav::casefile
