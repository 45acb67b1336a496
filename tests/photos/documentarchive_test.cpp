// The document archive with the real converter: a PDF made here with pages of
// different sizes, JPEG files, a damaged PDF, duplicates and deleting.

#include "photos/documentarchive.h"
#include "photos/pdfconversion.h"
#include "photoseries.h"
#include "platform/jpeg/jpeg.h"
#include "platform/pdf/pdfdocument.h"
#include "support/scratchfolder.h"
#include "support/twoprograms.h"

#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <sys/time.h>

namespace zav::test {
namespace {

using photos::AddResult;
using photos::ArchivePage;

const QString kCategory = QStringLiteral("Sonstige Kosten");
const QString kDuplicate =
    QStringLiteral("Dokument ist bereits zugeordnet! Löschen Sie das Dokument und wiederholen Sien den Vorgang");
const QString kDuplicateCaption = QStringLiteral("Dokument bereits eingebunden");

// A PDF with one page per size (in millimetres), each filled with its own
// grey, from `firstGrey` up.
void writePdf(const QString& path, const QList<QSizeF>& pagesMm, int firstGrey = 0)
{
    // At a resolution of 72 the painter works in points, so the 50 x 50 rectangle filled below is
    // a 50-point square in each page's top-left corner.
    QPdfWriter writer(path);
    writer.setResolution(72);
    // The first page takes the size set before the painter opens the writer. Each later page gets
    // its size just before newPage().
    writer.setPageSize(QPageSize(pagesMm.first(), QPageSize::Millimeter));
    // With zero margins, the rectangle at (0, 0) sits at the page's corner rather than inside a
    // margin.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < pagesMm.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pagesMm[i], QPageSize::Millimeter));
            writer.newPage();
        }
        // Each page gets its own grey, 40 steps apart. With firstGrey 0 three pages are 0, 40 and
        // 80; with 20 they are 20, 60 and 100. Two PDFs of the same page sizes therefore still
        // differ in content.
        const int grey = firstGrey + 40 * i;
        painter.fillRect(QRect(0, 0, 50, 50), QColor(grey, grey, grey));
    }
}

// Every test here converts with the real converter program ZAV_PDF2IMAGE, unless it replaces
// converter.program.
class DocumentArchiveTest : public PhotoSeriesFixture {
protected:
    void SetUp() override
    {
        // The tests below read picture databases 0 and 1 and expect new pages only in number 1,
        // the newest.
        series(1, {0, 1});
        // The converter's work folder is "PDFPIC" inside `work`. The documents themselves lie in
        // `docs`, where the stored page names point.
        converter = {QStringLiteral(ZAV_PDF2IMAGE), work.mkdir(QStringLiteral("PDFPIC"))};
    }

    AddResult add(const QString& path)
    {
        return photos::AddDocumentFile(session, converter, dialogs, path, kCategory);
    }

    // A shell script in place of the converter (its work folder is "$1"), and a one-page "a.pdf" to convert.
    void convertWithScript(const char* name, const QByteArray& body)
    {
        // The script runs as the converter would, with the conversion's folder as "$1".
        const QString script = work.write(QString::fromLatin1(name), "#!/bin/sh\n" + body);
        // Only the owner may read, write and run it. Without the execute bit the converter could
        // not be started at all.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        converter.program = script;
        // Writes "a.pdf", whose pages get the stem "apdf".
        writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(100, 100)});
    }

    // Each row comes back as "Bildbeschriftung1|Bildbeschriftung|Ganummer|ImageFileExtension" in
    // rowid order, so rows appear in the order they were stored. A negative pictureDb reads the
    // session's working copy; any other value opens that picture database file on its own
    // connection.
    QStringList pageNames(const QString& table, int pictureDb = -1)
    {
        const QString sql = QStringLiteral("SELECT Bildbeschriftung1 || '|' || Bildbeschriftung || '|' || Ganummer || '|' "
                                           "|| ImageFileExtension FROM tblBilderBLOB2k ORDER BY rowid");
        QStringList rows;
        auto collect = [&](db::Database& db) {
            QSqlQuery q = db.exec(sql);
            while (q.next())
                rows << q.value(0).toString();
        };
        if (pictureDb < 0) {
            collect(session.database());
        } else {
            db::Database file(picFile(pictureDb));
            collect(file);
        }
        Q_UNUSED(table);
        return rows;
    }

    // Looks up the stored bytes by the page's source path. With no such row it returns an empty
    // array, so a comparison fails instead of throwing.
    QByteArray blobOf(const QString& sourcePath)
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT BildBLOB FROM tblBilderBLOB2k WHERE Bildbeschriftung1 = ?"), {sourcePath});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }

    // `work` holds the converter's work folder and any scripts standing in for the converter.
    Folder work;
    // `docs` holds the documents to add; pages are named after, and written beside, the document.
    Folder docs;
    photos::ConverterPlace converter;
};

