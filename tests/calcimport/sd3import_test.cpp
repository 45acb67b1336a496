// The DAT3 import from an export tree written here: the XML, a photo in
// "Static" and the calculation PDF (made with the PDF writer) in "PDF",
// through the real photo import and the real page converter.

#include "calcimport/sd3import.h"

#include "calcimport/sd3xml.h"
#include "core/session.h"
#include "documents/pdfwriter.h"
#include "photos/documentarchive.h"
#include "photos/photoimport.h"
#include "platform/db/database.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace zav::calcimport;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// Caption and prompt of the value-reduction input that each import reaching the report scripts,
// answered "0,00".
const QString kWmCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kWmPrompt = QStringLiteral("Wertminderung :");
// Name of the one export folder under `root`; choose() expects it to be the only folder listed.
const QString kExport = QStringLiteral("Export 2026-12");

QByteArray dossier(const QString& description, const QString& mapped = {})
{
    // `mapped`: the element the mapping reads, when it differs from the first description.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">\n";
    // With `mapped` given, `description` goes first inside Vehicle and the top-level Description
    // holds `mapped`; choose() still reports `description` as the import number, and the mismatch
    // case expects both numbers in the refusal.
    if (!mapped.isNull())
        xml += "  <ns2:Vehicle><ns2:Description>" + description.toUtf8() + "</ns2:Description></ns2:Vehicle>\n";
    xml += "  <ns2:Description>" + (mapped.isNull() ? description : mapped).toUtf8() + "</ns2:Description>\n";
    xml += "  <ns2:Vehicle><ns2:LicenseNumber>B-ZV 123</ns2:LicenseNumber>"
           "<ns2:InitialRegistration>2019-04-01</ns2:InitialRegistration></ns2:Vehicle>\n"
           "  <ns2:Claimant><ns2:LastName>Muster</ns2:LastName></ns2:Claimant>\n"
           "  <ns2:Accident><ns2:Date>2026-11-30</ns2:Date></ns2:Accident>\n"
           "  <ns2:Valuation><ns2:ReplacementValue>8500.50</ns2:ReplacementValue></ns2:Valuation>\n"
           "  <ns2:RepairCalculation><ns2:TotalNet>3456.78</ns2:TotalNet></ns2:RepairCalculation>\n"
           "</ns2:Dossier>\n";
    return xml;
}

