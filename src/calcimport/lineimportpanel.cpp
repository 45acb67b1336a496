#include "calcimport/lineimportpanel.h"

#include "core/session.h"
#include "platform/ui/guard.h"
#include "platform/ui/panelkeys.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zav::calcimport {

void SetChoiceColour(QComboBox* combo, bool chosen)
{
    const QColor c = chosen ? QColor(0, 255, 0) : QColor(255, 255, 0);  // lime, yellow
    QPalette p = combo->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    combo->setPalette(p);
}

void PlaceImportPanel(QWidget* panel)
{
    // The lower right corner at the centre of the window.
    if (QWidget* host = panel->parentWidget()) {
        panel->adjustSize();
        panel->move(std::max(0, host->width() / 2 - panel->width()), std::max(0, host->height() / 2 - panel->height()));
    }
    panel->raise();
}

LineImportPanel::LineImportPanel(core::Session& session, ui::Dialogs& dialogs, TransferHooks hooks, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs), m_import(session, std::move(hooks))
{
    setObjectName(QStringLiteral("PANEL_ImportSelectSD2"));
    setAutoFillBackground(true);
    auto* caption = new QLabel(QStringLiteral("Auswahl der SD2 DAT-Importdatei und des Aktenzeichens"));
    LB_ImpGaSelect = new QListWidget;
    LB_ImpGaSelect->setObjectName(QStringLiteral("LB_ImpGaSelect"));
    CB_ImpDatSelect = new QComboBox;
    CB_ImpDatSelect->setObjectName(QStringLiteral("CB_ImpDatSelect"));
    CB_ImpGaSelect = new QComboBox;
    CB_ImpGaSelect->setObjectName(QStringLiteral("CB_ImpGaSelect"));
    DatStartImport = new QPushButton(QStringLiteral("Import starten"));
    DatStartImport->setObjectName(QStringLiteral("DatStartImport"));
    DatImportCancel = new QPushButton(QStringLiteral("Abbrechen"));
    DatImportCancel->setObjectName(QStringLiteral("DatImportCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(LB_ImpGaSelect);
    layout->addWidget(CB_ImpDatSelect);
    layout->addWidget(CB_ImpGaSelect);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DatStartImport);
    buttons->addWidget(DatImportCancel);
    layout->addLayout(buttons);

    ui::connectGuarded(CB_ImpDatSelect, &QComboBox::activated, this, dialogs, [this] { CB_ImpDatSelectSelect(); });
    ui::connectGuarded(CB_ImpGaSelect, &QComboBox::activated, this, dialogs, [this] { CB_ImpGaSelectSelect(); });
    ui::connectGuarded(DatStartImport, &QPushButton::clicked, this, dialogs, [this] { DatStartImportClick(); });
    ui::connectGuarded(DatImportCancel, &QPushButton::clicked, this, dialogs, [this] { DatImportCancelClick(); });
    ui::AnswerKeysOn(this, DatStartImport, DatImportCancel);
    close();
}

int LineImportPanel::FillFolderCombo(const QString& folder, const QString& filter, QComboBox* combo)
{
    const QStringList names = SubfolderNames(folder, filter);
    combo->addItems(names);
    if (!names.isEmpty())
        SetChoiceColour(combo, true);
    return int(names.size());
}

void LineImportPanel::place()
{
    PlaceImportPanel(this);
}

void LineImportPanel::BBT_Import_CalcClick(bool manual)
{
    DatImportCancel->show();
    show();
    CB_ImpDatSelect->clear();
    if (!m_import.open(manual)) {
        // Nothing to choose: the panel closes again rather than stand there without a way out.
        close();
        return;
    }
    CB_ImpDatSelect->show();
    FillFolderCombo(m_session.GlobalPaths.DatExportDir, QString(), CB_ImpDatSelect);
    CB_ImpDatSelect->setCurrentIndex(-1);
    place();
}

void LineImportPanel::CB_ImpDatSelectSelect()
{
    const QStringList cases = m_import.chooseExport(CB_ImpDatSelect->currentText());
    CB_ImpGaSelect->clear();
    DatStartImport->hide();
    if (m_session.GlobalPaths.SzfFile.isEmpty())
        return;
    CB_ImpGaSelect->addItems(cases);
    CB_ImpGaSelect->setCurrentIndex(-1);
    CB_ImpGaSelect->show();
    DatImportCancel->show();
    place();
}

void LineImportPanel::CB_ImpGaSelectSelect()
{
    if (!m_import.chooseCase(CB_ImpGaSelect->currentIndex())) {
        DatStartImport->hide();
        return;
    }
    SetChoiceColour(CB_ImpGaSelect, true);
    DatStartImport->show();
    place();
}

void LineImportPanel::DatStartImportClick()
{
    close();
    const TransferOutcome outcome = m_import.start();
    if (outcome == TransferOutcome::Created || outcome == TransferOutcome::Updated)
        emit imported();
}

void LineImportPanel::DatImportCancelClick()
{
    close();
}

void LineImportPanel::close()
{
    hide();
    for (QWidget* w : std::initializer_list<QWidget*>{CB_ImpDatSelect, CB_ImpGaSelect, LB_ImpGaSelect, DatStartImport,
                                                     DatImportCancel})
        w->hide();
    SetChoiceColour(CB_ImpDatSelect, false);
    SetChoiceColour(CB_ImpGaSelect, false);
}

}  // namespace zav::calcimport
