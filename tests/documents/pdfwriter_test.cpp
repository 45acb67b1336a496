/*
 * Tests the PDF writer. WritePdfTextBlock places, aligns and wraps text blocks on an A4 page set
 * up by NewPdfPage, empty fields carry on the previous block's font, alignment and leading, and
 * bad input is rejected. PlacePdfImage and PdfTestPage are tested too, with PdfTestPage's
 * overwrite and save-as dialogs. A PdfWriterState carries the document and the current top from
 * block to block, so blocks are written in order after NewPdfPage. Each test reads the saved file
 * back with poppler tools to measure where words and images landed.
 */
#include "documents/pdfwriter.h"

#include "core/session.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/pdfreadback.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zav::documents;
using zav::pdf::PdfError;
using zav::test::PdfPageText;
using zav::test::PdfWord;

namespace {

// Helvetica's box as the two programs use it: libharu sets a box's first
// baseline the font's bounding-box top (931/1000 of the size) below the box's
// top; poppler draws a word's box from 718/1000 above to 207/1000 below the baseline.
constexpr double kBoxTopToBaseline = 0.931;
constexpr double kDescent = 0.207;
// A4 in points, which poppler reports as the page size.
constexpr double kA4Height = 841.89;
constexpr double kA4Width = 595.276;

// Builds a block with just the fields these tests vary. Error messages quote the name
// Textbaustein1, and an empty font, an empty alignment and a leading of 0 keep what the block
// before used.
TextBausteinAttribute block(const QString& text, int size, const QString& justierung = {},
                            const QString& schriftart = {}, int zeilenabstand = 0)
{
    TextBausteinAttribute b;
    b.text = text;
    b.name = QStringLiteral("Textbaustein1");
    b.Schriftart = schriftart;
    b.Justierung = justierung;
    b.Schriftgrad = size;
    b.Zeilenabstand = zeilenabstand;
    return b;
}

// Baseline of a Helvetica word in PDF coordinates (from the page's bottom).
double baseline(const PdfWord& word, double size) { return kA4Height - word.yMax + kDescent * size; }

// Returns a pointer into page.words, so the page must outlive it; the first word with that text
// wins, and nullptr means none matched.
const PdfWord* findWord(const PdfPageText& page, const QString& text)
{
    for (const PdfWord& w : page.words)
        if (w.text == text)
            return &w;
    return nullptr;
}

class PdfWriter : public ::testing::Test {
protected:
    // Saves the state's document and reads its one page back.
    PdfPageText saveAndRead(PdfWriterState& state)
    {
        // The pages are read back from the saved file, so the checks see what any reader of the
        // file sees.
        state.document->save(path);
        const QList<PdfPageText> pages = zav::test::readPdfWords(path);
        EXPECT_EQ(pages.size(), 1);
        // value(0) gives an empty page when none was read, after the EXPECT above has already
        // reported it.
        return pages.value(0);
    }

    // The folder is removed with the fixture, so each test starts without block.pdf.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("block.pdf"));
};

// A margin of 25 puts the first word 25 points in from the left and the first box top 25 points
// below the page top. The next block's box top then lies 30 points below the last baseline of the
// block before.
TEST_F(PdfWriter, TwoSize10BlocksLieThirtyPointsBelowTheLastBaselineOfTheOther)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Erste Zeile\nletzte Zeile"), 10)));
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Zweiter"), 10)));
    const PdfPageText page = saveAndRead(state);
    EXPECT_NEAR(page.width, kA4Width, 0.01);
    EXPECT_NEAR(page.height, kA4Height, 0.01);

    const PdfWord* first = findWord(page, QStringLiteral("Erste"));
    const PdfWord* last = findWord(page, QStringLiteral("letzte"));
    const PdfWord* second = findWord(page, QStringLiteral("Zweiter"));
    ASSERT_TRUE(first && last && second) << joinedWords(page).toStdString();
    EXPECT_NEAR(first->xMin, 25, 0.01);
    // The first box's top is 25 points below the page's top edge.
    EXPECT_NEAR(baseline(*first, 10) + kBoxTopToBaseline * 10, kA4Height - 25, 0.01);
    const double secondBoxTop = baseline(*second, 10) + kBoxTopToBaseline * 10;
    // The 30-point gap is measured from the last line's baseline, not from the bottom of its box.
    EXPECT_NEAR(baseline(*last, 10) - secondBoxTop, 30, 0.01);
}

