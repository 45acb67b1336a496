// The photo editor window opened from the photo tabs and the archive tab.

#include "../photos/photoseries.h"
#include "photos/documentarchivepage.h"
#include "platform/ui/pagehooks.h"
#include "photos/photoeditorwindow.h"
#include "photos/phototabspage.h"
#include "photos/documentarchive.h"
#include "platform/jpeg/jpeg.h"
#include "platform/shell/shell.h"
#include "support/recordingdesktop.h"
#include "support/scratchfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

using namespace zav::photos;
using zav::photos::EditTarget;
using zav::photos::PhotoKind;

class PhotoEditorTest : public zav::test::PhotoSeriesFixture {
protected:
    void makePages()
    {
        for (auto [host, name] : {std::pair{accident, "TBS_Fahrzeugbilder"}, std::pair{repair, "TBS_RepBestaetigung"},
                                  std::pair{archive, "TBS_Archiv"}}) {
            host->setObjectName(QString::fromLatin1(name));
            reportTabs.addTab(host, QString::fromLatin1(name));
        }
        tabs = new PhotoTabsPage(session, dialogs, accident, repair, nullptr);
        editor = new PhotoEditorWindow(session, dialogs, &reportTabs);
        tabs->setPhotoEditor(editor);
        archivePage = new DocumentArchivePage(session, dialogs, desktop, archive);
        archivePage->setPhotoEditor(editor);
        archivePage->CB_GA_DocType->addItems({QStringLiteral("0=SD2-Reparaturkalkulation"),
                                               QStringLiteral("1=SD3-Reparaturkalkulation")});
        archivePage->CB_GA_DocType->setCurrentIndex(1);
        reportTabs.resize(1000, 700);
        reportTabs.show();
    }

    QByteArray storedIn(int n, const QString& path)
    {
        zav::db::Database file(picFile(n));
        QSqlQuery q = file.exec(QStringLiteral("SELECT BildBLOB FROM tblBilderBLOB2ktmp WHERE Bildbeschriftung1 = ?"),
                                {path});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    QTabWidget reportTabs;
    QWidget* accident = new QWidget;
    QWidget* repair = new QWidget;
    QWidget* archive = new QWidget;
    zav::test::RecordingDesktop desktop;
    PhotoTabsPage* tabs = nullptr;
    PhotoEditorWindow* editor = nullptr;
    DocumentArchivePage* archivePage = nullptr;
};

TEST_F(PhotoEditorTest, SaveAfterPagingWritesThePagedPhotoAndRebuildsTheGrid)
{
    series(0, {0});
    const QByteArray first = jpegOf(400, 300, Qt::darkCyan);
    const QByteArray second = jpegOf(400, 300, Qt::darkRed);
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/u1.jpg", 0, first);
    addPhoto(0, "tblBilderBLOB2ktmp", 2, "GA000001", "/u2.jpg", 0, second);
    addPhoto(0, "tblBilderBLOB2ktmp", 3, "GA000001", "/leer.jpg", 0, QByteArray());  // no picture: passed over
    addPhoto(0, "tblBilderBLOB2ktmp", 2, "GA000002", "/other.jpg", 0, second);  // same BildID, other report
    makePages();
    tabs->Fahrzeugbilder_Show();
    tabs->finishThumbnails();
    tabs->SelectPicture(0);
    tabs->vergroessernUBClick->click();

    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Fahrzeugbild"));
    EXPECT_FALSE(editor->isModal());
    EXPECT_TRUE(editor->btnSavePicUB->isVisibleTo(editor));
    EXPECT_FALSE(editor->btnSavePicRep->isVisibleTo(editor));
    EXPECT_FALSE(editor->btnSavePicRW->isVisibleTo(editor));
    EXPECT_EQ(editor->EditPictureId, 1);
    EXPECT_EQ(editor->Image1->size(), QSize(1200, 900));

    editor->BitBtn1->click();
    EXPECT_EQ(editor->EditPictureId, 2);
    editor->BitBtn1->click();  // at the end it stays
    EXPECT_EQ(editor->EditPictureId, 2);
    // Square mode at the start: a click at (600, 450) whitens 50 x 50 picture pixels around (200, 150).
    editor->Image1MouseDown({600, 450});
    editor->Image1MouseUp({600, 450});
    EXPECT_EQ(editor->picture().pixel(200, 150), qRgb(255, 255, 255));
    EXPECT_EQ(editor->picture().pixel(175, 125), qRgb(255, 255, 255));
    EXPECT_NE(editor->picture().pixel(174, 150), qRgb(255, 255, 255));

    QSignalSpy saved(editor, &PhotoEditorWindow::photoSaved);
    editor->btnSavePicUB->click();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(storedIn(0, "/u1.jpg"), first);
    EXPECT_EQ(storedIn(0, "/other.jpg"), second);
    const QImage stored = zav::jpeg::decode(storedIn(0, "/u2.jpg"));
    EXPECT_EQ(qRed(stored.pixel(200, 150)), 255);
    tabs->finishThumbnails();
    EXPECT_EQ(tabs->photoSet().rows[1].bytes, storedIn(0, "/u2.jpg"));  // the grid was rebuilt
}

TEST_F(PhotoEditorTest, OpensWithinTheFreeAreaOfTheScreenAndStaysWhereTheUserPutIt)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/u1.jpg", 0, jpegOf(400, 300, Qt::darkCyan));
    makePages();
    tabs->Fahrzeugbilder_Show();
    tabs->finishThumbnails();
    tabs->SelectPicture(0);
    tabs->vergroessernUBClick->click();
    ASSERT_TRUE(editor->isVisible());
    const QRect available = editor->screen()->availableGeometry();
    ASSERT_LT(available.height(), 678 + 337) << "the test screen must be too small for the plain size";
    EXPECT_TRUE(available.contains(editor->frameGeometry())) << available.width() << "x" << available.height();

