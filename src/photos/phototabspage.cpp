/*
 * Builds the accident and repair photo grids on two report tabs, plus a preview of the first
 * photo, and drives selecting, captioning, deleting, importing and exporting photos from them. A
 * build loads the report's PhotoSet and then fills thumbnails in timed slices from the event loop;
 * `m_generation` ties each pending slice to its build, so a newer build silences older slices.
 * followSelection debounces fast report changes through `m_runEnd`, so a run of selections loads
 * only the report it stops on. Deleting removes the copies at once but queues each camera original
 * in `m_originalsToDelete`, which is processed only after the rebuilt grid is whole.
 */
#include "phototabspage.h"

#include "platform/ui/pagehooks.h"
#include "core/currentreport.h"
#include "core/filehelpers.h"
#include "photos/photoeditorwindow.h"
#include "core/session.h"
#include "photos/photoimport.h"
#include "platform/db/database.h"
#include "platform/jpeg/jpeg.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace zav::photos {

namespace {

// Selections closer together than this are one run (a held arrow key repeats
// every 30 to 40 ms); its report is built once it has paused this long.
constexpr int kSelectionRunMs = 120;

// A hidden list of caption choices: fillCaptionChoices fills and shows it when a thumbnail is
// selected, and chooseCaption hides it again once an item is taken.
QComboBox* choiceList(const QString& name)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->setPlaceholderText(QStringLiteral("Wählen Sie eine Bildbeschreibung aus !"));
    list->setMinimumWidth(300);
    list->hide();
    return list;
}

// The content widget is what gridContent returns: build shrinks it to 0×0 and placeThumbnail grows
// it to cover each cell it places, so the scroll range follows the grid.
QScrollArea* scrollBox(const QString& name)
{
    auto* box = new QScrollArea;
    box->setObjectName(name);
    auto* content = new QWidget;
    content->setObjectName(name + QStringLiteral("_Inhalt"));
    box->setWidget(content);
    return box;
}

// The page control with one tab on a report page.
QTabWidget* tabsOn(QWidget* host, const QString& controlName, QWidget* page, const QString& caption)
{
    // Gives the host a vertical layout when it has none, so the tab control fills the host.
    auto* tabs = new QTabWidget;
    tabs->setObjectName(controlName);
    tabs->addTab(page, caption);
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->addWidget(tabs);
    return tabs;
}

}  // namespace

