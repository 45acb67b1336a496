#pragma once

// What the page "Bankbuchungen" decides about the booking table
// `Buchungen_Lexware`, the report list and the chart of accounts `SKR03`:
// the account text, the report of a booking and the bookings of a report,
// the print marks, the account chosen from the chart, and the deletions.
// Every filter is bound values; the page only reads its controls and calls these.

#include <QString>

#include <functional>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kDeleteBookingQuestion = QStringLiteral("Wollen Sie diese Buchung löschen ?");
inline const QString kDeleteBookingCaption = QStringLiteral("Wirklich Löschen ?");
inline const QString kDeleteAssignedBooking = QStringLiteral(
    "Die Buchung ist dem Gutachten %1 zugeordnet. Dessen Zahlungseingang bleibt bestehen, wenn die Buchung "
    "gelöscht wird (vorher \"Zahl.-Zuordnung löschen\"). Trotzdem löschen ?");
inline const QString kDuplicateQuestion = QStringLiteral(
    "Diese Buchung ist %1-mal vorhanden. Soll eine nicht zugeordnete Kopie gelöscht werden ?");
inline const QString kDuplicateCaption = QStringLiteral("Doppelte Buchung löschen ?");
inline const QString kDuplicatesAllAssigned =
    QStringLiteral("Alle Kopien dieser Buchung sind Gutachten zugeordnet. Es wurde keine gelöscht.");

// The name of account `number` in `SKR03`; empty when there is none.
QString AccountName(core::Session& session, const QString& number);

// BookingAccountsText of the current booking: the names of its `Sollkonto`
// and `Habenkonto` joined by " an " ("Bank an Erlöse"); empty when either
// account is "0" or there is no current booking.
QString BookingAccountsText(core::Session& session);

// The same text for a booking with the accounts `debit` and `credit`, the
// names given by `name` (AccountName, or a cache of it).
QString AccountsText(const QString& debit, const QString& credit,
                     const std::function<QString(const QString&)>& name);

// Filters the bookings to those with `account` as `Sollkonto` or `Habenkonto`.
int FilterBookingsByAccount(core::Session& session, const QString& account);

// `CB_GA_Zugeordnet`: `assigned` filters to the bookings assigned to a report
// (a `GAZuordnung` not empty), otherwise switches the filter off.
int FilterAssignedBookings(core::Session& session, bool assigned);

// `DBGrid23CellClick`: the bookings assigned to the current report, else
// those whose `Buchungstext` holds its invoice number (none for invoice
// number 0), else all bookings.
void ShowBookingsOfReport(core::Session& session);

// Showing the assigned report: the report list filtered to the current
// booking's `GAZuordnung` (empty when it is unassigned).
void ShowReportOfBooking(core::Session& session);

// `DBGrid23DblClick`: a filtered report list shows all reports again;
// otherwise the report of the current booking.
void ToggleReportOfBooking(core::Session& session);

// `DBGrid24CellClick` on `Kostenstelle1`/`Kostenstelle2`: the mark one up,
// after 10 back to 0, written into the current booking. Other columns write
// nothing. Returns the text of the booking's print mark (`Kostenstelle2`).
QString CyclePrintMark(core::Session& session, const QString& column);

// The text of the current booking's print mark.
QString CurrentPrintMarkText(core::Session& session);

// `DBGrid_KRDblClick`: writes `account` into the current booking's `column`
// ("Sollkonto" or "Habenkonto"; any other column is refused with DbError).
void ChooseAccount(core::Session& session, const QString& column, const QString& account);

// `Edit5Change`: the chart of accounts filtered to names containing `text`
// (all accounts for an empty text).
void SearchAccounts(core::Session& session, const QString& text);

// `DBGrid18DblClick`: when the current booking has copies equal in
// `Belegdatum`, `Buchungsdatum`, `Verwendungszweck`, `Buchungstext` and
// `Buchungsbetrag`, asks kDuplicateQuestion and on Yes deletes an unassigned
// copy (the newest), never an assigned one; the list then shows the
// remaining copies. Without copies nothing happens. True when one was deleted.
bool DeleteDuplicateBooking(core::Session& session);

// `StatusEventDeleteClick` (`BitBtn38`): asks kDeleteBookingQuestion; a
// booking assigned to a report asks kDeleteAssignedBooking too. True when deleted.
bool DeleteBooking(core::Session& session);

}  // namespace zav::billing
