/*
 * Shows the current report's document archive as a tab page with a category list, a grid over the
 * working copy `TblBilderRW` and a scroll area of page thumbnails. Each refresh clears the
 * thumbnails and lets LoadGaDocuments fill and filter the working copy for the chosen category. It
 * then builds one thumbnail per readable JPEG page, filling m_pages and m_entries in step, so a
 * thumbnail index is also an index into m_pages. Adding and deleting a document are followed by a
 * refresh, as are showing the tab, choosing a category, report or customer changes and saves from
 * the photo editor.
 */
#include "documentarchivepage.h"

#include "platform/ui/pagehooks.h"
#include "photos/photoeditorwindow.h"
#include "core/filehelpers.h"
#include "core/session.h"
#include "photos/photoset.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::photos {

namespace {

// Thumbnail width in pixels; each thumbnail's height follows from its page's aspect ratio.
constexpr int kThumbnailWidth = 100;

// The object name matters: registerHooks fills the list at start by that name.
QComboBox* categoryList(const QString& name)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->setMinimumWidth(320);
    return list;
}

}  // namespace

// Builds the widgets, binds the grid to the photos table and adds the page to the host's layout,
// creating one when the host has none. Every handler runs through connectGuarded with the dialogs.
// When the host sits in a tab widget, switching to the host's tab reloads the archive.
DocumentArchivePage::DocumentArchivePage(core::Session& session, ui::Dialogs& dialogs, shell::Desktop& desktop, QWidget* host)
    : QWidget(host), m_session(session), m_dialogs(dialogs), m_desktop(desktop), m_host(host), m_entries(dialogs)
{
    m_entries.onPress = [this](int index) { SelectPicture(index); };
    setObjectName(QStringLiteral("ArchivePage"));
    converter = photos::ConverterPlaceFor(session.AppDir);

    auto* box = new QGroupBox(QStringLiteral("Gutachten Dokumente"));
    auto* note = new QLabel(QStringLiteral("Hier können Sie  PDF-Dokumente hinzufügen, die  im Gutachten  erscheinen"));
    CB_GA_DocType = categoryList(QStringLiteral("CB_GA_DocType"));
    CB_SelectPicCategory = categoryList(QStringLiteral("CB_SelectPicCategory"));
    // Filled at start but kept hidden; only CB_GA_DocType chooses the category.
    CB_SelectPicCategory->hide();
    BBT_SaveFileToDB = ui::MakeButton(QStringLiteral("BBT_SaveFileToDB"), QStringLiteral("Neues Dokument"));
    BBT_SaveFileToDB->setToolTip(QStringLiteral("Fügen Sie hier Dokumente ein, die im Gutachten aufgeführt sollen, "
                                                "z. B. eine Reparaturkalkulation"));
    BitBtn49 = ui::MakeButton(QStringLiteral("BitBtn49"), QStringLiteral("Dokument lesen"));
    BBT_DeleteDoc = ui::MakeButton(QStringLiteral("BBT_DeleteDoc"), QStringLiteral("Dokument löschen"));
    vergroessernDocClick = ui::MakeButton(QStringLiteral("vergroessernDocClick"), QStringLiteral("vergössern"));
    LB_Wait = new QLabel(QStringLiteral("Bitte warten......"));
    LB_Wait->setObjectName(QStringLiteral("LB_Wait"));
    LB_Wait->hide();

    DBGrid70 = new QTableView;
    DBGrid70->setObjectName(QStringLiteral("DBGrid70"));
    m_model = new ui::TableModel(session.table(db::kPhotos), dialogs, this);
    m_model->setColumns({{QStringLiteral("BildID"), QStringLiteral("Bild-Nr.")},
                         {QStringLiteral("Bildbeschriftung"), QStringLiteral("Zuordnung im Word-Dockument")},
                         {QStringLiteral("Bildbeschriftung1"), QStringLiteral("Datei")},
                         {QStringLiteral("ImageFileExtension"), QStringLiteral("Dateityp")},
                         {QStringLiteral("BildOrder"), QStringLiteral("Nr")}});
    m_model->bindSelection(DBGrid70);

    ScrollBox4 = new QScrollArea;
    ScrollBox4->setObjectName(QStringLiteral("ScrollBox4"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox4_Inhalt"));
    ScrollBox4->setWidget(content);

    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(note);
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CB_GA_DocType, CB_SelectPicCategory, BBT_SaveFileToDB, BitBtn49,
                                                      BBT_DeleteDoc, vergroessernDocClick, LB_Wait})
        row->addWidget(w);
    row->addStretch();
    boxLayout->addLayout(row);
    boxLayout->addWidget(DBGrid70, 1);
    boxLayout->addWidget(ScrollBox4, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->addWidget(this);

    ui::connectGuarded(CB_GA_DocType, &QComboBox::activated, this, m_dialogs, [this] { CB_GA_DocTypeChange(); });
    ui::connectGuarded(BBT_SaveFileToDB, &QPushButton::clicked, this, m_dialogs, [this] { BBT_SaveFileToDB_RngClick(); });
    ui::connectGuarded(BitBtn49, &QPushButton::clicked, this, m_dialogs, [this] { BBT_ReadFileFrDB_RngClick(); });
    ui::connectGuarded(BBT_DeleteDoc, &QPushButton::clicked, this, m_dialogs, [this] { BBT_DeleteDocClick(); });
    ui::connectGuarded(vergroessernDocClick, &QPushButton::clicked, this, m_dialogs, [this] { vergroessernClick(); });
    // Only a user's click in the grid arms "Dokument lesen"; each refresh disarms it again.
    ui::connectGuarded(DBGrid70, &QTableView::clicked, this, m_dialogs, [this] { m_gridChosen = true; });
    int index = -1;
    if (QTabWidget* tabs = ui::tabControlOf(host, &index)) {
        ui::connectGuarded(tabs, &QTabWidget::currentChanged, this, m_dialogs, [this, tabs](int i) {
            if (tabs->widget(i) == m_host)
                TBS_ArchivShow();
        });
    }
}

DocumentArchivePage::~DocumentArchivePage() = default;

// Both lists get the picture categories at start. A report or customer change reloads the archive,
// but only while connected and while this tab is the current one.
void DocumentArchivePage::registerHooks(ui::PageHooks& hooks)
{
    hooks.fillOnStart(QStringLiteral("CB_GA_DocType"), ui::StartList::PictureCategories);
    hooks.fillOnStart(QStringLiteral("CB_SelectPicCategory"), ui::StartList::PictureCategories);
    auto follow = [this] {
        if (m_session.isConnected() && shown())
            TBS_ArchivShow();
    };
    hooks.follow(this, {m_host}, m_dialogs, follow, ui::PageHooks::Follows::ReportAndCustomer);
}

// Drops the connections of the previous editor first, so a replaced editor no longer triggers
// refreshes and setting the same editor again connects only once.
void DocumentArchivePage::setPhotoEditor(PhotoEditorWindow* editor)
{
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        ui::connectGuarded(editor, &PhotoEditorWindow::photoSaved, this, m_dialogs, [this](photos::EditTarget target) {
            if (target == photos::EditTarget::ResidualOrArchive && shown())
                refresh();
        });
    }
}

