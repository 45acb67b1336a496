/*
 * Builds the residual-value report page: a tab widget whose photo tab shows the residual photo set
 * as thumbnails in a scroll area, and whose bidder tab holds a broker grid and report fields bound
 * to the reports table. A third tab is added but hidden. Button, grid and tab signals are
 * connected through ui::connectGuarded to handlers, most of which pass the session to one casefile
 * or photos routine. Every photo reload clears the grid, loads m_set again and rebuilds the labels
 * and captions that m_entries tracks. A press on a thumbnail comes back from m_entries to
 * SelectPicture. A change of sub-tab, of the report tab, or of report or customer refreshes the
 * sub-page that is current.
 */
#include "residualvaluepage.h"

#include "platform/ui/pagehost.h"

#include "platform/ui/pagehooks.h"
#include "photos/photoeditorwindow.h"
#include "photos/photoset.h"
#include "casefile/reportrecord.h"
#include "casefile/residualvalue.h"
#include "core/session.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/guard.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace zav::app {

namespace {

using Column = ui::TableModel::Column;

// The field name comes first in each pair. The order here is the grid's column order:
// DBGrid26CellClick maps a clicked column back to its field through m_bidders->fieldName, and the
// loop below finds the Preset and Inquiry columns by that field name.
const QList<Column> kBidderColumns = {
    {"ID", ""},         {"Firma", ""},  {"Vorname", ""},        {"Nachname", ""},
    {"Telefonnummer", "Telefon"},       {"Preset", ""},         {"Inquiry", "Anfrage"},
    {"EmailAdresse", "Email Adresse"},  {"Strasse_Nr", "Strasse"},     {"Postleitzahl", "PLZ"},
    {"Ort", ""},
};

// The flag columns change by a click on the cell (DBGrid26CellClick), not by
// the check box the grid would toggle itself.
class NoToggleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Returning false lets the delegate take no mouse or key event, so the check box toggling of
    // QStyledItemDelegate never runs; the view's clicked signal still reaches DBGrid26CellClick.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override
    {
        return false;
    }
};

}  // namespace