TEST_F(DocumentArchiveTest, PdfPagesOfDifferentSizesComeInOrderAndOnlyOnce)
{
    const QString pdf = docs.at(QStringLiteral("Kalkulation 1.pdf"));
    // One A4 portrait, one A4 landscape and one 100 x 150 mm page.
    writePdf(pdf, {QSizeF(210, 297), QSizeF(297, 210), QSizeF(100, 150)});

    const AddResult first = add(pdf);
    EXPECT_EQ(first.stored, 3);
    const QString folder = docs.path() + u'/';
    // The stem keeps only letters and digits of the file name: "Kalkulation 1.pdf" becomes
    // "Kalkulation1pdf", numbered -001 upwards. The caption is the report number followed by the
    // category, and Ganummer is the report number followed by "DOC".
    const QStringList expected = {
        folder + QStringLiteral("Kalkulation1pdf-001.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg"),
        folder + QStringLiteral("Kalkulation1pdf-002.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg"),
        folder + QStringLiteral("Kalkulation1pdf-003.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg"),
    };
    EXPECT_EQ(pageNames(QString()), expected);
    EXPECT_EQ(pageNames(QString(), 1), expected);  // the newest picture database
    EXPECT_TRUE(pageNames(QString(), 0).isEmpty());
    // A copy of the PDF under its stem is kept beside the original.
    EXPECT_TRUE(QFileInfo::exists(docs.at(QStringLiteral("Kalkulation1pdf.pdf"))));

    // 150 dpi: A4 portrait, A4 landscape, 100 x 150 mm.
    const QList<QSize> sizes = {QSize(1240, 1754), QSize(1754, 1240), QSize(591, 886)};
    // At 150 dpi, 210 mm is 210 / 25.4 * 150 = 1240.2 pixels and 297 mm is 1753.9. 100 x 150 mm
    // gives 590.6 x 885.8. The tolerance of 2 allows for the converter's rounding.
    for (int i = 0; i < 3; ++i) {
        const QSize size = jpeg::readSize(blobOf(folder + QStringLiteral("Kalkulation1pdf-00%1.jpg").arg(i + 1)));
        EXPECT_NEAR(size.width(), sizes[i].width(), 2) << i;
        EXPECT_NEAR(size.height(), sizes[i].height(), 2) << i;
    }

    // The pages come back in the order stored, and the session's photo table holds one record per
    // page.
    const std::vector<ArchivePage> shown = photos::LoadGaDocuments(session, kCategory);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].sourcePath, folder + QStringLiteral("Kalkulation1pdf-003.jpg"));
    EXPECT_EQ(session.table(zav::db::kPhotos).recordCount(), 3);

    // The same document again: one message for it, not one per page.
    dialogs.expectMessage(kDuplicate, kDuplicateCaption);
    // The expected message is registered before the add, which must show it exactly once although
    // all three pages are duplicates.
    const AddResult again = add(pdf);
    // Nothing new reaches either the working copy or the newest picture database.
    EXPECT_EQ(again.stored, 0);
    EXPECT_EQ(again.duplicates.size(), 3);
    EXPECT_EQ(pageNames(QString()).size(), 3);
    EXPECT_EQ(pageNames(QString(), 1).size(), 3);
}

TEST_F(DocumentArchiveTest, APdfWithTextFromAnotherWriterIsRendered)
{
    // libharu writes compressed streams and standard fonts, as many office programs do.
    auto doc = pdf::PdfDocument::create();
    // A null document means the PDF library could not be set up; the test stops there.
    ASSERT_TRUE(doc);
    doc->addA4Page();
    doc->setFont("Helvetica-Bold");
    doc->setText({50, 800, 545, 600}, QByteArray("Reparaturkalkulation \xfc\xdf"), 40, pdf::TextAlign::Left);
    const QString path = docs.at(QStringLiteral("Kalkulation.pdf"));
    doc->save(path);

    // One A4 page converted at 150 dpi, like the A4 page above.
    ASSERT_EQ(add(path).stored, 1);
    const QImage page = jpeg::decode(blobOf(docs.at(QStringLiteral("Kalkulationpdf-001.jpg"))));
    EXPECT_NEAR(page.width(), 1240, 2);
    EXPECT_NEAR(page.height(), 1754, 2);
    // Counts nearly black pixels in the top 300 rows, about the top two inches at 150 dpi, where
    // the heading is drawn.
    int dark = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 64;
    EXPECT_GT(dark, 2000);  // the heading's letters
    // A point well below the text must be pure white, which shows the page background is rendered
    // white.
    EXPECT_EQ(page.pixel(600, 1500), qRgb(255, 255, 255));
}

