/*
 * Defines the report grid's column list and a delegate that colours each row's text by that row's
 * `Status`, read straight from the model's table. When the delegate was made with Claim::Red and
 * no status colour was set, the `Forderung` cell falls back to red.
 */
#include "reportrowdelegate.h"

#include "core/screencolours.h"
#include "platform/db/table.h"
#include "platform/ui/tablemodel.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace zav::casefile {

const QList<ui::TableModel::Column>& ReportGridColumns()
{
    // Built once; the order here is the grid's column order, with the field name first and the
    // title second.
    static const QList<ui::TableModel::Column> columns = {
        {"Nr", ""}, {"KundenNr", "Kd-Nr"}, {"GutachtenNr", "GA Nr."}, {"Aktenzeichen", ""},
        {"Vorname_Anspruchsteller_AST", "Vorname"}, {"Nachname_Anspruchsteller_AST", "Nachname"},
        {"Amtliches_Kennzeichen_AST", "AKZ AST"}, {"Schadennummer", ""}, {"Ereignis_vom_Unfalltag", "Unfalltag"},
        {"Versicherung", ""}, {"Amtliches_Kennzeichen_VN", "AKZ VN"}, {"Druckdatum", "Datum"},
        {"Rechnungsnummer", "Rng-Nr"}, {"Gebuehr_Brutto", "Betrag"}, {"Forderung", "Offen"}, {"Nachname_RA", "Anwalt"},
        {"Zahlunsstatus", "Bez."},
    };
    return columns;
}

// Keeps a reference to the model, so the model must outlive the delegate.
ReportRowDelegate::ReportRowDelegate(ui::TableModel& model, QObject* parent, Claim claim)
    : QStyledItemDelegate(parent), m_model(model), m_claim(claim)
{
}

void ReportRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    db::Table& table = m_model.table();
    std::optional<QColor> colour;
    // The view's row number is used as the table's record index. A closed table, or a row past
    // recordCount, leaves the colour unset.
    if (table.isOpen() && index.row() < table.recordCount()) {
        const int status = table.valueAt(index.row(), table.fieldIndex(QStringLiteral("Status"))).toInt();
        colour = core::ReportStatusColours(status).rowText;
    }
    // Only the `Forderung` column is painted red, and only when the status gave no colour.
    if (!colour && m_claim == Claim::Red && m_model.fieldName(index.column()) == u"Forderung")
        colour = QColor(Qt::red);
    // A selected row keeps the selection's own text colour, which reads on it.
    if (colour)
        option->palette.setColor(QPalette::Text, *colour);
}

}  // namespace zav::casefile
