#include "branchchooserpanel.h"

#include "core/screencolours.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace zav::app {

namespace {

QComboBox* makeList(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    combo->setMinimumWidth(113);
    QPalette palette = combo->palette();
    palette.setColor(QPalette::ButtonText, core::kChooserText);
    palette.setColor(QPalette::Text, core::kChooserText);
    combo->setPalette(palette);
    return combo;
}

// A list with entries turns lime, as the chooser always showed a filled list;
// its chosen entry in the open list is blue on lime too, not the style's white.
void markFilled(QComboBox* combo)
{
    combo->setStyleSheet(combo->count() > 0
                             ? QStringLiteral("QComboBox { background-color: %1; } QComboBox QAbstractItemView { "
                                              "selection-background-color: %1; selection-color: %2; }")
                                   .arg(core::kChooserFilled.name(), core::kChooserText.name())
                             : QString());
}

}  // namespace

BranchChooserPanel::BranchChooserPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("Filiale_Jahr"));
    setTitle(QStringLiteral("Bitte wählen Sie die Filiale "));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xCB, 0xF2, 0x9F));
    setPalette(palette);

    m_branchLabel = new QLabel(QStringLiteral("Filiale"), this);
    m_yearLabel = new QLabel(QStringLiteral("Aktuelles Jahr"), this);
    m_yearLabel->hide();
    CB_Selected_Filiale = makeList(QStringLiteral("CB_Selected_Filiale"), this);
    CB_Selected_Filiale->setPlaceholderText(QStringLiteral("Filiale"));
    CB_Selected_Year = makeList(QStringLiteral("CB_Selected_Year"), this);
    CB_Selected_Year->setPlaceholderText(QStringLiteral("Year"));
    CB_Selected_Year->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_branchLabel, 0, 0);
    layout->addWidget(CB_Selected_Filiale, 0, 1);
    layout->addWidget(m_yearLabel, 1, 0);
    layout->addWidget(CB_Selected_Year, 1, 1);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(300);

    for (QComboBox* combo : {CB_Selected_Filiale, CB_Selected_Year}) {
        combo->installEventFilter(this);
        combo->setFocusPolicy(Qt::StrongFocus);
    }
    connect(CB_Selected_Filiale, &QComboBox::activated, this,
            [this](int index) { emit branchChosen(CB_Selected_Filiale->itemText(index)); });
    connect(CB_Selected_Year, &QComboBox::activated, this,
            [this](int index) { emit yearChosen(CB_Selected_Year->itemText(index)); });
}

void BranchChooserPanel::setBranches(const QStringList& branches)
{
    CB_Selected_Filiale->clear();
    CB_Selected_Filiale->addItems(branches);
    CB_Selected_Filiale->setCurrentIndex(-1);
    CB_Selected_Filiale->show();
    markFilled(CB_Selected_Filiale);
    CB_Selected_Year->clear();
    CB_Selected_Year->hide();
    markFilled(CB_Selected_Year);
}

void BranchChooserPanel::setYears(const QStringList& years)
{
    CB_Selected_Year->clear();
    CB_Selected_Year->addItems(years);
    CB_Selected_Year->setCurrentIndex(years.isEmpty() ? -1 : 0);
    CB_Selected_Year->setVisible(!years.isEmpty());
    markFilled(CB_Selected_Year);
}

QString BranchChooserPanel::branch() const
{
    return CB_Selected_Filiale->currentIndex() >= 0 ? CB_Selected_Filiale->currentText() : QString();
}

QString BranchChooserPanel::year() const
{
    return CB_Selected_Year->currentIndex() >= 0 ? CB_Selected_Year->currentText() : QString();
}

bool BranchChooserPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only these two events are looked at; asking a list for its popup
    // creates the popup, which sends events of its own.
    const bool relevant = event->type() == QEvent::Wheel || event->type() == QEvent::KeyPress;
    auto* combo = relevant ? qobject_cast<QComboBox*>(watched) : nullptr;
    if (combo && !combo->view()->isVisible()) {
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                // Alt+Down opens the list; plain arrows would choose an entry unseen.
                if (!(static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier)) {
                    combo->showPopup();
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter takes the entry shown, as a click on it in the open list; with none shown it opens the list.
                if (combo->currentIndex() >= 0)
                    emit combo->activated(combo->currentIndex());
                else
                    combo->showPopup();
                return true;
            default:
                // Typing a letter on a closed list would jump to an entry and choose it.
                if (!static_cast<QKeyEvent*>(event)->text().isEmpty()
                    && static_cast<QKeyEvent*>(event)->text().at(0).isPrint()) {
                    combo->showPopup();
                    return true;
                }
                break;
            }
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace zav::app
