#pragma once

// Ten claim history rows over three reports and the to-dos, for the tests of
// the history lists. By id:
//  1 GA000001 Mahnung        "Postalische Mahnung 1 an Kunden"  open
//  2 GA000001 Emailversand   "Email-Versand"                    open
//  3 GA000001 Emailversand   "Email-Mahnschreiben 1"            open
//  4 GA000001 Stellungnahme  "Stellungnahme "                   done
//  5 GA000002 Sonstiges      "Anruf Versicherung"               open
//  6 GA000002 Mahnung        "Postalische Mahnung 2 an Kunden"  done
//  7 GA000002 (no type)      (no title)                         open
//  8 ToDo     ToDo           "Akte prüfen"                      open
//  9 ToDo     ToDo           "Rückruf Kanzlei"                  done
// 10 GA000003 Emailversand   "Email-Versand"                    done
// The reports GA000001 (Anna Berger, customer 1) and GA000002 (Jens Krüger,
// customer 2) exist; GA000003 does not.

#include "platform/db/database.h"

namespace zav::test {

inline void AddHistoryRows(db::Database& db)
{
    db.exec("INSERT INTO Kunden (KundenNr, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Firma_AST) "
            "VALUES (1, 'Anna', 'Berger', 'Berger Transporte GmbH'), (2, 'Jens', 'Krüger', '')");
    db.exec("INSERT INTO gafelder1 (Nr, KundenNr, GutachtenNr, Vorname_Anspruchsteller_AST, "
            "Nachname_Anspruchsteller_AST, Status) VALUES "
            "(1, 1, 'GA000001', 'Anna', 'Berger', 2), (2, 2, 'GA000002', 'Jens', 'Krüger', 3)");
    db.exec("INSERT INTO Regulierungsverlauf (id, GutachtenNr, Typ, Ereignis, Erledigt, Datum, Notiz) VALUES "
            "(1, 'GA000001', 'Mahnung', 'Postalische Mahnung 1 an Kunden', 0, '2026-11-02', 'erste Mahnung'),"
            "(2, 'GA000001', 'Emailversand', 'Email-Versand', 0, '2026-11-03', NULL),"
            "(3, 'GA000001', 'Emailversand', 'Email-Mahnschreiben 1', 0, '2026-11-04', NULL),"
            "(4, 'GA000001', 'Stellungnahme', 'Stellungnahme ', 1, '2026-11-05', NULL),"
            "(5, 'GA000002', 'Sonstiges', 'Anruf Versicherung', 0, '2026-11-06', NULL),"
            "(6, 'GA000002', 'Mahnung', 'Postalische Mahnung 2 an Kunden', 1, '2026-11-07', NULL),"
            "(7, 'GA000002', '', NULL, 0, '2026-11-08', NULL),"
            "(8, 'ToDo', 'ToDo', 'Akte prüfen', 0, '2026-11-09', NULL),"
            "(9, 'ToDo', 'ToDo', 'Rückruf Kanzlei', 1, '2026-11-10', NULL),"
            "(10, 'GA000003', 'Emailversand', 'Email-Versand', 1, '2026-11-11', NULL)");
}

}  // namespace zav::test