// The page itself stays hidden, parented to the accident host; its controls go onto the two tab
// pages and the preview panel, and every signal runs through connectGuarded with `m_dialogs`.
PhotoTabsPage::PhotoTabsPage(core::Session& session, ui::Dialogs& dialogs, QWidget* accidentHost, QWidget* repairHost,
                             QWidget* previewHost)
    : QWidget(accidentHost), m_session(session), m_dialogs(dialogs), m_entries(dialogs),
      m_accidentHost(accidentHost), m_repairHost(repairHost)
{
    // A press on a thumbnail selects it, and leaving a caption edit saves that caption: this is
    // the only place captions are written.
    m_entries.onPress = [this](int index) { SelectPicture(index); };
    m_entries.onCaptionLeft = [this](int index) { SavePicDescription(index); };
    setObjectName(QStringLiteral("PhotoTabsPage"));
    hide();  // a holder only: the controls live on the tabs

    Unfallbilder = new QWidget;
    Unfallbilder->setObjectName(QStringLiteral("Unfallbilder"));
    BitBtn47 = ui::MakeButton(QStringLiteral("BitBtn47"), QStringLiteral("Bild Neu"));
    BitBtn6 = ui::MakeButton(QStringLiteral("BitBtn6"), QStringLiteral("löschen"));
    BitBtn7 = ui::MakeButton(QStringLiteral("BitBtn7"), QStringLiteral("Speichern"));
    vergroessernUBClick = ui::MakeButton(QStringLiteral("vergroessernUBClick"), QStringLiteral("Bearbeiten"));
    CB_PicSort = new QCheckBox(QStringLiteral("Sortierung nach Abbildungsnummer"));
    CB_PicSort->setObjectName(QStringLiteral("CB_PicSort"));
    CB_AuswahlBildbeschreibung = choiceList(QStringLiteral("CB_AuswahlBildbeschreibung"));
    ScrollBox1 = scrollBox(QStringLiteral("ScrollBox1"));
    auto* accidentLayout = new QVBoxLayout(Unfallbilder);
    auto* accidentRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn47, BitBtn6, BitBtn7, vergroessernUBClick, CB_PicSort, CB_AuswahlBildbeschreibung})
        accidentRow->addWidget(w);
    accidentRow->addStretch();
    accidentLayout->addLayout(accidentRow);
    accidentLayout->addWidget(ScrollBox1, 1);
    PageControl3 = tabsOn(accidentHost, QStringLiteral("PageControl3"), Unfallbilder, QStringLiteral("Unfallbilder"));

    Reparaturbilder = new QWidget;
    Reparaturbilder->setObjectName(QStringLiteral("Reparaturbilder"));
    AddPicRB = ui::MakeButton(QStringLiteral("AddPicRB"), QStringLiteral("Bild Neu"));
    BitBtn18 = ui::MakeButton(QStringLiteral("BitBtn18"), QStringLiteral("löschen"));
    BBtn_SaveRepBilder = ui::MakeButton(QStringLiteral("BBtn_SaveRepBilder"), QStringLiteral("Speichern"));
    vergroessernRepB = ui::MakeButton(QStringLiteral("vergroessernRepB"), QStringLiteral("bearbeiten"));
    CB_AuswahlBildbeschreibungRepBest = choiceList(QStringLiteral("CB_AuswahlBildbeschreibungRepBest"));
    ScrollBox2 = scrollBox(QStringLiteral("ScrollBox2"));
    auto* repairLayout = new QVBoxLayout(Reparaturbilder);
    auto* repairRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{AddPicRB, BitBtn18, BBtn_SaveRepBilder, vergroessernRepB,
                                                      CB_AuswahlBildbeschreibungRepBest})
        repairRow->addWidget(w);
    repairRow->addStretch();
    repairLayout->addLayout(repairRow);
    repairLayout->addWidget(ScrollBox2, 1);
    PageControl11 = tabsOn(repairHost, QStringLiteral("PageControl11"), Reparaturbilder,
                           QStringLiteral("Reparaturbilder"));

    // Without a preview host the panel stays a child of this hidden page, so no preview is seen.
    Panel1 = new QWidget(this);  // moves to the preview host, when there is one
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->hide();
    Panel1->setMinimumSize(150, 200);
    if (previewHost) {
        if (!previewHost->layout())
            new QVBoxLayout(previewHost);
        previewHost->layout()->addWidget(Panel1);
    }

    ui::connectGuarded(BitBtn47, &QPushButton::clicked, this, m_dialogs, [this] { AddPic3Click(); });
    ui::connectGuarded(AddPicRB, &QPushButton::clicked, this, m_dialogs, [this] { AddPicRBClick(); });
    ui::connectGuarded(BitBtn6, &QPushButton::clicked, this, m_dialogs, [this] { BT_ImgDeleteClick(); });
    ui::connectGuarded(BitBtn18, &QPushButton::clicked, this, m_dialogs, [this] { BT_ImgRepDeleteClick(); });
    ui::connectGuarded(BitBtn7, &QPushButton::clicked, this, m_dialogs, [this] { BitBtn7Click(); });
    ui::connectGuarded(BBtn_SaveRepBilder, &QPushButton::clicked, this, m_dialogs,
                       [this] { BBtn_SaveRepBilderClick(); });
    ui::connectGuarded(vergroessernUBClick, &QPushButton::clicked, this, m_dialogs,
                       [this] { vergroessernClick(PhotoKind::Accident); });
    ui::connectGuarded(vergroessernRepB, &QPushButton::clicked, this, m_dialogs,
                       [this] { vergroessernClick(PhotoKind::Repair); });
    ui::connectGuarded(CB_PicSort, &QCheckBox::clicked, this, m_dialogs, [this] { Fahrzeugbilder_Show(); });
    ui::connectGuarded(CB_AuswahlBildbeschreibung, &QComboBox::activated, this, m_dialogs,
                       [this](int item) { CB_AuswahlBildbeschreibungSelect(item); });
    ui::connectGuarded(CB_AuswahlBildbeschreibungRepBest, &QComboBox::activated, this, m_dialogs,
                       [this](int item) { CB_AuswahlBildbeschreibungRepBestSelect(item); });
    // Showing a report page builds its grid.
    int index = -1;
    // Only when the accident host sits on a tab control does switching to it or to the repair host
    // rebuild that grid; any other page changes nothing here.
    if (QTabWidget* reportTabs = ui::tabControlOf(accidentHost, &index)) {
        ui::connectGuarded(reportTabs, &QTabWidget::currentChanged, this, m_dialogs, [this, reportTabs](int i) {
            if (reportTabs->widget(i) == m_accidentHost)
                Fahrzeugbilder_Show();
            else if (reportTabs->widget(i) == m_repairHost)
                Fahrzeugbilder_ShowRep();
        });
    }
}

