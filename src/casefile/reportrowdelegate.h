#pragma once

// The report rows of a grid in the colour of their settlement status, as the
// customer list shows them; optionally the open claim (`Forderung`) in red
// where the status gives no colour.

#include <QStyledItemDelegate>

namespace zav::ui {
class TableModel;
}

namespace zav::casefile {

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
