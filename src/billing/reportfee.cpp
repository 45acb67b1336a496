/*
 * Computes report and offer fees in integer cents. Calc_GA_Gebuehr reads the tax rate and the
 * report's inputs, either from the current table row or by a direct query by report number. It
 * takes the net fee as typed or from the fee table, adds the invoice items, and writes fee, tax,
 * gross, claim and net total back the same way it read them. RecalcOfferFeeTotals works out gross
 * and tax of the current offer from its net fee. FeeForAmount, NetOfGross and ReportFeeTotals
 * depend only on their arguments.
 */
#include "reportfee.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/table.h"
#include "platform/ui/boxtext.h"

#include <QSqlQuery>
#include <QVariant>

namespace zav::billing {

using core::Session;
using db::Table;

namespace {


// a / b rounded half away from zero (b > 0).
qint64 divRound(qint64 a, qint64 b)
{
    const qint64 half = b / 2;
    // Examples: divRound(250, 100) is 3, divRound(249, 100) is 2 and divRound(-250, 100) is -3.
    return a >= 0 ? (a + half) / b : -((-a + half) / b);
}

Money money(const QVariant& value)
{
    return value.isNull() ? Money() : Money::fromDouble(value.toDouble());
}

// A net fee as the user types it ("150,50", "1.234,56"); an empty edit is 0.
std::optional<Money> parseTypedAmount(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return Money();
    return core::ParseMoneyText(typed);
}

// The report row's values the fee is computed from.
struct ReportInputs {
    Money replacementValue;  // Wiederbeschaffungswert
    Money grossTotal;        // Gesamtbetrag_Brutto
    Money repairNet;         // Reparaturkosten_Netto
    Money diminishedValue;   // Wertminderung
    qint64 invoiceNumber = 0;
    Money paid;              // Zahlungseingang
};

// The order matters: when the report is not the current one, readInputs takes each value by its
// index in this list, which must match the SELECT built from it.
const QStringList& inputColumns()
{
    static const QStringList columns{QStringLiteral("Wiederbeschaffungswert"), QStringLiteral("Gesamtbetrag_Brutto"),
                                     QStringLiteral("Reparaturkosten_Netto"),  QStringLiteral("Wertminderung"),
                                     QStringLiteral("Rechnungsnummer"),        QStringLiteral("Zahlungseingang")};
    return columns;
}

template <typename Get>
ReportInputs readInputs(Get get)
{
    ReportInputs in;
    in.replacementValue = money(get(QStringLiteral("Wiederbeschaffungswert")));
    in.grossTotal = money(get(QStringLiteral("Gesamtbetrag_Brutto")));
    in.repairNet = money(get(QStringLiteral("Reparaturkosten_Netto")));
    in.diminishedValue = money(get(QStringLiteral("Wertminderung")));
    // A NULL or non-numeric invoice number reads as 0, so no invoice items are added.
    in.invoiceNumber = get(QStringLiteral("Rechnungsnummer")).toLongLong();
    in.paid = money(get(QStringLiteral("Zahlungseingang")));
    return in;
}

QString quotedList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << db::quoteIdentifier(column);
    return quoted.join(u", ");
}

bool isCurrentReport(Table& report, const QString& gutachtenNr)
{
    // The current row is used only when it is this report, compared ignoring case.
    return report.hasCurrentRow()
           && report.value(QStringLiteral("GutachtenNr")).toString().compare(gutachtenNr, Qt::CaseInsensitive) == 0;
}

}  // namespace

Money InvoiceItemsTotal(Session& session, qint64 invoiceNumber)
{
    // Items without a number belong to no report in particular; they are not this one's.
    Money sum;
    if (invoiceNumber <= 0)
        return sum;
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT \"Summe_pos\" FROM \"Rechnungsdetails\" WHERE \"Rechnungsnummer\" = ?"), {invoiceNumber});
    while (q.next())
        sum += money(q.value(0));
    return sum;
}

Money FeeForAmount(const QVector<FeeClass>& classes, Money base)
{
    // Takes the first class whose bound is strictly greater than the base. Example: with bounds
    // 500, 1000 and 2000, a base of 1000 takes the 2000 class. A base above every bound takes the
    // last class, and an empty table gives 0.
    for (const FeeClass& c : classes)
        if (c.bound > base)
            return c.gross;
    return classes.isEmpty() ? Money() : classes.last().gross;
}

Money NetOfGross(Money gross, int taxPercent)
{
    // Example: a gross of 119.00 at 19 percent gives 11900 * 100 / 119 = 10000 cents, that is
    // 100.00.
    return Money::fromCents(divRound(gross.cents() * 100, 100 + taxPercent));
}

FeeTotals ReportFeeTotals(Money feeNet, Money items, int taxPercent, Money paid)
{
    FeeTotals t;
    t.items = items;
    t.feeNet = feeNet;
    t.netTotal = items + feeNet;
    // Example: items 50.00 and a fee of 100.00 at 19 percent give a net total of 150.00, tax 28.50
    // and gross 178.50, from which the amount paid is subtracted to give the claim.
    t.tax = Money::fromCents(divRound(t.netTotal.cents() * taxPercent, 100));
    t.gross = t.netTotal + t.tax;
    t.claim = t.gross - paid;
    return t;
}

QVector<FeeClass> ReadFeeTable(Session& session)
{
    QVector<FeeClass> classes;
    // Rows without a bound are left out. Ascending order by bound is what FeeForAmount's
    // first-match scan relies on.
    db::PreparedQuery q = session.database().execPrepared(QStringLiteral(
        "SELECT \"Reparaturkosten_Brutto\", \"Gutachtengebuehr_Brutto\" FROM \"GA_Gebuehr\" "
        "WHERE \"Reparaturkosten_Brutto\" IS NOT NULL ORDER BY \"Reparaturkosten_Brutto\", \"ID\""));
    const db::RowReader r(*q);
    const int bound = r.column(u"Reparaturkosten_Brutto"), gross = r.column(u"Gutachtengebuehr_Brutto");
    while (q->next())
        classes.append({money(q->value(bound)), money(q->value(gross))});
    return classes;
}

