#include "../photos/photoseries.h"
#include "core/filehelpers.h"
#include "platform/ui/pagehooks.h"
#include "photos/phototabspage.h"
#include "photos/photoset.h"
#include "platform/db/schema.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace zav::photos;
using zav::photos::PhotoKind;

class PhotoTabsPageTest : public zav::test::PhotoSeriesFixture {
protected:
    void makePage()
    {
        for (auto [host, name] : {std::pair{accident, "TBS_Fahrzeugbilder"}, std::pair{repair, "TBS_RepBestaetigung"},
                                  std::pair{customers, "TBS_Kundenliste"}}) {
            host->setObjectName(QString::fromLatin1(name));
            reportTabs.addTab(host, QString::fromLatin1(name));
        }
        page = new PhotoTabsPage(session, dialogs, accident, repair, customers);
        page->registerHooks(hooks);
        reportTabs.resize(1000, 700);
        reportTabs.show();
    }

    // Row and column of each thumbnail in the grid's steps, by index; (-1, -1) for an empty cell.
    QList<QPair<int, int>> cells(PhotoKind kind, int count)
    {
        EXPECT_EQ(page->photoSet().kind, kind);
        const zav::photos::GridGeometry& g = page->grid();
        QList<QPair<int, int>> out;
        for (int i = 0; i < count; ++i) {
            const QLabel* t = page->thumbnail(i);
            out << (t ? qMakePair(t->y() / g.rowStep, t->x() / (g.columnWidth + 10)) : qMakePair(-1, -1));
        }
        return out;
    }

    QTabWidget reportTabs;
    QWidget* accident = new QWidget;
    QWidget* repair = new QWidget;
    QWidget* customers = new QWidget;
    zav::ui::PageHooks hooks;
    PhotoTabsPage* page = nullptr;
};

TEST_F(PhotoTabsPageTest, EightPhotosOnBothTabsInSixColumns)
{
    series(0, {0});
    const QByteArray jpeg = jpegOf(200, 150);
    for (int i = 1; i <= 8; ++i) {
        addPhoto(0, "tblBilderBLOB2ktmp", i, "GA000001", QStringLiteral("/u%1.jpg").arg(i), 0,
                 i == 3 ? QByteArray() : jpeg);
        addPhoto(0, "tblBilderReparatur", i, "GA000001RP", QStringLiteral("/r%1.jpg").arg(i), 0, jpeg);
    }
    makePage();
    const QList<QPair<int, int>> all{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1}};
    QList<QPair<int, int>> withGap = all;
    withGap[2] = {-1, -1};  // the third row holds no picture

    page->Fahrzeugbilder_Show();
    page->finishThumbnails();
    EXPECT_EQ(cells(PhotoKind::Accident, 8), withGap);
    EXPECT_EQ(page->thumbnail(6)->objectName(), QStringLiteral("Fahrzeugbild_6_7"));
    EXPECT_EQ(page->thumbnail(6)->property("helpKeyword").toString(), QStringLiteral("/u7.jpg"));
    EXPECT_EQ(page->thumbnail(0)->size(), QSize(100, 75));
    EXPECT_EQ(page->caption(0)->y() - page->thumbnail(0)->y(), 85);

    page->Fahrzeugbilder_ShowRep();
    page->finishThumbnails();
    EXPECT_EQ(cells(PhotoKind::Repair, 8), all);
    // The row step leaves room for a selected 150 x 112 thumbnail and its caption edit.
    EXPECT_EQ(page->thumbnail(6)->pos(), QPoint(0, 152));
    EXPECT_TRUE(page->photoSet().reloaded);
}

TEST_F(PhotoTabsPageTest, ThumbnailsComeFromTheEventLoopAndAPortraitKeepsItsShape)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/hoch.jpg", 0, jpegOf(1200, 1600));
    makePage();
    page->Fahrzeugbilder_Show();
    EXPECT_EQ(page->thumbnail(0), nullptr);  // not yet: the window paints first
    QTRY_VERIFY(page->thumbnail(0) != nullptr);
    EXPECT_EQ(page->thumbnail(0)->size(), QSize(100, 133));
    EXPECT_EQ(page->Image1->size(), QSize(150, 200));
    EXPECT_TRUE(page->Image1->isVisibleTo(customers));
}