ResidualValuePage::ResidualValuePage(core::Session& session, ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_session(session), m_dialogs(dialogs), m_entries(dialogs)
{
    // Set before any entry exists, so a press on any thumbnail built later selects it.
    m_entries.onPress = [this](int index) { SelectPicture(index); };
    setObjectName(QStringLiteral("ResidualValuePage"));

    // "Bilder"
    TabBilderRW = new QWidget;
    TabBilderRW->setObjectName(QStringLiteral("TabBilderRW"));
    btnLoadRWBilder = ui::MakeButton("btnLoadRWBilder", QStringLiteral("Restwert Bilder neu laden"));
    vergroessernRWClick = ui::MakeButton("vergroessernRWClick", QStringLiteral("vergössern/bearbeiten"));
    btnSaveRWPicsHD = ui::MakeButton("btnSaveRWPicsHD", QStringLiteral("Speichern auf Festplatte"));
    BBtn_Call_RWA = ui::MakeButton("BBtn_Call_RWA", QStringLiteral("Restwertanfrage"));
    BitBtn17 = ui::MakeButton("BitBtn17", QStringLiteral("Restwertanfrage"));
    BitBtn17->hide();
    Image2 = new QLabel(TabBilderRW);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->hide();
    ScrollBox3 = new QScrollArea;
    ScrollBox3->setObjectName(QStringLiteral("ScrollBox3"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox3_Inhalt"));
    // The content widget has no layout: buildGrid places the thumbnails at fixed positions and
    // grows its size by hand, and clearGrid shrinks it to zero, so the scroll range follows the
    // photo set.
    ScrollBox3->setWidget(content);
    auto* photoButtons = new QHBoxLayout;
    for (QPushButton* b : {btnLoadRWBilder, vergroessernRWClick, btnSaveRWPicsHD, BBtn_Call_RWA, BitBtn17})
        photoButtons->addWidget(b);
    photoButtons->addStretch();
    auto* photoLayout = new QVBoxLayout(TabBilderRW);
    photoLayout->addLayout(photoButtons);
    photoLayout->addWidget(ScrollBox3, 1);

    // "Restwertanbieter"
    TabRestwertanfrage = new QWidget;
    TabRestwertanfrage->setObjectName(QStringLiteral("TabRestwertanfrage"));
    DBGrid26 = new QTableView;
    DBGrid26->setObjectName(QStringLiteral("DBGrid26"));
    DBGrid26->setToolTip(QStringLiteral("Auswahl durch Doppelclick "));
    DBGrid26->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid26->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click takes the bidder into the report; typing edits the cell.
    DBGrid26->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
    m_bidders = new ui::TableModel(session.table(db::kBrokers), dialogs, this);
    m_bidders->setColumns(kBidderColumns);
    m_bidders->bindSelection(DBGrid26);
    auto* noToggle = new NoToggleDelegate(DBGrid26);
    // One delegate instance, owned by the grid, serves both flag columns; the lookup by field name
    // keeps this right if kBidderColumns is reordered.
    for (int c = 0; c < kBidderColumns.size(); ++c)
        if (kBidderColumns[c].field == QLatin1String("Preset") || kBidderColumns[c].field == QLatin1String("Inquiry"))
            DBGrid26->setItemDelegateForColumn(c, noToggle);
    BBT_AddRWA = new QPushButton;
    BBT_AddRWA->setObjectName(QStringLiteral("BBT_AddRWA"));
    BBT_AddRWA->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    BBT_DelRWA = new QPushButton;
    BBT_DelRWA->setObjectName(QStringLiteral("BBT_DelRWA"));
    BBT_DelRWA->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    db::Table& reports = session.table(db::kReports);
    auto* fields = new QGridLayout;
    // Three bidder blocks side by side, each spanning two grid columns: i=1 uses columns 0–1, i=2
    // uses 2–3, i=3 uses 4–5. Field names carry the number, for example Restwert_Bieter2,
    // Restwert2 and Entsorgungskosten2.
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        auto* memo = new QPlainTextEdit(TabRestwertanfrage);
        memo->setObjectName(QStringLiteral("DBMemo_Restwert_Bieter") + n);
        // The memo is capped at five text lines of the current font.
        memo->setMaximumHeight(5 * memo->fontMetrics().height());
        new ui::FieldBinding(reports, QStringLiteral("Restwert_Bieter") + n, memo, dialogs);
        auto* value = new QLineEdit(TabRestwertanfrage);
        value->setObjectName(QStringLiteral("DBEdit_Restwert") + n);
        new ui::FieldBinding(reports, QStringLiteral("Restwert") + n, value, dialogs);
        auto* disposal = new QLineEdit(TabRestwertanfrage);
        disposal->setObjectName(QStringLiteral("DBEdit_Entsorgungskosten") + n);
        disposal->setMaxLength(9);
        new ui::FieldBinding(reports, QStringLiteral("Entsorgungskosten") + n, disposal, dialogs);
        const int column = (i - 1) * 2;
        fields->addWidget(new QLabel(QStringLiteral("Restwert Bieter ") + n), 0, column, 1, 2);
        fields->addWidget(memo, 1, column, 1, 2);
        fields->addWidget(value, 2, column, 1, 2);
        fields->addWidget(new QLabel(QStringLiteral("Entsorgungskosten")), 3, column);
        fields->addWidget(disposal, 3, column + 1);
    }
    auto* residual = new QLineEdit(TabRestwertanfrage);
    residual->setObjectName(QStringLiteral("DBEdit_Restwert"));
    new ui::FieldBinding(reports, QStringLiteral("Restwert"), residual, dialogs);
    // The overall residual value sits in row 4, under the first bidder block.
    fields->addWidget(new QLabel(QStringLiteral("Restwert")), 4, 0);
    fields->addWidget(residual, 4, 1);

    auto* gridButtons = new QVBoxLayout;
    gridButtons->addWidget(BBT_AddRWA);
    gridButtons->addWidget(BBT_DelRWA);
    gridButtons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(DBGrid26, 1);
    top->addLayout(gridButtons);
    auto* bidderLayout = new QVBoxLayout(TabRestwertanfrage);
    bidderLayout->addLayout(top, 1);
    bidderLayout->addLayout(fields);

    TabRestwertboersen = new QWidget;
    TabRestwertboersen->setObjectName(QStringLiteral("TabRestwertboersen"));

    PageControlRestwert = new QTabWidget(this);
    PageControlRestwert->setObjectName(QStringLiteral("PageControlRestwert"));
    PageControlRestwert->addTab(TabBilderRW, QStringLiteral("Bilder"));
    PageControlRestwert->addTab(TabRestwertanfrage, QStringLiteral("Restwertanbieter"));
    PageControlRestwert->addTab(TabRestwertboersen, QStringLiteral("Restwertboersen"));
    // The tab is added before it is hidden, so the tab indexes stay the same with or without it.
    ui::setTabShown(TabRestwertboersen, false);
    // This runs before currentChanged is connected, so building the page loads no photos.
    PageControlRestwert->setCurrentWidget(TabBilderRW);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControlRestwert);

    // The load button replaces the stored residual photos before showing them; a tab switch only
    // shows them.
    ui::connectGuarded(btnLoadRWBilder, &QPushButton::clicked, this, dialogs,
                       [this] { btnLoadRWBilderClick(PhotoMode::Replace); });
    ui::connectGuarded(btnSaveRWPicsHD, &QPushButton::clicked, this, dialogs, [this] { btnSaveRWPicsHDClick(); });
    ui::connectGuarded(vergroessernRWClick, &QPushButton::clicked, this, dialogs, [this] { vergroessernClick(); });
    ui::connectGuarded(BBtn_Call_RWA, &QPushButton::clicked, this, dialogs, [this] { BBtn_Call_RWAClick(); });
    ui::connectGuarded(BBT_AddRWA, &QPushButton::clicked, this, dialogs, [this] { BBT_AddRWAClick(); });
    ui::connectGuarded(BBT_DelRWA, &QPushButton::clicked, this, dialogs, [this] { BBT_DelRWAClick(); });
    ui::connectGuarded(DBGrid26, &QTableView::clicked, this, dialogs,
                       [this](const QModelIndex& index) { DBGrid26CellClick(index.column()); });
    ui::connectGuarded(DBGrid26, &QTableView::doubleClicked, this, dialogs, [this] { DBGrid26DblClick(); });
    // The hidden third tab triggers nothing.
    ui::connectGuarded(PageControlRestwert, &QTabWidget::currentChanged, this, dialogs, [this](int index) {
        if (PageControlRestwert->widget(index) == TabBilderRW)
            btnLoadRWBilderClick(PhotoMode::Show);
        else if (PageControlRestwert->widget(index) == TabRestwertanfrage)
            TabRestwertanfrageShow();
    });
}

ResidualValuePage::~ResidualValuePage() = default;

void ResidualValuePage::registerHooks(ui::PageHooks& hooks)
{
    // The report page of the report tab that holds this page.
    auto refresh = [this] {
        // The refresh runs only while connected and while the report tab holding this page is the
        // current one, so report or customer moves on other tabs do not reload photos.
        if (m_session.isConnected() && shownOnReportTab())
            TBS_RestwertanfrageShow();
    };
    hooks.follow(this, {this}, m_dialogs, refresh, ui::PageHooks::Follows::ReportAndCustomer);
    int index = -1;
    // Only when a tab control holding the parent page is found does switching to that tab refresh
    // the page; otherwise only the hooks refresh it.
    if (QTabWidget* reportTabs = ui::tabControlOf(parentWidget(), &index)) {
        ui::connectGuarded(reportTabs, &QTabWidget::currentChanged, this, m_dialogs, [this, reportTabs](int i) {
            if (reportTabs->widget(i) == parentWidget())
                TBS_RestwertanfrageShow();
        });
    }
}

void ResidualValuePage::setInquiryDocument(std::unique_ptr<casefile::ResidualInquiryDocument> document)
{
    m_document = std::move(document);
}

bool ResidualValuePage::shownOnReportTab() const
{
    int index = -1;
    const QTabWidget* tabs = ui::tabControlOf(parentWidget(), &index);
    // With no tab control found the result is false, so the hook refresh never runs.
    return tabs && tabs->currentIndex() == index;
}

void ResidualValuePage::TBS_RestwertanfrageShow()
{
    // Any sub-page other than the bidder tab, the hidden one included, refreshes the photos.
    if (PageControlRestwert->currentWidget() == TabRestwertanfrage)
        TabRestwertanfrageShow();
    else
        btnLoadRWBilderClick(PhotoMode::Show);
}

void ResidualValuePage::TabRestwertanfrageShow()
{
    casefile::ShowBidders(m_session);
}

void ResidualValuePage::BBT_AddRWAClick()
{
    casefile::AddBidder(m_session);
}

void ResidualValuePage::BBT_DelRWAClick()
{
    casefile::DeleteBidder(m_session);
}

void ResidualValuePage::DBGrid26CellClick(int column)
{
    // The clicked column's field name decides which bidder flag is toggled, for example Preset or
    // Inquiry.
    casefile::ToggleBidderFlag(m_session, m_bidders->fieldName(column));
}

void ResidualValuePage::DBGrid26DblClick()
{
    casefile::TakeOverBidderAsked(m_session);
}

void ResidualValuePage::btnLoadRWBilderClick(PhotoMode mode)
{
    // Only Replace changes the stored photos. All three modes then clear and rebuild the grid, so
    // the selection always falls back to index 0.
    if (mode == PhotoMode::Replace)
        photos::ReplaceResidualPhotos(m_session);
    clearGrid();
    m_set = photos::LoadResidualPhotos(m_session);
    buildGrid();
    // Save writes the set just loaded, so the files match what the grid shows.
    if (mode == PhotoMode::Save)
        photos::SaveResidualPhotos(m_session, m_set, m_session.layout().residualPhotoFolder());
}

void ResidualValuePage::btnSaveRWPicsHDClick()
{
    btnLoadRWBilderClick(PhotoMode::Save);
}

void ResidualValuePage::refreshPhotos()
{
    // The reload runs under ui::guard with m_dialogs, as the connected handlers do.
    ui::guard(m_dialogs, [this] { btnLoadRWBilderClick(PhotoMode::Show); });
}

void ResidualValuePage::BBtn_Call_RWAClick()
{
    // Without an inquiry document the button does nothing.
    if (m_document)
        m_document->makeResidualInquiry(m_session);
}

void ResidualValuePage::setPhotoEditor(photos::PhotoEditorWindow* editor)
{
    // Cuts the old editor's connections to this page, so a replaced editor no longer triggers
    // reloads. m_editor is a QPointer and becomes null if the editor is destroyed.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        ui::connectGuarded(editor, &photos::PhotoEditorWindow::photoSaved, this, m_dialogs, [this](photos::EditTarget target) {
            // Saves for other targets leave the grid as it is.
            if (target == photos::EditTarget::ResidualOrArchive)
                refreshPhotos();
        });
}