class Sd3ImportTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        root = QDir(session.AppDir).filePath(QStringLiteral("Downloads"));
        // The export root is read from the System row SD3_Export_Pfad; a later test deletes that
        // row and open() then fails.
        session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'SD3_Export_Pfad'"), {root});
        // Page converter program given at build time, with its work folder under the application
        // folder, made before any PDF is converted.
        converter = {QStringLiteral(ZAV_PDF2IMAGE), QDir(session.AppDir).filePath(QStringLiteral("PDFPIC"))};
        QDir().mkpath(converter.workFolder);
    }

    // The export: the XML, Static/a.JPG and PDF/calculation1.pdf.
    QString makeExport(const QByteArray& xml)
    {
        const QString folder = QDir(root).filePath(kExport);
        zav::test::WriteFile(folder + QStringLiteral("/dossier.xml"), xml);
        // A small solid JPEG in Static, the one photo the photo step is expected to import.
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QDir().mkpath(folder + QStringLiteral("/Static"));
        EXPECT_TRUE(photo.save(folder + QStringLiteral("/Static/a.JPG"), "JPEG"));
        QDir().mkpath(folder + QStringLiteral("/PDF"));
        // A one-page PDF with a single text block, so the page step stores one page.
        zav::documents::PdfWriterState pdf;
        zav::documents::NewPdfPage(pdf, 50);
        zav::documents::TextBausteinAttribute block;
        block.text = QStringLiteral("Reparaturkosten-Kalkulation");
        block.Schriftart = QStringLiteral("Helvetica");
        block.Schriftgrad = 14;
        zav::documents::WritePdfTextBlock(pdf, block);
        pdf.document->save(folder + QStringLiteral("/PDF/calculation1.pdf"));
        return folder;
    }
    // Case folder path for `number`, e.g. GA000123 gives <AppDir>/GA/20261201-GA000123/GA000123;
    // tests make it ahead to skip the creation prompts.
    QString caseFolder(const QString& number) const
    {
        return QStringLiteral("%1/GA/20261201-%2/%2").arg(session.AppDir, number);
    }
    // The chosen export and file, as the panel's choices leave them.
    void choose(const QString& xmlName = QStringLiteral("dossier.xml"))
    {
        // open() must succeed and list exactly the one export; chooseFolder returns the files
        // found in it, which must include the XML before chooseFile takes it, leaving number and
        // folder in GlobalPaths.
        ASSERT_TRUE(import.open());
        ASSERT_EQ(import.folders(), QStringList({kExport}));
        const QStringList files = import.chooseFolder(kExport);
        ASSERT_TRUE(files.contains(QDir(root).filePath(kExport + u'/' + xmlName))) << qPrintable(files.join(u' '));
        import.chooseFile(QDir(root).filePath(kExport + u'/' + xmlName));
    }
    // First column of the first row as int, -1 if the query yields no row.
    int count(const QString& sql) const
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int photos(const QString& number) const
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT COUNT(*) FROM tblBilderUC WHERE Ganummer = ?"),
                                              {number});
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Calculation pages are stored under the number with "DOC" appended, e.g. GA000123DOC.
    int pages(const QString& number) const
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT COUNT(*) FROM tblBilderBLOB2k WHERE Ganummer = ?"), {number + QStringLiteral("DOC")});
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString root;
    zav::photos::ConverterPlace converter;
    // The two steps the import runs for a report: photos found by Sd3PhotoFiles in `folder` go in
    // as accident photos, and the calculation PDF's pages are converted under "Kalkulation".
    Sd3ImportSteps steps{
        [this](const QString& folder, const QString& number) {
            zav::photos::ImportPhotoFiles(session, zav::photos::PhotoKind::Accident, number,
                                          zav::photos::Sd3PhotoFiles(folder), {}, true);
        },
        [this](const QString& folder, const QString& number) {
            zav::photos::ImportCalculationPdfPages(session, converter, dialogs, folder, number,
                                                   QStringLiteral("Kalkulation"));
        }};
    // Declared after `steps`, so members are built in an order where steps exists before the
    // import receives it; TransferHooks are left empty.
    Sd3Import import{session, TransferHooks{}, steps};
};

