/*
 * Builds the admin page of optional controls and connects each box to a handler that either shows
 * or hides a control found by object name under the page control, or writes a setting into the
 * session. The four optional boxes are saved as a string of '1' and '0' in the order
 * OptionalButtonBoxes() gives. BBT_SaveConfigButtonsClick builds that string and hands the stored
 * result to the callback, and SetButtonsConfig reads it back and replays the click handler for
 * each box. The three Word options write the session on every toggle, and showEvent copies the
 * session back into them, so the page matches changes made elsewhere.
 */
#include "buttonfunctionspanel.h"

#include "core/moduleconfig.h"
#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zav::app {

using namespace zav::core;

namespace {

// The box is made without a parent; once the panel's layout is installed in the constructor, the
// panel takes it as a child.
QCheckBox* checkBox(const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

}  // namespace

ButtonFunctionsPanel::ButtonFunctionsPanel(Session& session, QTabWidget* PageControl1,
                                           std::function<void(const QString&)> stored)
    : m_session(session), m_pageControl1(PageControl1), m_stored(std::move(stored))
{
    setObjectName(QStringLiteral("TBS_ButtonFunktionen"));
    EN_CB_CTR2 = checkBox(QStringLiteral("EN_CB_CTR2"), QStringLiteral("BBT_Import_Calc"));
    EN_CB_CTR1 = checkBox(QStringLiteral("EN_CB_CTR1"), QStringLiteral("BBT_CloseAccountWindow"));
    EN_CB_CTR3 = checkBox(QStringLiteral("EN_CB_CTR3"), QStringLiteral("BBT_Man_Import_Calc"));
    EN_CB_CTR4 = checkBox(QStringLiteral("EN_CB_CTR4"), QStringLiteral("BBT_DAT_SD2"));
    BBT_ShowButtons = ui::MakeButton(QStringLiteral("BBT_ShowButtons"), QStringLiteral("zeigen"));
    BBT_SaveConfigButtons = ui::MakeButton(QStringLiteral("BBT_SaveConfigButtons"), QStringLiteral("Speichern"));
    BBT_Import_Calc = ui::MakeButton(QStringLiteral("BBT_Import_Calc"), QStringLiteral("Import  SD2"));
    BBT_Man_Import_Calc = ui::MakeButton(QStringLiteral("BBT_Man_Import_Calc"), QStringLiteral("Import man."));
    BBT_DAT_SD2 = ui::MakeButton(QStringLiteral("BBT_DAT_SD2"), QStringLiteral("DAT SD2"));
    CheckBox10 = checkBox(QStringLiteral("CheckBox10"), QStringLiteral("BBT_Zahlungserinnerung"));
    CheckBox8 = checkBox(QStringLiteral("CheckBox8"), QStringLiteral("BT_Payed"));
    CheckBox11 = checkBox(QStringLiteral("CheckBox11"), QStringLiteral("CheckBox11"));
    CB_CalcImport = checkBox(QStringLiteral("CB_CalcImport"), QStringLiteral("Kalkulation"));
    CB_PicImport = checkBox(QStringLiteral("CB_PicImport"), QStringLiteral("Bilder"));
    CB_CreateNewDoc = checkBox(QStringLiteral("CB_CreateNewDoc"), QStringLiteral("neues Dok."));
    CB_TBS_WordAutoTemplate = checkBox(QStringLiteral("CB_TBS_WordAutoTemplate"), QStringLiteral("TBS_WordAutoTemplate"));
    CheckBox22 = checkBox(QStringLiteral("CheckBox22"), QStringLiteral("TBS_WordAutoTemplate"));
    // The configuration page they govern is shown until a box says otherwise.
    CB_TBS_WordAutoTemplate->setChecked(true);
    CheckBox22->setChecked(true);

    // The page has three columns: the optional boxes with their store and show buttons, the
    // controls those boxes show or hide, and the Word options.
    auto* optional = new QVBoxLayout;
    optional->addWidget(new QLabel(QStringLiteral("DBGrid für Zahlungseingang aktivieren ")));
    for (QCheckBox* box : {EN_CB_CTR2, EN_CB_CTR1, EN_CB_CTR3, EN_CB_CTR4})
        optional->addWidget(box);
    auto* storedRow = new QHBoxLayout;
    storedRow->addWidget(BBT_ShowButtons);
    storedRow->addWidget(BBT_SaveConfigButtons);
    storedRow->addStretch(1);
    optional->addLayout(storedRow);
    optional->addStretch(1);

    auto* governed = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BBT_Import_Calc, BBT_Man_Import_Calc, BBT_DAT_SD2, CheckBox10,
                                                      CheckBox8, CheckBox11, CB_TBS_WordAutoTemplate, CheckBox22})
        governed->addWidget(w);
    governed->addStretch(1);

    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {CB_CalcImport, CB_PicImport, CB_CreateNewDoc})
        options->addWidget(box);
    options->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(optional);
    layout->addLayout(governed);
    layout->addLayout(options);
    layout->addStretch(1);

    ui::Dialogs& dialogs = m_session.dialogs();
    ui::connectGuarded(BBT_ShowButtons, &QPushButton::clicked, this, dialogs, [this] { BBT_ShowButtonsClick(); });
    ui::connectGuarded(BBT_SaveConfigButtons, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_SaveConfigButtonsClick(); });
    for (QCheckBox* box : {EN_CB_CTR1, EN_CB_CTR2, EN_CB_CTR3, EN_CB_CTR4})
        ui::connectGuarded(box, &QCheckBox::clicked, this, dialogs, [this, box] { optionalBoxClick(box); });
    ui::connectGuarded(CheckBox10, &QCheckBox::clicked, this, dialogs, [this] { CheckBox10Click(); });
    ui::connectGuarded(CheckBox8, &QCheckBox::clicked, this, dialogs, [this] { CheckBox8Click(); });
    ui::connectGuarded(CheckBox11, &QCheckBox::clicked, this, dialogs, [this] { CheckBox11Click(); });
    for (QCheckBox* box : {CB_TBS_WordAutoTemplate, CheckBox22})
        ui::connectGuarded(box, &QCheckBox::clicked, this, dialogs, [this] { CB_TBS_WordAutoTemplateClick(); });
    // The Word generators read these ticks from the session, and untick the
    // photo step themselves where a template has no place for photos.
    ui::connectGuarded(CB_PicImport, &QCheckBox::toggled, this, dialogs,
                       [this](bool on) { m_session.documents.PicImport = on; });
    // These use toggled, not clicked, because toggled also fires on setChecked. That way both a
    // user's click and showEvent's refresh keep the session field equal to the box.
    ui::connectGuarded(CB_CalcImport, &QCheckBox::toggled, this, dialogs,
                       [this](bool on) { m_session.documents.CalcImport = on; });
    ui::connectGuarded(CB_CreateNewDoc, &QCheckBox::toggled, this, dialogs,
                       [this](bool on) { m_session.documents.CreateNewDoc = on; });
}

void ButtonFunctionsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This runs on each show, so a tick that a generator cleared in the session since the last
    // visit appears unticked here. A setChecked that changes a box fires toggled, which writes the
    // same value back.
    CB_PicImport->setChecked(m_session.documents.PicImport);
    CB_CalcImport->setChecked(m_session.documents.CalcImport);
    CB_CreateNewDoc->setChecked(m_session.documents.CreateNewDoc);
}

void ButtonFunctionsPanel::SetButtonsConfig(const QString& key)
{
    // Only the key "X20" reads the stored flags. Any other key gives an empty string, which
    // unticks every box.
    const QString flags = key == u"X20" ? ReadButtonFlags(m_session.system()) : QString();
    const QStringList& names = OptionalButtonBoxes();
    // The k-th character belongs to the k-th box, and a string shorter than the list leaves the
    // remaining boxes unticked: "10" with four boxes ticks only the first. setChecked does not
    // emit clicked, so the handler is called by hand to show or hide the governed control.
    for (qsizetype k = 0; k < names.size(); ++k) {
        auto* box = findChild<QCheckBox*>(names[k]);
        box->setChecked(k < flags.size() && flags.at(k) == u'1');
        optionalBoxClick(box);
    }
}

void ButtonFunctionsPanel::BBT_ShowButtonsClick()
{
    SetButtonsConfig(QStringLiteral("X20"));
}

void ButtonFunctionsPanel::BBT_SaveConfigButtonsClick()
{
    QString flags;
    // This is the same order SetButtonsConfig reads: with only the first of four boxes ticked, the
    // string is "1000".
    for (const QString& name : OptionalButtonBoxes())
        flags += findChild<QCheckBox*>(name)->isChecked() ? u'1' : u'0';
    const QString stored = SaveButtonFlags(m_session.system(), flags);
    // An empty result means nothing was stored, so the user is told and the callback is not
    // called.
    if (stored.isEmpty()) {
        m_session.dialogs().message(FlagsNotSavedText(QStringLiteral("X20")), QString());
        return;
    }
    // The callback may be empty, in which case the stored text goes nowhere.
    if (m_stored)
        m_stored(stored);
}

void ButtonFunctionsPanel::optionalBoxClick(QCheckBox* box)
{
    const bool on = box->isChecked();
    // EN_CB_CTR1 governs no button on this page; it asks the owner of the customer list to expand
    // or hide its payments grid. The other three show or hide their import button.
    if (box == EN_CB_CTR1)
        emit accountWindowRequested(on);
    else if (box == EN_CB_CTR2)
        BBT_Import_Calc->setVisible(on);
    else if (box == EN_CB_CTR3)
        BBT_Man_Import_Calc->setVisible(on);
    else if (box == EN_CB_CTR4)
        BBT_DAT_SD2->setVisible(on);
}

void ButtonFunctionsPanel::CheckBox10Click()
{
    setNamedVisible(QStringLiteral("BBT_Zahlungserinnerung"), CheckBox10->isChecked());
}

void ButtonFunctionsPanel::CheckBox8Click()
{
    // CheckBox8 and CheckBox11 drive the same session flag and the same button, so whichever was
    // clicked last decides both.
    m_session.billing.CashPaymentEnabled = CheckBox8->isChecked();
    setNamedVisible(QStringLiteral("BT_Payed"), CheckBox8->isChecked());
}

void ButtonFunctionsPanel::CheckBox11Click()
{
    m_session.billing.CashPaymentEnabled = CheckBox11->isChecked();
    setNamedVisible(QStringLiteral("BT_Payed"), CheckBox11->isChecked());
}

void ButtonFunctionsPanel::CB_TBS_WordAutoTemplateClick()
{
    // Shows or hides the tab page of that object name inside PageControl1, following the box's
    // tick.
    ui::setTabShown(ui::findTabPage(m_pageControl1, QStringLiteral("TBS_WordAutoTemplate")),
                    CB_TBS_WordAutoTemplate->isChecked());
}

void ButtonFunctionsPanel::setNamedVisible(const QString& name, bool visible)
{
    // findChild searches all descendants of the page control, and a name that is not found changes
    // nothing.
    if (auto* w = m_pageControl1->findChild<QWidget*>(name))
        w->setVisible(visible);
}

}  // namespace zav::app
