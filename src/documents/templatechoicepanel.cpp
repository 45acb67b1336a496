/*
 * Builds a single right-aligned row holding the "Auto-Vorlage" check box, the template list, an
 * elided path label and three buttons, and keeps two session values current for the generators:
 * `AutoTemplate` from the check box and `ChosenTemplateLabel` from the list. The check box's state
 * decides which widgets show: either the two automatic buttons, or the list, path label and "Word"
 * button. Any index change of the list updates the label in the session, but only a user's pick
 * also rewrites the path caption. Clicks on the path label are caught by the panel's event filter.
 */
#include "templatechoicepanel.h"

#include "core/session.h"
#include "documents/documentfile.h"
#include "documents/templatemap.h"
#include "platform/ui/elidedlabel.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace zav::documents {

TemplateChoicePanel::TemplateChoicePanel(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TemplateChoicePanel"));
    CB_Auto_Vorlage = new QCheckBox(QStringLiteral("Auto-Vorlage"), this);
    CB_Auto_Vorlage->setObjectName(QStringLiteral("CB_Auto_Vorlage"));
    CB_Auto_Vorlage->setChecked(m_session.documents.AutoTemplate);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(180);
    // Long template names or paths never widen the window: the list keeps its
    // own minimum width, the path is shortened (its click shows it whole).
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    LB_PathWordTemplate = new ui::ElidedLabel(this);
    LB_PathWordTemplate->setObjectName(QStringLiteral("LB_PathWordTemplate"));
    LB_PathWordTemplate->setText(kTemplatePathStart);
    LB_PathWordTemplate->setCursor(Qt::PointingHandCursor);
    LB_PathWordTemplate->installEventFilter(this);
    CallWordGA = ui::MakeButton("CallWordGA", QStringLiteral("Gutachten"), this);
    CallWord4Invoice = ui::MakeButton("CallWord4Invoice", QStringLiteral("Rechnung"), this,
                                      QStringLiteral("Rechnung mit Word  aufrufen und drucken"));
    BBT_UNI_Word1 = ui::MakeButton("BBT_UNI_Word1", QStringLiteral("Word"), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Right-aligned; the path takes a share of the free width.
    layout->addStretch(1);
    // Only the path label gets stretch factor 1, so it alone absorbs the width left after the
    // leading stretch; the other widgets stay at their size hint.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Auto_Vorlage, CallWordGA, CallWord4Invoice, ComboBox1,
                                                      LB_PathWordTemplate, BBT_UNI_Word1})
        layout->addWidget(w, w == LB_PathWordTemplate ? 1 : 0);
    // Run once by hand because `setChecked` above does not emit `clicked`. Without it, all six
    // widgets would stay visible until the first click.
    CB_Auto_VorlageClick();

    ui::connectGuarded(CB_Auto_Vorlage, &QCheckBox::clicked, this, m_dialogs, [this] { CB_Auto_VorlageClick(); });
    // The start-up chooses the first entry without the change event: the
    // generators take it, the path label keeps "Templatepath" until the user picks.
    ui::connectGuarded(ComboBox1, &QComboBox::currentIndexChanged, this, m_dialogs,
                       [this] { m_session.documents.ChosenTemplateLabel = chosenLabel(); });
    // `activated` fires only on a user's pick, so only that path reaches `ComboBox1Change` and its
    // caption update.
    ui::connectGuarded(ComboBox1, &QComboBox::activated, this, m_dialogs, [this] { ComboBox1Change(); });
}

void TemplateChoicePanel::CB_Auto_VorlageClick()
{
    const bool automatic = CB_Auto_Vorlage->isChecked();
    m_session.documents.AutoTemplate = automatic;
    CallWordGA->setVisible(automatic);
    CallWord4Invoice->setVisible(automatic);
    ComboBox1->setVisible(!automatic);
    LB_PathWordTemplate->setVisible(!automatic);
    BBT_UNI_Word1->setVisible(!automatic);
}

QString TemplateChoicePanel::chosenLabel() const
{
    const int position = ComboBox1->currentIndex();
    // An empty list has index -1, which gives an empty label rather than an entry lookup.
    return position < 0 ? QString() : TemplateLabelOfEntry(ComboBox1->currentText(), position);
}

void TemplateChoicePanel::ComboBox1Change()
{
    const QString label = chosenLabel();
    m_session.documents.ChosenTemplateLabel = label;
    LB_PathWordTemplate->setText(TemplatePathCaption(m_session, label));
}

void TemplateChoicePanel::LB_PathWordTemplateClick()
{
    // This reads the session's label, which the `currentIndexChanged` handler keeps current,
    // rather than asking the list again.
    ShowChosenTemplate(m_session, LB_PathWordTemplate->text(), m_session.documents.ChosenTemplateLabel);
}

bool TemplateChoicePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LB_PathWordTemplate && event->type() == QEvent::MouseButtonRelease) {
        ui::guard(m_dialogs, [this] { LB_PathWordTemplateClick(); });
        // Returning true consumes the release, so the label itself never handles it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zav::documents