    editor->move(available.topLeft() + QPoint(3, 5));
    const QPoint placed = editor->pos();
    tabs->vergroessernUBClick->click();
    EXPECT_EQ(editor->pos(), placed);
}

TEST_F(PhotoEditorTest, APhotoDeletedMeanwhileIsNotSaved)
{
    series(0, {0});
    addPhoto(0, "tblBilderBLOB2ktmp", 1, "GA000001", "/u1.jpg", 0, jpegOf(100, 100));
    makePages();
    tabs->Fahrzeugbilder_Show();
    tabs->finishThumbnails();
    tabs->SelectPicture(0);
    tabs->vergroessernUBClick->click();
    zav::photos::DeletePhoto(session, PhotoKind::Accident, "GA000001", "/u1.jpg");
    dialogs.expectMessage(QStringLiteral("Das Bild wurde inzwischen gelöscht und kann nicht gespeichert werden."),
                          QStringLiteral("Fahrzeugbild"), zav::ui::Buttons::Ok, zav::ui::Answer::Ok,
                          zav::ui::Icon::Warning);
    editor->btnSavePicUB->click();
    EXPECT_TRUE(editor->isVisible());
    editor->BitBtn3->click();  // "verwerfen"
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(PhotoEditorTest, ModesTextAndDiscard)
{
    series(0, {0});
    const QByteArray bytes = jpegOf(1200, 600, Qt::gray);
    addPhoto(0, "tblBilderReparatur", 1, "GA000001RP", "/r1.jpg", 0, bytes);
    makePages();
    EXPECT_EQ(editor->CB_Set_Line_Mode->text(), QStringLiteral(" Quadrat-Modus "));
    EXPECT_EQ(editor->Edit1->text(), QStringLiteral("255"));
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("25"));
    EXPECT_EQ(editor->CB_CircleLine_Mode->text(), QStringLiteral("Line Mode"));
    EXPECT_FALSE(editor->CColorGrid1->isVisibleTo(editor));

    editor->CB_Set_Line_Mode->click();
    EXPECT_EQ(editor->CB_Set_Line_Mode->text(), QStringLiteral(" Zeichnen-Modus "));
    EXPECT_EQ(editor->Edit2->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->Edit3->text(), QStringLiteral("100"));
    EXPECT_TRUE(editor->CB_Filled->isVisibleTo(editor));
    editor->CB_CircleLine_Mode->click();
    EXPECT_EQ(editor->CB_CircleLine_Mode->text(), QStringLiteral(" Linien-Modus "));
    EXPECT_FALSE(editor->CB_Filled->isVisibleTo(editor));
    EXPECT_TRUE(editor->CColorGrid1->isVisibleTo(editor));
    editor->CB_CircleLine_Mode->click();
    EXPECT_EQ(editor->CB_CircleLine_Mode->text(), QStringLiteral(" Kreis-Modus "));

    tabs->Fahrzeugbilder_ShowRep();
    tabs->finishThumbnails();
    tabs->SelectPicture(0);
    tabs->vergroessernRepB->click();
    EXPECT_TRUE(editor->btnSavePicRep->isVisibleTo(editor));
    // Circle mode: an outline of radius 100 around the release point, in red (colour 9).
    editor->CColorGrid1Change(9);
    editor->Image1MouseUp({600, 300});
    EXPECT_EQ(editor->picture().pixel(700, 300), qRgb(255, 0, 0));
    // Text mode comes before every other mode.
    editor->CB_DrawNumber->setChecked(true);
    dialogs.expectInput(QStringLiteral("Gebem Sie Text oder Zahlen ein: "),
                        QStringLiteral("Bitte geben Sie den Text oder eine Zahl ein ! "), QStringLiteral("88"));
    editor->Image1MouseDown({100, 100});
    const QImage before = editor->picture();
    editor->Image1MouseUp({100, 100});
    EXPECT_NE(editor->picture(), before);
    editor->BitBtn3->click();
    zav::db::Database file(picFile(0));
    QSqlQuery q = file.exec("SELECT BildBLOB FROM tblBilderReparatur");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toByteArray(), bytes);  // "verwerfen" saves nothing
}

