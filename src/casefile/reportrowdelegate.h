#pragma once

// The report grid of the customer list and of "Verlauf": its 17 columns, and
// the report rows in the colour of their settlement status, optionally the
// open claim (`Forderung`) in red where the status gives no colour; a
// selected row shows the selection's text colour.

#include "platform/ui/tablemodel.h"

#include <QList>
#include <QStyledItemDelegate>

namespace zav::casefile {

// The columns of a report grid (`gafelder1`), in order, with their titles.
const QList<ui::TableModel::Column>& ReportGridColumns();

class ReportRowDelegate final : public QStyledItemDelegate {
public:
    enum class Claim { Plain, Red };
    ReportRowDelegate(ui::TableModel& model, QObject* parent, Claim claim = Claim::Plain);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    ui::TableModel& m_model;
    Claim m_claim;
};

}  // namespace zav::casefile
