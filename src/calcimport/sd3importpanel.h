#pragma once

#include "calcimport/sd3import.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::calcimport {

// The panel `PANEL_ImportSelectSD3` ("Auswahl der SD3 DAT-Importdatei und des
// Aktenzeichens"): an export folder of the DAT3 export root, then the XML file
// in it, whose report number is shown; then the import, or the manual load of
// a file chosen in a dialog. Floats over its parent window; hidden until opened.
class Sd3ImportPanel : public QWidget {
    Q_OBJECT
public:
    Sd3ImportPanel(core::Session& session, ui::Dialogs& dialogs, TransferHooks hooks, Sd3ImportSteps steps,
                   QWidget* parent);

    void BBT_AutoImport_SD3Click();
    void CB_ImpDatSelectSD3Select();
    void CB_ImpGaSelectSD3Select();
    void DatStartImportSD3Click();
    void DatImportCancelSD3Click();
    void BBT_Load_XML_manuallyClick();

    QListWidget* LB_ImpGaSelectSD3 = nullptr;
    QComboBox* CB_ImpDatSelectSD3 = nullptr;
    QComboBox* CB_ImpGaSelectSD3 = nullptr;
    QLabel* LB_XML_GA_Select = nullptr;
    QPushButton* DatStartImportSD3 = nullptr;
    QPushButton* DatImportCancelSD3 = nullptr;
    QPushButton* BBT_Load_XML_manually = nullptr;

signals:
    // A transfer wrote a report; it is the current report now.
    void imported();

private:
    void finished(TransferOutcome outcome);

    core::Session& m_session;
    Sd3Import m_import;
};

}  // namespace zav::calcimport
