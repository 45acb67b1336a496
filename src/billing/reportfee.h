#pragma once

// The fee of a report and the open claim that follows from it, and the same
// totals for an offer. Every amount is computed in whole cents: the net total
// (items and fee) is rounded once, the tax is rounded from it, and the gross
// is their sum, so net + tax = gross on every invoice.
//
// The fee classes come from `GA_Gebuehr` in ascending order of their bound
// `Reparaturkosten_Brutto`; the tax rate from the `System` entry `Steuersatz1`
// (a whole percentage). A missing rate or an empty fee table stops with a
// message and writes nothing.

#include "core/money.h"

#include <QString>
#include <QVector>

#include <optional>

namespace zav::core {
class Session;
}

namespace zav::billing {

using core::Money;

// Where the fee comes from: the fee table for the report's damage amount, or a
// net fee the user typed on the invoice page.
enum class FeeMode { FeeTable = 0, TypedNet = 1 };

// One row of `GA_Gebuehr`: a damage amount below `bound` gives the gross fee `gross`.
struct FeeClass {
    Money bound;
    Money gross;
};

// What a fee calculation writes into the report row.
struct FeeTotals {
    Money items;     // the report's invoice items, net
    Money feeNet;    // `Gebuehr_Netto`: the fee without the items
    Money netTotal;  // `Feld3`: fee and items, net
    Money tax;       // `Gebuehr_Steuer`: tax on the net total
    Money gross;     // `Gebuehr_Brutto`: net total + tax
    Money claim;     // `Forderung`: gross less the payments received
};

// The gross fee of the first class whose bound is above `base` (strictly); the
// last class's when `base` reaches every bound. `classes` must be in ascending
// order of their bound and not empty.
Money FeeForAmount(const QVector<FeeClass>& classes, Money base);

// The totals for a fee of `feeNet` (net, exact cents), invoice items `items`,
// tax rate `taxPercent` and payments `paid`.
FeeTotals ReportFeeTotals(Money feeNet, Money items, int taxPercent, Money paid);

// The net part of a gross fee at `taxPercent`, rounded half away from zero to cents.
Money NetOfGross(Money gross, int taxPercent);

// The net sum of the invoice items (`Summe_pos` of `Rechnungsdetails`) of an
// invoice number; 0 for the number 0, whose items belong to no report.
Money InvoiceItemsTotal(core::Session& session, qint64 invoiceNumber);

// The fee classes of `GA_Gebuehr`, ascending by bound (rows without a bound left out).
QVector<FeeClass> ReadFeeTable(core::Session& session);

// The tax rate `Steuersatz1`; nullopt when the entry is missing.
std::optional<int> ReadTaxRate(core::Session& session);

// Messages of the fee calculation.
inline const QString kFeeCaption = QStringLiteral("Gutachtenhonorar");
inline const QString kNoTaxRate = QStringLiteral(
    "Der Steuersatz (Systemeintrag \"Steuersatz1\") fehlt. Das Honorar wurde nicht berechnet.");
inline const QString kEmptyFeeTable = QStringLiteral(
    "Die Honorartabelle ist leer. Bitte tragen Sie die Gebührenklassen unter Konfiguration > BVSK ein. "
    "Das Honorar wurde nicht berechnet.");
inline const QString kReportNotFound = QStringLiteral("Das Gutachten %1 wurde nicht gefunden. Das Honorar wurde "
                                                      "nicht berechnet.");
inline const QString kBadNetFee = QStringLiteral(
    "Der Nettobetrag \"%1\" ist keine Zahl. Bitte geben Sie ihn mit Dezimalkomma ein (z. B. 150,50).");

// Computes the fee of the report `gutachtenNr` and writes `Gebuehr_Netto`,
// `Gebuehr_Steuer`, `Gebuehr_Brutto`, `Forderung` and `Feld3` into its row.
// The damage amount is `Wiederbeschaffungswert` when `Gesamtbetrag_Brutto` is
// above it, else `Reparaturkosten_Netto` + `Wertminderung`; mode TypedNet takes
// the net fee from `typedNet` (decimal comma) instead of the fee table. Items
// are the `Rechnungsdetails` rows of the report's invoice number (none for an
// invoice number 0). When the report is the current row of `gafelder1`, the
// row is read and written through that component (pending edits included);
// otherwise through SQL.
// Returns false, after a message through the session's dialogs, when the tax
// rate is missing, the fee table is empty (mode FeeTable), the report does not
// exist or the typed net fee is no number; then nothing is written. Throws
// DbError when the row cannot be written.
bool Calc_GA_Gebuehr(core::Session& session, const QString& gutachtenNr, FeeMode mode = FeeMode::FeeTable,
                     const QString& typedNet = {});

// The totals of the current offer (`TB_Angebote`): gross = net × (100 + rate)
// / 100 and tax = gross × rate / (100 + rate), each cut toward zero to cents.
// Writes `Gebuehr_Brutto`, `Gebuehr_Steuer` and `Forderung` only when the gross
// differs from the stored one. Returns false, after the message, when the tax
// rate is missing; true otherwise (also when there is no current offer).
bool RecalcOfferFeeTotals(core::Session& session);

}  // namespace zav::billing
