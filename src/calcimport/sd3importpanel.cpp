#include "calcimport/sd3importpanel.h"

#include "calcimport/lineimportpanel.h"
#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/panelkeys.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zav::calcimport {

Sd3ImportPanel::Sd3ImportPanel(core::Session& session, ui::Dialogs& dialogs, TransferHooks hooks,
                               Sd3ImportSteps steps, QWidget* parent)
    : QWidget(parent), m_session(session), m_import(session, std::move(hooks), std::move(steps))
{
    setObjectName(QStringLiteral("PANEL_ImportSelectSD3"));
    setAutoFillBackground(true);
    auto* caption = new QLabel(QStringLiteral("Auswahl der SD3 DAT-Importdatei und des Aktenzeichens"));
    LB_ImpGaSelectSD3 = new QListWidget;
    LB_ImpGaSelectSD3->setObjectName(QStringLiteral("LB_ImpGaSelectSD3"));
    QPalette yellow = LB_ImpGaSelectSD3->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 0));
    LB_ImpGaSelectSD3->setPalette(yellow);
    CB_ImpDatSelectSD3 = new QComboBox;
    CB_ImpDatSelectSD3->setObjectName(QStringLiteral("CB_ImpDatSelectSD3"));
    CB_ImpGaSelectSD3 = new QComboBox;
    CB_ImpGaSelectSD3->setObjectName(QStringLiteral("CB_ImpGaSelectSD3"));
    CB_ImpGaSelectSD3->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CB_ImpGaSelectSD3->setMinimumContentsLength(40);
    LB_XML_GA_Select = new QLabel(QStringLiteral("GA "));
    LB_XML_GA_Select->setObjectName(QStringLiteral("LB_XML_GA_Select"));
    LB_XML_GA_Select->setAutoFillBackground(true);
    DatStartImportSD3 = new QPushButton(QStringLiteral("ImportSD3 starten"));
    DatStartImportSD3->setObjectName(QStringLiteral("DatStartImportSD3"));
    DatImportCancelSD3 = new QPushButton(QStringLiteral("Abbrechen"));
    DatImportCancelSD3->setObjectName(QStringLiteral("DatImportCancelSD3"));
    BBT_Load_XML_manually = new QPushButton(QStringLiteral("XML Importdatei  manuell suchen"));
    BBT_Load_XML_manually->setObjectName(QStringLiteral("BBT_Load_XML_manually"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(LB_ImpGaSelectSD3);
    layout->addWidget(CB_ImpDatSelectSD3);
    layout->addWidget(CB_ImpGaSelectSD3);
    layout->addWidget(LB_XML_GA_Select);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DatStartImportSD3);
    buttons->addWidget(DatImportCancelSD3);
    buttons->addWidget(BBT_Load_XML_manually);
    layout->addLayout(buttons);

    ui::connectGuarded(CB_ImpDatSelectSD3, &QComboBox::activated, this, dialogs,
                       [this] { CB_ImpDatSelectSD3Select(); });
    ui::connectGuarded(CB_ImpGaSelectSD3, &QComboBox::activated, this, dialogs, [this] { CB_ImpGaSelectSD3Select(); });
    ui::connectGuarded(DatStartImportSD3, &QPushButton::clicked, this, dialogs, [this] { DatStartImportSD3Click(); });
    ui::connectGuarded(DatImportCancelSD3, &QPushButton::clicked, this, dialogs, [this] { DatImportCancelSD3Click(); });
    ui::AnswerKeysOn(this, DatStartImportSD3, DatImportCancelSD3);
    ui::connectGuarded(BBT_Load_XML_manually, &QPushButton::clicked, this, dialogs,
                       [this] { BBT_Load_XML_manuallyClick(); });
    DatImportCancelSD3Click();
}

void Sd3ImportPanel::BBT_AutoImport_SD3Click()
{
    LB_ImpGaSelectSD3->clear();
    LB_ImpGaSelectSD3->show();
    DatImportCancelSD3->show();
    if (!m_import.open())
        return;  // no export root configured: the panel stays closed
    BBT_Load_XML_manually->show();
    CB_ImpDatSelectSD3->clear();
    CB_ImpGaSelectSD3->clear();
    CB_ImpDatSelectSD3->addItems(m_import.folders());
    CB_ImpDatSelectSD3->setCurrentIndex(-1);
    if (!m_import.folders().isEmpty()) {
        SetChoiceColour(CB_ImpDatSelectSD3, true);
        CB_ImpDatSelectSD3->show();
    } else {
        LB_ImpGaSelectSD3->addItems({QString::fromUtf16(kSd3NoExportLine1), m_session.GlobalPaths.DatExportDir,
                                     QString::fromUtf16(kSd3NoExportLine3)});
    }
    show();
    PlaceImportPanel(this);
}

void Sd3ImportPanel::CB_ImpDatSelectSD3Select()
{
    CB_ImpGaSelectSD3->clear();
    CB_ImpGaSelectSD3->show();
    LB_XML_GA_Select->setText(QString());
    DatStartImportSD3->hide();
    const QStringList files = m_import.chooseFolder(CB_ImpDatSelectSD3->currentText());
    CB_ImpGaSelectSD3->addItems(files);
    CB_ImpGaSelectSD3->setCurrentIndex(-1);
    CB_ImpGaSelectSD3->setVisible(!files.isEmpty());
    if (!files.isEmpty())
        SetChoiceColour(CB_ImpGaSelectSD3, true);
    PlaceImportPanel(this);
}

void Sd3ImportPanel::CB_ImpGaSelectSD3Select()
{
    const QString number = m_import.chooseFile(CB_ImpGaSelectSD3->currentText());
    DatStartImportSD3->show();
    LB_ImpGaSelectSD3->clear();
    LB_XML_GA_Select->setText(number);
    LB_ImpGaSelectSD3->addItems(
        {QStringLiteral("Sie haben das Gutachten "), number, QStringLiteral(" zum Import ausgewählt.")});
    QPalette p = LB_XML_GA_Select->palette();
    p.setColor(QPalette::Window, QColor(0, 255, 0));
    LB_XML_GA_Select->setPalette(p);
    PlaceImportPanel(this);
}

void Sd3ImportPanel::DatStartImportSD3Click()
{
    DatImportCancelSD3Click();
    finished(m_import.start());
}

void Sd3ImportPanel::BBT_Load_XML_manuallyClick()
{
    DatImportCancelSD3Click();
    finished(m_import.loadManually());
}

void Sd3ImportPanel::finished(TransferOutcome outcome)
{
    if (outcome == TransferOutcome::Created || outcome == TransferOutcome::Updated)
        emit imported();
}

void Sd3ImportPanel::DatImportCancelSD3Click()
{
    hide();
    for (QWidget* w : std::initializer_list<QWidget*>{CB_ImpDatSelectSD3, CB_ImpGaSelectSD3, LB_ImpGaSelectSD3,
                                                     DatStartImportSD3, DatImportCancelSD3, BBT_Load_XML_manually})
        w->hide();
    SetChoiceColour(CB_ImpDatSelectSD3, false);
    SetChoiceColour(CB_ImpGaSelectSD3, false);
    LB_XML_GA_Select->setText(QString());
    LB_ImpGaSelectSD3->clear();
}

}  // namespace zav::calcimport
