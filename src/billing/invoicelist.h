#pragma once

// The outgoing-invoice list ("Ausgangsrechnungen", `DBGrid16` on `gafelder1`)
// and its booking list (`DBGrid24` on `Buchungen_Lexware`): the filters the
// page's controls set, the sum of the open claims and the booking search.
// Every value is bound; a typed "%" or "_" matches itself.

#include "billing/textexport.h"
#include "core/money.h"

#include <QDate>
#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

// Showing the page: the report filter off, then the invoices numbered in the
// years `fromYear`..`toYear`. An invoice number is yymmddUCC, so the years'
// numbers lie from yy(from)·10^7 up to, not including, (yy(to)+1)·10^7.
// Returns the number of listed reports.
int ShowInvoicesOfYears(core::Session& session, int fromYear, int toYear);

// The year up-downs: reports ordered from 1 January of `fromYear` to
// 31 December of `toYear` (`Auftrag_vom`), only unpaid ones when `openOnly`,
// no doubtful claims when `noDoubtful`; sorted by `Auftrag_vom`.
int ShowOrdersOfYears(core::Session& session, int fromYear, int toYear, bool openOnly, bool noDoubtful);

struct InvoiceDateChoice {
    QDate from;
    QDate to;
    bool open = false;      // `CheckBoxOffen`: unpaid invoices, else paid ones
    bool doubtful = false;  // `CheckBoxZweifelhaft`: doubtful claims, else the others
};

// The date pickers and check boxes: invoices dated `from`..`to` (whole days,
// `Druckdatum`) in the chosen payment state and doubtfulness, sorted by
// `Druckdatum`, the first standing current. Returns the sum of their
// `Forderung`, added in cents.
core::Money ShowInvoicesOfDates(core::Session& session, const InvoiceDateChoice& choice);

// `DBGrid16CellClick`, its bookings: the one named in the current report's
// `Feld2` when it exists, else those assigned to the report, else those whose
// text holds `cellText`, the text of the clicked cell (clicking the invoice
// number shows the bookings carrying it), else all.
void ShowBookingsOfInvoice(core::Session& session, const QString& cellText);

// `Edit7Change`: the bookings whose `Buchungstext` holds `text`; an empty
// text changes nothing.
void SearchBookingTexts(core::Session& session, const QString& text);

inline const QString kListWritten = QStringLiteral("Listendruck durchgeführt  !!! ");

// The list file: one line per listed report, sorted by `Druckdatum` (the sort
// stays), no header; ten values each followed by ";", written as textexport.h
// says (ExportValue, ExportDate, ExportMoney, ExportBytes); `Zahlunsstatus`
// "True"/"False". `replaced` counts the characters written as "?".
QByteArray InvoiceListFile(core::Session& session, int& replaced);

// `BB_SaveListCSV`: asks for the file, writes it with WriteExportFile and on
// success says kListWritten with the file name as caption. True when written.
bool SaveInvoiceList(core::Session& session);

inline const QString kNoAssignmentCaption = QStringLiteral("Es existiert noch keine Zuordnung für diese Buchung !");

// `Druck_Rechnungen`: the payment receipt PDF of the current report, then the
// next report current, so repeated clicks print the list one after another.
// Without a current report nothing happens. Returns the written path (empty
// when nothing was printed); a PDF that cannot be made is an error box.
QString PrintCurrentInvoice(core::Session& session);

// `BB_PrintAR`: the save dialog (its file name is not used), then
// PrintInvoicesOfListedBookings.
int PrintInvoicesOfBookings(core::Session& session);

// `BBT_ARechnungsdruck` ("Rechnung"), and `BB_PrintAR` after its dialog: for
// every listed booking from the first, the report it is assigned to listed
// alone and its receipt printed; a booking without a report says so with its
// `GAZuordnung` (empty when unassigned) as text. The bookings' sort stays;
// stops at a PDF that cannot be made. Returns the number of receipts written.
int PrintInvoicesOfListedBookings(core::Session& session);

}  // namespace zav::billing