TEST_F(Sd3ImportTest, StartImportsPhotosPagesAndCalculationAndAgainAddsNoPhotoTwice)
{
    makeExport(dossier(QStringLiteral("GA000123")));
    choose();
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QStringLiteral("GA000123"));
    EXPECT_EQ(session.GlobalPaths.Sd3ReportNr, QStringLiteral("GA000123"));
    EXPECT_EQ(session.GlobalPaths.ImportFolder, QDir(root).filePath(kExport));
    // With the case folder in place, start() asks only for the value reduction; the next test
    // shows the prompts when it is missing.
    QDir().mkpath(caseFolder(QStringLiteral("GA000123")));

    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    const QString folder = caseFolder(QStringLiteral("GA000123"));
    EXPECT_EQ(session.GlobalPaths.CurrentCaseFolder, folder);
    // The XML, the photo and the PDF are copied into the case folder under their paths relative to
    // the export.
    for (const char* copied : {"/dossier.xml", "/Static/a.JPG", "/PDF/calculation1.pdf"})
        EXPECT_TRUE(QFileInfo(folder + QLatin1String(copied)).isFile()) << copied;
    EXPECT_EQ(photos(QStringLiteral("GA000123")), 1);
    EXPECT_EQ(pages(QStringLiteral("GA000123")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM gafelder1 WHERE GutachtenNr = 'GA000123' AND "
                                   "Reparaturkosten_Netto = 3456.78 AND Wiederbeschaffungswert = 8500.5 AND "
                                   "Erstzulassung = '01.04.2019' AND Ereignis_vom_Unfalltag = '30.11.2026'")),
              1);

    // Again: the report is brought up to date; the photo and the page are there already.
    choose();
    // A second run finds the PDF page already assigned and the report existing; answering the
    // overwrite with Yes updates the same row, and the counts stay at one photo, one page and one
    // report.
    dialogs.expectMessage(QStringLiteral("Dokument ist bereits zugeordnet!"), QStringLiteral("Dokument bereits eingebunden"),
                          Buttons::Ok, Answer::Ok, zav::ui::Icon::None, true);
    dialogs.expectMessage(QStringLiteral("Gutachtennummer GA000123 existiert bereits !"),
                          QStringLiteral("Achtung, Gutachten überschreiben ...? "), Buttons::YesNo, Answer::Yes,
                          zav::ui::Icon::None, true);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Updated);
    EXPECT_EQ(photos(QStringLiteral("GA000123")), 1);
    EXPECT_EQ(pages(QStringLiteral("GA000123")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM gafelder1")), 1);
}

TEST_F(Sd3ImportTest, AMissingReportFolderIsMadeFirst)
{
    makeExport(dossier(QStringLiteral("GA000123")));
    choose();
    // Without the case folder the import first asks to create the report, then shows the number to
    // use in the calculation, then asks about transferring the vehicle photos; even with No the
    // test expects Static/a.JPG in the new case folder.
    dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten GA000123"), QStringLiteral("Gutachten anlegen ?"),
                          Buttons::YesNo, Answer::Yes, zav::ui::Icon::None, true);
    dialogs.expectMessage(QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : GA000123"),
                          QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation"));
    dialogs.expectMessage(QStringLiteral("Wollen Sie die Fahrzeugbilder in das Verzeichnis übertragen ??"),
                          QStringLiteral("Fahrzeugbilder in das Verzeichnis übertragen ???"), Buttons::YesNo, Answer::No);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    EXPECT_TRUE(QFileInfo(session.GlobalPaths.CurrentCaseFolder + QStringLiteral("/Static/a.JPG")).isFile());
    EXPECT_TRUE(session.GlobalPaths.CurrentCaseFolder.endsWith(QStringLiteral("-GA000123/GA000123")));
}

// The export's number and its folder come without the counter: the import
// raises it with the report, or the counter would propose the number again.
// A number below the counter leaves it.
TEST_F(Sd3ImportTest, TheCounterIsRaisedToTheImportedNumberWithTheReport)
{
    // LAST_GA_NR holds the report number counter.
    const auto counter = [this] { return count(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'")); };
    session.database().exec(QStringLiteral("UPDATE System SET WertInteger = 5 WHERE Feld = 'LAST_GA_NR'"));
    makeExport(dossier(QStringLiteral("GA000123")));
    choose();
    QDir().mkpath(caseFolder(QStringLiteral("GA000123")));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    // The counter went from 5 to 123, the number part of GA000123.
    EXPECT_EQ(counter(), 123);

    // Again, with the counter at `before` and the overwrite answered `answer`.
    const struct {
        int before;
        Answer answer;
        TransferOutcome outcome;
        int after;
    } again[] = {{5, Answer::No, TransferOutcome::Declined, 5}, {500, Answer::Yes, TransferOutcome::Updated, 500}};
    for (const auto& c : again) {
        session.database().exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE Feld = 'LAST_GA_NR'"), {c.before});
        choose();
        dialogs.expectMessage(QStringLiteral("Dokument ist bereits zugeordnet!"),
                              QStringLiteral("Dokument bereits eingebunden"), Buttons::Ok, Answer::Ok,
                              zav::ui::Icon::None, true);
        dialogs.expectMessage(QStringLiteral("Gutachtennummer GA000123 existiert bereits !"),
                              QStringLiteral("Achtung, Gutachten überschreiben ...? "), Buttons::YesNo, c.answer,
                              zav::ui::Icon::None, true);
        // The value-reduction input comes only after the overwrite is accepted.
        if (c.answer == Answer::Yes)
            dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
        EXPECT_EQ(import.start(), c.outcome);
        EXPECT_EQ(counter(), c.after);
        dialogs.verify();
    }
}

TEST_F(Sd3ImportTest, ANumberThatIsNoReportNumberOrNotTheMappedOneIsRefusedAndNothingCopied)
{
    struct Case {
        QString description;
        QString mapped;  // null: the same element
        QString message;
    };
    // Message templates from the import code, filled with %1, and %2 for the mismatch, as start()
    // is expected to show them.
    const QString bad = QString::fromUtf16(kSd3BadNumberMessage);
    // An empty number, one with five digits instead of six, one with a path part, and a
    // well-formed number that differs from the one the mapping reads; each must be refused before
    // anything is copied or stored.
    const Case cases[] = {
        {QString(), QString(), bad.arg(QString())},
        {QStringLiteral("GA12345"), QString(), bad.arg(QStringLiteral("GA12345"))},
        {QStringLiteral("../GA000001"), QString(), bad.arg(QStringLiteral("../GA000001"))},
        {QStringLiteral("GA000999"), QStringLiteral("GA000123"),
         QString::fromUtf16(kSd3NumberMismatchMessage).arg(QStringLiteral("GA000999"), QStringLiteral("GA000123"))},
    };
    for (const Case& c : cases) {
        makeExport(dossier(c.description, c.mapped));
        choose();
        // choose() takes the number as written, even a bad one; the refusal comes only from
        // start().
        EXPECT_EQ(session.GlobalPaths.ImportGaNr, c.description);
        dialogs.expectMessage(c.message, QStringLiteral("Importfehler"));
        EXPECT_EQ(import.start(), TransferOutcome::Refused) << qPrintable(c.description);
        dialogs.verify();
        // Nothing of the export lands anywhere: no case folder under GA, no XML beside the
        // application, and no photo, page or report rows.
        EXPECT_TRUE(QDir(session.AppDir + QStringLiteral("/GA")).isEmpty()) << qPrintable(c.description);
        EXPECT_FALSE(QFileInfo::exists(session.AppDir + QStringLiteral("/dossier.xml")));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tblBilderUC")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tblBilderBLOB2k")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM gafelder1")), 0);
    }
}

TEST_F(Sd3ImportTest, AnUnmappedReportNumberPointsToTheMappingPage)
{
    makeExport(dossier(QStringLiteral("GA000123")));
    // An empty SDAT3_Zuordnung_Feld for GutachtenNr leaves no element to read the report number
    // from.
    session.database().exec(
        QStringLiteral("UPDATE FieldMapping SET SDAT3_Zuordnung_Feld = '' WHERE FeldName = 'GutachtenNr'"));
    choose();
    dialogs.expectMessage(QString::fromUtf16(kNoMappedNumberMessage), QStringLiteral("Importfehler"));
    EXPECT_EQ(import.start(), TransferOutcome::Refused);
    // The message names the mapping page in quotes, so the user knows where to set the element.
    EXPECT_TRUE(QString::fromUtf16(kNoMappedNumberMessage).contains(QStringLiteral("\"SD3 Mapping\"")));
    EXPECT_TRUE(QDir(session.AppDir + QStringLiteral("/GA")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM gafelder1")), 0);
}

TEST_F(Sd3ImportTest, LinksInTheExportAreNeitherListedNorCopied)
{
    const QString folder = makeExport(dossier(QStringLiteral("GA000123")));
    const QString secret = QDir(session.AppDir).filePath(QStringLiteral("secret.xml"));
    zav::test::WriteFile(secret, "<geheim>1</geheim>");
    // Three links out of the export: a photo-named file and an XML pointing at a file beside the
    // application, and a folder link back up to the application folder.
    ASSERT_EQ(::symlink(secret.toUtf8().constData(), (folder + QStringLiteral("/Static/b.JPG")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(secret.toUtf8().constData(), (folder + QStringLiteral("/link.xml")).toUtf8().constData()), 0);
    ASSERT_EQ(::symlink(session.AppDir.toUtf8().constData(), (folder + QStringLiteral("/up")).toUtf8().constData()), 0);
    // The search skips all three links, and ".XML" matches "dossier.xml", so the text is compared
    // without regard to case.
    EXPECT_EQ(FindFilesRecursive(folder, QStringLiteral(".XML")),
              QStringList({folder + QStringLiteral("/dossier.xml")}));

    choose();
    QDir().mkpath(caseFolder(QStringLiteral("GA000123")));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    const QString copy = caseFolder(QStringLiteral("GA000123"));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/Static/a.JPG")).isFile());
    // No link is copied, neither as a file nor as a link, and only a.JPG becomes a photo.
    for (const char* link : {"/Static/b.JPG", "/link.xml", "/up"}) {
        const QFileInfo info(copy + QLatin1String(link));
        EXPECT_FALSE(info.exists() || info.isSymLink()) << link;
    }
    EXPECT_EQ(photos(QStringLiteral("GA000123")), 1);
}

TEST_F(Sd3ImportTest, WithoutFolderRowsTheFolderAndFileListsStayEmpty)
{
    makeExport(dossier(QStringLiteral("GA000123")));
    // Without the SD3_Export_Folder row open() still succeeds but lists no folder; without
    // SD3_Export_Pfad it fails.
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'SD3_Export_Folder'"));
    ASSERT_TRUE(import.open());
    EXPECT_EQ(import.folders(), QStringList());
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'SD3_Export_Pfad'"));
    EXPECT_FALSE(import.open());
}

}  // namespace

namespace {

TEST_F(Sd3ImportTest, AnXmlThatDoesNotParseImportsNothingAndKeepsTheMapping)
{
    // The Dossier element is never closed, so the XML does not parse, though choose() still reads
    // GA000123 from it.
    const QString folder = makeExport("<ns2:Dossier><ns2:Description>GA000123</ns2:Description>");
    // Every mapping row gets a known value, so the test can see the failed import leaves them as
    // they were.
    session.database().exec(QStringLiteral("UPDATE FieldMapping SET SDAT3_Zuordnung_Wert = 'vorher'"));
    choose();
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QStringLiteral("GA000123"));
    dialogs.expectMessage(QStringLiteral("Die XML-Datei '%1/dossier.xml' ist fehlerhaft: ").arg(folder),
                          QStringLiteral("Importfehler"), Buttons::Ok, Answer::Ok, zav::ui::Icon::None, true);
    // start() reports NoFile, with the XML's path in the error message, and copies nothing.
    EXPECT_EQ(import.start(), TransferOutcome::NoFile);
    EXPECT_TRUE(QDir(session.AppDir + QStringLiteral("/GA")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FieldMapping WHERE SDAT3_Zuordnung_Wert <> 'vorher'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM tblBilderUC")), 0);
}

}  // namespace

namespace {

TEST_F(Sd3ImportTest, TheFileTextIsMatchedAgainstTheWholePathDepthFirstByName)
{
    const QString folder = makeExport(dossier(QStringLiteral("GA000123")));
    // A file the "Static" search must not return.
    zav::test::WriteFile(folder + QStringLiteral("/b.txt"), "x");
    // "Static" matches a.JPG only through its folder name, so the text is matched against the
    // whole path, not just the file name.
    EXPECT_EQ(FindFilesRecursive(folder, QStringLiteral("Static")), QStringList({folder + QStringLiteral("/Static/a.JPG")}));
    // An empty text matches every file: the two in the export folder come first, then the files in
    // PDF and in Static, in that order.
    EXPECT_EQ(FindFilesRecursive(folder, QString()),
              QStringList({folder + QStringLiteral("/b.txt"), folder + QStringLiteral("/dossier.xml"),
                           folder + QStringLiteral("/PDF/calculation1.pdf"), folder + QStringLiteral("/Static/a.JPG")}));
}

}  // namespace