// Runs the queued original deletes synchronously; errors are swallowed because a destructor must
// not throw and no dialog can be shown now.
PhotoTabsPage::~PhotoTabsPage()
{
    // A delete the event loop did not finish still takes its original; no
    // message can be shown any more.
    for (const photos::PhotoDelete& deleted : m_originalsToDelete) {
        try {
            photos::DeletePhotoOriginal(m_session, deleted.kind, deleted.photo.key, deleted.photo.sourcePath);
        } catch (const std::exception&) {
        }
    }
}

// A single-shot timer that ends a selection run once no selection has come for kSelectionRunMs.
// While a write transaction is open it restarts instead, so the report is built only after that
// write.
void PhotoTabsPage::registerHooks(ui::PageHooks& hooks)
{
    m_runEnd.setSingleShot(true);
    m_runEnd.setInterval(kSelectionRunMs);
    ui::connectGuarded(&m_runEnd, &QTimer::timeout, this, m_dialogs, [this] {
        // Not inside a write still open (a long step that lets the window paint): after it.
        if (m_session.isConnected() && m_session.database().inTransaction())
            m_runEnd.start();
        else
            showCurrentReport();
    });
    // Seen on its two report pages and in the preview beside the payments.
    hooks.follow(this, {m_accidentHost, m_repairHost, Panel1}, m_dialogs, [this] { followSelection(); },
                 ui::PageHooks::Follows::ReportAndCustomer);
}

// The report is shown at once unless a run is already pending or this call comes within 120 ms of
// the last one with a changed report/customer pair. Example: A at 0 ms is shown; B at 35 ms and C
// at 70 ms clear the grid and restart the timer; 120 ms after C the timer shows C.
void PhotoTabsPage::followSelection()
{
    // The report and customer followed: a customer's click announces its
    // report, then the customer, which is no run.
    const QString followed = core::CurrentReportNumber(m_session) + u'/' + QString::number(m_session.CurrentKundenNr);
    // std::exchange stores the new pair and returns the old one, so `another` compares against the
    // previous call.
    const bool another = followed != std::exchange(m_followed, followed);
    // The clock is invalid before the first call, so the first selection never counts as part of a
    // run.
    const bool soon = m_sinceSelection.isValid() && m_sinceSelection.elapsed() < kSelectionRunMs;
    m_sinceSelection.start();
    if (!m_runEnd.isActive() && !(soon && another)) {
        showCurrentReport();
        return;
    }
    // A held arrow key in a report list: copying each report's photos to show
    // them for a moment would hold up every step. Within the run nothing is
    // shown (so nothing of another report can be acted on), and the report it
    // stops on is built once it pauses.
    build(shownOnItsTab(m_repairHost) ? PhotoKind::Repair : PhotoKind::Accident, false);
    m_runEnd.start();
}

void PhotoTabsPage::showCurrentReport()
{
    // Without a connection nothing is loaded and the last grid stays.
    if (!m_session.isConnected())
        return;
    if (shownOnItsTab(m_repairHost))
        Fahrzeugbilder_ShowRep();
    else
        Fahrzeugbilder_Show();
}

// Drops every connection from the previous editor to this page, so a replaced editor's photoSaved
// no longer rebuilds; a null editor leaves none.
void PhotoTabsPage::setPhotoEditor(PhotoEditorWindow* editor)
{
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (!editor)
        return;
    // A saved photo rebuilds only the grid of its target; any other target is ignored.
    ui::connectGuarded(editor, &PhotoEditorWindow::photoSaved, this, m_dialogs, [this](photos::EditTarget target) {
        if (target == photos::EditTarget::Accident)
            Fahrzeugbilder_Show();
        else if (target == photos::EditTarget::Repair)
            Fahrzeugbilder_ShowRep();
    });
}