// A held arrow key in a report list selects report after report: within such
// a run the grid and the preview show nothing (no other report's photo to act
// on), and the report the run stops on comes once it pauses. A selection on
// its own shows at once.
TEST_F(PhotoTabsPageTest, AQuickRunOfSelectionsShowsItsLastReportOncePaused)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/eins.jpg", 0, jpegOf(200, 150));
    addPhoto(0, "tblBilderBLOB2ktmp", 2, "GA000002", "/zwei.jpg", 0, jpegOf(200, 150));
    makePage();
    const auto shown = [&] {
        page->finishThumbnails();
        return page->photoSet().rows.empty() ? QString() : page->photoSet().rows.front().sourcePath;
    };
    // Started before each announcement: the time since the one before bounds the page's own.
    QElapsedTimer lastCall;
    lastCall.start();
    hooks.reportSelected();
    EXPECT_EQ(shown(), QStringLiteral("/eins.jpg"));
    ASSERT_TRUE(page->Image1->isVisibleTo(customers));

    // Each step shows its own report's photo or nothing; a step soon after
    // the one before (microseconds, unless the machine stalls) shows nothing.
    int quickSteps = 0;
    for (const char* report : {"GA000002", "GA000001", "GA000002"}) {
        selectReport(QString::fromLatin1(report));
        QElapsedTimer thisCall;
        thisCall.start();
        hooks.reportSelected();
        const bool quick = lastCall.elapsed() < 100;
        lastCall = thisCall;
        const PhotoSet& set = page->photoSet();
        EXPECT_TRUE(set.rows.empty() || set.key == QString::fromLatin1(report)) << report;
        if (!quick)
            continue;
        ++quickSteps;
        EXPECT_TRUE(set.rows.empty()) << report;
        EXPECT_EQ(page->thumbnail(0), nullptr);
        EXPECT_FALSE(page->Image1->isVisibleTo(customers));
    }
    EXPECT_GT(quickSteps, 0);
    QTRY_COMPARE(page->photoSet().rows.size(), 1u);
    EXPECT_EQ(page->photoSet().rows.front().sourcePath, QStringLiteral("/zwei.jpg"));
    QTRY_VERIFY(page->Image1->isVisibleTo(customers));

    // Paused: the next selection shows at once, also when announced twice (a
    // customer's click: its report, then the customer); a test's
    // finishThumbnails() builds what a run left waiting.
    QTest::qWait(200);
    selectReport(QStringLiteral("GA000001"));
    hooks.reportSelected();
    hooks.customerSelected();
    EXPECT_EQ(page->photoSet().key, QStringLiteral("GA000001"));
    EXPECT_EQ(page->photoSet().rows.size(), 1u);
    selectReport(QStringLiteral("GA000002"));
    hooks.reportSelected();
    EXPECT_EQ(shown(), QStringLiteral("/zwei.jpg"));
}

TEST_F(PhotoTabsPageTest, SelectingChoosingAndLeavingStoresCaptionAndOrder)
{
    series(0, {0});
    const QByteArray jpeg = jpegOf(200, 100);
    for (int i = 1; i <= 3; ++i)
        addPhoto(0, "tblBilderBLOB2ktmp", i, "GA000001", QStringLiteral("/%1.jpg").arg(i), 0, jpeg);
    session.database().exec("INSERT INTO Texte_GA (TTyp, text) VALUES ('Bildbeschreibung', 'Heck'), "
                            "('Bildbeschreibung', 'Frontansicht')");
    makePage();
    page->Fahrzeugbilder_Show();
    page->finishThumbnails();

    page->SelectPicture(0);
    page->SelectPicture(2);
    EXPECT_EQ(page->thumbnail(0)->width(), 100);
    EXPECT_FALSE(page->caption(0)->isVisible());
    EXPECT_EQ(page->thumbnail(2)->size(), QSize(150, 75));
    EXPECT_EQ(page->caption(2)->size(), QSize(150, 20));
    EXPECT_EQ(page->caption(2)->y(), page->thumbnail(2)->geometry().bottom() + 1 + 10);
    EXPECT_TRUE(page->caption(2)->isVisible());
    EXPECT_EQ(page->SelectedPictureId, 3);
    EXPECT_EQ(page->CB_AuswahlBildbeschreibung->itemText(1), QStringLiteral("2=Frontansicht"));
    EXPECT_EQ(page->CB_AuswahlBildbeschreibungRepBest->itemText(1), QStringLiteral("3=Frontansicht"));

    page->CB_AuswahlBildbeschreibungSelect(1);
    EXPECT_EQ(page->caption(2)->text(), QStringLiteral("Abbildung 3: Frontansicht"));
    EXPECT_FALSE(page->CB_AuswahlBildbeschreibung->isVisible());
    page->SavePicDescription(2);  // as the edit's focus loss does
    EXPECT_TRUE(rows(0, "tblBilderBLOB2ktmp").contains(QStringLiteral("3|GA000001|/3.jpg|Abbildung 3: Frontansicht|3")));

    // Sorted by number: the captioned photo goes last (the others count 0), without a reload.
    page->CB_PicSort->click();
    EXPECT_FALSE(page->photoSet().reloaded);
    EXPECT_EQ(page->photoSet().rows.back().bildId, 3);
}

