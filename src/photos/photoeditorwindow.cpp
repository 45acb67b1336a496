/*
 * A top-level window shows one photo of a list at kShownWidth pixels wide and lets the user mark
 * it with the mouse. openPhotos comes first: it keeps the list and the target, shows the matching
 * save button and loads one photo into m_picture, an RGB32 copy. A press on Image1 stores a point,
 * and the release draws into m_picture by the checked mode: text, square whitening, arrow, filled
 * or outline circle. The arrow buttons step through the list. A successful save writes m_picture
 * to every row of the photo and closes, and showing or closing resets the pen to the first colour.
 */
#include "photoeditorwindow.h"

#include "platform/jpeg/jpeg.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zav::photos {


namespace {

// Image1's width on screen; its height follows the picture, so 4000 x 3000 is shown as 1200 x 900.
constexpr int kShownWidth = 1200;

QLabel* label(const QString& name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

QLineEdit* edit(const QString& name, const QString& text, bool readOnly)
{
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    e->setMaximumWidth(60);
    return e;
}

QSpinBox* upDown(const QString& name, int maximum, int position)
{
    auto* s = new QSpinBox;
    s->setObjectName(name);
    // The range starts at 1, so the number a spin box writes into its edit is never 0.
    s->setRange(1, maximum);
    s->setValue(position);
    return s;
}

QCheckBox* checkBox(const QString& name, const QString& text)
{
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

// Room a window manager's frame takes around the window before it was ever
// shown, when the real frame is not known yet.
const QSize kAssumedFrame(16, 40);
// The window's size where the screen has room for it.
const QSize kWindowSize(1491, 678);

}  // namespace

void PhotoEditorWindow::fitIntoScreen()
{
    // Without any screen the window is left as it is.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the first show the measured frame may be 0 x 0, so each side takes at least
    // kAssumedFrame: a measured 10 x 30 becomes 16 x 40.
    const QSize frame = (frameGeometry().size() - size()).expandedTo(kAssumedFrame);
    // Example: 1366 x 728 available and a 16 x 40 frame leave 1350 x 688, so the window gets 1350
    // x 678; its minimum size still wins over the screen.
    const QSize fitted = kWindowSize.boundedTo(available.size() - frame).expandedTo(minimumSize());
    resize(fitted);
    // Centred on the screen's free area, the title bar never above its top.
    const QSize outer = fitted + frame;
    // Continuing the example: the outer 1366 x 718 gives an x offset of 0 and a y offset of 5.
    // std::max keeps a window larger than the area at the area's top-left corner.
    move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
         available.y() + std::max(0, (available.height() - outer.height()) / 2));
}

PhotoEditorWindow::PhotoEditorWindow(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Fahrzeugbild"));
    resize(kWindowSize);

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    // The pixmap is stretched to Image1's fixed size, so mouse positions arrive in label
    // coordinates and need toPicture.
    Image1->setScaledContents(true);
    // Press and release on Image1 reach eventFilter through this filter.
    Image1->installEventFilter(this);
    auto* pictureArea = new QScrollArea;
    pictureArea->setWidget(Image1);

    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Deckungsgrad"));
    Edit1 = edit(QStringLiteral("Edit1"), QStringLiteral("255"), false);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Stiftdicke/Schriftgröße"));
    // Edit2 and Edit3 are read-only: the spin boxes and the mode handlers set their text, and
    // drawing reads it from there.
    Edit2 = edit(QStringLiteral("Edit2"), QStringLiteral("10"), true);
    UpDown2 = upDown(QStringLiteral("UpDown2"), 100, 10);
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("Radius"));
    Edit3 = edit(QStringLiteral("Edit3"), QStringLiteral("10"), true);
    UpDown1 = upDown(QStringLiteral("UpDown1"), 1000, 25);
    CB_Set_Line_Mode = checkBox(QStringLiteral("CB_Set_Line_Mode"), QStringLiteral("Line Mode"));
    CB_CircleLine_Mode = checkBox(QStringLiteral("CB_CircleLine_Mode"), QStringLiteral("Line Mode"));
    CB_Filled = checkBox(QStringLiteral("CB_Filled"), QStringLiteral("ausgefüllt"));
    CB_DrawNumber = checkBox(QStringLiteral("CB_DrawNumber"), QStringLiteral("Zahlen/Text"));
    btnSavePicUB = ui::MakeButton(QStringLiteral("btnSavePicUB"), QStringLiteral("Speichern"));
    btnSavePicRep = ui::MakeButton(QStringLiteral("btnSavePicRep"), QStringLiteral("Speichern"));
    btnSavePicRW = ui::MakeButton(QStringLiteral("btnSavePicRW"), QStringLiteral("Speichern"));
    BitBtn1 = ui::MakeButton(QStringLiteral("BitBtn1"), QString());
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    BitBtn2 = ui::MakeButton(QStringLiteral("BitBtn2"), QString());
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    BitBtn3 = ui::MakeButton(QStringLiteral("BitBtn3"), QStringLiteral("verwerfen"));