// Hands the editor every row of the shown set with its bytes, plus the selected index; the
// identities go without captions.
void PhotoTabsPage::vergroessernClick(PhotoKind kind)
{
    // The selection belongs to the set shown last; a photo without a thumbnail opens nothing.
    if (!m_editor || m_set.kind != kind || !thumbnail(SelectedPictureIndex))
        return;
    std::vector<EditablePhoto> photos;
    photos.reserve(m_set.rows.size());
    for (const photos::PhotoRow& row : m_set.rows)
        photos.push_back({row.bildId, photos::PhotoIdentity{row.key, row.sourcePath, std::nullopt}, row.bytes});
    m_editor->openPhotos(kind == PhotoKind::Repair ? photos::EditTarget::Repair : photos::EditTarget::Accident,
                         std::move(photos), SelectedPictureIndex);
}

// True only when the host sits on a tab control whose current page is the host; false when it is
// on none.
bool PhotoTabsPage::shownOnItsTab(QWidget* host) const
{
    int index = -1;
    const QTabWidget* tabs = ui::tabControlOf(host, &index);
    return tabs && tabs->currentIndex() == index;
}

QWidget* PhotoTabsPage::gridContent(PhotoKind kind) const
{
    return (kind == PhotoKind::Repair ? ScrollBox2 : ScrollBox1)->widget();
}

void PhotoTabsPage::Fahrzeugbilder_Show()
{
    build(PhotoKind::Accident);
}

void PhotoTabsPage::Fahrzeugbilder_ShowRep()
{
    build(PhotoKind::Repair);
}

// Bumping the generation makes the pending slice timers of the earlier build do nothing; the
// preview flag is reset so the next placed photo becomes the preview.
void PhotoTabsPage::clearGrid()
{
    ++m_generation;  // slices of the previous build stop
    m_entries.clear();
    m_nextToDecode = 0;
    m_previewShown = false;
}

// The order matters: `m_runEnd` is stopped only for a real load, `m_shownThumbnails` keeps the
// previous build's images so identical photos need not be decoded again, and figure-number sorting
// applies to accident photos only.
void PhotoTabsPage::build(PhotoKind kind, bool withPhotos)
{
    if (withPhotos)
        m_runEnd.stop();  // shows the current report already
    clearGrid();
    CB_AuswahlBildbeschreibung->hide();
    CB_AuswahlBildbeschreibungRepBest->hide();
    m_set = photos::PhotoSet{};
    SelectedPictureIndex = 0;
    m_shownThumbnails = std::exchange(m_thumbnails, {});
    m_set.kind = kind;
    if (withPhotos)
        m_set = photos::LoadPhotoSet(m_session, kind, kind == PhotoKind::Accident && CB_PicSort->isChecked());
    m_grid = photos::GridOf(m_set);
    m_entries.reserveCells(int(m_set.rows.size()));
    if (m_set.rows.empty())
        Image1->hide();
    // Shrinking first lets placeThumbnail's max() grow the content from this grid alone, not from
    // the size of an older, larger grid.
    gridContent(kind)->resize(0, 0);
    // The thumbnails come in slices from the event loop, each started by a
    // timer: a zero delay would post them as events that run back to back
    // before the window's timers and input get their turn.
    const int generation = m_generation;
    // Starts the first slice only if no later build has replaced this one by then.
    QTimer::singleShot(1, this, [this, generation] {
        if (generation == m_generation)
            decodeSlice();
    });
}

// Places thumbnails until about 15 ms have passed (a single decode may overrun), then schedules
// the next slice. Once the last row is placed, the queued original deletes start on their own
// timer, so the full grid paints first.
void PhotoTabsPage::decodeSlice()
{
    QElapsedTimer clock;
    clock.start();
    const int generation = m_generation;
    while (m_nextToDecode < int(m_set.rows.size()) && clock.elapsed() < 15) {
        const int index = m_nextToDecode++;
        ui::guard(m_dialogs, [&] { placeThumbnail(index); });
        // The newer build owns `m_nextToDecode` now, so this slice must stop at once.
        if (generation != m_generation)
            return;  // an error box's event loop started another build
    }
    if (m_nextToDecode < int(m_set.rows.size())) {
        QTimer::singleShot(1, this, [this, generation] {
            if (generation == m_generation)
                decodeSlice();
        });
    } else if (!m_originalsToDelete.empty()) {
        // The grid is whole and paints first.
        QTimer::singleShot(1, this, [this] { deleteOriginals(); });
    }
}