// A known alignment word sets the alignment, and an empty or unknown word keeps the previous one;
// a new page starts left-aligned. Words are matched with case, so capitalised forms count as
// unknown.
TEST_F(PdfWriter, AlignmentWordsSetTheAlignmentAndOtherWordsKeepIt)
{
    struct Case {
        const char* word;  // Justierung of the block
        const char* text;  // one word, found again on the page
        char expected;     // 'L', 'R' or 'C'
    } cases[] = {
        {"mittig", "Eins", 'L'},  // an unknown word on a new page: left
        {"rechtsbündig", "Zwei", 'R'},
        {"", "Drei", 'R'},  // empty: as the block before
        {"zentriert", "Vier", 'C'},
        {"Zentriert", "Fünf", 'C'},  // compared with case: unknown
        {"linksbündig", "Sechs", 'L'},
        {"Rechtsbündig", "Sieben", 'L'},
    };
    PdfWriterState state;
    NewPdfPage(state, 40);
    for (const Case& c : cases)
        EXPECT_TRUE(WritePdfTextBlock(state, block(QString::fromUtf8(c.text), 12, QString::fromUtf8(c.word))));
    const PdfPageText page = saveAndRead(state);

    // The left edge is the margin passed to NewPdfPage, while the right edge is 25 points from the
    // page edge whatever that margin is.
    const double left = 40;
    const double right = kA4Width - 25;
    for (const Case& c : cases) {
        const PdfWord* w = findWord(page, QString::fromUtf8(c.text));
        ASSERT_TRUE(w) << c.text;
        if (c.expected == 'L') {
            EXPECT_NEAR(w->xMin, left, 0.01) << c.text;
        } else if (c.expected == 'R') {
            EXPECT_NEAR(w->xMax, right, 0.01) << c.text;
        } else {
            // Centred means centred between those two edges, here (40 + 570.276) / 2 = 305.138.
            EXPECT_NEAR((w->xMin + w->xMax) / 2, (left + right) / 2, 0.01) << c.text;
        }
    }
}

// The alignment "block" stretches every wrapped line but the last to the full width between the
// margins.
TEST_F(PdfWriter, BlockAlignmentJustifiesAllButTheLastLine)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QStringLiteral("Schaden%1 ").arg(i);
    text += QStringLiteral("Ende");
    EXPECT_TRUE(WritePdfTextBlock(state, block(text, 11, QStringLiteral("block"))));
    const PdfPageText page = saveAndRead(state);

    // Words of one line share their box's top; the first line runs from margin to margin.
    const double firstTop = page.words.first().yMin;
    // The first line is every word sharing the first word's top, and the right edge of the last of
    // them is the line's end.
    double firstLineEnd = 0;
    for (const PdfWord& w : page.words)
        if (qAbs(w.yMin - firstTop) < 0.01)
            firstLineEnd = w.xMax;
    EXPECT_NEAR(page.words.first().xMin, 25, 0.01);
    EXPECT_NEAR(firstLineEnd, kA4Width - 25, 0.5);
    const PdfWord* end = findWord(page, QStringLiteral("Ende"));
    ASSERT_TRUE(end);
    // The last line is left at its natural length, well short of the right margin.
    EXPECT_LT(end->xMax, kA4Width - 100);  // the last line stays short
}

