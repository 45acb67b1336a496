#include "documents/archivepages.h"
#include "documents/labeldocument.h"
#include "documents/photopages.h"
#include "documents/reportgenerator.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "platform/jpeg/jpeg.h"
#include "reportfixture.h"
#include "support/leftoverowner.h"
#include "support/recordingdesktop.h"
#include "support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

const QString kSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei";
const QString kReportTemplate = "Gutachten-Test.docx";
const QString kCategory0 = "SD2-Reparaturkalkulation";
const QString kCategory6 = "Merkantile Wertminderung";

// The categories as the program lists them; the last is the photo flag.
QStringList categories()
{
    QStringList list = {kCategory0, "SD3-Reparaturkalkulation", "Gebrauchtfahrzeugbewertung-Marktrecherche",
                        "SD2-DAT-Gebrauchtfahrzeugbewertung", "SD3-DAT-Gebrauchtfahrzeugbewertung",
                        "WBW-Aktuelle Angebote", kCategory6, "Restwertboerse", "Sonstige Kosten"};
    for (int i = 1; i <= 8; ++i)
        list << QString("User%1").arg(i);
    list << "Bilder (neu) laden und einbinden";
    return list;
}

// The category dialog: sets the ticks given and is left with "Weiter.." or not.
class Choice final : public DocumentChoiceAsker {
public:
    Choice(QList<int> ticked, bool next) : m_ticked(std::move(ticked)), m_next(next) {}
    bool ask(const QString&, const QStringList&, QVector<bool>& ticks) override
    {
        ++asked;
        ticks.fill(false);
        for (int i : m_ticked)
            ticks[i] = true;
        return m_next;
    }
    int asked = 0;

private:
    QList<int> m_ticked;
    bool m_next;
};

// A JPEG of the size whose colour tells it apart.
QByteArray jpegOf(int width, int height, int shade = 128)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(shade, 80, 200 - shade / 2));
    return jpeg::encode(image);
}

// The body's table whose first cell begins with `marker`.
Rows tableOf(const QJsonObject& read, const QString& marker)
{
    for (const QJsonValue& t : read["body"]["tables"].toArray())
        if (test::tableTexts(t).value(0).value(0).startsWith(marker))
            return test::tableTexts(t);
    return {};
}

QList<qint64> pictureWidths(const QJsonObject& read)
{
    QList<qint64> widths;
    for (const QJsonValue& p : read["body"]["pictures"].toArray())
        widths << p["cx"].toInteger();
    return widths;
}

// Report GA000123 with photos in two picture databases and archive pages in
// two categories; a report template with every marker table.
class ReportGeneratorTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(base.file("gaPicDefault.mdb"), base.file("gaPic1.mdb")));
        {
            db::Database main(base.mainDb());
            main.exec("UPDATE System SET WertInteger = 1 WHERE Feld = 'DBPIC'");
        }
        // Older photos in gaPic0, newer in gaPic1; the captions give the order.
        for (int i = 1; i <= 4; ++i) {
            db::Database pic(base.file(QString("gaPic%1.mdb").arg(i <= 2 ? 0 : 1)));
            pic.exec("INSERT INTO tblBilderBLOB2ktmp (BildID, Ganummer, Bildbeschriftung1, Bildbeschriftung, BildBLOB, "
                     "ImageFileExtension, BildOrder) VALUES (?, 'GA000123', ?, ?, ?, 'jpg', ?)",
                     {i, QString("/fotos/%1.jpg").arg(i), QString("Abbildung %1: Ansicht %1").arg(5 - i),
                      jpegOf(100 * (5 - i), 75 * (5 - i)), 5 - i});
        }
        test::ReportFixture::SetUp();
        for (const auto& [category, order, width] :
             {std::tuple{kCategory6, 1, 210}, std::tuple{kCategory0, 2, 230}, std::tuple{kCategory0, 1, 220}})
            session.database().exec(
                "INSERT INTO tblBilderBLOB2k (Bildbeschriftung, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                "Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123DOC', ?)",
                {"GA000123" + category, QString("/akte/%1-%2.pdf").arg(category).arg(order),
                 test::makePicture(width, 300, 96), order});
        session.database().exec("UPDATE System SET WertText = ? WHERE Feld = 'Word-Vorlage-Auto' "
                                "AND Label = 'Standard-Gutachten-Reparaturfall'",
                                {kReportTemplate});
        for (const auto& [feld, wert] : {std::pair{"Firma", "Muster GmbH"}, std::pair{"Strasse", "Hauptstr"},
                                         std::pair{"Hausnummer", "7"}, std::pair{"Postleitzahl", "12345"},
                                         std::pair{"Ort", "Ort"}})
            setCompany(feld, wert);
        session.system().reopen();
        session.documents.DocumentCategories = categories();
        session.documents.WordUpdateFlags = QString(18, u'0');
        session.documents.CalcImport = true;
        writeTemplate(QDir(templates).filePath(kReportTemplate));
        target = QDir(base.root()).filePath("GA000123.docx");
    }

    void setCompany(const QString& feld, const QString& wert)
    {
        session.database().exec("DELETE FROM System WHERE Feld = ? AND Typ = 'Benutzer-Konfiguration-Firma'", {feld});
        if (!wert.isNull())
            session.database().exec(
                "INSERT INTO System (Feld, Typ, WertText) VALUES (?, 'Benutzer-Konfiguration-Firma', ?)", {feld, wert});
    }

    static void writeTemplate(const QString& path, const QString& extra = {})
    {
        QList<QStringList> footer;
        for (int r = 0; r < 5; ++r)
            footer << QStringList(5, QString());
        test::writeDocx(path,
                        test::para("Gutachten") + "<w:p>" + test::mergeField("GutachtenNr") + "</w:p>"
                            + test::para("Absender") + "<w:p>" + test::mergeField("Feld1") + "</w:p>" + test::markerTable("Textbaustein1")
                            + test::markerTable("Textbaustein2") + test::markerTable("Textbaustein3")
                            + test::table({{"Lichtbilder"}}) + test::markerTable(kCategory0, "Vorlage")
                            + test::markerTable(kCategory6) + extra,
                        test::table({{"Logo", "Kopf"}}), test::table(footer));
    }

    void expectCopy()
    {
        dialogs.expectFile(kSaveTitle, target);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(kReportTemplate), "Dateipfad quelle :");
    }

    QString feld1() { return session.table(zav::db::kReports).value("Feld1").toString(); }

    test::RecordingDesktop desktop;
    QString target;
};

