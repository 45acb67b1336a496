#pragma once

// The further parties of a report beside the claimant: the client who ordered
// it (columns ending in _AG, with the invoice address _RG), the claimant's
// lawyer (_RA, with the address book `Anwalt`) and the broker who brought the
// case (`Vermittler` rows with `Kennung` "VM", linked by `VermittlerID`), and
// the cash commission paid to a broker.
//
// Every change to the report goes to the current row of `gafelder1` and is
// posted, except the salutation take-over, which the next post saves.

#include <QString>
#include <QVector>


namespace zav::core {
class Session;
}

namespace zav::casefile {

inline const QString kBrokerKind = QStringLiteral("VM");

// One column the client take-over fills: `target` of the report from
// `source`, of the current customer (`Kunden`) or of the report itself.
struct TakeOverColumn {
    QString target;
    QString source;
    bool fromCustomer;
};

// The take-over "Kunden ist Auftraggeber", from the address columns of the
// parties: the client from the customer, the invoice address from the
// report's claimant. Release empties the client
// columns only; the invoice address stays.
const QVector<TakeOverColumn>& ClientTakeOverColumns();

// Copies the columns of ClientTakeOverColumns into the current report and
// posts it. Nothing happens without a current report.
void TakeOverClient(core::Session& session);

// After the question "Wollen Sie die Auftraggeber-Daten wirklich löschen ?":
// Yes empties the client columns that the take-over fills from the customer
// and posts; true then. No changes nothing and gives false, so the caller
// ticks the box again without taking anything over.
bool ReleaseClient(core::Session& session);

// The customer page was shown: the report's claimant salutation takes the
// current customer's, left unposted.
void TakeOverSalutation(core::Session& session);

// The lawyer columns of the report, the same names in `Anwalt`.
const QVector<QString>& LawyerColumns();

// " <<<< Anwalt übernehmen": after the question, the current `Anwalt` row's
// lawyer columns into the report (not its remark `Bemerkung_RA`).
bool TakeOverLawyer(core::Session& session);
// "Anwaltsdaten speichern >>>>>>": after the question, a new `Anwalt` row
// with the report's lawyer columns.
bool SaveLawyer(core::Session& session);

// The four broker edits of the broker page.
struct BrokerEdits {
    QString firma;
    QString anrede;
    QString vorname;
    QString nachname;
    bool operator==(const BrokerEdits&) const = default;
};

// The broker page was shown: `Vermittler` is filtered to the report's broker
// (by `VermittlerID`) and its edits returned; when the report has none, or
// names no broker row, to all brokers with empty edits.
BrokerEdits ShowBroker(core::Session& session);

// "Vermittlerdaten speichern >>>>>>": refuses without surname and company;
// after the question, finds the broker of the same first name, surname and
// company or appends one (its `VermittlerID` is its `ID`), and links the
// report to it by `VermittlerID`. `Vermittler` stays filtered to that broker.
// True when the report was linked. `shownFor`, when given, is the report the
// edits were shown with: while another report is current, nothing is saved
// (a message says why).
bool SaveBroker(core::Session& session, const BrokerEdits& edits, const QString& shownFor = {});

// " <<<< Vermittler übernehmen": after the question, links the report to the
// current broker and fills `edits` with it; false when nothing was taken.
bool TakeOverBroker(core::Session& session, BrokerEdits& edits);

// A click on a broker: the reports are filtered to that broker's reports.
// Returns their number.
int FilterReportsOfBroker(core::Session& session);

// "Zahlungen": asks amount, date and purpose and books the cash commission
// paid to the current broker into `Buchungen_Lexware`, with `Status` 1 so a
// later account assignment leaves its accounts alone. Cancel, an amount that
// is not a positive German decimal ("120,50", "1.234,56") or a date that is no
// date book nothing (the last two say why). True when one row was booked.
bool BookBrokerPayment(core::Session& session);

}  // namespace zav::casefile
