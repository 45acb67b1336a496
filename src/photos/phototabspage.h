#pragma once

// The photo tabs: the accident photos on "Unfallbilder" (page control
// `PageControl3` on `TBS_Fahrzeugbilder`) and the repair photos on
// "Reparaturbilder" (`PageControl11` on `TBS_RepBestaetigung`), each a grid
// of thumbnails with a caption edit under each, the caption choice list, and
// the buttons "Bild Neu", "löschen" and "Speichern"; and the preview `Image1`
// (in `Panel1` on the customer list) of the first photo shown. The grids read
// the report's PhotoSet (photos/photoset.h); thumbnails are decoded a few at a
// time from the event loop, so the window keeps painting while a large set
// comes in.
//
// Order of use: construct once the session is connected, with the two report
// pages and the customer list page as hosts; registerHooks().

#include "photos/photoimport.h"
#include "photos/photoset.h"
#include "platform/ui/thumbnailentries.h"

#include <QHash>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
class PageHooks;
}

namespace zav::photos {

class PhotoEditorWindow;

class PhotoTabsPage : public QWidget {
    Q_OBJECT
public:
    PhotoTabsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* accidentHost, QWidget* repairHost,
                  QWidget* previewHost);
    ~PhotoTabsPage() override;

    // Rebuild the grid on the shown report tab when another report or customer becomes current.
    void registerHooks(ui::PageHooks& hooks);
    // The editor that "Bearbeiten" opens; its saves rebuild the grid of their set.
    void setPhotoEditor(PhotoEditorWindow* editor);

    // The handlers, as the user triggers them.
    void Fahrzeugbilder_Show();
    void Fahrzeugbilder_ShowRep();
    void SelectPicture(int index);
    void SavePicDescription(int index);
    void CB_AuswahlBildbeschreibungSelect(int item);
    void CB_AuswahlBildbeschreibungRepBestSelect(int item);
    void BT_ImgDeleteClick();
    void BT_ImgRepDeleteClick();
    void AddPic3Click();
    void AddPicRBClick();
    void BitBtn7Click();
    void BBtn_SaveRepBilderClick();
    // "Bearbeiten" and "bearbeiten": the selected photo of the set shown, in the editor.
    void vergroessernClick(photos::PhotoKind kind);
    // The photos of a DAT3 export (its folder "Static") for the report it
    // names, after the user agreed; photos already stored for the report are
    // skipped, each with a message.
    void ImportSD3Photos(const QString& exportFolder, const QString& reportNumber);

    // Builds the grid a quick run of selections left waiting, and decodes the
    // thumbnails still waiting, at once (tests, and a caller that needs the
    // whole grid now).
    void finishThumbnails();

    // The set shown last and its entries; an entry without a picture has no thumbnail.
    const photos::PhotoSet& photoSet() const { return m_set; }
    const photos::GridGeometry& grid() const { return m_grid; }
    QLabel* thumbnail(int index) const { return m_entries.thumbnail(index); }
    QLineEdit* caption(int index) const { return m_entries.caption(index); }
    int SelectedPictureIndex = 0;
    int SelectedPictureId = 0;

    QTabWidget* PageControl3 = nullptr;
    QWidget* Unfallbilder = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QCheckBox* CB_PicSort = nullptr;
    QComboBox* CB_AuswahlBildbeschreibung = nullptr;
    QPushButton* BitBtn47 = nullptr;  // "Bild Neu"
    QPushButton* BitBtn6 = nullptr;   // "löschen"
    QPushButton* BitBtn7 = nullptr;   // "Speichern"
    QPushButton* vergroessernUBClick = nullptr;  // "Bearbeiten"
    QTabWidget* PageControl11 = nullptr;
    QWidget* Reparaturbilder = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    QComboBox* CB_AuswahlBildbeschreibungRepBest = nullptr;
    QPushButton* AddPicRB = nullptr;            // "Bild Neu"
    QPushButton* BitBtn18 = nullptr;            // "löschen"
    QPushButton* BBtn_SaveRepBilder = nullptr;  // "Speichern"
    QPushButton* vergroessernRepB = nullptr;    // "bearbeiten"
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;

private:
    // The current report's photos of `kind`; without `withPhotos` an empty grid.
    void build(photos::PhotoKind kind, bool withPhotos = true);
    void followSelection();
    void showCurrentReport();
    void clearGrid();
    void decodeSlice();
    void placeThumbnail(int index);
    void fillCaptionChoices();
    void chooseCaption(QComboBox* list, int item);
    void importFiles(photos::PhotoKind kind);
    photos::ImportResult importWithProgress(photos::PhotoKind kind, const QString& key, const QStringList& files,
                                            bool skipDuplicates);
    void exportPhotos(photos::PhotoKind kind);
    void deletePhoto(photos::PhotoKind kind);
    void deleteOriginals();
    void rebuild(photos::PhotoKind kind);
    QWidget* gridContent(photos::PhotoKind kind) const;
    bool shownOnItsTab(QWidget* host) const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    photos::PhotoSet m_set;
    photos::GridGeometry m_grid = photos::GridOf(photos::PhotoKind::Accident);  // of m_set
    ui::ThumbnailEntries m_entries;  // a cell per row; rows without a picture stay empty
    int m_nextToDecode = 0;
    bool m_previewShown = false;
    // The thumbnails of the grid shown before, by their photo's bytes, and
    // those of this one: a rebuild after a delete, a caption or the sort
    // toggle decodes only what it has not shown yet.
    QHash<QByteArray, QImage> m_shownThumbnails;
    QHash<QByteArray, QImage> m_thumbnails;
    int m_generation = 0;
    QPointer<PhotoEditorWindow> m_editor;
    // Photos deleted from the grid whose original in the main database is still to go through their record.
    std::vector<photos::PhotoDelete> m_originalsToDelete;
    QWidget* m_accidentHost;
    QWidget* m_repairHost;
    // The last selection followed ("report/customer"), the time since, and
    // the end of a quick run of them.
    QString m_followed;
    QElapsedTimer m_sinceSelection;
    QTimer m_runEnd;
};

}  // namespace zav::photos
