#include "reportrowdelegate.h"

#include "casefile/reportselection.h"
#include "platform/db/table.h"
#include "platform/ui/tablemodel.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace zav::casefile {

ReportRowDelegate::ReportRowDelegate(ui::TableModel& model, QObject* parent, Claim claim)
    : QStyledItemDelegate(parent), m_model(model), m_claim(claim)
{
}

void ReportRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    db::Table& table = m_model.table();
    std::optional<QColor> colour;
    if (table.isOpen() && index.row() < table.recordCount()) {
        const int status = table.valueAt(index.row(), table.fieldIndex(QStringLiteral("Status"))).toInt();
        colour = casefile::ReportStatusColours(status).rowText;
    }
    if (!colour && m_claim == Claim::Red && m_model.fieldName(index.column()) == u"Forderung")
        colour = QColor(Qt::red);
    if (colour) {
        option->palette.setColor(QPalette::Text, *colour);
        option->palette.setColor(QPalette::HighlightedText, *colour);
    }
}

}  // namespace zav::casefile