TEST_F(ReportGeneratorTest, TheReportIsMadeWholeWithPhotosArchivePagesAndTheCalculationCell)
{
    Choice choice({0, 6, 17}, true);
    expectCopy();
    progress.positions.clear();
    ASSERT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(session.documents.WordUpdateFlags, "100000100000000001");
    EXPECT_EQ(desktop.opened, QStringList{target});
    EXPECT_EQ(session.table(zav::db::kReports).value("WordDatei").toString(), target);
    EXPECT_EQ(feld1(), "Muster GmbH, Hauptstr 7, 12345  Ort");
    EXPECT_TRUE(test::packageProblems(target).isEmpty()) << test::packageProblems(target).join('\n').toStdString();
    EXPECT_FALSE(progress.visible);
    // From 0 up to 100 through the steps, then back to 0.
    ASSERT_GT(progress.positions.size(), 8);
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end() - 1));
    EXPECT_EQ(progress.positions.last(), 0);
    EXPECT_EQ(progress.positions[progress.positions.size() - 2], 100);

    const QJsonObject read = test::readBack(target);
    EXPECT_EQ(test::fieldResults(read["body"]).value("GutachtenNr"), "GA000123");
    EXPECT_EQ(test::fieldResults(read["body"]).value("Feld1"), "Muster GmbH, Hauptstr 7, 12345  Ort");
    EXPECT_EQ(tableOf(read, "Textbaustein1")[1][0].left(6), "Auftra");
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);

    // Four photos from two picture databases, each picture above its own caption.
    const Rows photos = tableOf(read, "Lichtbilder");
    ASSERT_EQ(photos.size(), 9);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(photos[2 * k - 1][0], "");
        EXPECT_EQ(photos[2 * k][0], QString("Abbildung %1: Ansicht %1").arg(k));
    }
    // Pictures in document order: the four photos (100, 200, ... wide), then
    // the two calculation pages in their order, then the valuation page.
    const QList<qint64> widths = pictureWidths(read);
    ASSERT_EQ(widths.size(), 7);
    for (int k = 1; k < 4; ++k)
        EXPECT_LT(widths[k - 1], widths[k]);
    EXPECT_LT(widths[4], widths[5]);  // 220 before 230
    EXPECT_GT(widths[4], widths[6]);  // 210 last

    const Rows calculation = tableOf(read, kCategory0);
    ASSERT_EQ(calculation.size(), 3);
    EXPECT_EQ(calculation[1][0], "");  // "Vorlage" went, the first page is in it
    EXPECT_EQ(tableOf(read, kCategory6).size(), 2);
    // The calculation cell is Courier New 9 pt, justified, and keeps its page.
    const QString xml = QString::fromUtf8(test::zipEntry(target, "word/document.xml"));
    const qsizetype cell = xml.indexOf(kCategory0);
    const QString rows = xml.mid(cell, xml.indexOf("</w:tbl>", cell) - cell);
    EXPECT_TRUE(rows.contains("Courier New"));
    EXPECT_TRUE(rows.contains("w:val=\"18\""));
    EXPECT_TRUE(rows.contains("<w:jc w:val=\"both\"/>"));

    if (test::libreOffice().isEmpty())
        return;
    const QString pdf = test::convertWithLibreOffice(target, "pdf", QDir(base.root()).filePath("pdf"));
    const QString text = test::pdfText(pdf);
    for (const char* shown : {"GA000123", "Muster GmbH, Hauptstr 7, 12345", "Abbildung 1: Ansicht 1",
                              "Abbildung 4: Ansicht 4"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << " not in " << text.toStdString();
}

TEST_F(ReportGeneratorTest, ClosingTheCategoryDialogMakesNoDocumentButWritesTheCompanyLine)
{
    Choice closed({6}, false);
    EXPECT_EQ(CallWordGAClick(session, desktop, closed, ReportDocumentKind::Report), kDocumentNotMade);
    EXPECT_EQ(closed.asked, 1);
    EXPECT_EQ(session.documents.WordUpdateFlags, "000000100000000000");
    EXPECT_EQ(feld1(), "Muster GmbH, Hauptstr 7, 12345  Ort");
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ReportGeneratorTest, CompanyLineKeepsItsSeparatorsForMissingSettings)
{
    struct Case {
        const char* missing;
        const char* line;
    };
    const QMap<QString, QString> restored = {{"Hausnummer", "7"}, {"Firma", "Muster GmbH"}, {"Ort", "Ort"}};
    for (const Case& c : {Case{"Hausnummer", "Muster GmbH, Hauptstr , 12345  Ort"},
                          Case{"Firma", ", Hauptstr 7, 12345  Ort"}, Case{"Ort", "Muster GmbH, Hauptstr 7, 12345  "}}) {
        setCompany(c.missing, QString());
        session.system().reopen();
        EXPECT_EQ(CompanyAddressLine(session), c.line) << c.missing;
        setCompany(c.missing, restored.value(c.missing));
        session.system().reopen();
    }
}

TEST_F(ReportGeneratorTest, AFreeTemplateRightAfterStartHasNoPhotosAndNoArchivePages)
{
    session.documents.AutoTemplate = false;
    session.documents.ChosenTemplateLabel = "Frei";
    session.database().exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', "
                            "'Word-Template', 'Frei', ?)",
                            {kReportTemplate});
    session.system().reopen();
    const QString free = QDir(base.root()).filePath("GA000123-Frei.docx");
    dialogs.expectFile(kSaveTitle, free);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath(kReportTemplate), "Dateipfad quelle :");
    Choice unused({}, true);
    ASSERT_EQ(CallWordGAClick(session, desktop, unused, ReportDocumentKind::FreeTemplate), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(unused.asked, 0);
    const QJsonObject read = test::readBack(free);
    EXPECT_EQ(tableOf(read, "Lichtbilder").size(), 1);
    EXPECT_EQ(tableOf(read, kCategory0), Rows({{kCategory0}, {"Vorlage"}}));  // no calculation cell, no pages
    EXPECT_TRUE(read["body"]["pictures"].toArray().isEmpty());
}