    CColorGrid1 = new QWidget;
    CColorGrid1->setObjectName(QStringLiteral("CColorGrid1"));
    auto* grid = new QGridLayout(CColorGrid1);
    grid->setSpacing(1);
    const auto& colours = photos::PenColours();
    for (int i = 0; i < int(colours.size()); ++i) {
        auto* cell = new QToolButton;
        cell->setObjectName(QStringLiteral("CColorGrid1_%1").arg(i));
        cell->setCheckable(true);
        // Within the grid only one cell is checked at a time, and its orange border marks the pen
        // colour.
        cell->setAutoExclusive(true);
        cell->setFixedSize(22, 22);
        cell->setStyleSheet(QStringLiteral("QToolButton { background: %1; } QToolButton:checked { border: 2px solid #ff8000; }")
                                .arg(colours[size_t(i)].name()));
        // Four cells a row: colour 5 lands in row 1, column 1.
        grid->addWidget(cell, i / 4, i % 4);
        m_colours.push_back(cell);
        ui::connectGuarded(cell, &QToolButton::clicked, this, m_dialogs, [this, i] { CColorGrid1Change(i); });
    }

    auto* tools = new QVBoxLayout;
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(Label1);
    tolerance->addWidget(Edit1);
    tools->addLayout(tolerance);
    auto* width = new QHBoxLayout;
    width->addWidget(Label2);
    width->addWidget(Edit2);
    width->addWidget(UpDown2);
    tools->addLayout(width);
    auto* radius = new QHBoxLayout;
    radius->addWidget(Label5);
    radius->addWidget(Edit3);
    radius->addWidget(UpDown1);
    tools->addLayout(radius);
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Set_Line_Mode, CB_CircleLine_Mode, CB_Filled, CB_DrawNumber,
                                                      CColorGrid1})
        tools->addWidget(w);
    auto* paging = new QHBoxLayout;
    paging->addWidget(BitBtn2);
    paging->addWidget(BitBtn1);
    tools->addLayout(paging);
    for (QWidget* w : std::initializer_list<QWidget*>{btnSavePicUB, btnSavePicRep, btnSavePicRW, BitBtn3})
        tools->addWidget(w);
    tools->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(pictureArea, 1);
    layout->addLayout(tools);

    ui::connectGuarded(CB_Set_Line_Mode, &QCheckBox::clicked, this, m_dialogs, [this] { CB_Set_Line_ModeClick(); });
    ui::connectGuarded(CB_CircleLine_Mode, &QCheckBox::clicked, this, m_dialogs, [this] { CB_CircleLine_ModeClick(); });
    ui::connectGuarded(UpDown1, &QSpinBox::valueChanged, this, m_dialogs,
                       [this](int value) { Edit3->setText(QString::number(value)); });
    ui::connectGuarded(UpDown2, &QSpinBox::valueChanged, this, m_dialogs,
                       [this](int value) { Edit2->setText(QString::number(value)); });
    ui::connectGuarded(BitBtn1, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn1Click(); });
    ui::connectGuarded(BitBtn2, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn2Click(); });
    ui::connectGuarded(BitBtn3, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn3Click(); });
    // All three save buttons run the same save; openPhotos shows only the one that matches the
    // target.
    for (QPushButton* save : {btnSavePicUB, btnSavePicRep, btnSavePicRW})
        ui::connectGuarded(save, &QPushButton::clicked, this, m_dialogs, [this] { savePhoto(); });

    // Made in the square mode, black pen.
    CB_Set_Line_Mode->setChecked(true);
    // setChecked emits no clicked signal, so the handler is called here to set the mode's text and
    // controls.
    CB_Set_Line_ModeClick();
    CColorGrid1Change(0);
}