TEST_F(DocumentArchiveTest, AUsersFileBesideTheDocumentIsNeverReplaced)
{
    // Before the add, files named as the converter's output would be ("apdf-002.jpg") and as the
    // kept copy ("apdf.pdf") already lie in the folder.
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(210, 297), QSizeF(210, 297)});
    docs.write(QStringLiteral("apdf-002.jpg"), "the user's own picture");
    docs.write(QStringLiteral("apdf.pdf"), "the user's own PDF");
    // Both pages are still stored while the user's files keep their bytes.
    ASSERT_EQ(add(docs.at(QStringLiteral("a.pdf"))).stored, 2);
    EXPECT_EQ(docs.read(QStringLiteral("apdf-002.jpg")), QByteArray("the user's own picture"));
    EXPECT_EQ(docs.read(QStringLiteral("apdf.pdf")), QByteArray("the user's own PDF"));
    // The first page, which had no file in its way, is written beside the document with the same
    // bytes as its stored blob.
    EXPECT_EQ(docs.read(QStringLiteral("apdf-001.jpg")), blobOf(docs.at(QStringLiteral("apdf-001.jpg"))));
}

TEST_F(DocumentArchiveTest, TwoPdfsOfOneFolderKeepTheirPagesApart)
{
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(210, 297), QSizeF(210, 297)});
    writePdf(docs.at(QStringLiteral("b.pdf")), {QSizeF(148, 210)});
    // Each PDF gets its own stem, "apdf" and "bpdf", so their pages stay apart. The rowid order
    // follows the order of the adds.
    EXPECT_EQ(add(docs.at(QStringLiteral("a.pdf"))).stored, 2);
    EXPECT_EQ(add(docs.at(QStringLiteral("b.pdf"))).stored, 1);
    const QString folder = docs.path() + u'/';
    const QStringList rows = pageNames(QString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(folder + QStringLiteral("apdf-001.jpg|")));
    EXPECT_TRUE(rows[1].startsWith(folder + QStringLiteral("apdf-002.jpg|")));
    EXPECT_TRUE(rows[2].startsWith(folder + QStringLiteral("bpdf-001.jpg|")));
}

// Page names keep only ASCII letters and digits, so two offers can meet
// under one name: the content tells them apart.
TEST_F(DocumentArchiveTest, TwoDocumentsWhoseNamesCollideAreBothKeptWithTheirPages)
{
    // Both names reduce to "AngebotMllerpdf" once letters other than ASCII are dropped.
    writePdf(docs.at(QStringLiteral("Angebot Müller.pdf")), {QSizeF(210, 297), QSizeF(210, 297), QSizeF(210, 297)});
    // The grey offset of 20 makes this PDF's pages differ from the first PDF's in content.
    writePdf(docs.at(QStringLiteral("Angebot Möller.pdf")), {QSizeF(210, 297), QSizeF(210, 297), QSizeF(210, 297)}, 20);
    EXPECT_EQ(add(docs.at(QStringLiteral("Angebot Müller.pdf"))).stored, 3);
    EXPECT_EQ(add(docs.at(QStringLiteral("Angebot Möller.pdf"))).stored, 3);
    const QString folder = docs.path() + u'/';
    QStringList expected;
    // The second document gets the stem with "_2" appended, and its pages are numbered from 001
    // again.
    for (const QString& name : {QStringLiteral("AngebotMllerpdf-00%1.jpg"), QStringLiteral("AngebotMllerpdf_2-00%1.jpg")})
        for (int page = 1; page <= 3; ++page)
            expected << folder + name.arg(page) + QStringLiteral("|GA000001Sonstige Kosten|GA000001DOC|jpg");
    EXPECT_EQ(pageNames(QString()), expected);
    EXPECT_EQ(pageNames(QString(), 1), expected);
    // The first pages of the two offers hold different images.
    EXPECT_NE(blobOf(folder + QStringLiteral("AngebotMllerpdf-001.jpg")),
              blobOf(folder + QStringLiteral("AngebotMllerpdf_2-001.jpg")));
    // the picture beside each offer is its own
    EXPECT_EQ(docs.read(QStringLiteral("AngebotMllerpdf_2-002.jpg")),
              blobOf(folder + QStringLiteral("AngebotMllerpdf_2-002.jpg")));

    // Either offer again, even from the working copy emptied, is the same document.
    session.database().exec(QStringLiteral("DELETE FROM tblBilderBLOB2k"));
    // The working copy was just emptied, so the duplicate can only be found through picture
    // database 1. The message must still appear.
    dialogs.expectMessage(kDuplicate, kDuplicateCaption);
    EXPECT_EQ(add(docs.at(QStringLiteral("Angebot Möller.pdf"))).stored, 0);
    // Confirms the duplicate message was really shown.
    dialogs.verify();
    // The refused add leaves the picture database with its six pages.
    EXPECT_EQ(pageNames(QString(), 1).size(), 6);
}

