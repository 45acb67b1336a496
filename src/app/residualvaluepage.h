#pragma once

// The report page "Restwert" (`TBS_Restwertanfrage`): the sub-page "Bilder"
// (`TabBilderRW`) with the photo set of the residual-value inquiry, and
// "Restwertanbieter" (`TabRestwertanfrage`) with the bidders (`DBGrid26`) and
// the report's bidder and value fields; "Restwertboersen" is hidden. Each
// handler calls one routine of casefile/residualvalue or photos/residualphotos.
//
// Order of use: construct once the session is connected, into the report
// page; registerHooks(); setPhotoEditor() once the photo editor exists.

#include "photos/phototables.h"
#include "photos/residualphotos.h"
#include "platform/ui/thumbnailentries.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
class PageHost;
class TableModel;
}
namespace zav::casefile {
class ResidualInquiryDocument;
}

namespace zav::photos {
class PhotoEditorWindow;
}

namespace zav::app {

// Builds "Restwert" into `TBS_Restwertanfrage` with its hooks; the page wiring gives it the photo editor.
void BuildResidualValuePage(ui::PageHost& host, ui::PageHooks& hooks);


class ResidualValuePage : public QWidget {
    Q_OBJECT
public:
    ResidualValuePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);
    ~ResidualValuePage() override;

    // The photos follow the report selection while the page is shown.
    void registerHooks(ui::PageHooks& hooks);

    // "vergössern/bearbeiten" opens the set in `editor`; its saves of residual
    // photos rebuild the grid.
    void setPhotoEditor(photos::PhotoEditorWindow* editor);
    // The maker of the inquiry document (the documents' report generator, set by
    // the page wiring); without one the button does nothing.
    void setInquiryDocument(std::unique_ptr<casefile::ResidualInquiryDocument> document);

    enum class PhotoMode { Show, Replace, Save };

    // The handlers, as the user triggers them.
    void TBS_RestwertanfrageShow();
    void TabRestwertanfrageShow();
    void BBT_AddRWAClick();
    void BBT_DelRWAClick();
    void DBGrid26CellClick(int column);
    void DBGrid26DblClick();
    void btnLoadRWBilderClick(PhotoMode mode);
    void btnSaveRWPicsHDClick();
    void vergroessernClick();
    void BBtn_Call_RWAClick();
    void SelectPicture(int index);

    const photos::ResidualPhotoSet& photoSet() const { return m_set; }
    QLabel* thumbnail(int index) const { return m_entries.thumbnail(index); }
    QLineEdit* caption(int index) const { return m_entries.caption(index); }
    int SelectedPictureIndex = 0;
    int SelectedPictureId = 0;

    QTabWidget* PageControlRestwert = nullptr;
    QWidget* TabBilderRW = nullptr;
    QWidget* TabRestwertanfrage = nullptr;
    QWidget* TabRestwertboersen = nullptr;
    QScrollArea* ScrollBox3 = nullptr;
    QPushButton* btnLoadRWBilder = nullptr;
    QPushButton* vergroessernRWClick = nullptr;
    QPushButton* btnSaveRWPicsHD = nullptr;
    QPushButton* BBtn_Call_RWA = nullptr;
    QPushButton* BitBtn17 = nullptr;
    QLabel* Image2 = nullptr;
    QTableView* DBGrid26 = nullptr;
    QPushButton* BBT_AddRWA = nullptr;
    QPushButton* BBT_DelRWA = nullptr;

public slots:
    // The photo editor saved a photo of the set: the grid is built again.
    void refreshPhotos();

private:
    void clearGrid();
    void buildGrid();
    bool shownOnReportTab() const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    ui::TableModel* m_bidders = nullptr;
    photos::ResidualPhotoSet m_set;
    ui::ThumbnailEntries m_entries;
    QPointer<photos::PhotoEditorWindow> m_editor;
    std::unique_ptr<casefile::ResidualInquiryDocument> m_document;
};

}  // namespace zav::app
