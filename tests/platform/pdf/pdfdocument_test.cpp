/*
 * Tests the PDF document wrapper end to end. Each test builds a document with create, addA4Page
 * and setText, saves it, and reads the saved file back as pages of words to check what reached the
 * page. Saving must replace an existing file and leave no other file in the folder. A failed save
 * must leave no new file and keep what was already there. Text must stop at the box's bottom edge,
 * and errors from the PDF library must arrive as German PdfError messages.
 */
#include "platform/pdf/pdfdocument.h"

#include "support/pdfreadback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zav::pdf;

namespace {

// The box is given as left, top, right, bottom in PDF points, as the bottom-at-100 boxes below
// show. Here it runs from y 800 down to y 25 on the page added just before.
std::unique_ptr<PdfDocument> pageWithText(const QByteArray& text)
{
    auto document = PdfDocument::create();
    document->addA4Page();
    document->setText({25, 800, 570, 25}, text, 10, TextAlign::Left);
    return document;
}

// Returns an empty array when the file cannot be opened, so a missing file fails the caller's
// startsWith check instead of stopping the test.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PdfDocument, SaveReplacesTheFileAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("beleg.pdf"));
    // An older file with other bytes already stands at the target, so save has to replace it
    // rather than refuse or write beside it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alter Inhalt");
    old.close();

    pageWithText("Neu")->save(path);
    // The PDF header at the very start shows the old bytes were replaced, not kept in front.
    EXPECT_TRUE(contents(path).startsWith("%PDF-"));
    // Hidden files are listed too, so a temporary file written beside the target and left behind
    // would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("beleg.pdf")});
    const auto pages = zav::test::readPdfWords(path);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(joinedWords(pages[0]), QStringLiteral("Neu"));
}

TEST(PdfDocument, AFailedSaveLeavesNoFileAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    // The folder Druck is never made, so the save has no place to write.
    const QString missing = dir.filePath(QStringLiteral("Druck/beleg.pdf"));
    try {
        pageWithText("Text")->save(missing);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die PDF-Datei „%1“ lässt sich nicht schreiben: den Ordner „%2“ gibt es nicht.")
                                   .arg(QDir::toNativeSeparators(missing),
                                        QDir::toNativeSeparators(dir.filePath(QStringLiteral("Druck")))));
    }
    // This is checked after the try block, so whether save threw or not, no file may be there.
    EXPECT_FALSE(QFile::exists(missing));

    // A folder standing where the file should go cannot be replaced.
    const QString taken = dir.filePath(QStringLiteral("belegt.pdf"));
    // The folder gets an entry of its own, so removing an empty folder cannot make room for the
    // file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("belegt.pdf")));
    ASSERT_TRUE(QDir(taken).mkdir(QStringLiteral("inhalt")));
    try {
        pageWithText("Text")->save(taken);
        ADD_FAILURE() << "saved over a folder";
    } catch (const PdfError& e) {
        // Only the fixed start of the message is compared; the reason that follows it is left
        // open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die PDF-Datei „%1“ lässt sich nicht schreiben: ")
                                               .arg(QDir::toNativeSeparators(taken))))
            << e.what();
    }
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir(taken).filePath(QStringLiteral("inhalt"))));
    // No file at all may remain in the temporary folder, neither the PDF nor anything written on
    // the way.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(PdfDocument, TextNeverReachesBelowTheBox)
{
    struct Case {
        const char* what;
        float top;            // of the box; its bottom is at 100
        QByteArray text;
        bool complete;
        int lines;            // lines set
    } cases[] = {
        // Helvetica 10: a line needs 11.56 points, and so does each further line.
        {"three lines fit", 100 + 3 * 11.56f + 0.05f, "Eins\nZwei\nDrei", true, 3},
        {"two of three fit", 100 + 3 * 11.56f - 0.05f, "Eins\nZwei\nDrei", false, 2},
        {"not one line fits", 100 + 11.55f, "Eins", false, 0},
        {"box above its bottom", 90, "Eins", false, 0},
        {"empty text", 100 + 11.55f, "", true, 0},
    };
    // Each box has its bottom at 100 and its top moved per case. Three lines need 3 × 11.56 =
    // 34.68 points, so a top of 134.73 takes all three, while 134.63 is 0.05 short and sets only
    // two. A top of 90 lies below the bottom and sets nothing.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("box.pdf"));
        auto document = PdfDocument::create();
        document->addA4Page();
        const TextResult result = document->setText({25, c.top, 570, 100}, c.text, 10, TextAlign::Left);
        EXPECT_EQ(result.complete, c.complete) << c.what;
        EXPECT_EQ(result.lastBaseline.has_value(), c.lines > 0) << c.what;
        if (result.lastBaseline) {
            EXPECT_NEAR(*result.lastBaseline, c.top - 9.31 - (c.lines - 1) * 11.56, 0.01) << c.what;
        }
        // The document is saved even when nothing was set, so the read-back also proves that no
        // word was drawn.
        document->save(path);

        const auto pages = zav::test::readPdfWords(path);
        ASSERT_EQ(pages.size(), 1) << c.what;
        EXPECT_EQ(pages[0].words.size(), c.lines) << c.what;
        for (const auto& w : pages[0].words) {  // down to the font's descent below the baseline
            // The read-back measures y from the page top, so height minus yMax is the word's
            // lowest point in PDF coordinates. It must stay at or above the bottom of 100.
            EXPECT_GE(pages[0].height - w.yMax, 100) << c.what;
        }
    }
}

TEST(PdfDocument, LibraryErrorsBecomeGermanMessages)
{
    auto document = PdfDocument::create();
    try {
        // drawImage is tried before any page exists, and the message names both the image path and
        // the missing page.
        document->drawImage(QStringLiteral("/nirgends/logo.png"), 0, 0);
        ADD_FAILURE() << "drew without a page";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Das Bild „/nirgends/logo.png“ lässt sich nicht ins PDF setzen: das "
                                              "PDF-Dokument hat noch keine Seite."));
    }
    document->addA4Page();
    try {
        // The unknown font name is refused, and the library's error code is kept at the end of the
        // German text.
        document->setFont("Helvetika");
        ADD_FAILURE() << "took an unknown font";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Schriftart „Helvetika“ lässt sich nicht verwenden: die "
                                              "Schriftart ist unbekannt (PDF-Fehler 0x102F, Detail 0)."));
    }
    // A new document is used for the size-0 case, so the failed setFont above leaves nothing
    // behind that could affect this case.
    auto other = PdfDocument::create();
    other->addA4Page();
    try {
        other->setText({25, 800, 570, 25}, "Text", 0, TextAlign::Left);
        ADD_FAILURE() << "took size 0";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Der Text lässt sich nicht ins PDF setzen: die Schriftgröße ist "
                                              "ungültig (PDF-Fehler 0x1050, Detail 0)."));
    }
}

}  // namespace
