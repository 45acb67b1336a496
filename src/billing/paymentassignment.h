#pragma once

// Assigning one booking to one report by hand, its undo, the confirmation and
// the reset of all assignments: the buttons around the automatic matching.
//
// Each works on the current report (current row of `gafelder1`) and the
// current booking (current row of `Buchungen_Lexware`), reads both afresh
// inside one immediate transaction, writes both there and refreshes both
// tables after the commit, standing on the same rows again. A booking already
// assigned is never assigned again; amounts are added to `Zahlungseingang` in
// cents, never put in place of an earlier payment.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

inline const QString kBookingAlreadyAssigned =
    QStringLiteral("Dieser Zahlungseingang wurde bereits einer anderén Buchung zugeordnet");
inline const QString kInvoiceAlreadyPaid = QStringLiteral("Diese Rechnung wurde bereits bezahlt ....");
inline const QString kBookPaymentQuestion = QStringLiteral("Zahlungseingang zuordnen ? ");
inline const QString kBookPaymentCaption = QStringLiteral("Sind Sie sicher ?");
inline const QString kPaymentBeforeInvoice = QStringLiteral("Zahlunseingang kann nicht vor dem Rechnungsdatum liegen ");
inline const QString kErrorCaption = QStringLiteral("Fehler !");
inline const QString kReportAlreadyPaid = QStringLiteral("Zahlungseingang für Gutachten %1 wurde bereits zugeordnet");
inline const QString kNoteBookingQuestion =
    QStringLiteral("Soll dieser Zahlungseingang für diesen Vorgang zugeordnet werden ?");
inline const QString kNoteBookingCaption = QStringLiteral("Zahlung zuordnen.. ");
inline const QString kUndoQuestion = QStringLiteral(
    "Achtung!!! Sie sind im Begriff die Zuordnung des Zahlungseinganges zum Gutachten zu löschen. Wolen Sie die "
    "Zuordnung wirklich löschen ??");
inline const QString kUndoCaption = QStringLiteral("Zuordnung Zahlungseingang und Gutachten löschen ?");
inline const QString kBookingNotAssigned = QStringLiteral("Diese Buchung ist keinem Gutachten zugeordnet.");
inline const QString kConfirmQuestion = QStringLiteral(
    " Möchten Sie diese Buchung und den Zahlungseingang als 'manuell geprüft und richtig zugeordnet' markieren ? ");
inline const QString kConfirmCaption = QStringLiteral("Zuordnung DAT-Kalkulation / Gutachtenfelder");
inline const QString kConfirmDone = QStringLiteral(
    "Manuelle Bestätigung der richtigen Zuordnung für Zahlungseingang und Gutachten %1 durchgeführt !");
inline const QString kConfirmDoneCaption = QStringLiteral("Mauelle Bestätigung ZE/GA !");
inline const QString kResetQuestion = QStringLiteral(
    "Sollen wirklich alle Zuordnungen von Zahlungseingängen zu Gutachten gelöscht werden? Alle Gutachten gelten "
    "danach wieder als unbezahlt mit der vollen Forderung.");
inline const QString kResetCaption = QStringLiteral("Reset_Zahlungseingaenge");
inline const QString kNoCurrentBooking = QStringLiteral("Es ist keine Buchung ausgewählt.");
inline const QString kBadBookingAmount =
    QStringLiteral("Der Betrag \"%1\" der Buchung ist kein Geldbetrag. Es wurde nichts zugeordnet.");
inline const QString kBadUndoAmount =
    QStringLiteral("Der Betrag \"%1\" der Buchung ist kein Geldbetrag. Die Zuordnung wurde nicht gelöscht.");

// Reopens the report and booking tables so their lists show what is stored,
// standing on `reportNumber` and `bookingId` again where those rows remain.
void ShowStoredPaymentState(core::Session& session, const QString& reportNumber, qint64 bookingId);

// "Zahlungseingang buchen" (`Button17`): refuses a paid report (caption its
// `Rechnungsnummer`) and an assigned booking (caption its `GAZuordnung`), then
// asks kBookPaymentQuestion; Yes adds the amount to `Zahlungseingang`, lowers
// `Forderung`, sets `Datum_ZE` and `Zahlunsstatus` (whatever claim remains:
// the user books the report as paid) and the booking's `GAZuordnung`.
// Returns true when booked.
bool BookPayment(core::Session& session);

// "Zahlungseingänge manuell zuordnen" (`PaymentBook`): refuses an assigned
// booking, one dated before the invoice (the same day is accepted) and a paid
// report; then, without a question, the booking gets "Manuelle Zuordnung",
// `Status` 2 and the report number, the report the amount added, the claim
// lowered, `Datum_ZE`, and `Zahlunsstatus` when the claim is 0 or below.
bool AssignPaymentByHand(core::Session& session);

// `DBGrid16DblClick` / `BBT_RngBankCheckClick`: after Yes to kNoteBookingQuestion
// the booking's `ID` is written into the report's `Feld2`; nothing else changes.
bool NoteBookingForReport(core::Session& session);

// "Zahl.-Zuordnung löschen" (`bt_PaymentUndo`): after Yes to kUndoQuestion,
// frees the current booking and takes its amount off the report the booking
// pays (its `GAZuordnung`, whatever report is current): `Zahlungseingang`
// lowered, `Forderung` raised by it, `Zahlunsstatus` false unless the claim
// is still 0 or below. Other payments of that report stay. The booking's
// `Status` goes from 2 to 1; another status stays. Without a current booking
// nothing happens; a booking assigned to no report (or a broker commission)
// gets kBookingNotAssigned, one whose amount is no money text (edited since)
// kBadUndoAmount, and nothing changes. Returns true when undone.
bool UndoPaymentAssignment(core::Session& session);

// "Man. Check ZE" (`ManCheckZE`): after Yes marks report and booking
// `ZE_ManCheck` and says so. Without both rows nothing happens.
bool ConfirmPaymentAssignment(core::Session& session);

// `Reset_Zahlungseingaenge`: after Yes to kResetQuestion, in one transaction,
// every report is unpaid with the full claim (`Zahlungseingang` 0,
// `Forderung` = `Gebuehr_Brutto`, `Bank_ID` 0, `Bank_ZE` empty) and every
// booking assigned to a report is free (`GAZuordnung`, `Zahlungszuordnung`
// empty; `Status` 2 becomes 1, others stay). Broker commissions keep their
// assignment. `Status`, `Datum_ZE`, `ZE_ManCheck` and `Feld2` of the reports
// stay. No changes nothing. Returns true when reset.
bool ResetPaymentAssignments(core::Session& session);

}  // namespace zav::billing