void PhotoEditorWindow::openPhotos(EditTarget target, std::vector<EditablePhoto> photos, int index)
{
    // An index outside the list, or a photo without bytes, is refused before anything changes, and
    // a window already open keeps its photo.
    if (index < 0 || size_t(index) >= photos.size() || photos[size_t(index)].bytes.isEmpty())
        return;
    m_target = target;
    m_photos = std::move(photos);
    btnSavePicUB->setVisible(target == EditTarget::Accident);
    btnSavePicRep->setVisible(target == EditTarget::Repair);
    btnSavePicRW->setVisible(target == EditTarget::ResidualOrArchive);
    load(index);
    // A window the user placed stays where it is; on opening it fits the screen.
    if (!isVisible())
        fitIntoScreen();
    show();
    raise();
    activateWindow();
}

void PhotoEditorWindow::load(int index)
{
    const EditablePhoto& photo = m_photos[size_t(index)];
    QImage image = jpeg::decode(photo.bytes);
    m_picture = image.convertToFormat(QImage::Format_RGB32);
    m_index = index;
    EditPictureId = photo.bildId;
    // Each loaded photo starts with a white fill and no press point.
    m_brushSolid = true;
    m_down = QPoint(0, 0);
    // qint64 keeps height x 1200 from overflowing; a picture of width 0 gets height 0, shown as 1
    // pixel.
    const int height = m_picture.width() > 0 ? int(qint64(m_picture.height()) * kShownWidth / m_picture.width()) : 0;
    Image1->setFixedSize(kShownWidth, std::max(1, height));
    showPicture();
}

void PhotoEditorWindow::showPicture()
{
    Image1->setPixmap(QPixmap::fromImage(m_picture));
}

QPoint PhotoEditorWindow::toPicture(QPoint at) const
{
    // Label-to-picture ratio per axis: 4000 pixels shown 1200 wide give 3.33, so a click at x 300
    // lands on x 1000.
    const double rx = double(m_picture.width()) / std::max(1, Image1->width());
    const double ry = double(m_picture.height()) / std::max(1, Image1->height());
    return {int(at.x() * rx), int(at.y() * ry)};
}

void PhotoEditorWindow::Image1MouseDown(QPoint at)
{
    m_down = at;
}

void PhotoEditorWindow::Image1MouseUp(QPoint at)
{
    if (m_picture.isNull())
        return;
    // The radius or diameter comes from Edit3; text that is no number, or 0, becomes 10.
    int a = Edit3->text().toInt();
    if (a == 0)
        a = 10;
    const QPoint from = toPicture(m_down);
    const QPoint to = toPicture(at);
    // Text mode wins over every other mode. The text goes at the press point, in the pen colour,
    // at the point size in Edit2, and an empty answer draws nothing.
    if (CB_DrawNumber->isChecked()) {
        const QString text = m_dialogs.inputBox(QStringLiteral("Gebem Sie Text oder Zahlen ein: "),
                                                QStringLiteral("Bitte geben Sie den Text oder eine Zahl ein ! "),
                                                QString());
        photos::DrawTextAt(m_picture, from, text, Edit2->text().toInt(), m_pen);
        // From now on, arrows and circles on this photo are not filled until the next load.
        m_brushSolid = false;
        showPicture();
        return;
    }
    if (CB_Set_Line_Mode->isChecked()) {
        // The vertical ratio serves both axes.
        const double r = double(m_picture.height()) / std::max(1, Image1->height());
        // The square is centred on the release point; its half side comes from Edit2 and its
        // tolerance from Edit1, each 20 when not a positive number.
        photos::WhitenSquare(m_picture, QPoint(int(at.x() * r), int(at.y() * r)),
                             photos::LeadingNumberOr20(Edit2->text()), photos::LeadingNumberOr20(Edit1->text()));
        showPicture();
        return;
    }
    // The pen width is at least 1, so "0" or non-numeric text gives 1.
    const QPen pen(m_pen, std::max(1, Edit2->text().toInt()), Qt::SolidLine);
    const QBrush brush = m_brushSolid ? QBrush(Qt::white) : QBrush(Qt::NoBrush);
    // Arrow mode comes before the fill choice. A filled circle takes `to` as its box's top-left
    // corner with `a` as diameter, while an outline circle is centred on `to` with `a` as radius.
    if (CB_CircleLine_Mode->isChecked())
        photos::DrawArrowLine(m_picture, from, to, pen, brush);
    else if (CB_Filled->isChecked())
        photos::DrawFilledCircle(m_picture, to, a, pen, brush);
    else
        photos::Draw_Circle(m_picture, to, a, pen);
    m_down = QPoint(0, 0);
    showPicture();
}