TEST_F(DocumentArchiveTest, AJpegIsOnePageWithoutTheConverter)
{
    // The converter points at a file that does not exist, so a stored page proves the JPEGs never
    // went through it.
    converter.program = work.at(QStringLiteral("no-converter-here"));
    // Extensions in any case count as JPEG.
    for (const QString& name : {QStringLiteral("scan.JPEG"), QStringLiteral("foto.jpeg"), QStringLiteral("x.Jpg")}) {
        const QByteArray bytes = PhotoSeriesFixture::jpegOf(40, 30);
        // A JPEG is stored as one page named stem plus ".jpg", for example "scan.JPEG" becomes
        // "scanJPEG.jpg".
        EXPECT_EQ(add(docs.write(name, bytes)).stored, 1) << name.toStdString();
    }
    const QString folder = docs.path() + u'/';
    EXPECT_EQ(pageNames(QString()),
              QStringList({folder + QStringLiteral("scanJPEG.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg"),
                           folder + QStringLiteral("fotojpeg.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg"),
                           folder + QStringLiteral("xJpg.jpg|GA000001Sonstige Kosten|GA000001DOC|jpg")}));
    // The JPEG's bytes are stored exactly as read.
    EXPECT_EQ(blobOf(folder + QStringLiteral("scanJPEG.jpg")), PhotoSeriesFixture::jpegOf(40, 30));
}

TEST_F(DocumentArchiveTest, AnUnreadableFileIsNamedAndNothingStored)
{
    // The cases are a PDF cut off after its catalogue, an empty PDF and a JPEG cut to its first
    // 200 bytes.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"kaputt.pdf", QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog"), "Das PDF-Dokument \"kaputt.pdf\" kann nicht gelesen werden."},
        {"leer.pdf", QByteArray(), "Das PDF-Dokument \"leer.pdf\" kann nicht gelesen werden."},
        {"halb.jpg", PhotoSeriesFixture::jpegOf(64, 64).left(200), "Das Bild \"halb.jpg\" kann nicht gelesen werden."},
    };
    for (const auto& c : cases) {
        // A PDF and a picture get different wording. Each box names the file and uses the error
        // icon.
        dialogs.expectMessage(QString::fromUtf8(c.message), QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok,
                              ui::Icon::Error);
        EXPECT_EQ(add(docs.write(QString::fromLatin1(c.name), c.bytes)).stored, 0) << c.name;
        // Verifying after each case ties each message to its own file.
        dialogs.verify();
    }
    EXPECT_TRUE(pageNames(QString()).isEmpty());
    EXPECT_TRUE(pageNames(QString(), 1).isEmpty());
    // A failed conversion leaves nothing in the converter's work folder.
    EXPECT_TRUE(QDir(converter.workFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DocumentArchiveTest, AMissingConverterIsNamed)
{
    // A converter path that does not exist; the message must quote it as given.
    converter.program = work.at(QStringLiteral("Pdf2Image/pdf2image"));
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(210, 297)});
    dialogs.expectMessage(QStringLiteral("Die angegebene Datei '") + converter.program
                              + QStringLiteral("' wurde nicht gefunden!"),
                          QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
    EXPECT_EQ(add(docs.at(QStringLiteral("a.pdf"))).stored, 0);
}

TEST_F(DocumentArchiveTest, ADeletedPageStaysDeletedAfterTheWorkingCopyIsReloaded)
{
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(210, 297), QSizeF(210, 297)});
    ASSERT_EQ(add(docs.at(QStringLiteral("a.pdf"))).stored, 2);
    // A page of another report with the same BildID in the newest picture database.
    addPhoto(1, QStringLiteral("tblBilderBLOB2k"), 1, QStringLiteral("GA000002DOC"), docs.at(QStringLiteral("apdf-001.jpg")));

    // Picture database 1 now also holds a page of report GA000002 with the same BildID and path.
    // Deleting must not take it along.
    std::vector<ArchivePage> pages = photos::LoadGaDocuments(session, kCategory);
    ASSERT_EQ(pages.size(), 2u);
    // DeleteDocument reports one page deleted.
    EXPECT_EQ(photos::DeleteDocument(session, pages[0].identity()), 1);

    // As after a restart: the working copy is empty and comes from the series again.
    session.database().exec(QStringLiteral("DELETE FROM tblBilderBLOB2k"));
    // Reloading from the picture databases must not bring the deleted page back.
    pages = photos::LoadGaDocuments(session, kCategory);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].sourcePath, docs.at(QStringLiteral("apdf-002.jpg")));
    // The other report's page with the same BildID is still there.
    EXPECT_EQ(rows(1, QStringLiteral("tblBilderBLOB2k")).filter(QStringLiteral("GA000002DOC")).size(), 1);
}