// The document gets the report's name only when it is complete: a step that
// fails leaves neither the bare template under that name nor `WordDatei`.
// The next run makes the document and removes the temporary file of a writer
// killed in that folder, while a running program's stays.
TEST_F(ReportGeneratorTest, AFailingStepLeavesNoHalfDocumentAndIsNamed)
{
    test::LeftoverOwner killed(base.root()), running(base.root());
    ASSERT_FALSE(killed.path.isEmpty());
    killed.kill();
    // The archive of the report cannot be read: the step of its category fails.
    session.database().exec("ALTER TABLE tblBilderBLOB2k RENAME TO tblBilderBLOB2k_weg");
    Choice choice({6, 17}, true);
    expectCopy();
    dialogs.expectMessage("Das Dokument " + target + " wurde nicht erstellt. Fehler im Schritt \"" + kCategory6 + "\": ",
                          "Gutachten", ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::None, true);
    EXPECT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentNotMade);
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(session.table(zav::db::kReports).value("WordDatei").toString(), "");
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_FALSE(progress.visible);

    session.database().exec("ALTER TABLE tblBilderBLOB2k_weg RENAME TO tblBilderBLOB2k");
    expectCopy();
    ASSERT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(session.table(zav::db::kReports).value("WordDatei").toString(), target);
    EXPECT_EQ(test::fieldResults(test::readBack(target)["body"]).value("GutachtenNr"), "GA000123");
    EXPECT_EQ(QDir(base.root()).entryList({".zav-temp~*"}, QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(running.path).fileName()});
}