// Places every remaining thumbnail synchronously. A pending selection run is finished first, so
// the grid completed belongs to the current report; the loop stops if a build started by an error
// box replaces it.
void PhotoTabsPage::finishThumbnails()
{
    if (m_runEnd.isActive())
        showCurrentReport();
    const int generation = m_generation;
    while (m_nextToDecode < int(m_set.rows.size()) && generation == m_generation) {
        const int index = m_nextToDecode++;
        ui::guard(m_dialogs, [&] { placeThumbnail(index); });
    }
}

// A row without bytes gets no entry, so thumbnail(index) stays null and selecting, editing or
// deleting it does nothing. The height follows the JPEG's aspect ratio at the thumbnail width. An
// earlier image is reused only when its bytes and size both match.
void PhotoTabsPage::placeThumbnail(int index)
{
    const photos::PhotoRow& row = m_set.rows[size_t(index)];
    if (row.bytes.isEmpty())
        return;  // no picture: the cell stays empty
    const PhotoKind kind = m_set.kind;
    const photos::GridGeometry& g = m_grid;
    const QSize size = jpeg::readSize(row.bytes);
    const int height = photos::HeightAtWidth(size, g.thumbnailWidth);
    const QSize thumbnailSize(g.thumbnailWidth, height);
    const auto shown = m_shownThumbnails.constFind(row.bytes);
    // The cache is keyed by the photo bytes, so a row whose image changed is always decoded again.
    const QImage picture = shown != m_shownThumbnails.cend() && shown->size() == thumbnailSize
                               ? *shown
                               : jpeg::decodeScaled(row.bytes, thumbnailSize);
    m_thumbnails.insert(row.bytes, picture);
    // Only the first photo placed in a build fills the preview, decoded separately at the preview
    // width.
    if (!m_previewShown) {
        const int previewHeight = photos::HeightAtWidth(size, g.previewWidth);
        Image1->setPixmap(QPixmap::fromImage(jpeg::decodeScaled(row.bytes, QSize(g.previewWidth, previewHeight))));
        Image1->setGeometry(0, 0, g.previewWidth, previewHeight);
        Image1->show();
        m_previewShown = true;
    }
    const QPoint at = photos::ThumbnailPosition(index, g.columns, g.rowStep, g.columnWidth);
    QWidget* content = gridContent(kind);
    // Object names carry index and BildID: index 3 with BildID 57 gives "Fahrzeugbild_3_57" and
    // "Abbildung_3_57".
    const QString suffix = QStringLiteral("_%1_%2").arg(index).arg(row.bildId);

    auto* image = new QLabel(content);
    image->setObjectName(QStringLiteral("Fahrzeugbild") + suffix);
    image->setScaledContents(true);
    image->setPixmap(QPixmap::fromImage(picture));
    image->setGeometry(at.x(), at.y(), g.thumbnailWidth, height);
    // Only accident thumbnails carry their source path as a property.
    if (kind == PhotoKind::Accident)
        image->setProperty("helpKeyword", row.sourcePath);
    image->show();

    auto* edit = new QLineEdit(content);
    edit->setObjectName(QStringLiteral("Abbildung") + suffix);
    edit->setText(row.caption);
    edit->setMaxLength(photos::kMaxCaptionLength);
    edit->move(at.x(), at.y() + height + 10);
    // The caption edit stays hidden until its thumbnail is selected (showSelected).
    edit->hide();

    m_entries.set(index, image, edit);
    // Grows the content by 60 px past the cell's column and 40 px past its row step, never
    // shrinking it for an earlier cell.
    content->resize(std::max(content->width(), at.x() + g.columnWidth + 60),
                    std::max(content->height(), at.y() + g.rowStep + 40));
}