TEST_F(DocumentArchiveTest, ACategoryComesFromEveryPictureDatabaseAMissingOneSkipped)
{
    // Picture database 1 is removed, and a series 0..2 is built without it.
    QFile::remove(picFile(1));
    series(2, {0, 2});  // number 1 is missing
    ASSERT_FALSE(QFileInfo::exists(picFile(1)));
    const QString sonstige = QStringLiteral("GA000001Sonstige Kosten");
    // Adds a page to picture database n, then gives it a caption and the "jpg" extension, which
    // the category lookup reads.
    auto page = [&](int n, int id, const char* path, int order, const QString& caption) {
        addPhoto(n, QStringLiteral("tblBilderBLOB2k"), id, QStringLiteral("GA000001DOC"), QString::fromLatin1(path), order);
        db::Database(picFile(n)).exec(
            QStringLiteral("UPDATE tblBilderBLOB2k SET Bildbeschriftung = ?, ImageFileExtension = 'jpg' WHERE BildID = ?"),
            {caption, id});
    };
    // Database 0 holds a page of this category with order 2.
    page(0, 4, "/alt/b.jpg", 2, sonstige);
    // Database 2 holds one with order 1.
    page(2, 1, "/neu/a.jpg", 1, sonstige);
    // Database 2 also holds a page of another category.
    page(2, 2, "/neu/wbw.jpg", 0, QStringLiteral("GA000001WBW-Aktuelle Angebote"));
    // Database 2 also holds a page of another report.
    addPhoto(2, QStringLiteral("tblBilderBLOB2k"), 3, QStringLiteral("GA000002DOC"), QStringLiteral("/x.jpg"));

    // Only the two pages of this report and category are found. Across databases they are ordered
    // by BildOrder, so database 2's page with order 1 comes first.
    std::vector<ArchivePage> pages = photos::LoadGaDocuments(session, kCategory);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].sourcePath, QStringLiteral("/neu/a.jpg"));  // by BildOrder
    EXPECT_EQ(pages[0].bildId, 1);
    EXPECT_EQ(pages[1].sourcePath, QStringLiteral("/alt/b.jpg"));
    EXPECT_EQ(pages[1].bildId, 4);  // the picture database's number is kept
    // The two pages are copied into the session's working copy.
    EXPECT_EQ(session.table(zav::db::kPhotos).recordCount(), 2);
    // Shown again, the working copy is not copied twice.
    EXPECT_EQ(photos::LoadGaDocuments(session, kCategory).size(), 2u);
    // Another category finds nothing. The session's photo table then counts no records, while the
    // main database keeps the two rows copied before.
    EXPECT_TRUE(photos::LoadGaDocuments(session, QStringLiteral("User8")).empty());
    EXPECT_EQ(session.table(zav::db::kPhotos).recordCount(), 0);
    EXPECT_EQ(mainRows(QStringLiteral("tblBilderBLOB2k")).size(), 2);
}

