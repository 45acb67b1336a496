#pragma once

// Accounts for new bookings from the nearest sample booking, the booking
// nearest to the current report's keys, and the recognition words of the
// samples. "Nearest" is the edit distance of editdistance.h.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

extern const QString kNoSampleBookings;  // %1: the number of bookings left unassigned

// Every booking whose `Status` is empty or 0 takes `Sollkonto`, `Habenkonto`
// and `Steuerschluessel` of the sample (`Musterbuchungen_Lexware`, in ID
// order) whose `Verwendungszweck` is nearest to its own (the first of equals),
// `Status` 1, `ZTyp` "ZA" when its amount holds a "-" (else "ZE") and its
// amount without any "-". Compares on all cores, writes in one transaction
// and touches no booking another workstation assigned meanwhile. Without
// samples nothing changes and kNoSampleBookings says so. Returns the number
// of bookings assigned; leaves `Buchungen_Lexware` unfiltered.
int AutoAssignBookingAccounts(core::Session& session);

// Filters `Buchungen_Lexware` to the booking whose `Buchungstext` is nearest
// to one of the current report's `Schadennummer`, `Nachname_Anspruchsteller_AST`
// and `Rechnungsnummer` (empty keys and an invoice number 0 left out; of
// equals the first in the table's order). Without a report, key or booking the
// list is left empty. Returns the booking's ID, 0 for none.
qint64 FindClosestLexwareBooking(core::Session& session);

// `Button3Click`: asks for a recognition word and adds it to the current
// sample; an empty answer adds nothing. True when a word was added.
bool AddRecognitionWord(core::Session& session);
// `Button12Click`: detaches the current recognition word from its sample (`ID_Buchung` -1).
void RemoveRecognitionWord(core::Session& session);
// `EditDistanceClick`: shows the distance of "Hallo1" and "Hallo".
void ShowEditDistanceSample(core::Session& session);

}  // namespace zav::billing