void ResidualValuePage::vergroessernClick()
{
    // Does nothing when the set is empty, when the selected index has no thumbnail, or when no
    // editor is set.
    if (!thumbnail(SelectedPictureIndex) || !m_editor)
        return;
    // The editor writes residual photos into tblBilderBLOB2k only: their accident
    // originals carry the same identity in the working copy of the photo tabs.
    std::vector<photos::EditablePhoto> photos;
    photos.reserve(m_set.photos.size());
    for (const photos::ResidualPhoto& p : m_set.photos)
        photos.push_back({p.row.bildId, photos::PhotoIdentity{p.row.key, p.row.sourcePath, std::nullopt}, p.row.bytes});
    m_editor->openPhotos(photos::EditTarget::ResidualOrArchive, std::move(photos), SelectedPictureIndex);
}

void ResidualValuePage::clearGrid()
{
    m_entries.clear();
    m_set = photos::ResidualPhotoSet{};
    // The selection is reset together with the entries, so a stale index can never point past the
    // new set.
    SelectedPictureIndex = 0;
    SelectedPictureId = 0;
    ScrollBox3->widget()->resize(0, 0);
}

void ResidualValuePage::buildGrid()
{
    QWidget* content = ScrollBox3->widget();
    // Cells as wide as a selected thumbnail and rows as tall as the tallest
    // selected one with its caption: a selection covers no neighbour.
    int rowStep = photos::kResidualRowStep;
    // A first pass folds every thumbnail height into one row step, so all rows share the height
    // the tallest selected photo needs.
    for (const photos::ResidualPhoto& photo : m_set.photos)
        rowStep = photos::SelectedRowStep(rowStep, photo.thumbnail.height(), photos::kResidualThumbnailWidth);
    for (const photos::ResidualPhoto& photo : m_set.photos) {
        const QPoint at =
            photos::ThumbnailPosition(photo.index, photos::kResidualColumns, rowStep, photos::kSelectedWidth);
        // The suffix joins the photo's index and bildId; index 3 with bildId 17 gives
        // "Fahrzeugbild_3_17" and "Abbildung_3_17".
        const QString suffix = QStringLiteral("_%1_%2").arg(photo.index).arg(photo.row.bildId);
        auto* image = new QLabel(content);
        image->setObjectName(QStringLiteral("Fahrzeugbild") + suffix);
        image->setScaledContents(true);
        image->setPixmap(QPixmap::fromImage(photo.thumbnail));
        image->setGeometry(at.x(), at.y(), photo.thumbnail.width(), photo.thumbnail.height());
        image->show();

        auto* edit = new QLineEdit(content);
        edit->setObjectName(QStringLiteral("Abbildung") + suffix);
        edit->setText(photo.row.caption);
        edit->setReadOnly(true);  // captions are changed on the photo tabs
        // The caption sits 10 pixels under its thumbnail and stays hidden until the photo is
        // selected.
        edit->move(at.x(), at.y() + photo.thumbnail.height() + 10);
        edit->hide();

        // Entries are appended in the order of m_set.photos, so entry index n and m_set.photos[n]
        // are the same photo; SelectPicture relies on this.
        m_entries.append(image, edit);
        // std::max grows the content to cover each cell, with a margin of 10 to the right and 40
        // below; it never shrinks while one set is being built.
        content->resize(std::max(content->width(), at.x() + photos::kSelectedWidth + 10),
                        std::max(content->height(), at.y() + rowStep + 40));
    }
}

void ResidualValuePage::SelectPicture(int index)
{
    // A press on an index without a thumbnail leaves the selection as it is.
    if (!thumbnail(index))
        return;
    // The previous entry is shrunk back to thumbnail width before the selection index moves on.
    m_entries.leave(SelectedPictureIndex, index, photos::kResidualThumbnailWidth);
    SelectedPictureIndex = index;
    SelectedPictureId = m_set.photos[size_t(index)].row.bildId;
    m_entries.showSelected(index, photos::kSelectedWidth, true);
}

void BuildResidualValuePage(ui::PageHost& host, ui::PageHooks& hooks)
{
    QWidget* residual = host.page(QStringLiteral("TBS_Restwertanfrage"));
    // Without a host page of that name the page is not built.
    if (!residual)
        return;
    auto* page = new ResidualValuePage(host.session(), host.dialogs(), residual);
    residual->layout()->addWidget(page);
    // The hooks look up the report tab through parentWidget, which is `residual` from
    // construction.
    page->registerHooks(hooks);
}

}  // namespace zav::app