// A block with an empty font and a leading of 0 carries on with the previous block's Times-Roman
// and 20-point leading, which shows as the distance between its own two lines.
TEST_F(PdfWriter, EmptyFontAndLeadingKeepThoseOfTheBlockBefore)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    EXPECT_TRUE(WritePdfTextBlock(
        state, block(QStringLiteral("Alpha\nBeta"), 10, {}, QStringLiteral("Times-Roman"), 20)));
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Gamma\nDelta"), 10)));
    const PdfPageText page = saveAndRead(state);

    const PdfWord* gamma = findWord(page, QStringLiteral("Gamma"));
    const PdfWord* delta = findWord(page, QStringLiteral("Delta"));
    ASSERT_TRUE(gamma && delta);
    EXPECT_NEAR(delta->yMax - gamma->yMax, 20, 0.01);
    // Only Times-Roman is used on the page, so the second block kept it.
    const QString fonts = zav::test::popplerOutput(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("Times-Roman"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("Helvetica"))) << fonts.toStdString();
}

// A block that runs past the lower margin is drawn up to the last line that fits, and the call
// returns false. A later block on the full page is not drawn, also returns false, and no second
// page is added.
TEST_F(PdfWriter, TextBelowTheLowerMarginIsCutAndReported)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    QString text;
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("Zeile%1\n").arg(i);
    EXPECT_FALSE(WritePdfTextBlock(state, block(text, 10)));
    EXPECT_FALSE(WritePdfTextBlock(state, block(QStringLiteral("Danach"), 8)));
    const PdfPageText page = saveAndRead(state);  // one page, no second one

    ASSERT_FALSE(page.words.isEmpty());
    for (const PdfWord& w : page.words)
        EXPECT_GE(kA4Height - w.yMax, 25 - 0.01) << w.text.toStdString();  // nothing below the margin
    // 1.156 × 10 points per line between 816.89 and 25 points: 68 lines.
    EXPECT_EQ(page.words.last().text, QStringLiteral("Zeile68"));
    EXPECT_FALSE(findWord(page, QStringLiteral("Danach")));
    EXPECT_EQ(zav::test::readPdfWords(path).size(), 1);
}

