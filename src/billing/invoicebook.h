#pragma once

// The outgoing-invoice book for the accountant, in three forms: the invoice
// book `Rechnungsausgangsbuch.txt` (the listed reports with the booking that
// paid each), the report book by the listed bookings and the report book by
// the listed reports. Written by WriteExportFile (textexport.h); money with
// its decimals only as far as they are not zero, 0 when not set; dates
// "dd.MM.yyyy". The booking list and the report list keep their filters and
// current rows; the invoice book leaves the reports sorted by `Zahlungseingang`.

#include <QString>

namespace zav::core {
class Session;
}

namespace zav::billing {

enum class ReportBook {
    Invoices,    // `PrintRABuch`: the listed reports by `Zahlungseingang`, with their booking
    ByBookings,  // `BB_RABuch`: per listed booking its report
    ByReports,   // `BitBtn40`: per listed report, with `Schadennummer`
};

inline const QString kInvoiceBookFile = QStringLiteral("Rechnungsausgangsbuch.txt");
// Each field named, `Feld2` as "Bankbuchung" (the booking number recorded by hand).
inline const QString kInvoiceBookHeader = QStringLiteral(
    "GA-Nummer; Rechnungsnummer;Rechnungsdatum; Verwendung; Bruttobetrag;Vorname; Nachname; Firma; "
    "Zahlungseingang; Datum ZE; Bankbuchung; Buchungsdatum;Verwendungszweck;ID;Buchungsbetrag;GAZuordnung");
inline const QString kReportBookHeader = QStringLiteral(
    "GA-Nummer; Rechnungsnummer;Rechnungsdatum; Bruttobetrag;Vorname AS; Nachname AS; Firma; Zahlungseingang; "
    "Datum ZE");
inline const QString kReportBookClaimHeader = kReportBookHeader + QStringLiteral("; Schadennummer");

// The booking of a report in the invoice book: the first (by `Belegdatum`,
// `ID`) assigned to it, else the first whose `Buchungstext` holds its invoice
// number (none for invoice number 0 or none at all). Its fields: `Buchungsdatum`,
// `Verwendungszweck`, `ID`, `Buchungsbetrag`, `GAZuordnung`; empty without one.
QStringList BookingOfReport(core::Session& session, const QString& reportNumber, const QVariant& invoiceNumber);

// The book's text, header first, lines ending in CR LF.
QString ReportBookText(core::Session& session, ReportBook kind);

// The button: the invoice book goes into the database folder without a
// question, the others where the save dialog says. Whole or not at all; no
// message on success. True when written.
bool SaveReportBook(core::Session& session, ReportBook kind);

}  // namespace zav::billing