TEST_F(DocumentArchiveTest, ReadingAPageWritesItToDruckUnderItsPlainName)
{
    ArchivePage page;
    // A path with backslashes: only the plain file name after the last separator is used in Druck.
    page.sourcePath = QStringLiteral("C:\\Kunden\\GA1\\Kalkulation1pdf-001.jpg");
    page.bytes = QByteArray("\xFF\xD8page\xFF\xD9");
    const QString path = photos::SaveBlobToDruckFile(session.AppDir, page);
    EXPECT_EQ(path, QDir(session.AppDir).filePath(QStringLiteral("Druck/Kalkulation1pdf-001.jpg")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly the page's bytes.
    EXPECT_EQ(file.readAll(), page.bytes);

    // "/tmp/.." has no plain file name to write under, so saving must throw db::DbError instead of
    // writing anything.
    page.sourcePath = QStringLiteral("/tmp/..");
    EXPECT_THROW(photos::SaveBlobToDruckFile(session.AppDir, page), db::DbError);
}

TEST_F(DocumentArchiveTest, TheDat3CalculationIsFiledUnderItsPathInTheWorkFolder)
{
    // The export folder holds a "pdf" subfolder with two calculation PDFs whose names differ in
    // case and number.
    const QString exportFolder = docs.mkdir(QStringLiteral("Export"));
    docs.mkdir(QStringLiteral("Export/pdf"));
    writePdf(docs.at(QStringLiteral("Export/pdf/calculation_2.pdf")), {QSizeF(210, 297)});
    writePdf(docs.at(QStringLiteral("Export/pdf/Calculation_1.pdf")), {QSizeF(210, 297), QSizeF(210, 297)});
    // The pages are filed for report GA000002 under the given category, without going through a
    // session report.
    const AddResult result = photos::ImportCalculationPdfPages(session, converter, dialogs, exportFolder,
                                                               QStringLiteral("GA000002"),
                                                               QStringLiteral("SD3-Reparaturkalkulation"));
    // Only the two pages of "Calculation_1.pdf" are stored; "calculation_2.pdf" is not taken.
    EXPECT_EQ(result.stored, 2);
    const QString work = converter.workFolder + u'/';
    // Page paths point into the converter's work folder, not the export folder. The rows go into
    // picture database 1.
    EXPECT_EQ(pageNames(QString(), 1),
              QStringList({work + QStringLiteral("Calculation1pdf-001.jpg|GA000002SD3-Reparaturkalkulation|GA000002DOC|jpg"),
                           work + QStringLiteral("Calculation1pdf-002.jpg|GA000002SD3-Reparaturkalkulation|GA000002DOC|jpg")}));
    // An export without the folder files nothing.
    EXPECT_EQ(photos::ImportCalculationPdfPages(session, converter, dialogs, docs.mkdir(QStringLiteral("leer")),
                                                QStringLiteral("GA000002"), QStringLiteral("SD3-Reparaturkalkulation"))
                  .stored,
              0);
}

// Each conversion works in a folder of its own, so a page lying in the shared
// folder (from an older version or another workstation) is never taken.
TEST_F(DocumentArchiveTest, TheConverterKeepsTheListAndSignalsLastInAFolderOfItsOwn)
{
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(100, 100)});
    // A page and a finished signal left in the shared folder must not be mistaken for this
    // conversion's output.
    work.write(QStringLiteral("PDFPIC/alt-001.jpg"), "old page");
    work.write(QStringLiteral("PDFPIC/finished.txt"), "OK\n");
    QString own;
    {
        // The arguments are the source PDF, the name for its copy in the conversion folder
        // ("apdf.pdf") and the name shown in messages ("a.pdf").
        const photos::ConvertedPages converted = photos::ConvertPdfToImages(
            converter, docs.at(QStringLiteral("a.pdf")), QStringLiteral("apdf.pdf"), QStringLiteral("a.pdf"), dialogs);
        // `converted` owns its folder until the block's end, where it is destroyed.
        own = converted.folder();
        // A name of the program's own, which says whose the folder is.
        EXPECT_TRUE(own.startsWith(converter.workFolder + QStringLiteral("/.zav-temp~"))) << own.toStdString();
        // The folder name starts with ".zav-temp~" and contains "~Umwandlung-.tmp".
        EXPECT_TRUE(own.contains(QStringLiteral("~Umwandlung-.tmp"))) << own.toStdString();
        // Only the page written in the conversion's own folder is listed; "alt-001.jpg" is not.
        EXPECT_EQ(converted.pages(), QStringList({own + QStringLiteral("/apdf-001.jpg")}));
        QFile list(own + QStringLiteral("/PdfList.txt"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        // The list the converter reads names the copy, ending in CR LF.
        EXPECT_EQ(list.readAll(), QByteArray("apdf.pdf\r\n"));
        const QFileInfo finished(own + QStringLiteral("/finished.txt"));
        const QFileInfo page(converted.pages().first());
        // finished.txt is no older than the page, so it is written last.
        EXPECT_GE(finished.lastModified(), page.lastModified());
    }
    // The conversion's folder goes with its pages; the shared folder is left as it was.
    EXPECT_FALSE(QFileInfo::exists(own));
    // The old files in the shared folder are left untouched.
    EXPECT_EQ(QDir(converter.workFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"alt-001.jpg", "finished.txt"}));
}

TEST_F(DocumentArchiveTest, AConverterThatTakesTooLongIsStoppedAndNothingTaken)
{
    // A converter that writes a page and then hangs.
    convertWithScript("slow.sh", "echo x > \"$1/apdf-001.jpg\"\nexec sleep 30\n");
    // The converter's end is never reached, so the limit must stop it and report that nothing was
    // saved.
    dialogs.expectMessage(QStringLiteral("Die Umwandlung von \"a.pdf\" in Bilder dauert zu lange und wurde abgebrochen. "
                                         "Es wurde nichts gespeichert."),
                          QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
    QElapsedTimer clock;
    clock.start();
    // A limit of 300 ms. The page already written must not be returned.
    EXPECT_TRUE(photos::ConvertPdfToImages(converter, docs.at(QStringLiteral("a.pdf")), QStringLiteral("apdf.pdf"),
                                           QStringLiteral("a.pdf"), dialogs, 300)
                    .isEmpty());
    // 300 ms and 2 s for the page written.
    EXPECT_GE(clock.elapsed(), 2300);
    // Far below the script's 30-second sleep, so the converter was stopped rather than waited for.
    EXPECT_LT(clock.elapsed(), 10000);
    // The stopped conversion's folder is removed too.
    EXPECT_TRUE(QDir(converter.workFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The window's events are handled while the converter runs; when they take
// note of its end first, the conversion still ends then with its pages.
TEST_F(DocumentArchiveTest, AConverterWhoseEndTheEventLoopHearsFirstIsNotWaitedForUntilTheLimit)
{
    // The script finishes normally after about 0.4 s, with a page and the finished signal.
    convertWithScript("quick.sh", "sleep 0.4\necho x > \"$1/apdf-001.jpg\"\necho OK > \"$1/finished.txt\"\n");
    // Something of the window's own that handles events for a while (a progress box, say).
    QTimer::singleShot(0, [] {
        // Started through a zero timer, this loop runs from the event handling inside
        // ConvertPdfToImages. For 1.5 s it processes events itself, so it may receive the
        // converter's end before the conversion code does.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 1500) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    });
    QElapsedTimer clock;
    clock.start();
    const photos::ConvertedPages converted = photos::ConvertPdfToImages(
        converter, docs.at(QStringLiteral("a.pdf")), QStringLiteral("apdf.pdf"), QStringLiteral("a.pdf"), dialogs, 30000);
    // The page is still returned when the loop above received the converter's end first.
    EXPECT_EQ(converted.pages().size(), 1);
    // Well before the limit, however loaded the machine.
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(DocumentArchiveTest, PageListTakesOnlyJpgAndJpgInNameOrder)
{
    // Candidates differ in extension case, include a ".jpeg" and the converter's two text files.
    for (const char* name : {"b-002.jpg", "b-001.JPG", "a.Jpg", "c.jpeg", "PdfList.txt", "finished.txt"})
        work.write(QStringLiteral("PDFPIC/") + QString::fromLatin1(name), "x");
    // A folder named like a JPEG must not be listed.
    work.mkdir(QStringLiteral("PDFPIC/sub.jpg"));
    // Only the two numbered pages come back, sorted by name. "a.Jpg", "c.jpeg", the text files and
    // the folder are all left out.
    EXPECT_EQ(photos::ListJpgFiles(converter.workFolder), QStringList({"b-001.JPG", "b-002.jpg"}));
}

// A work folder that a killed program left behind goes after a day; a younger
// one may belong to a conversion still running elsewhere.
TEST_F(DocumentArchiveTest, LeftOverConversionFoldersGoAfterADay)
{
    work.write(QStringLiteral("PDFPIC/Umwandlung-alt/x-001.jpg"), "x");
    work.write(QStringLiteral("PDFPIC/Umwandlung-neu/x-001.jpg"), "x");
    const QString old = converter.workFolder + QStringLiteral("/Umwandlung-alt");
    // For utimes, the first entry is the access time and the second the modification time; both
    // are set two days back.
    const timeval twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(old).constData(), twoDaysAgo), 0);
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(100, 100)});
    // The add's own conversion runs while both left-over folders lie in the work folder.
    EXPECT_EQ(add(docs.at(QStringLiteral("a.pdf"))).stored, 1);
    // Only the two-day-old folder was removed. The young one stays, and the add's own conversion
    // folder is gone as well.
    EXPECT_EQ(QDir(converter.workFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"Umwandlung-neu"}));
}

// Two workstations adding documents to two reports at once, with the shared work folder.
class TwoProgramsArchive : public ::testing::Test {
protected:
    TwoProgramsArchive()
    {
        // Both reports exist in the main database before either helper program starts.
        db::Database(base.mainDb())
            .exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001'), ('GA000002')"));
        workFolder = work.mkdir(QStringLiteral("PDFPIC"));
    }

    QStringList arguments(const QString& program, const QString& report, const QString& pdf) const
    {
        // The order matches the helper's arguments: database, converter, work folder, report, PDF.
        return {base.mainDb(), program, workFolder, report, pdf};
    }

    // "Ganummer|file name" of every stored page, in the order stored.
    QStringList storedPages()
    {
        db::Database db(base.mainDb());
        // Ganummer tells the report; the file name is enough to name the page.
        QSqlQuery q = db.exec(QStringLiteral("SELECT Ganummer, Bildbeschriftung1 FROM tblBilderBLOB2k ORDER BY rowid"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u'|' + QFileInfo(q.value(1).toString()).fileName();
        return rows;
    }

    // Builds the expected rows, for example ("GA000001DOC", "sechspdf", 2) gives
    // "GA000001DOC|sechspdf-001.jpg" and "GA000001DOC|sechspdf-002.jpg".
    static QStringList pages(const char* key, const char* stem, int count)
    {
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << QStringLiteral("%1|%2-%3.jpg").arg(QString::fromLatin1(key), QString::fromLatin1(stem))
                        .arg(i, 3, 10, QLatin1Char('0'));
        return rows;
    }

    TempBase base;
    Folder work;
    Folder docs;
    QString workFolder;
};

TEST_F(TwoProgramsArchive, EachReportHoldsExactlyItsOwnPages)
{
    const QString six = docs.at(QStringLiteral("sechs.pdf"));
    const QString three = docs.at(QStringLiteral("drei.pdf"));
    writePdf(six, QList<QSizeF>(6, QSizeF(210, 297)));
    writePdf(three, QList<QSizeF>(3, QSizeF(100, 100)));
    // Each program prints the number of pages it stored: six for GA000001, three for GA000002.
    const auto lines = RunTwoAtOnce(QStringLiteral(ZAV_ADDPDF_EXE),
                                    arguments(QStringLiteral(ZAV_PDF2IMAGE), QStringLiteral("GA000001"), six),
                                    arguments(QStringLiteral(ZAV_PDF2IMAGE), QStringLiteral("GA000002"), three));
    EXPECT_EQ(lines[0], QList<QByteArray>{"6"});
    EXPECT_EQ(lines[1], QList<QByteArray>{"3"});
    QStringList stored = storedPages();
    // The two programs store in no fixed order, so the rows are compared sorted; GA000001's rows
    // sort before GA000002's.
    stored.sort();
    EXPECT_EQ(stored, pages("GA000001DOC", "sechspdf", 6) + pages("GA000002DOC", "dreipdf", 3));
    // Neither conversion leaves anything in the shared work folder.
    EXPECT_TRUE(QDir(workFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A program killed while its converter runs takes the converter with it, and
// the pages written so far reach no later add.
TEST_F(TwoProgramsArchive, AKilledProgramLeavesNoConverterAndNoPages)
{
    // The script writes a page, then writes its PID into the folder above "$1", the shared work
    // folder. `exec` makes sleep keep that PID, so the recorded number is the running converter's.
    const QString slow = work.write(QStringLiteral("slow.sh"), "#!/bin/sh\n"
                                                               "printf x > \"$1/apdf-001.jpg\"\n"
                                                               "echo $$ > \"$1/../converter.pid\"\n"
                                                               "exec sleep 60\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writePdf(docs.at(QStringLiteral("a.pdf")), {QSizeF(100, 100)});
    writePdf(docs.at(QStringLiteral("b.pdf")), {QSizeF(100, 100), QSizeF(100, 100)});

    QProcess killed;
    killed.start(QStringLiteral(ZAV_ADDPDF_EXE), arguments(slow, QStringLiteral("GA000001"), docs.at(QStringLiteral("a.pdf"))));
    ASSERT_TRUE(killed.waitForStarted(10000));
    // Waits for the helper's "ready" line before telling it to go.
    while (!killed.canReadLine())
        ASSERT_TRUE(killed.waitForReadyRead(20000)) << killed.readAllStandardError().toStdString();
    killed.write("go\n");
    ASSERT_TRUE(killed.waitForBytesWritten(5000));
    const QString pidFile = workFolder + QStringLiteral("/converter.pid");
    // Polls up to 200 x 50 ms, 10 s, until the script has written its PID.
    for (int i = 0; i < 200 && QFileInfo(pidFile).size() == 0; ++i)
        QThread::msleep(50);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pid = file.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // Only the helper program is killed; the test then checks that the converter went with it.
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));

    // Gone, or a zombie waiting for its new parent to collect it.
    const auto running = [&pid] {
        // A process counts as gone when /proc has no entry for it. Otherwise its state letter
        // follows ") " after the last ')', which allows for a command name containing ')'.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
    };
    // Polls up to 100 x 50 ms, 5 s, for the converter to end.
    for (int i = 0; i < 100 && running(); ++i)
        QThread::msleep(50);
    EXPECT_FALSE(running()) << "converter " << pid.constData() << " still runs";

    // Both programs add "b.pdf", one for each report, while the killed program's page
    // "apdf-001.jpg" may still lie in its folder.
    const auto lines = RunTwoAtOnce(QStringLiteral(ZAV_ADDPDF_EXE),
                                    arguments(QStringLiteral(ZAV_PDF2IMAGE), QStringLiteral("GA000002"),
                                              docs.at(QStringLiteral("b.pdf"))),
                                    arguments(QStringLiteral(ZAV_PDF2IMAGE), QStringLiteral("GA000001"),
                                              docs.at(QStringLiteral("b.pdf"))));
    EXPECT_EQ(lines[0], QList<QByteArray>{"2"});
    QStringList stored = storedPages();
    stored.sort();
    // Each report holds just b.pdf's two pages; no "apdf" page from the killed conversion was
    // taken.
    EXPECT_EQ(stored, pages("GA000001DOC", "bpdf", 2) + pages("GA000002DOC", "bpdf", 2));
}

}  // namespace
}  // namespace zav::test