std::optional<int> ReadTaxRate(Session& session)
{
    db::PreparedQuery q = session.database().execPrepared(
        QStringLiteral("SELECT \"WertInteger\" FROM \"System\" WHERE \"Feld\" = ? ORDER BY \"ID\" LIMIT 1"),
        {QStringLiteral("Steuersatz1")});
    // No Steuersatz1 row, or a NULL value in the first one by ID, means no rate.
    if (!q->next() || q->value(0).isNull())
        return std::nullopt;
    return q->value(0).toInt();
}

bool Calc_GA_Gebuehr(Session& session, const QString& gutachtenNr, FeeMode mode, const QString& typedNet)
{
    ui::Dialogs& dialogs = session.dialogs();
    const std::optional<int> rate = ReadTaxRate(session);
    // A rate of -100 or less is refused, because 100 + rate would be a zero or negative divisor in
    // NetOfGross.
    if (!rate || *rate <= -100) {
        dialogs.message(kNoTaxRate, kFeeCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }

    Table& report = session.table(db::kReports);
    const bool current = isCurrentReport(report, gutachtenNr);
    ReportInputs in;
    if (current) {
        report.prefetch(inputColumns());
        in = readInputs([&](const QString& column) { return report.value(column); });
    } else {
        bool found = false;
        // An empty report number is reported as not found without querying.
        if (!gutachtenNr.isEmpty()) {
            // The read ends here, before any message: an open read keeps other workstations from committing.
            QSqlQuery q = session.database().exec(
                QStringLiteral("SELECT %1 FROM \"gafelder1\" WHERE \"GutachtenNr\" = ? LIMIT 1")
                    .arg(quotedList(inputColumns())),
                {gutachtenNr});
            found = q.next();
            if (found)
                in = readInputs([&](const QString& column) { return q.value(int(inputColumns().indexOf(column))); });
        }
        if (!found) {
            dialogs.message(kReportNotFound.arg(gutachtenNr), kFeeCaption, ui::Buttons::Ok, ui::Icon::Warning);
            return false;
        }
    }

    Money feeNet;
    if (mode == FeeMode::TypedNet) {
        const std::optional<Money> typed = parseTypedAmount(typedNet);
        if (!typed) {
            // The message shows the typed text shortened.
            dialogs.message(kBadNetFee.arg(ui::Shortened(typedNet)), kFeeCaption, ui::Buttons::Ok, ui::Icon::Warning);
            return false;
        }
        feeNet = *typed;
    } else {
        const QVector<FeeClass> classes = ReadFeeTable(session);
        if (classes.isEmpty()) {
            dialogs.message(kEmptyFeeTable, kFeeCaption, ui::Buttons::Ok, ui::Icon::Warning);
            return false;
        }
        // Example: a replacement value of 8000 with a gross total of 9000 gives a base of 8000.
        // Otherwise the base is net repair cost plus diminished value.
        const Money base = in.grossTotal > in.replacementValue ? in.replacementValue
                                                               : in.repairNet + in.diminishedValue;
        feeNet = NetOfGross(FeeForAmount(classes, base), *rate);
    }

    const FeeTotals t = ReportFeeTotals(feeNet, InvoiceItemsTotal(session, in.invoiceNumber), *rate, in.paid);
    const db::Table::Values values{
        {QStringLiteral("Gebuehr_Netto"), t.feeNet.toDouble()},
        {QStringLiteral("Gebuehr_Steuer"), t.tax.toDouble()},
        {QStringLiteral("Forderung"), t.claim.toDouble()},
        {QStringLiteral("Gebuehr_Brutto"), t.gross.toDouble()},
        {QStringLiteral("Feld3"), t.netTotal.toText()},
    };
    // Writes back the same way the inputs were read: through the table row or by report number.
    if (current) {
        report.editRecord(values);
    } else {
        core::UpdateReportByNumber(session, gutachtenNr, values);
    }
    return true;
}

bool RecalcOfferFeeTotals(Session& session)
{
    const std::optional<int> rate = ReadTaxRate(session);
    if (!rate || *rate <= -100) {
        session.dialogs().message(kNoTaxRate, kFeeCaption, ui::Buttons::Ok, ui::Icon::Warning);
        return false;
    }
    Table& offers = session.table(db::kOffers);
    // With no current offer there is nothing to compute, and this still counts as success.
    if (!offers.hasCurrentRow())
        return true;
    const Money net = money(offers.value(QStringLiteral("Gebuehr_Netto")));
    const Money stored = money(offers.value(QStringLiteral("Gebuehr_Brutto")));
    // Integer division cuts toward zero, as the offer totals always have.
    const Money gross = Money::fromCents(net.cents() * (100 + *rate) / 100);
    // An unchanged gross leaves the offer row unedited.
    if (gross == stored)
        return true;
    // Also cut toward zero. Example: a gross of 11900 cents at 19 percent gives 11900 * 19 / 119 =
    // 1900 cents of tax.
    const Money tax = Money::fromCents(gross.cents() * *rate / (100 + *rate));
    offers.editRecord({{QStringLiteral("Gebuehr_Brutto"), gross.toDouble()},
                       {QStringLiteral("Gebuehr_Steuer"), tax.toDouble()},
                       {QStringLiteral("Forderung"), gross.toDouble()}});
    return true;
}

}  // namespace zav::billing