// A document that LibreOffice or Word holds open is not written over: that
// program would write its old values back at its next save. The lock file is
// named, with who holds it where it says so; "Trotzdem überschreiben" goes
// past one that a crashed program left, and without a lock no question.
TEST_F(ReportGeneratorTest, ADocumentOpenInAWordProcessorIsWrittenOverOnlyByChoice)
{
    Choice choice({17}, true);
    expectCopy();
    ASSERT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    desktop.opened.clear();
    QFile made(target);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray before = made.readAll();
    made.close();
    setCompany("Firma", "Neue GmbH");
    session.system().reopen();
    auto feld1Shown = [&] { return test::fieldResults(test::readBack(target)["body"]).value("Feld1"); };

    const QString writerLock = QDir(base.root()).filePath(".~lock.GA000123.docx#");
    const QString wordOwner = QDir(base.root()).filePath("~$000123.docx");
    const struct {
        const char* what;
        QString lockFile;
        QByteArray content;
        QString owner;
    } cases[] = {
        {"LibreOffice", writerLock, "Bea Beispiel,bea,pc-bea,16.12.2026 10:12,file:///home/bea/.config/libreoffice/4;",
         " (von Bea Beispiel (bea) auf pc-bea)"},
        {"LibreOffice without a name", writerLock, "", ""},
        {"Word", wordOwner, QByteArray("\x03" "bea") + QByteArray(50, ' '), " (von bea)"},
    };
    // A question box with its two answers, "Abbrechen" the default.
    auto expectQuestion = [&](const QString& lockFile, const QString& owner, ui::Answer answer) {
        dialogs.expectQuestion(
            "Das Dokument " + target + " ist in einem Textprogramm geöffnet" + owner
                + ". Schließen Sie es dort und versuchen Sie es dann noch einmal: sonst schreibt das Textprogramm "
                  "beim Speichern die alten Werte zurück. Das Dokument bleibt, wie es ist.\n\nDas sagt die Sperrdatei "
                + lockFile
                + ". Ist das Dokument nirgends mehr geöffnet (das Textprogramm wurde abgebrochen), bleibt sie "
                  "liegen: dann wählen Sie \"Trotzdem überschreiben\".",
            "Gutachten", "Trotzdem überschreiben", "Abbrechen", answer, ui::Icon::Warning);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteFile(c.lockFile, c.content);
        const qsizetype n = dialogs.shown().size();
        expectQuestion(c.lockFile, c.owner, ui::Answer::No);
        EXPECT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentNotMade);
        dialogs.verify();
        ASSERT_EQ(dialogs.shown().size(), n + 1);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly));
        EXPECT_EQ(made.readAll(), before);
        made.close();
        EXPECT_TRUE(desktop.opened.isEmpty());
        ASSERT_TRUE(QFile::remove(c.lockFile));
    }

    // A lock left by a crashed Writer: written over by choice.
    test::WriteFile(writerLock, "Bea Beispiel,bea,pc-bea,16.12.2026 10:12,file:///home/bea/.config/libreoffice/4;");
    expectQuestion(writerLock, " (von Bea Beispiel (bea) auf pc-bea)", ui::Answer::Yes);
    EXPECT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(feld1Shown(), "Neue GmbH, Hauptstr 7, 12345  Ort");
    ASSERT_TRUE(QFile::remove(writerLock));

    // Closed there: written at once.
    setCompany("Firma", "Dritte GmbH");
    session.system().reopen();
    EXPECT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(feld1Shown(), "Dritte GmbH, Hauptstr 7, 12345  Ort");
}

// The merge row and the appraiser values are one write: an entry naming no
// column takes back the entries before it and the refilled row, so the merge
// table and the print database keep the row of the document made before.
TEST_F(ReportGeneratorTest, AnAppraiserFieldWithoutAColumnStopsBeforeTheDocumentIsFilled)
{
    session.database().exec("ALTER TABLE main.gaFelderDruck ADD COLUMN SV_Name TEXT(255)");
    session.database().exec("INSERT INTO main.gaFelderDruck (GutachtenNr, SV_Name) VALUES ('GA000777', 'vorher')");
    session.database().exec("DELETE FROM gaP.gaFelderDruck");
    session.database().exec("INSERT INTO gaP.gaFelderDruck (GutachtenNr) VALUES ('GA000777')");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Name', 'SV_DATA', 'Dipl.-Ing. "
                            "Berger'), ('SV_Titel', 'SV_DATA', 'Kfz-Meister'), ('SV_Name', 'SV_DATA', 'zuletzt')");
    Choice choice({17}, true);
    expectCopy();
    dialogs.expectMessage("Das Dokument wurde nicht erstellt: Der Sachverständigen-Eintrag \"SV_Titel\" (Typ "
                          "'SV_DATA') nennt keine Spalte der Tabelle gaFelderDruck.",
                          "Gutachten");
    EXPECT_EQ(CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report), kDocumentNotMade);
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(desktop.opened.isEmpty());
    QSqlQuery merged = session.database().exec("SELECT GutachtenNr, SV_Name FROM main.gaFelderDruck");
    ASSERT_TRUE(merged.next());
    EXPECT_EQ(merged.value(0).toString(), "GA000777");
    EXPECT_EQ(merged.value(1).toString(), "vorher");
    EXPECT_FALSE(merged.next());
    QSqlQuery printed = session.database().exec("SELECT GutachtenNr FROM gaP.gaFelderDruck");
    ASSERT_TRUE(printed.next());
    EXPECT_EQ(printed.value(0).toString(), "GA000777");
    EXPECT_FALSE(printed.next());
    // The merge table's component shows what is stored, not the row taken back.
    db::Table& mergeTable = session.table(zav::db::kMergeTable);
    ASSERT_EQ(mergeTable.recordCount(), 1);
    EXPECT_EQ(mergeTable.value("GutachtenNr").toString(), "GA000777");
}