// A new office tries the demo: a photo is clicked, a caption taken from the
// demo's list, the focus moves on, and the caption is what the databases hold.
TEST_F(PhotoTabsPageTest, InTheDemoACaptionIsChosenFromTheListAndSaved)
{
    series(0, {0});
    // The demo's caption list; its reports would meet this fixture's own.
    QFile captions(QStringLiteral(":/seed/demo/30-photos.sql"));
    ASSERT_TRUE(captions.open(QIODevice::ReadOnly));
    zav::db::runSqlScript(session.database(), QString::fromUtf8(captions.readAll()));
    for (int i = 1; i <= 3; ++i)
        addPhoto(0, "tblBilderBLOB2ktmp", i, "GA000001", QStringLiteral("/%1.jpg").arg(i), 0, jpegOf(200, 150));
    makePage();
    reportTabs.resize(1280, 800);
    reportTabs.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&reportTabs));
    page->Fahrzeugbilder_Show();
    page->finishThumbnails();

    QTest::mouseClick(page->thumbnail(1), Qt::LeftButton);
    QComboBox* list = page->CB_AuswahlBildbeschreibung;
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 23);
    EXPECT_EQ(list->itemText(0), QStringLiteral("0=Front links"));
    EXPECT_EQ(page->CB_AuswahlBildbeschreibungRepBest->itemText(0), QStringLiteral("1=Front links"));
    const int tacho = list->findText(QStringLiteral("24=Tachostand"));
    ASSERT_EQ(tacho, 12);
    list->setCurrentIndex(tacho);
    emit list->activated(tacho);
    EXPECT_EQ(page->caption(1)->text(), QStringLiteral("Abbildung 2: Tachostand"));
    EXPECT_TRUE(page->caption(1)->hasFocus());

    page->CB_PicSort->setFocus();  // leaving the caption edit stores it
    EXPECT_TRUE(rows(0, "tblBilderBLOB2ktmp").contains(QStringLiteral("2|GA000001|/2.jpg|Abbildung 2: Tachostand|2")));
    EXPECT_TRUE(mainRows("tblBilderBLOB2ktmp").contains(QStringLiteral("2|GA000001|/2.jpg|Abbildung 2: Tachostand|2")));
    page->Fahrzeugbilder_Show();
    page->finishThumbnails();
    EXPECT_EQ(page->caption(1)->text(), QStringLiteral("Abbildung 2: Tachostand"));
}

// At 1280 x 800 the selected photo, grown to 150 wide, and its caption edit
// under it cover no other thumbnail and not each other, in both grids, for
// landscape, wide and portrait photos, in the first and the last column and in
// the second row; the grid needs no sideways scrolling.
TEST_F(PhotoTabsPageTest, TheSelectedPhotoAndItsCaptionCoverNothing)
{
    series(0, {0});
    const QList<QSize> sizes{{200, 150}, {320, 180}, {1200, 1600}, {200, 150},
                             {200, 150}, {300, 200}, {200, 150}, {150, 200}};
    for (int i = 0; i < sizes.size(); ++i) {
        const QByteArray jpeg = jpegOf(sizes[i].width(), sizes[i].height());
        addPhoto(0, "tblBilderBLOB2ktmp", i + 1, "GA000001", QStringLiteral("/u%1.jpg").arg(i), 0, jpeg);
        addPhoto(0, "tblBilderReparatur", i + 1, "GA000001RP", QStringLiteral("/r%1.jpg").arg(i), 0, jpeg);
    }
    makePage();
    reportTabs.resize(1280, 800);
    for (const PhotoKind kind : {PhotoKind::Accident, PhotoKind::Repair}) {
        QScrollArea* box = kind == PhotoKind::Accident ? page->ScrollBox1 : page->ScrollBox2;
        reportTabs.setCurrentWidget(kind == PhotoKind::Accident ? accident : repair);
        if (kind == PhotoKind::Accident)
            page->Fahrzeugbilder_Show();
        else
            page->Fahrzeugbilder_ShowRep();
        page->finishThumbnails();
        QApplication::processEvents();
        ASSERT_EQ(page->photoSet().kind, kind);
        EXPECT_LE(box->widget()->width(), box->viewport()->width());
        for (const int selected : {0, 1, 2, 5, 6, 7}) {
            QTest::mouseClick(page->thumbnail(selected), Qt::LeftButton);
            const QRect photo = page->thumbnail(selected)->geometry();
            const QRect caption = page->caption(selected)->geometry();
            EXPECT_EQ(photo.width(), 150);
            EXPECT_TRUE(page->caption(selected)->isVisible());
            EXPECT_FALSE(photo.intersects(caption)) << selected;
            for (int other = 0; other < sizes.size(); ++other) {
                if (other == selected)
                    continue;
                const QRect neighbour = page->thumbnail(other)->geometry();
                EXPECT_FALSE(photo.intersects(neighbour)) << selected << " covers " << other;
                EXPECT_FALSE(caption.intersects(neighbour)) << selected << "'s caption covers " << other;
                EXPECT_FALSE(page->caption(other)->isVisible()) << other;
            }
        }
    }
}

