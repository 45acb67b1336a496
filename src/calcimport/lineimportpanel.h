#pragma once

#include "calcimport/lineimport.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QPushButton;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::calcimport {

// What the import panels share: a choice's colour (yellow while open, lime
// once there is something to choose) and the panel's place over its window.
void SetChoiceColour(QComboBox* combo, bool chosen);
void PlaceImportPanel(QWidget* panel);

// The panel `PANEL_ImportSelectSD2` ("Auswahl der SD2 DAT-Importdatei und des
// Aktenzeichens"): an export of the export root, then one of its cases, then
// the import. Floats over its parent window; hidden until opened.
class LineImportPanel : public QWidget {
    Q_OBJECT
public:
    LineImportPanel(core::Session& session, ui::Dialogs& dialogs, TransferHooks hooks, QWidget* parent);

    // "Import  SD2" (configured root) and "Import man." (`manual`: the user picks the root).
    void BBT_Import_CalcClick(bool manual);
    void CB_ImpDatSelectSelect();
    void CB_ImpGaSelectSelect();
    void DatStartImportClick();
    void DatImportCancelClick();

    // Appends the sub-folders of `folder` whose names contain `filter` (all
    // when empty) to `combo`, which is not cleared first, and colours it lime
    // when one was added. Returns how many were added.
    static int FillFolderCombo(const QString& folder, const QString& filter, QComboBox* combo);

    QListWidget* LB_ImpGaSelect = nullptr;
    QComboBox* CB_ImpDatSelect = nullptr;
    QComboBox* CB_ImpGaSelect = nullptr;
    QPushButton* DatStartImport = nullptr;
    QPushButton* DatImportCancel = nullptr;

signals:
    // A transfer wrote a report; it is the current report now.
    void imported();

private:
    void close();
    void place();

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    LineImport m_import;
};

}  // namespace zav::calcimport