TEST_F(ReportGeneratorTest, RepairConfirmationAndInquiryComeFromTheirTemplatesWithTheirPhotos)
{
    session.database().exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                            "ImageFileExtension, Ganummer, BildOrder) VALUES ('Reparatur fertig', '/r/1.jpg', ?, "
                            "'jpg', 'GA000123RP', 1)",
                            {jpegOf(4000, 3000)});
    session.database().exec("INSERT INTO tblBilderBLOB2k (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                            "ImageFileExtension, Ganummer, BildOrder) VALUES ('Restwert vorn', '/rw/1.jpg', ?, "
                            "'jpg', 'GA000123', 1)",
                            {jpegOf(640, 480)});
    struct Case {
        ReportDocumentKind kind;
        QString templateFile;
        QString file;
        QString title;
        QString caption;
        int width;  // of the photo as embedded: never scaled
    };
    const Case cases[] = {
        {ReportDocumentKind::RepairConfirmation, "Reparaturbestätigung-Vorlage-QEP.docx", "GA000123RepBest.docx",
         "Reparaturbestätigung", "Reparatur fertig", 4000},
        {ReportDocumentKind::ResidualInquiry, "RestwertanfrageTmp.docx", "GA000123-RWA.docx", "Restwertanfrage",
         "Restwert vorn", 640},
    };
    for (const Case& c : cases) {
        const QString file = QDir(base.root()).filePath(c.file);
        dialogs.expectFile("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei", file);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(c.templateFile), "Dateipfad quelle :");
        Choice unused({}, false);
        ASSERT_EQ(CallWordGAClick(session, desktop, unused, c.kind), kDocumentMade) << c.file.toStdString();
        dialogs.verify();
        EXPECT_EQ(unused.asked, 0);
        EXPECT_EQ(desktop.opened.last(), file);
        const QJsonObject read = test::readBack(file);
        EXPECT_TRUE(read["body"]["text"].toString().contains(c.title));
        EXPECT_EQ(test::fieldResults(read["body"]).value("GutachtenNr"), "GA000123");
        const Rows photos = tableOf(read, "Lichtbilder");
        ASSERT_EQ(photos.size(), 3) << c.file.toStdString();
        EXPECT_EQ(photos[2][0], c.caption);
        EXPECT_EQ(jpeg::readSize(test::zipEntry(file, "word/media/zav2.jpeg")).width(), c.width);
    }
}

// ---- photo pages -----------------------------------------------------------

class PhotoPagesTest : public test::ReportFixture {
protected:
    // A document whose "Lichtbilder" table has `rows` rows ("r1", "r2", ...).
    docx::Document document(int rows)
    {
        QList<QStringList> cells;
        for (int r = 1; r <= rows; ++r)
            cells << QStringList{r == 1 ? QString("Lichtbilder") : QString("r%1").arg(r)};
        const QString file = QDir(base.root()).filePath("fotos.docx");
        test::writeDocx(file, test::para("Bilder") + test::table(cells));
        return docx::Document::open(file);
    }

    static QVector<PlacedPicture> photos(int n)
    {
        QVector<PlacedPicture> list;
        for (int i = 1; i <= n; ++i)
            list.append({jpegOf(40 * i, 30), QString("/f/%1.jpg").arg(i), QString("Bild %1").arg(i)});
        return list;
    }

    static QStringList column(docx::Table& table)
    {
        QStringList texts;
        for (int r = 1; r <= table.rowCount(); ++r)
            texts << table.cell(r, 1).text().chopped(2);
        return texts;
    }
};

TEST_F(PhotoPagesTest, TheTableGrowsToItsPhotosAndEmptiesTheRowsBeyond)
{
    struct Case {
        int rows;
        int photos;
        QStringList texts;  // row by row; pictures' rows are empty
    };
    const Case cases[] = {
        {1, 3, {"Lichtbilder", "", "Bild 1", "", "Bild 2", "", "Bild 3"}},
        {10, 2, {"Lichtbilder", "", "Bild 1", "", "Bild 2", "", "", "", "", "r10"}},
        {4, 0, {"Lichtbilder", "", "", "r4"}},
    };
    for (const Case& c : cases) {
        docx::Document doc = document(c.rows);
        docx::Table table = doc.tables()[0];
        EXPECT_EQ(PlacePhotosInTable(session, table, photos(c.photos)), c.photos);
        EXPECT_EQ(column(table), c.texts) << c.rows << " rows, " << c.photos << " photos";
    }
}