// "Bild Neu" opens in the report's folder as the calculation import stored it
// (with backslashes, too), else in the report's case folder.
TEST_F(PhotoTabsPageTest, BildNeuStartsInTheReportsFolder)
{
    series(0, {0});
    makePage();
    const QString folder = base.root() + QStringLiteral("/GA/Fall 1");
    QString stored = folder;
    stored.replace(u'/', u'\\');
    session.table(zav::db::kReports).editRecord({{"InitialDir", stored}});
    for (QPushButton* button : {page->BitBtn47, page->AddPicRB}) {
        dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {});
        button->click();
        dialogs.verify();
        EXPECT_EQ(dialogs.shown().last().defaultText, folder) << button->objectName().toStdString();
    }
    session.table(zav::db::kReports).editRecord({{"InitialDir", QString()}});
    dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {});
    page->BitBtn47->click();
    dialogs.verify();
    EXPECT_EQ(dialogs.shown().last().defaultText, zav::core::GetCurrentCaseFolder(session));
}

TEST_F(PhotoTabsPageTest, ImportDeleteExportAndTheSelectionHook)
{
    series(0, {0});
    session.database().exec("INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', 800)");
    const QString a = base.file("a.jpg"), b = base.file("b.JPG");
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(1600, 1200));
    }
    makePage();
    progress.positions.clear();
    dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {a, b});
    dialogs.expectMessage(QStringLiteral("Es wurden 2 Bilder übernommen."), QStringLiteral("Bild Neu"));
    page->AddPic3Click();
    page->finishThumbnails();
    EXPECT_EQ(page->photoSet().rows.size(), 2u);
    EXPECT_EQ(progress.positions, (QVector<int>{0, 50, 100, 0}));

    page->SelectPicture(1);
    page->BT_ImgRepDeleteClick();  // an accident photo is selected: nothing
    EXPECT_EQ(rows(0, "tblBilderBLOB2ktmp").size(), 2);
    page->BT_ImgDeleteClick();
    EXPECT_EQ(rows(0, "tblBilderBLOB2ktmp").size(), 1);
    EXPECT_EQ(page->photoSet().rows.size(), 1u);

    session.AppDir = base.root();
    page->BitBtn7Click();
    EXPECT_TRUE(QFile::exists(QDir(base.root()).filePath("Druck/UB/Unfallbild-GA0000010.jpg")));
    EXPECT_EQ(progress.statuses.last(), QStringLiteral("Bilder wurden gespeicher unter \\Druck\\UB\\"));

    selectReport("GA000002");
    hooks.reportSelected();
    EXPECT_TRUE(page->photoSet().rows.empty());
    EXPECT_EQ(page->photoSet().key, QStringLiteral("GA000002"));
    EXPECT_FALSE(page->Image1->isVisibleTo(customers));
}