void PhotoEditorWindow::CB_Set_Line_ModeClick()
{
    // Square mode hides the drawing controls and sets Edit2, read there as the square's half side,
    // to 25; drawing mode sets pen width 2 and radius 100.
    const bool square = CB_Set_Line_Mode->isChecked();
    CB_Set_Line_Mode->setText(square ? QStringLiteral(" Quadrat-Modus ") : QStringLiteral(" Zeichnen-Modus "));
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Filled, CColorGrid1, Label5, Edit3, UpDown1, CB_CircleLine_Mode})
        w->setVisible(!square);
    if (square) {
        Edit2->setText(QStringLiteral("25"));
    } else {
        Edit2->setText(QStringLiteral("2"));
        Edit3->setText(QStringLiteral("100"));
    }
}

void PhotoEditorWindow::CB_CircleLine_ModeClick()
{
    // Arrow mode hides radius and fill, which it does not use. The colour grid is shown either
    // way, and Edit3 is reset only for circles.
    const bool arrows = CB_CircleLine_Mode->isChecked();
    CB_CircleLine_Mode->setText(arrows ? QStringLiteral(" Linien-Modus ") : QStringLiteral(" Kreis-Modus "));
    CColorGrid1->show();
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Filled, Label5, Edit3, UpDown1})
        w->setVisible(!arrows);
    Edit2->setText(QStringLiteral("2"));
    if (!arrows)
        Edit3->setText(QStringLiteral("100"));
}

void PhotoEditorWindow::CColorGrid1Change(int index)
{
    if (index < 0 || size_t(index) >= m_colours.size())
        return;
    m_colours[size_t(index)]->setChecked(true);
    m_pen = photos::PenColours()[size_t(index)];
}

void PhotoEditorWindow::BitBtn1Click()
{
    // A row without a picture is passed over; at the end the photo shown stays.
    for (int i = m_index + 1; m_index >= 0 && i < int(m_photos.size()); ++i) {
        if (!m_photos[size_t(i)].bytes.isEmpty()) {
            load(i);
            return;
        }
    }
}

void PhotoEditorWindow::BitBtn2Click()
{
    // Steps backward with the same skipping; at the first photo with bytes nothing happens.
    for (int i = m_index - 1; i >= 0; --i) {
        if (!m_photos[size_t(i)].bytes.isEmpty()) {
            load(i);
            return;
        }
    }
}

void PhotoEditorWindow::BitBtn3Click()
{
    // Marks not saved are dropped: the next openPhotos decodes afresh from the bytes it is given.
    close();
}

void PhotoEditorWindow::savePhoto()
{
    if (m_index < 0 || m_picture.isNull())
        return;
    // The photo's identity picks its rows in every table.
    const int changed =
        photos::SaveEditedPhoto(m_session, m_target, m_photos[size_t(m_index)].identity, m_picture);
    // No row changed, so the photo is gone and the window stays open after the warning.
    if (changed == 0) {
        m_dialogs.message(QStringLiteral("Das Bild wurde inzwischen gelöscht und kann nicht gespeichert werden."),
                          QStringLiteral("Fahrzeugbild"), ui::Buttons::Ok, ui::Icon::Warning);
        return;
    }
    m_photos[size_t(m_index)].bytes = jpeg::encode(m_picture);
    // Listeners learn which photo set changed; the archive page uses this to rebuild its
    // thumbnails.
    emit photoSaved(m_target);
    close();
}

bool PhotoEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        Image1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The mark is drawn under ui::guard with the dialogs, as the button handlers are through
        // connectGuarded.
        ui::guard(m_dialogs, [&] { Image1MouseUp(at); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PhotoEditorWindow::showEvent(QShowEvent* event)
{
    // Every time the window opens, the pen returns to the first colour.
    CColorGrid1Change(0);
    QWidget::showEvent(event);
}

void PhotoEditorWindow::closeEvent(QCloseEvent* event)
{
    // Closing, by the discard button or otherwise, also resets the pen colour.
    CColorGrid1Change(0);
    QWidget::closeEvent(event);
}

}  // namespace zav::photos