// Clicks on empty cells are ignored; the previously selected thumbnail shrinks back before this
// one grows.
void PhotoTabsPage::SelectPicture(int index)
{
    if (!thumbnail(index))
        return;
    // The thumbnail selected before returns to its size, wherever it was.
    m_entries.leave(SelectedPictureIndex, index, m_grid.thumbnailWidth);
    // The choices are loaded again on every selection, and both lists are shown, one on each tab.
    fillCaptionChoices();
    SelectedPictureIndex = index;
    SelectedPictureId = m_set.rows[size_t(index)].bildId;
    // Grown within its cell, the caption edit under it: the row step leaves room for both.
    m_entries.showSelected(index, photos::kSelectedWidth, true);
    if (QLineEdit* edit = caption(index))
        edit->setCursorPosition(0);  // a long caption shows its start, "Abbildung n: ..."
}

void PhotoTabsPage::fillCaptionChoices()
{
    const photos::CaptionChoices choices = photos::LoadCaptionChoices(m_session);
    CB_AuswahlBildbeschreibung->clear();
    CB_AuswahlBildbeschreibung->addItems(choices.accident);
    CB_AuswahlBildbeschreibung->setCurrentIndex(-1);
    CB_AuswahlBildbeschreibungRepBest->clear();
    CB_AuswahlBildbeschreibungRepBest->addItems(choices.repair);
    CB_AuswahlBildbeschreibungRepBest->setCurrentIndex(-1);
    CB_AuswahlBildbeschreibung->show();
    CB_AuswahlBildbeschreibungRepBest->show();
}

// An item index below 0 means nothing was chosen. ChosenCaption builds the text from the selected
// index and the item; it is written to the database only when the edit loses focus.
void PhotoTabsPage::chooseCaption(QComboBox* list, int item)
{
    QLineEdit* edit = caption(SelectedPictureIndex);
    if (!edit || item < 0)
        return;
    edit->setText(photos::ChosenCaption(SelectedPictureIndex, list->itemText(item)));
    edit->setFocus();
    list->hide();
}

void PhotoTabsPage::CB_AuswahlBildbeschreibungSelect(int item)
{
    chooseCaption(CB_AuswahlBildbeschreibung, item);
}

void PhotoTabsPage::CB_AuswahlBildbeschreibungRepBestSelect(int item)
{
    chooseCaption(CB_AuswahlBildbeschreibungRepBest, item);
}

// Writes the caption to the database and keeps the shown row in step (its order and its caption,
// cut to the edit's maximum length) without reloading the set.
void PhotoTabsPage::SavePicDescription(int index)
{
    QLineEdit* edit = caption(index);
    if (!edit)
        return;
    photos::PhotoRow& row = m_set.rows[size_t(index)];
    row.order = photos::SavePicDescription(m_session, row.key, row.sourcePath, edit->text());
    row.caption = edit->text().left(photos::kMaxCaptionLength);
    SelectedPictureIndex = index;
    SelectedPictureId = row.bildId;
}

// The row is copied, because the rebuild replaces `m_set`. If the rebuild throws, no slice will
// reach its end, so the original delete is scheduled here before the error goes on to the guard.
void PhotoTabsPage::deletePhoto(PhotoKind kind)
{
    // The selection belongs to the set shown last; a photo of the other kind is no target.
    if (m_set.kind != kind || !thumbnail(SelectedPictureIndex))
        return;
    const photos::PhotoRow row = m_set.rows[size_t(SelectedPictureIndex)];
    bool originalLeft = false;
    // `originalLeft` is set when the camera original still has to be deleted; it is then queued
    // rather than deleted here.
    photos::DeletePhotoCopies(m_session, kind, row.key, row.sourcePath, &originalLeft);
    // The grid is shown whole before the original goes (decodeSlice): zeroing
    // its megabytes (secure delete) takes longer than all the rest of the delete.
    if (originalLeft)
        m_originalsToDelete.push_back({kind, {row.key, row.sourcePath, std::nullopt}});
    try {
        rebuild(kind);
    } catch (...) {
        QTimer::singleShot(1, this, [this] { deleteOriginals(); });
        throw;
    }
    // Keeps the selection at the first cell, as build leaves it.
    SelectedPictureIndex = 0;
}

// Each entry is removed from the queue before its delete, so an error, or a dialog's event loop
// that calls this again, never deletes it twice; each delete is guarded on its own, so one failure
// does not stop the rest.
void PhotoTabsPage::deleteOriginals()
{
    while (!m_originalsToDelete.empty()) {
        const photos::PhotoDelete deleted = m_originalsToDelete.front();
        m_originalsToDelete.erase(m_originalsToDelete.begin());
        ui::guard(m_dialogs, [&] {
            photos::DeletePhotoOriginal(m_session, deleted.kind, deleted.photo.key, deleted.photo.sourcePath);
        });
    }
}

