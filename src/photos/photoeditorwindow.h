#pragma once

// The photo editor `TForm4` "Fahrzeugbild": marks one photo of a set (text,
// arrows, circles in one of 16 colours, whitening a square around a clicked
// colour) and saves it back as JPEG into every copy of that photo
// (photos/photoedit.h). The window is modeless and made once; the main window
// stays usable while it is open.
//
// Order of use: openPhotos() with the set and the photo to start on; the user
// marks, pages with BitBtn1/BitBtn2 (unsaved marks are dropped; the save
// always targets the photo shown), and saves (photoSaved is emitted, then the
// window hides) or discards with "verwerfen".

#include "photos/photoedit.h"
#include "photos/phototables.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zav::core {
class Session;
}
namespace zav::ui {
class Dialogs;
}

namespace zav::photos {

// One photo the editor can show: its `BildID` (shown only), what it is, and
// its stored bytes.
struct EditablePhoto {
    int bildId = 0;
    photos::PhotoIdentity identity;
    QByteArray bytes;
};

class PhotoEditorWindow : public QWidget {
    Q_OBJECT
public:
    PhotoEditorWindow(core::Session& session, ui::Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows `photos`[`index`] (modeless) with the save button of `target`. The
    // list is what BitBtn1/BitBtn2 page through. An index without a photo
    // opens nothing. Throws JpegError for bytes that are no JPEG.
    void openPhotos(photos::EditTarget target, std::vector<EditablePhoto> photos, int index);

    // The handlers, as the user triggers them. Points are in `Image1`'s coordinates.
    void Image1MouseDown(QPoint at);
    void Image1MouseUp(QPoint at);
    void CB_Set_Line_ModeClick();
    void CB_CircleLine_ModeClick();
    void CColorGrid1Change(int index);
    void BitBtn1Click();  // next photo
    void BitBtn2Click();  // previous photo
    void BitBtn3Click();  // "verwerfen"
    void savePhoto();     // the visible "Speichern"

    const QImage& picture() const { return m_picture; }
    int currentIndex() const { return m_index; }
    int EditPictureId = 0;

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QSpinBox* UpDown2 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QCheckBox* CB_Set_Line_Mode = nullptr;
    QCheckBox* CB_CircleLine_Mode = nullptr;
    QCheckBox* CB_Filled = nullptr;
    QCheckBox* CB_DrawNumber = nullptr;
    QWidget* CColorGrid1 = nullptr;
    QPushButton* btnSavePicUB = nullptr;
    QPushButton* btnSavePicRep = nullptr;
    QPushButton* btnSavePicRW = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;

signals:
    // After a save, before the window hides: the set of `target` changed.
    void photoSaved(zav::photos::EditTarget target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void load(int index);
    // Sizes and places the window inside the free area of its screen.
    void fitIntoScreen();
    void showPicture();
    QPoint toPicture(QPoint at) const;

    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    photos::EditTarget m_target = photos::EditTarget::Accident;
    std::vector<EditablePhoto> m_photos;
    int m_index = -1;
    QImage m_picture;
    QColor m_pen = Qt::black;
    bool m_brushSolid = true;  // white for a fresh picture, none once text was written on it
    QPoint m_down;
    std::vector<QToolButton*> m_colours;
};

}  // namespace zav::photos