TEST_F(PhotoPagesTest, OnlyReportPhotosTallerThan2000PixelsAreScaledTo750)
{
    struct Case {
        QSize stored;
        QSize placed;
    };
    for (const Case& c : {Case{{4000, 3000}, {1000, 750}}, Case{{3000, 2000}, {3000, 2000}},
                          Case{{1000, 750}, {1000, 750}}, Case{{2000, 2001}, {749, 750}}}) {
        EXPECT_EQ(ReportPhotoSize(c.stored), c.placed) << c.stored.width() << "x" << c.stored.height();
    }
    const QByteArray big = jpegOf(4000, 3000);
    EXPECT_EQ(jpeg::readSize(ReportPhotoBytes(big)), QSize(1000, 750));
    const QByteArray tall = jpegOf(3000, 2000);
    EXPECT_EQ(ReportPhotoBytes(tall), tall);  // as stored, not encoded again
}

TEST_F(PhotoPagesTest, TheStepNeedsItsTableAndForTheReportThePhotoFlag)
{
    for (int i = 1; i <= 2; ++i)
        session.database().exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                                "ImageFileExtension, Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', ?, ?)",
                                {QString("Foto %1").arg(i), QString("/f/%1.jpg").arg(i),
                                 i == 1 ? jpegOf(4000, 3000) : jpegOf(800, 600), "GA000123", i});
    session.database().exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                            "ImageFileExtension, Ganummer, BildOrder) VALUES ('Reparatur', '/r/1.jpg', ?, 'jpg', "
                            "'GA000123RP', 1)",
                            {jpegOf(4000, 3000)});
    session.documents.PicImport = true;
    const QString none = QDir(base.root()).filePath("ohne.docx");
    test::writeDocx(none, test::para("Kein Bild"));
    docx::Document without = docx::Document::open(none);
    EXPECT_EQ(FillPhotoPages(session, without, ReportDocumentKind::RepairConfirmation, true), 0);
    EXPECT_FALSE(session.documents.PicImport);

    struct Case {
        ReportDocumentKind kind;
        bool flag;
        int placed;
        const char* firstCaption;
        int firstWidth;  // pixels of the first picture as embedded
    };
    for (const Case& c : {Case{ReportDocumentKind::Report, false, 0, "", 0},
                          Case{ReportDocumentKind::FreeTemplate, false, 0, "", 0},
                          Case{ReportDocumentKind::Report, true, 2, "Foto 1", 1000},
                          Case{ReportDocumentKind::FreeTemplate, true, 2, "Foto 1", 4000},
                          Case{ReportDocumentKind::RepairConfirmation, false, 1, "Reparatur", 4000}}) {
        docx::Document doc = document(1);
        QList<int> steps;
        EXPECT_EQ(FillPhotoPages(session, doc, c.kind, c.flag, [&](int done, int) { steps << done; }), c.placed);
        docx::Table table = doc.tables()[0];
        EXPECT_EQ(table.rowCount(), c.placed ? 2 * c.placed + 1 : 1);
        if (!c.placed)
            continue;
        EXPECT_EQ(table.cell(3, 1).text().chopped(2), c.firstCaption);
        EXPECT_FALSE(steps.isEmpty());
        const QString file = QDir(base.root()).filePath("gefuellt.docx");
        doc.saveAs(file);
        const QByteArray first = test::zipEntry(file, "word/media/zav1.jpeg");
        ASSERT_FALSE(first.isEmpty());
        EXPECT_EQ(jpeg::readSize(first).width(), c.firstWidth);
    }
}

// The shipped report's photo table with a portrait photo taller than the page,
// a landscape one under a caption of three lines and a narrow one of 72 dpi.
class PhotoFitTest : public PhotoPagesTest {
protected:
    QString fillShippedReport()
    {
        docx::Document doc =
            docx::Document::open(QDir(templates).filePath("Vorlage-QEP-Standard-Reparaturfall.docx"));
        index = FindWordTableByTitle(doc, kPhotoMarker);
        EXPECT_GT(index, 0);
        docx::Table table = doc.tables()[size_t(index - 1)];
        const QString longCaption = "Abbildung 2: Heck rechts, " + QString("Kratzer am Stoßfänger ").repeated(12);
        EXPECT_EQ(PlacePhotosInTable(session, table,
                                     {{jpegOf(1200, 2000), "/f/hoch.jpg", "Abbildung 1: Front links"},
                                      {jpegOf(1600, 1200), "/f/quer.jpg", longCaption},
                                      {test::makePicture(400, 1600, 72), "/f/schmal.jpg", "Abbildung 3: Tachostand"}}),
                  3);
        const QString file = QDir(base.root()).filePath("GA000123.docx");
        doc.saveAs(file);
        return file;
    }
    int index = 0;
};

