/*
 * Tests the residual-value page as it sits on one tab of a report tab widget next to another tab,
 * with a photo editor attached. Each test first writes its rows: photo series and photos through
 * the fixture's series and addPhoto, or brokers straight into the main base. Only then does it
 * call makePage and usually switch to the page's tab. The checks cover thumbnail geometry and
 * selection, taking over vehicle photos, refreshing after an editor save, saving pictures to disk,
 * the bidder grid, and handing the inquiry to a document maker.
 */
#include "../photos/photoseries.h"
#include "platform/ui/pagehooks.h"
#include "photos/photoeditorwindow.h"
#include "app/residualvaluepage.h"
#include "casefile/residualvalue.h"
#include "core/currentreport.h"
#include "core/sqlhelpers.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace zav::app;
using zav::photos::PhotoEditorWindow;
using zav::ui::Answer;
using zav::ui::Buttons;

// The page needs a host tab named TBS_Restwertanfrage beside a second tab, so a test can make it
// current with setCurrentWidget the way the report window switches tabs.
class ResidualValuePageTest : public zav::test::PhotoSeriesFixture {
protected:
    // The names are set before addTab, and addTab reparents other and host to reportTabs. The page
    // then lives in host and the editor under reportTabs, so both go away with reportTabs. Showing
    // the widget at 1000x700 gives the thumbnails real geometry for the layout checks.
    void makePage()
    {
        other->setObjectName(QStringLiteral("TBS_Kunde"));
        host->setObjectName(QStringLiteral("TBS_Restwertanfrage"));
        reportTabs.addTab(other, QStringLiteral("Kunde"));
        reportTabs.addTab(host, QStringLiteral("Restwert"));
        page = new ResidualValuePage(session, dialogs, host);
        auto* layout = new QVBoxLayout(host);
        layout->addWidget(page);
        page->registerHooks(hooks);
        editor = new PhotoEditorWindow(session, dialogs, &reportTabs);
        page->setPhotoEditor(editor);
        reportTabs.resize(1000, 700);
        reportTabs.show();
    }

    QTabWidget reportTabs;
    QWidget* other = new QWidget;
    QWidget* host = new QWidget;
    zav::ui::PageHooks hooks;
    ResidualValuePage* page = nullptr;
    PhotoEditorWindow* editor = nullptr;
};

// Each 200x150 photo scales to a 100x75 thumbnail. Six thumbnails fill a row, 160 pixels apart,
// and the seventh starts the next row at y 152.
TEST_F(ResidualValuePageTest, ShowingThePageLaysSevenPhotosOutInSixColumns)
{
    series(0, {0});
    for (int i = 1; i <= 7; ++i)
        addPhoto(0, "tblBilderBLOB2k", 10 + i, "GA000001", QStringLiteral("/p%1.jpg").arg(i), i, jpegOf(200, 150));
    makePage();
    reportTabs.setCurrentWidget(host);

    ASSERT_EQ(page->photoSet().photos.size(), 7u);
    // Cells as wide as a selected photo, so that a selection covers no neighbour.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->thumbnail(i)->geometry(), QRect(160 * i, 0, 100, 75)) << i;
    // Rows hold a selected 4:3 photo (112 high) with its caption: 152 apart.
    EXPECT_EQ(page->thumbnail(6)->geometry(), QRect(0, 152, 100, 75));
    // The name carries the index and the photo id: index 6 is the seventh photo, whose id is 10 +
    // 7 = 17.
    EXPECT_EQ(page->thumbnail(6)->objectName(), QStringLiteral("Fahrzeugbild_6_17"));
    EXPECT_FALSE(page->caption(0)->isVisible());
    EXPECT_FALSE(page->BitBtn17->isVisible());
    EXPECT_EQ(page->PageControlRestwert->currentWidget(), page->TabBilderRW);

    // A click selects: the thumbnail grows and shows its caption.
    QTest::mouseClick(page->thumbnail(2), Qt::LeftButton);
    // Index 2 is the third photo added, so its id is 10 + 3 = 13. Its selected width of 150 is one
    // and a half times the unselected 100.
    EXPECT_EQ(page->SelectedPictureIndex, 2);
    EXPECT_EQ(page->SelectedPictureId, 13);
    EXPECT_EQ(page->thumbnail(2)->width(), 150);
    EXPECT_TRUE(page->caption(2)->isVisible());
}