// True only when the host lies in a tab widget whose current tab is the host's.
bool DocumentArchivePage::shown() const
{
    int index = -1;
    const QTabWidget* tabs = ui::tabControlOf(m_host, &index);
    return tabs && tabs->currentIndex() == index;
}

QString DocumentArchivePage::selectedCategory() const
{
    // The items read "1=SD3-Reparaturkalkulation": the name is what follows the first "=".
    const QString item = CB_GA_DocType->currentText();
    const qsizetype eq = item.indexOf(u'=');
    // Without "=" the whole text is the category.
    return eq < 0 ? item : item.mid(eq + 1);
}

// Shrinking the content to 0x0 lets the next refresh grow it only as far as the new thumbnails
// need.
void DocumentArchivePage::clearThumbnails()
{
    m_entries.clear();
    m_pages.clear();
    ScrollBox4->widget()->resize(0, 0);
}

void DocumentArchivePage::TBS_ArchivShow()
{
    refresh();
}

void DocumentArchivePage::CB_GA_DocTypeChange()
{
    refresh();
}

// Resets the selection index to 0 and disarms the grid, then loads the category's pages, which
// also filters the grid. Only pages that become thumbnails enter m_pages: non-pictures, empty
// blobs and unreadable JPEGs stay in the grid only.
void DocumentArchivePage::refresh()
{
    clearThumbnails();
    SelectedPictureIndex = 0;
    m_gridChosen = false;
    std::vector<photos::ArchivePage> all = photos::LoadGaDocuments(m_session, selectedCategory());
    DBGrid70->clearSelection();
    QWidget* content = ScrollBox4->widget();
    for (photos::ArchivePage& page : all) {
        if (!page.isPicture() || page.bytes.isEmpty())
            continue;  // in the grid only
        // Taken before the push, so entry k and m_pages[k] always describe the same page.
        const int k = int(m_pages.size());
        QImage picture;
        int height = 0;
        // A damaged page is said once and stays in the grid only.
        ui::guard(m_dialogs, [&] {
            const QSize size = jpeg::readSize(page.bytes);
            // Keeps the aspect ratio at 100 px width: 2480x3508 gives 3508*100/2480 = 141. The
            // 64-bit product avoids overflow, and the two max(1, …) calls guard a zero width and a
            // zero height.
            height = std::max(1, int(qint64(size.height()) * kThumbnailWidth / std::max(1, size.width())));
            picture = jpeg::decodeScaled(page.bytes, QSize(kThumbnailWidth, height));
        });
        // A failed read or decode leaves the image null, so the page gets no thumbnail.
        if (picture.isNull())
            continue;
        const QPoint at = photos::ThumbnailPosition(k, 6, 150, kThumbnailWidth);
        // Index and BildID make each object name unique: k 2 with BildID 517 gives "_2_517".
        const QString suffix = QStringLiteral("_%1_%2").arg(k).arg(page.bildId);
        auto* image = new QLabel(content);
        image->setObjectName(QStringLiteral("Fahrzeugbild") + suffix);
        image->setScaledContents(true);
        image->setPixmap(QPixmap::fromImage(picture));
        image->setGeometry(at.x(), at.y(), kThumbnailWidth, height);
        image->show();
        auto* caption = new QLineEdit(content);
        caption->setObjectName(QStringLiteral("Abbildung") + suffix);
        caption->setText(page.caption);
        caption->move(at.x(), at.y() + height + 10);
        // The caption edit starts hidden; m_entries receives both widgets.
        caption->hide();
        m_entries.append(image, caption);
        m_pages.push_back(std::move(page));
        // The content only grows, to cover the lowest and rightmost thumbnail plus a margin, so
        // the scroll area can reach every one.
        content->resize(std::max(content->width(), at.x() + kThumbnailWidth + 60),
                        std::max(content->height(), at.y() + 190));
    }
}

