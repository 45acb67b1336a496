#pragma once

// The automatic matching of incoming bookings to unpaid reports ("Alle
// Zahlungseingänge automatisch buchen", `Button18`).
//
// Three passes, with the keys `Rechnungsnummer`, `Schadennummer` and
// `GutachtenNr`, over every unpaid report in table order. Per report and key
// the first booking in (`Belegdatum`, `ID`) order is taken that qualifies:
// unassigned, payment type exactly "ZE", dated strictly after the invoice date
// (`Druckdatum`; a report without one accepts any dated booking), its
// `Buchungstext` holding the key ignoring case, and the key with its case in
// `Verwendungszweck` or `Buchungstext`. A report gets at most one booking per
// pass; a partly paid one can get another in a later pass or run. The key of
// the report-number pass is "GA" and the number without its "GA"s when the
// number begins with "GA", any other number as it is; an invoice number 0 and
// an empty key are no key. Keys are plain texts: "%" and "_" match themselves.
//
// Each assignment adds the booking's amount to `Zahlungseingang`, lowers
// `Forderung` by it and sets `Bank_ID`, `Bank_ZE` (key | amount as stored |
// date), `Datum_ZE` and `Status` 11 with `Zahlunsstatus` when the claim is 0 or
// below in cents, else `Status` 10; the booking gets `GAZuordnung` and
// `Zahlungszuordnung` (key|remaining claim). A booking whose amount is no
// money text is not taken.

#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kMatchingProtocolFile = QStringLiteral("ZE_Zuordnung.txt");

struct MatchingResult {
    int assigned = 0;             // bookings assigned in this run
    QStringList reports;          // numbers of the reports that received a payment, in table order
    QStringList protocol;         // GutachtenNr;Buchungsbetrag;Belegdatum per assignment, in run order
    int unpaidReports = 0;        // reports not paid when the run began
    int openPayments = 0;         // unassigned incoming payments ("ZE") when the run began
    int tooEarly = 0;             // payments left that name an unpaid report but are dated on or before its invoice
};

inline const QString kMatchingCaption = QStringLiteral("Alle Zahlungseingänge automatisch buchen");

// The whole run reads and writes in one immediate transaction, so two
// workstations running it at once assign each booking once. After the commit
// it writes the protocol `ZE_Zuordnung.txt` into the database folder (one per
// run, every pass's lines) and announces the changed reports once. Shows the
// progress per pass. Throws DbError when the database refuses (nothing written).
MatchingResult RunPaymentMatching(core::Session& session);

// Why a run assigned nothing, for the user: no open payment, no unpaid
// report, payments dated too early, or none naming a report.
QString NothingMatchedText(const MatchingResult& result);

// The key text of a report for a pass column, as described above; empty when
// the report has no key for it.
QString MatchingKey(const QString& column, const QString& value);

}  // namespace zav::billing