void PhotoTabsPage::BT_ImgDeleteClick()
{
    deletePhoto(PhotoKind::Accident);
}

void PhotoTabsPage::BT_ImgRepDeleteClick()
{
    deletePhoto(PhotoKind::Repair);
}

void PhotoTabsPage::rebuild(PhotoKind kind)
{
    if (kind == PhotoKind::Repair)
        Fahrzeugbilder_ShowRep();
    else
        Fahrzeugbilder_Show();
}

// Without a current report the key is empty and nothing happens; a cancelled file dialog imports
// nothing. Duplicates are not skipped here, and the grid is rebuilt before the count is reported.
void PhotoTabsPage::importFiles(PhotoKind kind)
{
    const QString key = photos::PhotoKey(kind, core::CurrentReportNumber(m_session));
    if (key.isEmpty())
        return;
    const QStringList files = m_dialogs.openFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"),
                                                  core::CurrentReportDialogFolder(m_session),
                                                  QStringLiteral("Fahrzeugbilder (*.jpg *.jpeg *.JPG *.JPEG)"));
    if (files.isEmpty())
        return;
    const photos::ImportResult result = importWithProgress(kind, key, files, false);
    rebuild(kind);
    m_dialogs.message(photos::ImportCountText(result.imported), QStringLiteral("Bild Neu"));
}

photos::ImportResult PhotoTabsPage::importWithProgress(PhotoKind kind, const QString& key, const QStringList& files,
                                                      bool skipDuplicates)
{
    // The progress display is held for the length of the import through `shown`.
    ui::Progress& progress = m_session.progress();
    const ui::ProgressShown shown(progress);
    return photos::ImportPhotoFiles(
        m_session, kind, key, files,
        [&progress](int percent) {
            // Events other than user input are processed at each step, so the window repaints
            // while clicks and keys wait until the import ends.
            progress.setPosition(percent);
            // The window stays painted; the user's input waits.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        skipDuplicates);
}

// Nothing happens with a blank report number, no photo files in the folder, or any answer but Yes;
// photos already attached are skipped, and each skipped path gets its own message. The grid is not
// rebuilt here.
void PhotoTabsPage::ImportSD3Photos(const QString& exportFolder, const QString& reportNumber)
{
    if (reportNumber.trimmed().isEmpty())
        return;  // no report to add them to
    const QStringList files = photos::Sd3PhotoFiles(exportFolder);
    if (files.isEmpty())
        return;
    if (m_dialogs.message(QStringLiteral("Die Importdatei enthält auch Bilder. Bereits importierte Bilder werden "
                                         "gelöscht!  Sollen die Bilder importiert werden ? "),
                          QStringLiteral("Bilder aus DAT importieren und alte Bilder ersetzen ?"), ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return;
    const photos::ImportResult result = importWithProgress(PhotoKind::Accident, reportNumber, files, true);
    for (const QString& path : result.skipped)
        m_dialogs.message(path + QStringLiteral(" : Diese Bild wurde diesem Gutachten bereits zugeordnet und wird "
                                                "nicht importiert. "),
                          QStringLiteral("Bild ist bereits zugeordnet"));
}

void PhotoTabsPage::AddPic3Click()
{
    importFiles(PhotoKind::Accident);
}

void PhotoTabsPage::AddPicRBClick()
{
    importFiles(PhotoKind::Repair);
}

// The sort checkbox applies to both kinds here; the status line is set only for accident photos
// and only when at least one was written.
void PhotoTabsPage::exportPhotos(PhotoKind kind)
{
    const int written = photos::ExportPhotos(m_session, kind, CB_PicSort->isChecked(),
                                             photos::PrintFolder(m_session.AppDir, kind));
    if (written > 0 && kind == PhotoKind::Accident)
        m_session.progress().setStatus(QStringLiteral("Bilder wurden gespeicher unter \\Druck\\UB\\"));
}

void PhotoTabsPage::BitBtn7Click()
{
    exportPhotos(PhotoKind::Accident);
}

void PhotoTabsPage::BBtn_SaveRepBilderClick()
{
    exportPhotos(PhotoKind::Repair);
}

}  // namespace zav::photos