// Ignores an index that thumbnail() rejects; otherwise moves the highlight from the old selection
// and remembers the page's index and BildID.
void DocumentArchivePage::SelectPicture(int index)
{
    if (!thumbnail(index))
        return;
    m_entries.leave(SelectedPictureIndex, index, 0);
    SelectedPictureIndex = index;
    SelectedPictureId = m_pages[size_t(index)].bildId;
    m_entries.showSelected(index, 0, false);
}

// Lets the user pick one PDF or JPEG from the case folder. Processing events without user input
// paints the wait label before the slow conversion, and Hide hides it on leaving the block, also
// when AddDocumentFile throws. A cancelled dialog still refreshes.
void DocumentArchivePage::BBT_SaveFileToDB_RngClick()
{
    const QString folder = core::GetCurrentCaseFolder(m_session);
    const QString path = m_dialogs.openFile(
        QStringLiteral("Bitte wählen Sie die Dokumente, die in das Gutachten eingebunden werden sollen !   "), folder,
        QStringLiteral("Pdf files (*.pdf *.PDF);;Jpg files (*.jpg *.JPG);;Jpg files (*.jpeg *.JPEG)"));
    if (!path.isEmpty()) {
        LB_Wait->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        struct Hide {
            QLabel* label;
            ~Hide() { label->hide(); }
        } hide{LB_Wait};
        photos::AddDocumentFile(m_session, converter, m_dialogs, path, selectedCategory());
    }
    refresh();
}

// Selects the second category entry before storing, so the imported pages go into that category,
// then reloads.
void DocumentArchivePage::ImportCalculationPdfPages(const QString& exportFolder, const QString& reportNumber)
{
    CB_GA_DocType->setCurrentIndex(1);
    LB_Wait->show();
    struct Hide {
        QLabel* label;
        ~Hide() { label->hide(); }
    } hide{LB_Wait};
    photos::ImportCalculationPdfPages(m_session, converter, m_dialogs, exportFolder, reportNumber, selectedCategory());
    refresh();
}

// Opens the grid's current row rather than the selected thumbnail: the page is written to the
// Druck folder and handed to the shell.
void DocumentArchivePage::BBT_ReadFileFrDB_RngClick()
{
    if (!m_gridChosen)
        return;  // only a row the user picked in the grid is opened
    const std::optional<photos::ArchivePage> page = photos::CurrentArchivePage(m_session);
    if (!page)
        return;
    shell::OpenFileWithShell(photos::SaveBlobToDruckFile(m_session.AppDir, *page), m_desktop, m_dialogs);
}

// Deletes the selected thumbnail's page by its identity, which reaches every copy in every
// database, then reloads.
void DocumentArchivePage::BBT_DeleteDocClick()
{
    if (!thumbnail(SelectedPictureIndex))
        return;
    photos::DeleteDocument(m_session, m_pages[size_t(SelectedPictureIndex)].identity());
    refresh();
}

// Hands the editor every thumbnail page, starting at the selected one. Without an editor or with
// an index that thumbnail() rejects, nothing happens.
void DocumentArchivePage::vergroessernClick()
{
    if (!m_editor || !thumbnail(SelectedPictureIndex))
        return;
    std::vector<EditablePhoto> photos;
    for (const photos::ArchivePage& page : m_pages)
        photos.push_back({page.bildId, page.identity(), page.bytes});
    m_editor->openPhotos(photos::EditTarget::ResidualOrArchive, std::move(photos), SelectedPictureIndex);
}

}  // namespace zav::photos