// PlacePdfImage takes the x and y of the image's lower left corner in points from the page's lower
// left, at one point per pixel.
TEST_F(PdfWriter, APngOf200By100PixelsCovers200By100Points)
{
    const QString png = dir.filePath(QStringLiteral("rot.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));

    PdfWriterState state;
    NewPdfPage(state, 25);
    PlacePdfImage(state, png, 20, 300);
    state.document->save(path);

    // pdfimages: 200 × 100 pixels at 72 pixels per inch, one per point.
    const QStringList list = zav::test::popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                 .split(u'\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two header lines and then one line per image, so three lines mean one
    // image. Columns 3 and 4 hold width and height, and columns 12 and 13 hold x and y ppi.
    ASSERT_EQ(list.size(), 3) << list.join(u'\n').toStdString();
    const QStringList columns = list[2].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(columns.mid(3, 2), (QStringList{QStringLiteral("200"), QStringLiteral("100")}));
    EXPECT_EQ(columns.mid(12, 2), (QStringList{QStringLiteral("72"), QStringLiteral("72")}));

    // Rendered at 72 dpi, the red area starts at (20, 300) from the bottom left.
    const QString prefix = dir.filePath(QStringLiteral("seite"));
    zav::test::popplerOutput(QStringLiteral("pdftoppm"),
                             {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                              QStringLiteral("-singlefile"), path, prefix});
    const QImage rendered(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(rendered.isNull());
    // Bounding box of clearly red pixels on the rendered page, whose rows count from the top.
    int minX = rendered.width(), maxX = -1, minY = rendered.height(), maxY = -1;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x) {
            const QColor c = rendered.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    EXPECT_EQ(minX, 20);
    EXPECT_NEAR(maxX - minX + 1, 200, 1);
    // rendered.height() − (maxY + 1) turns the lowest red row into a distance from the bottom
    // edge: an image placed at y = 300 ends 300 pixels above it at 72 dpi.
    EXPECT_NEAR(rendered.height() - (maxY + 1), 300, 1);
    EXPECT_NEAR(maxY - minY + 1, 100, 1);
}

// The text is written in Windows-1252, which holds umlauts, ß, the euro sign and German quotation
// marks, so all of them come back unchanged.
TEST_F(PdfWriter, GermanCharactersAndTheEuroSignSurvive)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Herr Müller, Straße 5: 1.250,00 € „netto“"), 10)));
    const PdfPageText page = saveAndRead(state);
    EXPECT_EQ(joinedWords(page), QStringLiteral("Herr Müller, Straße 5: 1.250,00 € „netto“"));
}

// The PdfError names the block when it has a name, and the first character Windows-1252 lacks,
// with its code point. A character beyond the Basic Multilingual Plane is reported whole, as
// U+1F697, and a control character only by its code.
TEST_F(PdfWriter, ACharacterOutsideWindows1252IsAnErrorNamingIt)
{
    struct Case {
        QString text;
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("Schaden → Heck"), QStringLiteral("Textbaustein4"),
         QStringLiteral("Der Text von „Textbaustein4“ enthält das Zeichen „→“ (U+2192), das im PDF nicht geschrieben "
                        "werden kann: Die PDF-Schrift kennt nur die Zeichen von Windows-1252.")},
        {QStringLiteral("Gutachten ✓ erledigt 🚗"), QString(),
         QStringLiteral("Der Text enthält das Zeichen „✓“ (U+2713), das im PDF nicht geschrieben werden kann: "
                        "Die PDF-Schrift kennt nur die Zeichen von Windows-1252.")},
        {QStringLiteral("Auto 🚗"), QStringLiteral("Textbaustein2"),
         QStringLiteral("Der Text von „Textbaustein2“ enthält das Zeichen „🚗“ (U+1F697), das im PDF nicht "
                        "geschrieben werden kann: Die PDF-Schrift kennt nur die Zeichen von Windows-1252.")},
        {QStringLiteral("a\u0085b"), QStringLiteral("Textbaustein3"),
         QStringLiteral("Der Text von „Textbaustein3“ enthält das Steuerzeichen U+0085, das im PDF nicht geschrieben "
                        "werden kann: Die PDF-Schrift kennt nur die Zeichen von Windows-1252.")},
    };
    for (const Case& c : cases) {
        // Each case starts a new document and page.
        PdfWriterState state;
        NewPdfPage(state, 25);
        TextBausteinAttribute b = block(c.text, 10);
        b.name = c.name;
        try {
            WritePdfTextBlock(state, b);
            ADD_FAILURE() << "no error for " << c.text.toStdString();
        } catch (const PdfError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// How a document builder uses the writer: the first error ends it before the save.
void writeDocument(const QString& path, const QList<TextBausteinAttribute>& blocks)
{
    // The save is reached only if every block was written, so a throw leaves no file at path.
    PdfWriterState state;
    NewPdfPage(state, 25);
    for (const TextBausteinAttribute& b : blocks)
        WritePdfTextBlock(state, b);
    state.document->save(path);
}

// Font sizes outside 1 to 300, an unknown font name and a negative leading are errors even after a
// valid block. The font error comes from the PDF library with its error code and, unlike the
// others, names no block.
TEST_F(PdfWriter, AnInvalidBlockIsAnErrorAndWritesNoFile)
{
    struct Case {
        TextBausteinAttribute bad;
        QString message;
    } cases[] = {
        {block(QStringLiteral("Text"), 0),
         QStringLiteral("Die Schriftgröße 0 von „Textbaustein1“ ist ungültig: erlaubt sind 1 bis 300 Punkt.")},
        {block(QStringLiteral("Text"), -4),
         QStringLiteral("Die Schriftgröße -4 von „Textbaustein1“ ist ungültig: erlaubt sind 1 bis 300 Punkt.")},
        {block(QStringLiteral("Text"), 301),
         QStringLiteral("Die Schriftgröße 301 von „Textbaustein1“ ist ungültig: erlaubt sind 1 bis 300 Punkt.")},
        {block(QStringLiteral("Text"), 10, {}, QStringLiteral("Arial")),
         QStringLiteral("Die Schriftart „Arial“ lässt sich nicht verwenden: die Schriftart ist unbekannt "
                        "(PDF-Fehler 0x102F, Detail 0).")},
        {block(QStringLiteral("Text"), 10, {}, {}, -2),
         QStringLiteral("Der Zeilenabstand -2 von „Textbaustein1“ ist ungültig: er darf nicht negativ sein.")},
    };
    for (const Case& c : cases) {
        // Every case aims at the same file name, so each check after a case also proves that no
        // earlier case left the file.
        const QString target = dir.filePath(QStringLiteral("fehler.pdf"));
        try {
            writeDocument(target, {block(QStringLiteral("Davor"), 10), c.bad});
            ADD_FAILURE() << "no error for " << c.message.toStdString();
        } catch (const PdfError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_FALSE(QFile::exists(target));
    }
    // The limits themselves are valid sizes.
    writeDocument(path, {block(QStringLiteral("Klein"), 1), block(QStringLiteral("Groß"), 300)});
    EXPECT_TRUE(QFile::exists(path));
}

// A block with no text draws nothing and leaves state.top where it was. The next block therefore
// sits as if the empty one were absent: at size 10 the two baselines lie 30 + 9.31 = 39.31 points
// apart.
TEST_F(PdfWriter, AnEmptyBlockSetsNothingAndKeepsThePlace)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Oben"), 10)));
    const float top = state.top;
    EXPECT_TRUE(WritePdfTextBlock(state, block(QString(), 10)));
    EXPECT_EQ(state.top, top);
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Unten"), 10)));
    const PdfPageText page = saveAndRead(state);
    const PdfWord* oben = findWord(page, QStringLiteral("Oben"));
    const PdfWord* unten = findWord(page, QStringLiteral("Unten"));
    ASSERT_TRUE(oben && unten);
    EXPECT_NEAR(baseline(*oben, 10) - baseline(*unten, 10), 30 + kBoxTopToBaseline * 10, 0.01);
}

TEST_F(PdfWriter, WindowsLineEndsBreakALineOnce)
{
    PdfWriterState state;
    NewPdfPage(state, 25);
    // \r\n counts as one break and a lone \r as another, which gives three lines and no empty one.
    EXPECT_TRUE(WritePdfTextBlock(state, block(QStringLiteral("Eins\r\nZwei\rDrei"), 10)));
    const PdfPageText page = saveAndRead(state);
    ASSERT_EQ(page.words.size(), 3);
    EXPECT_NEAR(page.words[1].yMax - page.words[0].yMax, 11.56, 0.01);  // the font's height at size 10
    EXPECT_NEAR(page.words[2].yMax - page.words[1].yMax, 11.56, 0.01);
}

// A fresh base folder with one report, its print folder and a logo.
struct ReportBase {
    // Points the session at a fresh temporary base, adds report 24-0815 with invoice number
    // 240131101, and makes the Druck and template folders. The logo is saved under a .jpg name, so
    // QImage writes it as JPEG.
    ReportBase()
    {
        session.SetDatabaseFolder(base.dbDir());
        session.BaseDir = base.root();
        session.AppDir = base.root();
        session.ConnectDatabase();
        zav::db::Table& report = session.table(zav::db::kReports);
        report.append();
        report.setValue(QStringLiteral("GutachtenNr"), QStringLiteral("24-0815"));
        report.setValue(QStringLiteral("Rechnungsnummer"), 240131101);
        report.post();
        QDir(base.root()).mkpath(QStringLiteral("Druck"));
        QDir(base.root()).mkpath(QStringLiteral("template"));
        QImage picture(120, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(logo());
    }

    // A path in the Druck folder; with no name it is the folder itself.
    QString druck(const QString& name = {}) const
    {
        return QDir(base.root()).filePath(QStringLiteral("Druck/") + name);
    }
    QString logo() const { return QDir(base.root()).filePath(QStringLiteral("template/logo.jpg")); }
    // The name PdfTestPage uses by default: report number, "Rng" and invoice number.
    QString target() const { return druck(QStringLiteral("24-0815-Rng-240131101.pdf")); }

    // Members are built in declaration order, so dialogs and progress exist before the session
    // that takes them.
    zav::test::TempBase base;
    zav::test::ScriptedDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session{dialogs, progress};
};

// An empty array when the file can't be opened.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Texts of the overwrite question and of the save dialog that the scripted dialogs expect.
const QString kOverwrite = QStringLiteral("Datei existiert bereits. Wollen Sie die Datei überschreiben ?");
const QString kChooseName = QStringLiteral("PDF-Datei speichern unter");

// The test page lands at the default name and holds an address line, an amount with the euro sign
// and the logo, which stays a JPEG at its pixel size. The print folder holds nothing else.
TEST(PdfTestDocument, IsSavedUnderReportAndInvoiceNumber)
{
    ReportBase r;
    EXPECT_EQ(PdfTestPage(r.session), r.target());
    const QList<PdfPageText> pages = zav::test::readPdfWords(r.target());
    ASSERT_EQ(pages.size(), 1);
    const QString text = joinedWords(pages[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("Hauptstraße"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3.450,00 €"))) << text.toStdString();
    // Between text objects the library's text position is its origin.
    EXPECT_TRUE(text.contains(QStringLiteral("0/0"))) << text.toStdString();
    const QStringList images =
        zav::test::popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), r.target()})
            .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(images.size(), 3);  // two heading lines and the logo
    // The JPEG logo at its pixel size, kept a JPEG.
    const QStringList logo = images[2].split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(logo.mid(3, 2), (QStringList{QStringLiteral("120"), QStringLiteral("40")}));
    EXPECT_EQ(logo.value(8), QStringLiteral("jpeg"));
    EXPECT_EQ(QDir(r.druck()).entryList(QDir::Files), QStringList{QStringLiteral("24-0815-Rng-240131101.pdf")});
}

// An existing target brings up the overwrite question, with the path in native separators; Yes
// replaces the old content with a PDF.
TEST(PdfTestDocument, AnExistingFileIsReplacedAfterYes)
{
    ReportBase r;
    zav::test::WriteFile(r.target(), "alt");
    r.dialogs.expectMessage(QDir::toNativeSeparators(r.target()), kOverwrite, zav::ui::Buttons::YesNo,
                            zav::ui::Answer::Yes);
    EXPECT_EQ(PdfTestPage(r.session), r.target());
    EXPECT_TRUE(contents(r.target()).startsWith("%PDF-"));
}

// No opens the save dialog. An empty choice returns an empty path and writes nothing, while
// another name gets the PDF. Both times the old file keeps its content.
TEST(PdfTestDocument, NoLetsTheUserChooseAnotherNameAndCancelWritesNothing)
{
    ReportBase r;
    zav::test::WriteFile(r.target(), "alt");
    r.dialogs.expectMessage(QDir::toNativeSeparators(r.target()), kOverwrite, zav::ui::Buttons::YesNo,
                            zav::ui::Answer::No);
    r.dialogs.expectFile(kChooseName, QString());
    EXPECT_EQ(PdfTestPage(r.session), QString());
    EXPECT_EQ(contents(r.target()), "alt");
    r.dialogs.verify();

    const QString other = r.druck(QStringLiteral("anders.pdf"));
    r.dialogs.expectMessage(QDir::toNativeSeparators(r.target()), kOverwrite, zav::ui::Buttons::YesNo,
                            zav::ui::Answer::No);
    r.dialogs.expectFile(kChooseName, other);
    EXPECT_EQ(PdfTestPage(r.session), other);
    EXPECT_EQ(contents(r.target()), "alt");
    EXPECT_TRUE(contents(other).startsWith("%PDF-"));
}

// What DruckTest1 and the receipt print make of a result: only "1" (the library made no document) is told.
TEST(PdfTestDocument, OnlyADocumentTheLibraryCouldNotCreateIsReported)
{
    ReportBase r;
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("1"), true}, {QString(), false}, {r.target(), false}};
    // An empty result, which a cancelled save gives, is not reported as an error.
    for (const auto& [result, reported] : cases) {
        SCOPED_TRACE(result.toStdString());
        if (reported)
            r.dialogs.expectError(QStringLiteral("Das PDF-Dokument konnte nicht erzeugt werden."));
        EXPECT_EQ(ReportPdfNotMade(r.session, result), reported);
        r.dialogs.verify();
    }
}

// Each failure throws a std::exception whose what() is the German message, with paths in native
// separators, and leaves no PDF in the Druck folder or the base folder.
TEST(PdfTestDocument, FailuresEndItWithoutAFile)
{
    struct Case {
        const char* what;
        std::function<void(ReportBase&)> arrange;
        std::function<QString(const ReportBase&)> message;
    };
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    const Case cases[] = {
        {"no print folder", [](ReportBase& r) { QDir(r.druck()).removeRecursively(); },
         [&](const ReportBase& r) {
             return QStringLiteral("Die PDF-Datei „%1“ lässt sich nicht schreiben: den Ordner „%2“ gibt es nicht.")
                 .arg(native(r.target()), native(QDir(r.base.root()).filePath(QStringLiteral("Druck"))));
         }},
        {"no logo", [](ReportBase& r) { QFile::remove(r.logo()); },
         [&](const ReportBase& r) {
             return QStringLiteral("Das Bild „%1“ lässt sich nicht ins PDF setzen: die Datei gibt es nicht.")
                 .arg(native(r.logo()));
         }},
        {"logo neither PNG nor JPEG", [](ReportBase& r) { zav::test::WriteFile(r.logo(), "GIF89a kein Bild"); },
         [&](const ReportBase& r) {
             return QStringLiteral("Das Bild „%1“ lässt sich nicht ins PDF setzen: die Datei ist weder ein PNG- noch "
                                   "ein JPEG-Bild.")
                 .arg(native(r.logo()));
         }},
        {"logo cut short",
         [](ReportBase& r) {
             // Keeping only the first 120 bytes leaves a file that starts like a JPEG but can't be
             // read.
             QFile f(r.logo());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.resize(120);
         },
         [&](const ReportBase& r) {
             return QStringLiteral("Das Bild „%1“ lässt sich nicht ins PDF setzen: die Datei ist kein lesbares "
                                   "JPEG-Bild.")
                 .arg(native(r.logo()));
         }},
        {"logo a PNG cut short",
         [](ReportBase& r) {
             QImage picture(120, 40, QImage::Format_RGB32);
             picture.fill(Qt::blue);
             ASSERT_TRUE(picture.save(r.logo(), "PNG"));
             QFile f(r.logo());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The name still ends in .jpg, yet the message speaks of a PNG, so the type is taken
             // from the file's content, not its name.
             f.resize(60);
         },
         [&](const ReportBase& r) {
             return QStringLiteral("Das Bild „%1“ lässt sich nicht ins PDF setzen: die Datei ist kein lesbares "
                                   "PNG-Bild.")
                 .arg(native(r.logo()));
         }},
        {"report number with a folder",
         [](ReportBase& r) {
             // A report number containing ../ would put the file outside Druck; it is refused, and
             // the message quotes the whole would-be name.
             zav::db::Table& report = r.session.table(zav::db::kReports);
             report.edit();
             report.setValue(QStringLiteral("GutachtenNr"), QStringLiteral("../24-0815"));
             report.post();
         },
         [](const ReportBase&) {
             return QStringLiteral(
                 "Aus der Gutachtennummer ergibt sich kein gültiger Dateiname: „../24-0815-Rng-240131101.pdf“.");
         }},
    };
    for (const Case& c : cases) {
        // A new ReportBase per case keeps one case's damage from reaching the next.
        ReportBase r;
        c.arrange(r);
        try {
            PdfTestPage(r.session);
            ADD_FAILURE() << "no error: " << c.what;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message(r).toStdString()) << c.what;
        }
        EXPECT_TRUE(QDir(r.druck()).entryList(QDir::Files).isEmpty()) << c.what;
        EXPECT_EQ(QDir(r.base.root()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList()) << c.what;
    }
}

}  // namespace