TEST_F(PhotoTabsPageTest, TheGridShowsBeforeTheOriginalGoesAndAClosedPageStillDeletesIt)
{
    series(0, {0});
    const QByteArray jpeg = jpegOf(200, 150);
    for (int i = 1; i <= 3; ++i) {
        const QString path = QStringLiteral("/u%1.jpg").arg(i);
        addPhoto(0, "tblBilderBLOB2ktmp", i, "GA000001", path, 0, jpeg);
        session.database().exec("INSERT INTO tblBilderUC (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                "VALUES (?, 'GA000001', ?, ?)",
                                {i, path, jpeg});
    }
    const auto originals = [this] {
        QStringList paths;
        for (const QString& row : mainRows("tblBilderUC"))
            paths << row.section(u'|', 2, 2);
        return paths;
    };
    makePage();
    page->Fahrzeugbilder_Show();
    page->finishThumbnails();

    page->SelectPicture(1);
    page->BT_ImgDeleteClick();
    // The grid and the picture database at once; the original on the next turn of the event loop.
    EXPECT_EQ(page->photoSet().rows.size(), 2u);
    EXPECT_EQ(rows(0, "tblBilderBLOB2ktmp").size(), 2);
    EXPECT_EQ(originals(), (QStringList{"/u1.jpg", "/u2.jpg", "/u3.jpg"}));
    // QTRY_COMPARE would end the test unseen by the test framework.
    (void)QTest::qWaitFor([&] { return originals() == QStringList{"/u1.jpg", "/u3.jpg"}; }, 5000);
    EXPECT_EQ(originals(), (QStringList{"/u1.jpg", "/u3.jpg"}));

    page->finishThumbnails();
    page->SelectPicture(0);
    page->BT_ImgDeleteClick();
    delete page;  // closed before the event loop came round
    page = nullptr;
    EXPECT_EQ(originals(), QStringList{"/u3.jpg"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// The import keeps a repair photo's original under its key as well: "löschen"
// on the repair tab takes it with the photo, after the grid is whole; the
// accident photo of the same file keeps its own.
TEST_F(PhotoTabsPageTest, ARepairPhotoDeletedOnItsTabTakesItsOriginal)
{
    series(0, {0});
    const QString a = base.file("a.jpg"), b = base.file("b.jpg");
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(320, 240));
    }
    const auto originals = [this] {
        QStringList photos;
        for (const QString& row : mainRows("tblBilderUC"))
            photos << row.section(u'|', 1, 2);
        return photos;
    };
    makePage();
    reportTabs.setCurrentWidget(repair);
    dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {a, b});
    dialogs.expectMessage(QStringLiteral("Es wurden 2 Bilder übernommen."), QStringLiteral("Bild Neu"));
    page->AddPicRBClick();
    reportTabs.setCurrentWidget(accident);
    dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {a});
    dialogs.expectMessage(QStringLiteral("Es wurde 1 Bild übernommen."), QStringLiteral("Bild Neu"));
    page->AddPic3Click();
    EXPECT_EQ(originals(), (QStringList{"GA000001RP|" + a, "GA000001RP|" + b, "GA000001|" + a}));

    reportTabs.setCurrentWidget(repair);
    page->finishThumbnails();
    ASSERT_EQ(page->photoSet().rows.size(), 2u);
    ASSERT_EQ(page->photoSet().rows[0].sourcePath, a);
    page->SelectPicture(0);
    page->BitBtn18->click();
    EXPECT_EQ(page->photoSet().rows.size(), 1u);
    EXPECT_EQ(rows(0, "tblBilderReparatur").size(), 1);
    const QStringList left{"GA000001RP|" + b, "GA000001|" + a};
    (void)QTest::qWaitFor([&] { return originals() == left; }, 5000);
    EXPECT_EQ(originals(), left);
    dialogs.verify();
}

}  // namespace

namespace {

TEST_F(PhotoTabsPageTest, TheSameDat3ExportTwiceSkipsEveryPhotoWithItsMessage)
{
    series(0, {0});
    const QString folder = QDir(base.root()).filePath("export/Static");
    QDir().mkpath(folder);
    for (const char* name : {"1.JPG", "2.jpg"}) {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpegOf(120, 90));
    }
    makePage();
    const QString question = QStringLiteral("Die Importdatei enthält auch Bilder. Bereits importierte Bilder werden "
                                            "gelöscht!  Sollen die Bilder importiert werden ? ");
    const QString caption = QStringLiteral("Bilder aus DAT importieren und alte Bilder ersetzen ?");
    dialogs.expectMessage(question, caption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes);
    page->ImportSD3Photos(QDir(base.root()).filePath("export"), QStringLiteral("GA000001"));
    EXPECT_EQ(rows(0, "tblBilderBLOB2ktmp").size(), 2);

    dialogs.expectMessage(question, caption, zav::ui::Buttons::YesNo, zav::ui::Answer::Yes);
    for (const char* name : {"1.JPG", "2.jpg"})
        dialogs.expectMessage(QDir(folder).filePath(QLatin1String(name))
                                  + " : Diese Bild wurde diesem Gutachten bereits zugeordnet und wird nicht importiert. ",
                              QStringLiteral("Bild ist bereits zugeordnet"));
    page->ImportSD3Photos(QDir(base.root()).filePath("export"), QStringLiteral("GA000001"));
    EXPECT_EQ(rows(0, "tblBilderBLOB2ktmp").size(), 2);
    dialogs.verify();
}

}  // namespace
