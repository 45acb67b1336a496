#pragma once

#include <QWidget>

class QLineEdit;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::calcimport {

// The report's loss of use on the page `TBS_Kalkulation`: the rate per day
// and the repair and replacement durations; leaving any of them after typing
// computes the total again.
class CalculationPage : public QWidget {
    Q_OBJECT
public:
    CalculationPage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    // Leaving `DBEdit68`, `DBEdit71` or `DBEdit134`.
    void LossOfUseEditExit();

    QLineEdit* DBEdit68 = nullptr;   // Nutzungsausfallentschaedigung_pro_Tag
    QLineEdit* DBEdit71 = nullptr;   // Reparaturdauer
    QLineEdit* DBEdit134 = nullptr;  // Wiederbeschaffungsdauer
    QLineEdit* Gesamt_Nutzungsausfall = nullptr;

private:
    qint64 currentReportKey() const;

    core::Session& m_session;
    qint64 m_typedFor = 0;  // the report (row key) the user typed a loss-of-use input for
};

}  // namespace zav::calcimport
