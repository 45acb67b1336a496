#pragma once

// The tab "GA Dokumente" (`TBS_Archiv` of `PageControl2`): the report's
// archive documents of the category chosen in `CB_GA_DocType`, as the grid
// `DBGrid70` (the working copy `TblBilderRW`) and as page thumbnails in
// `ScrollBox4`, with "Neues Dokument", "Dokument lesen", "Dokument löschen"
// and "vergössern" (the photo editor). Logic: photos/documentarchive.h.
//
// Order of use: construct on the tab page once the session is connected;
// registerHooks(); setPhotoEditor().

#include "photos/documentarchive.h"
#include "platform/ui/thumbnailentries.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
class TableModel;
}

namespace zav::photos {

class PhotoEditorWindow;

class DocumentArchivePage : public QWidget {
    Q_OBJECT
public:
    DocumentArchivePage(core::Session& session, ui::Dialogs& dialogs, shell::Desktop& desktop, QWidget* host);
    ~DocumentArchivePage() override;

    // The category list is filled at start-up; the archive follows the selected report while shown.
    void registerHooks(ui::PageHooks& hooks);
    // The editor that "vergössern" opens; its saves rebuild the thumbnails.
    void setPhotoEditor(PhotoEditorWindow* editor);

    // The handlers, as the user triggers them.
    void TBS_ArchivShow();
    void CB_GA_DocTypeChange();
    void BBT_SaveFileToDB_RngClick();
    void BBT_ReadFileFrDB_RngClick();
    void BBT_DeleteDocClick();
    void vergroessernClick();  // "vergössern": the selected page in the editor
    void SelectPicture(int index);
    // The DAT3 import's calculation PDF for `reportNumber`, in "SD3-Reparaturkalkulation".
    void ImportCalculationPdfPages(const QString& exportFolder, const QString& reportNumber);

    // The converter the page uses; tests point it elsewhere.
    photos::ConverterPlace converter;

    const std::vector<photos::ArchivePage>& pages() const { return m_pages; }
    QLabel* thumbnail(int index) const { return m_entries.thumbnail(index); }
    int SelectedPictureIndex = 0;
    int SelectedPictureId = 0;

    QComboBox* CB_GA_DocType = nullptr;
    QComboBox* CB_SelectPicCategory = nullptr;
    QPushButton* BBT_SaveFileToDB = nullptr;      // "Neues Dokument"
    QPushButton* BitBtn49 = nullptr;              // "Dokument lesen"
    QPushButton* BBT_DeleteDoc = nullptr;         // "Dokument löschen"
    QPushButton* vergroessernDocClick = nullptr;  // "vergössern"
    QLabel* LB_Wait = nullptr;
    QTableView* DBGrid70 = nullptr;
    QScrollArea* ScrollBox4 = nullptr;

private:
    QString selectedCategory() const;
    void clearThumbnails();
    void refresh();
    bool shown() const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    shell::Desktop& m_desktop;
    QWidget* m_host;
    ui::TableModel* m_model = nullptr;
    QPointer<PhotoEditorWindow> m_editor;
    std::vector<photos::ArchivePage> m_pages;  // the pictures shown as thumbnails
    ui::ThumbnailEntries m_entries;
    bool m_gridChosen = false;  // a grid row was clicked since the thumbnails were built
};

}  // namespace zav::photos
