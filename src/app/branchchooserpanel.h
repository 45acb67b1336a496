#pragma once

#include <QGroupBox>
#include <QStringList>

class QComboBox;
class QLabel;

namespace zav::app {

// The branch and year chooser of the start screen ("Filiale_Jahr"): two lists
// the user picks from. Nothing can be typed, and neither the mouse wheel nor
// the arrow keys on a closed list choose an entry, so a session starts only
// from an entry the user picked. The branch list starts with no entry chosen;
// the year list preselects its first entry without choosing it. Enter on a
// closed list takes the entry it shows (opens it when it shows none).
class BranchChooserPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit BranchChooserPanel(QWidget* parent = nullptr);

    // Fills the branch list (the year list is emptied and hidden).
    void setBranches(const QStringList& branches);
    // Fills the year list, preselects its first entry and shows it when it has any.
    void setYears(const QStringList& years);

    QString branch() const;  // the chosen branch, empty when none is chosen
    QString year() const;    // the selected year, empty when the list is empty

    QComboBox* CB_Selected_Filiale = nullptr;
    QComboBox* CB_Selected_Year = nullptr;

signals:
    void branchChosen(const QString& branch);
    void yearChosen(const QString& year);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_branchLabel = nullptr;
    QLabel* m_yearLabel = nullptr;
};

}  // namespace zav::app