TEST_F(PhotoEditorTest, ArchiveTabAddsReadsEditsAndDeletesPages)
{
    series(0, {0});
    makePages();
    zav::test::Folder docs;
    zav::test::Folder work;
    archivePage->converter = {QStringLiteral(ZAV_PDF2IMAGE), work.mkdir("PDFPIC")};
    const QString pdf = docs.at("Kalkulation 1.pdf");
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
        writer.setPageSize(QPageSize(QPageSize::A6));
        writer.newPage();
    }
    dialogs.expectFile(
        QStringLiteral("Bitte wählen Sie die Dokumente, die in das Gutachten eingebunden werden sollen !   "), pdf);
    archivePage->BBT_SaveFileToDB->click();
    ASSERT_EQ(archivePage->pages().size(), 2u);
    EXPECT_EQ(archivePage->thumbnail(1)->objectName(),
              QStringLiteral("Fahrzeugbild_1_%1").arg(archivePage->pages()[1].bildId));
    EXPECT_EQ(archivePage->pages()[0].caption, QStringLiteral("GA000001SD3-Reparaturkalkulation"));
    EXPECT_EQ(archivePage->DBGrid70->model()->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < archivePage->DBGrid70->model()->columnCount(); ++c)
        titles << archivePage->DBGrid70->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Bild-Nr.", "Zuordnung im Word-Dockument", "Datei", "Dateityp", "Nr"}));
    EXPECT_FALSE(archivePage->LB_Wait->isVisible());

    archivePage->BitBtn49->click();  // no grid row chosen since the tab was built
    EXPECT_TRUE(desktop.opened.isEmpty());
    const QModelIndex second = archivePage->DBGrid70->model()->index(1, 0);
    archivePage->DBGrid70->setCurrentIndex(second);
    emit archivePage->DBGrid70->clicked(second);
    archivePage->BitBtn49->click();
    EXPECT_EQ(desktop.opened, QStringList({QDir(session.AppDir).filePath("Druck/Kalkulation1pdf-002.jpg")}));

    archivePage->SelectPicture(1);
    archivePage->vergroessernDocClick->click();
    EXPECT_TRUE(editor->btnSavePicRW->isVisibleTo(editor));
    EXPECT_EQ(editor->EditPictureId, archivePage->pages()[1].bildId);
    editor->btnSavePicRW->click();
    EXPECT_FALSE(editor->isVisible());

    archivePage->SelectPicture(0);
    archivePage->BBT_DeleteDoc->click();
    ASSERT_EQ(archivePage->pages().size(), 1u);
    EXPECT_EQ(archivePage->pages()[0].sourcePath, docs.at("Kalkulation1pdf-002.jpg"));
    EXPECT_EQ(rows(0, "tblBilderBLOB2k").size(), 1);
}

TEST_F(PhotoEditorTest, ADamagedPageIsSaidAndStaysInTheGridOnly)
{
    series(0, {0});
    zav::db::Database file(picFile(0));
    file.exec("INSERT INTO tblBilderBLOB2k (BildID, Ganummer, Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
              "ImageFileExtension, BildOrder) VALUES (1, 'GA000001DOC', 'GA000001SD3-Reparaturkalkulation', '/a.jpg', ?, "
              "'jpg', 1), (2, 'GA000001DOC', 'GA000001SD3-Reparaturkalkulation', '/b.jpg', ?, 'jpg', 2), "
              "(3, 'GA000001DOC', 'GA000001SD3-Reparaturkalkulation', '/c.pdf', ?, 'pdf', 3)",
              {QByteArray("\xFF\xD8\xFF\xE0kaputt", 10), jpegOf(50, 70), jpegOf(50, 70)});
    makePages();
    dialogs.expectError(QString(), true);
    archivePage->TBS_ArchivShow();
    ASSERT_EQ(archivePage->pages().size(), 1u);
    EXPECT_EQ(archivePage->pages()[0].sourcePath, QStringLiteral("/b.jpg"));
    EXPECT_EQ(archivePage->thumbnail(0)->objectName(), QStringLiteral("Fahrzeugbild_0_2"));
    EXPECT_EQ(archivePage->thumbnail(0)->size(), QSize(100, 140));
    EXPECT_EQ(archivePage->DBGrid70->model()->rowCount(), 3);
}

}  // namespace