// The sizes mix landscape, portrait and wide photos. Selecting 0, 1, 5 (the end of the first row)
// and 6 (the start of the second) tests every edge where a grown photo or its caption could reach
// a neighbour.
TEST_F(ResidualValuePageTest, TheSelectedPhotoAndItsCaptionCoverNothing)
{
    series(0, {0});
    const QList<QSize> sizes{{200, 150}, {150, 200}, {320, 180}, {200, 150}, {200, 150}, {200, 150}, {200, 150}};
    for (int i = 0; i < sizes.size(); ++i)
        addPhoto(0, "tblBilderBLOB2k", 10 + i, "GA000001", QStringLiteral("/p%1.jpg").arg(i), i + 1,
                 jpegOf(sizes[i].width(), sizes[i].height()));
    makePage();
    reportTabs.setCurrentWidget(host);
    for (const int selected : {0, 1, 5, 6}) {
        QTest::mouseClick(page->thumbnail(selected), Qt::LeftButton);
        const QRect photo = page->thumbnail(selected)->geometry();
        const QRect caption = page->caption(selected)->geometry();
        EXPECT_FALSE(photo.intersects(caption)) << selected;
        for (int other = 0; other < sizes.size(); ++other) {
            if (other == selected)
                continue;
            const QRect neighbour = page->thumbnail(other)->geometry();
            EXPECT_FALSE(photo.intersects(neighbour)) << selected << " covers " << other;
            EXPECT_FALSE(caption.intersects(neighbour)) << selected << "'s caption covers " << other;
        }
    }
}

// The photos go only into the tmp table, so the page shows none until btnLoadRWBilder asks twice,
// gets Yes both times, and reports that 2 photos were taken over.
TEST_F(ResidualValuePageTest, ReplaceEditAndRefreshAfterTheEditorSaved)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/f/a.jpg", 1, QByteArray("vorher") + jpegOf(200, 100));
    addPhoto(0, "tblBilderBLOB2ktmp", 2, "GA000001", "/f/b.jpg", 2, jpegOf(100, 100));
    makePage();
    reportTabs.setCurrentWidget(host);
    EXPECT_TRUE(page->photoSet().photos.empty());

    dialogs.expectMessage(QStringLiteral("Sollen die bisherigen Bilder für die Restwert-Anfrage mit den Fahrzeugbildern "
                                         "überschrieben werden ?"),
                          QStringLiteral("Achtung, Restwert-Bilder gehen verloren"), Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(QStringLiteral("Sind Sie sicher "), QStringLiteral("Bestätigen Sie "), Buttons::YesNo,
                          Answer::Yes);
    dialogs.expectMessage(QStringLiteral("Es wurden 2 Bilder übernommen !"), QStringLiteral(" Fahrzeugbilder Restwert"));
    page->btnLoadRWBilder->click();
    dialogs.verify();
    ASSERT_EQ(page->photoSet().photos.size(), 2u);
    // The 200x100 picture halves to a 100x50 thumbnail.
    EXPECT_EQ(page->thumbnail(0)->size(), QSize(100, 50));

    // Nothing selected by a click yet: the first photo goes to the editor.
    page->vergroessernRWClick->click();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->currentIndex(), 0);
    EXPECT_EQ(editor->picture().size(), QSize(200, 100));
    EXPECT_TRUE(editor->btnSavePicRW->isVisible());

    // The editor saved a changed picture into the working copy; a save of another set changes nothing here.
    session.database().exec(QStringLiteral("UPDATE tblBilderBLOB2k SET BildBLOB = ? WHERE Bildbeschriftung1 = '/f/a.jpg'"),
                            {jpegOf(100, 200)});
    // An Accident save must leave the thumbnail as it was. Only the ResidualOrArchive save reloads
    // it from the changed 100x200 blob.
    emit editor->photoSaved(zav::photos::EditTarget::Accident);
    EXPECT_EQ(page->thumbnail(0)->size(), QSize(100, 50));
    emit editor->photoSaved(zav::photos::EditTarget::ResidualOrArchive);
    EXPECT_EQ(page->thumbnail(0)->size(), QSize(100, 200));
}

// The expected message names the Druck/RW folder under AppDir in native separators with a trailing
// separator. Saving leaves the page's photo set at its one photo.
TEST_F(ResidualValuePageTest, SaveButtonWritesBesideTheProgram)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2k", 1, "GA000001", "/p1.jpg", 1, jpegOf(20, 20));
    makePage();
    const QString folder = QDir(session.AppDir).filePath(QStringLiteral("Druck/RW"));
    dialogs.expectMessage(QDir::toNativeSeparators(folder + u'/'),
                          QStringLiteral("Bilder wurden unter folgenden Pfad gespeichert:  "));
    page->btnSaveRWPicsHD->click();
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("RWBild-GA0000010.jpg"))));
    EXPECT_EQ(page->photoSet().photos.size(), 1u);
}

