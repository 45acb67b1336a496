#pragma once

// The check of the stored statement lines against the bookings: a line
// without its booking is released for the next import; a booking whose
// payment type contradicts the statement's sign may be corrected.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline constexpr const char* kCheckProtocol = "BankauszugBuchungsProt.txt";

// `ZTypKorrekturClick`. Each line of `Bankauszug_Text` is paired with the
// statement's column names (`ImpLexwareFelder`); its booking is the first
// whose `Verwendungszweck` equals the column "Verwendungszweck" and whose
// `Belegdatum` is the date of "Buchungstag". Without one the line is
// unmarked, shown and protocolled; with one, a "-" in "Soll" + "Haben" and
// `ZTyp` "ZE" (or no "-" and "ZA") asks whether to correct it. Shows and
// returns the number of corrections.
int CheckStatementAgainstBookings(core::Session& session);

}  // namespace zav::billing