// Read back by python-docx: each photo row and its caption row fit the page's
// text area together, and the photo's row is kept with its caption's. The
// first photo's page also holds the heading "Lichtbilder", which keeps with
// the table, and the marker row, kept with the first photo.
TEST_F(PhotoFitTest, EachPhotoFitsThePageTogetherWithItsCaption)
{
    const QJsonObject read = test::readBack(fillShippedReport());
    const double pageHeight = read["textArea"]["height"].toDouble();
    EXPECT_NEAR(pageHeight, (16838 - 2268 - 2835) / 20.0, 0.01);  // A4 with the template's margins
    const QJsonArray rows = read["body"]["tableRows"][index - 1].toArray();
    ASSERT_EQ(rows.size(), 7);
    const double heading = read["body"]["tableKeptAbove"][index - 1].toDouble();
    EXPECT_GT(heading, 13);  // the heading's line of 13 points at least
    const QJsonObject marker = rows[0].toObject();
    EXPECT_TRUE(marker["keepNext"].toBool() && marker["cantSplit"].toBool());
    for (int k = 1; k <= 3; ++k) {
        const QJsonObject photo = rows[2 * k - 1].toObject();
        const QJsonObject caption = rows[2 * k].toObject();
        const double above = k == 1 ? heading + marker["height"].toDouble() : 0;
        EXPECT_LE(above + photo["height"].toDouble() + caption["height"].toDouble(), pageHeight) << "photo " << k;
        EXPECT_TRUE(photo["keepNext"].toBool() && photo["cantSplit"].toBool()) << "photo " << k;
    }
    const QJsonArray pictures = read["body"]["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 3);
    // The portrait photo is scaled by the height it may take, not further.
    EXPECT_GT(pictures[0]["cy"].toDouble() / 12700, 0.85 * pageHeight);
    // The landscape photo keeps the cell's width (9638 twips less two margins of 108).
    EXPECT_EQ(pictures[1]["cx"].toInt(), (9638 - 2 * 108) * 635);
    for (const QJsonValue& p : pictures)
        EXPECT_LE(p["cx"].toInt(), (9638 - 2 * 108) * 635);
}

namespace {

// The text of each page of a PDF, and the page each picture is drawn on.
QStringList pdfPages(const QString& pdf)
{
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(60000) && text.exitCode() == 0);
    return QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
}

QList<int> pdfPicturePages(const QString& pdf)
{
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    EXPECT_TRUE(list.waitForFinished(60000) && list.exitCode() == 0);
    QList<int> pages;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines.mid(2)) {  // two header lines
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() > 2 && fields[2] == "image")
            pages << fields[0].toInt();
    }
    return pages;
}

}  // namespace