// A to-do clicked leaves no report current: the button says so and writes nothing.
TEST_F(ResidualValuePageTest, SaveButtonWithNoReportCurrentSaysNoReportIsChosen)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2k", 1, "GA000001", "/p1.jpg", 1, jpegOf(20, 20));
    makePage();
    // The report list lists none, as after a to-do of no report.
    zav::core::SetFilterAndCount(session.table(zav::db::kReports),
                                 zav::db::Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("-")));
    // No report number is "-", so the filter leaves the report table with no current row and
    // CurrentReportNumber empty.
    ASSERT_EQ(zav::core::CurrentReportNumber(session), QString());
    dialogs.expectMessage(QStringLiteral("Es ist kein Gutachten ausgewählt."), QStringLiteral("Speichern auf Festplatte"));
    page->btnSaveRWPicsHD->click();
    dialogs.verify();
    // No RWBild file may appear, proving the refusal came before any write.
    EXPECT_EQ(QDir(QDir(session.AppDir).filePath(QStringLiteral("Druck/RW"))).entryList({QStringLiteral("RWBild*")}),
              QStringList());
}

// Two brokers are inserted, yet the grid is expected to list exactly one row. Column 5 holds the
// Preset flag and column 6 is headed "Anfrage".
TEST_F(ResidualValuePageTest, BidderGridFlagsByClickAndTakeOverByDoubleClick)
{
    zav::db::Database(base.mainDb())
        .exec(QStringLiteral("INSERT INTO Vermittler (ID, Kennung, Firma, Nachname, Strasse_Nr, Postleitzahl, Ort, "
                             "Telefonnummer) VALUES (1, 'VM', 'Makler', 'Vogt', '', '', '', ''), "
                             "(2, 'RWA', 'Ankauf Nord', 'Nord', 'Hafenweg 2', '20457', 'Hamburg', '040 2')"));
    series(0, {0});
    makePage();
    reportTabs.setCurrentWidget(host);
    page->PageControlRestwert->setCurrentWidget(page->TabRestwertanfrage);
    QTableView* grid = page->DBGrid26;
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Anfrage"));

    // One click on the flag's cell flips it once.
    const QRect preset = grid->visualRect(grid->model()->index(0, 5));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, preset.center());
    EXPECT_TRUE(session.table(zav::db::kBrokers).value("Preset").toBool());
    // The rectangle is taken again after the first click. The second click lands 6 pixels inside
    // the cell's left edge, on the box itself, and must flip the flag back.
    const QRect box = grid->visualRect(grid->model()->index(0, 5));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.topLeft() + QPoint(6, box.height() / 2));
    EXPECT_FALSE(session.table(zav::db::kBrokers).value("Preset").toBool());

    dialogs.expectMessage(QStringLiteral("Nord"), QStringLiteral("Übernehmen ?"), Buttons::YesNo, Answer::Yes);
    // The double click asks once, naming "Nord" under the caption "Übernehmen ?". After Yes, it
    // stores firm, street, postcode with city and phone as separate lines in Restwert_Bieter1,
    // with a trailing space.
    emit grid->doubleClicked(grid->model()->index(0, 1));
    dialogs.verify();
    EXPECT_EQ(session.table(zav::db::kReports).value("Restwert_Bieter1").toString(),
              QStringLiteral("Ankauf Nord\nHafenweg 2\n20457 Hamburg, 040 2 "));
}

TEST_F(ResidualValuePageTest, InquiryGoesToTheDocumentMaker)
{
    series(0, {0});
    makePage();
    page->BBtn_Call_RWA->click();  // no maker: nothing happens

    struct Document : zav::casefile::ResidualInquiryDocument {
        explicit Document(int& made) : made(made) {}
        int& made;
        void makeResidualInquiry(zav::core::Session&) override { ++made; }
    };
    int made = 0;
    // The page takes ownership of the document through the unique_ptr. The counter tells how many
    // times the button reached makeResidualInquiry.
    page->setInquiryDocument(std::make_unique<Document>(made));
    page->BBtn_Call_RWA->click();
    EXPECT_EQ(made, 1);
}

}  // namespace
