#pragma once

// The payment receipt of the current report: a one-page PDF document in the
// print folder with every block of the standard text profile (markers
// expanded, each with its own layout), each block followed by the line of
// the payment that the report's own booking records. Written for the
// invoice printing, one report after another.

#include "documents/pdfwriter.h"

#include <QString>
#include <QVector>

namespace zav::core {
class Session;
}

namespace zav::documents {

// Every row of the profile in `Texte_GA` (whatever its kind or `Aktiv`), in
// table order, as a PDF block with its markers expanded (ExpandMarkers).
// Empty numbers read 0. Throws DbError for a marker naming an unknown column.
QVector<TextBausteinAttribute> ProfilePdfBlocks(core::Session& session, int profileId);

// The payment of a report as its booking records it, both texts as stored.
struct ReceiptPayment {
    QString Buchungsdatum;
    QString Buchungsbetrag;
};

// The booking of the current report: the one its `Bank_ID` names, else the
// first booking assigned to it (`GAZuordnung` = `GutachtenNr`) in (`Belegdatum`,
// `ID`) order; empty texts when it has none. Reads its own query, so the
// bookings table stays as the user left it.
ReceiptPayment ReportPayment(core::Session& session);

// "\nZahlungseingang am  " + date + " : " + amount.
QString PaymentLine(const ReceiptPayment& payment);

// The date part of the file name: a date text "d.m.y" as y, m and d written
// together ("1.2.2026" gives "202621", "01.02.2026" "20260201"); "XXXXXXXX"
// for an empty text and one that does not split at "." into three pieces.
QString ReceiptDatePart(const QString& dateText);

// `name` reduced to a plain part of a file name: letters, digits, blank, "-"
// and "_" kept, every other character dropped ("../Meier" gives "Meier").
QString PlainNamePart(const QString& name);

// The receipt's file name for the current report: date part of `Datum_ZE`,
// "-", the appraiser (PlainNamePart of `Sachverstaendiger`), "-",
// `GutachtenNr`, "-Rng-", `Rechnungsnummer`, "-Z1.pdf".
QString PaymentReceiptFileName(core::Session& session);

// Writes the receipt of the current report into the print folder (made when
// missing), replacing a receipt of the same name, and shows "Datei
// gespeichert unter <Pfad>" in the status row. Returns the path, or "1" when
// no PDF document could be created. Throws for every other failure (a
// block's layout, an unknown marker, a report number that is no file name,
// a file that cannot be written); no file is written then.
QString PrintPaymentReceiptPdf(core::Session& session);

}  // namespace zav::documents