// As LibreOffice prints it: every caption is on the page of its photo.
TEST_F(PhotoFitTest, LibreOfficePrintsEachCaptionOnThePageOfItsPhoto)
{
    if (test::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString pdf = test::convertWithLibreOffice(fillShippedReport(), "pdf", QDir(base.root()).filePath("pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    const QStringList pages = pdfPages(pdf);
    const QList<int> pictures = pdfPicturePages(pdf);
    ASSERT_EQ(pictures.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        int captionPage = 0;
        for (int page = 0; page < pages.size(); ++page)
            if (pages[page].contains(QString("Abbildung %1:").arg(k)))
                captionPage = page + 1;
        EXPECT_EQ(captionPage, pictures[k - 1]) << "photo " << k;
    }
    // The portrait photo fills its page: the next photo begins a new one.
    EXPECT_LT(pictures[0], pictures[1]);
}

namespace {

// A word as pdftotext places it on its page, in points from the top left.
struct PdfWord {
    QString text;
    double top;
    double bottom;
};

// The words of each page of a PDF, in reading order.
QList<QList<PdfWord>> pdfWords(const QString& pdf)
{
    QProcess text;
    text.start("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(60000) && text.exitCode() == 0);
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    QList<QList<PdfWord>> pages;
    static const QRegularExpression tag(
        R"re(<page |<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re");
    for (const QRegularExpressionMatch& m : tag.globalMatch(html)) {
        if (m.captured(0) == "<page ") {
            pages.append(QList<PdfWord>());
            continue;
        }
        QString word = m.captured(3);
        word.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
        if (!pages.isEmpty())
            pages.last().append({word, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return pages;
}

}  // namespace

// The demo's report as an office prints it through LibreOffice: its nine
// paragraphs under their headings and three photos, the first a portrait one
// of 3000 x 4000 pixels. Each photo and its caption stay clear of the footer,
// no page is left without content, and no heading ends a page apart from its
// text.
class DemoReportTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        useDemoRows();
        session.table(zav::db::kReports).reopen();
        ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", "GA000001"));
        const struct {
            int width;
            int height;
            const char* caption;
        } photos[] = {{3000, 4000, "Abbildung 1: Front links"},
                      {4000, 3000, "Abbildung 2: Heck rechts"},
                      {3000, 4000, "Abbildung 3: Tachostand"}};
        for (int i = 0; i < 3; ++i)
            session.database().exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                                    "ImageFileExtension, Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000001', ?)",
                                    {photos[i].caption, QString("/fotos/%1.jpg").arg(i + 1),
                                     jpegOf(photos[i].width, photos[i].height, 60 * i), i + 1});
        session.documents.DocumentCategories = categories();
        session.documents.WordUpdateFlags = QString(18, u'0');
    }

    // The headings of the standard profile's blocks and the first words of each block's text.
    QList<std::pair<QString, QString>> blockBeginnings()
    {
        QSqlQuery q = session.database().exec(
            "SELECT t.Beschreibung, t.text FROM Texte_GA t JOIN GA_Text_Profile p ON p.ID = t.id_Profile "
            "WHERE p.Standard_Profile = 1 AND t.Aktiv = 1 ORDER BY t.rowid");
        QList<std::pair<QString, QString>> blocks;
        while (q.next())
            blocks.append({q.value(0).toString(), q.value(1).toString().section(u' ', 0, 2)});
        return blocks;
    }

    test::RecordingDesktop desktop;
};

TEST_F(DemoReportTest, LibreOfficeKeepsPhotosOffTheFooterHeadingsWithTheirTextAndNoPageEmpty)
{
    if (test::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString target = QDir(base.root()).filePath("GA000001.docx");
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath("Vorlage-QEP-Standard-Reparaturfall.docx"), "Dateipfad quelle :");
    Choice photosOnly({17}, true);
    ASSERT_EQ(CallWordGAClick(session, desktop, photosOnly, ReportDocumentKind::Report), kDocumentMade);
    dialogs.verify();
    const QString pdf = test::convertWithLibreOffice(target, "pdf", QDir(base.root()).filePath("pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    const QList<QList<PdfWord>> pages = pdfWords(pdf);
    ASSERT_GE(pages.size(), 4);

    QStringList pageTexts;
    int captions = 0;
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(QString("Seite %1").arg(page + 1).toStdString());
        const QList<PdfWord>& words = pages[page];
        // The footer's first line holds the tax number: the footer begins at its top.
        double footerTop = -1;
        for (const PdfWord& w : words)
            if (w.text == "Steuernr.")
                footerTop = w.top;
        ASSERT_GT(footerTop, 0) << "no footer";
        // The header names the report ("Schadengutachten Nr. GA000001"); the rest above the footer is the page's own.
        QStringList body;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (i < 3 && words[i].text == QStringList({"Schadengutachten", "Nr.", "GA000001"})[i])
                continue;
            if (words[i].top < footerTop)
                body << words[i].text;
            if (words[i].text == "Abbildung") {
                ++captions;
                // Clear of the footer by a line's room at least.
                EXPECT_LE(words[i].bottom + 12, footerTop) << "caption " << captions << " sits on the footer";
            }
        }
        EXPECT_FALSE(body.isEmpty()) << "the page shows nothing of the report";
        pageTexts << body.join(u' ');
    }
    EXPECT_EQ(captions, 3);
    // The heading "Lichtbilder" is printed on the page of the first photo:
    // there the heading is followed by the photo, which has no text, and its
    // caption, and the page shows a picture beyond the header's logo, the only
    // one of the first page.
    int photoPage = 0;
    for (int page = 0; page < pageTexts.size(); ++page)
        if (pageTexts[page].contains("Lichtbilder Abbildung 1: Front links"))
            photoPage = page + 1;
    EXPECT_GT(photoPage, 0) << "\"Lichtbilder\" apart from the first photo\n" << pageTexts.join("\n---\n").toStdString();
    const QList<int> pictures = pdfPicturePages(pdf);
    EXPECT_GT(pictures.count(photoPage), pictures.count(1)) << "no photo on page " << photoPage;
    // Each heading is printed on the page of its text's beginning.
    const QList<std::pair<QString, QString>> blocks = blockBeginnings();
    ASSERT_EQ(blocks.size(), 9);
    for (const auto& [heading, beginning] : blocks) {
        bool together = false;
        for (const QString& text : pageTexts)
            together = together || text.contains(heading + " " + beginning);
        EXPECT_TRUE(together) << heading.toStdString() << " apart from \"" << beginning.toStdString() << "\"\n"
                              << pageTexts.join("\n---\n").toStdString();
    }
}

}  // namespace
