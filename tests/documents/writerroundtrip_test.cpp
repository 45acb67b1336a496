// A document the program made, then changed and saved by LibreOffice Writer
// in Word's format, and updated by the program again: Writer writes merge
// fields back without their switches (pictures, MERGEFORMAT) and table rows
// without their hidden mark. The update shows every field as before, keeps
// the office's edit, fills the text blocks, the photo table and the invoice
// items again and adds no page.

#include "documents/archivepages.h"
#include "documents/documentfile.h"
#include "documents/invoicedocument.h"
#include "documents/labeldocument.h"
#include "documents/reportgenerator.h"
#include "platform/db/table.h"
#include "platform/docx/document.h"
#include "platform/jpeg/jpeg.h"
#include "reportfixture.h"
#include "support/recordingdesktop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

const QString kReportSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei";
const QString kInvoiceSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei";
const char* const kNoWriter = "LibreOffice (soffice) is not installed: the round trip through Writer is not tested";

// The categories as the program lists them; the last is the photo flag.
QStringList categories()
{
    QStringList list = {"SD2-Reparaturkalkulation", "SD3-Reparaturkalkulation",
                        "Gebrauchtfahrzeugbewertung-Marktrecherche", "SD2-DAT-Gebrauchtfahrzeugbewertung",
                        "SD3-DAT-Gebrauchtfahrzeugbewertung", "WBW-Aktuelle Angebote", "Merkantile Wertminderung",
                        "Restwertboerse", "Sonstige Kosten"};
    for (int i = 1; i <= 8; ++i)
        list << QString("User%1").arg(i);
    list << "Bilder (neu) laden und einbinden";
    return list;
}

// The category dialog, left with "Weiter.." and the given ticks.
class Choice final : public DocumentChoiceAsker {
public:
    explicit Choice(QList<int> ticked) : m_ticked(std::move(ticked)) {}
    bool ask(const QString&, const QStringList&, QVector<bool>& ticks) override
    {
        ticks.fill(false);
        for (int i : m_ticked)
            ticks[i] = true;
        return true;
    }

private:
    QList<int> m_ticked;
};

// Each merge field as the program reads it from `file`: story, name, result.
QStringList shownFields(const QString& file)
{
    docx::Document document = docx::Document::open(file);
    QStringList out;
    for (const docx::MergeFieldShown& f : document.mergeFields())
        out << f.story + u' ' + f.name + QStringLiteral(": ") + f.shown;
    return out;
}

// What the desktop goes by: Word's first entries, and the type file(1) gives
// where it is installed (xdg-open asks it outside GNOME and KDE).
void expectWordFile(const QString& file)
{
    EXPECT_EQ(test::zipEntries(file).mid(0, 3), QStringList({"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
    const QString type = test::mimeTypeByFile(file);
    if (!type.isEmpty()) {
        EXPECT_EQ(type, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    }
}

struct Printed {
    QString text;  // pdftotext, white space collapsed
    int pages = 0;
    QStringList pageTexts;
};

int occurrences(const QString& text, const QString& part) { return int(text.count(part)); }

class WriterRoundTripTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        if (test::libreOffice().isEmpty())
            GTEST_SKIP() << kNoWriter;
        useDemoRows();
        session.table(zav::db::kReports).reopen();
        ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", "GA000001"));
        session.documents.DocumentCategories = categories();
        session.documents.WordUpdateFlags = QString(18, u'0');
    }

    // `file` changed by the office (`from` replaced by `to` in the body's
    // text) and saved by LibreOffice Writer in Word's format in its place.
    void changeInWriter(const QString& file, const QString& from, const QString& to)
    {
        test::ZipEntries entries = test::readZip(file);
        bool changed = false;
        for (auto& [name, bytes] : entries)
            if (name == "word/document.xml") {
                ASSERT_TRUE(bytes.contains(from.toUtf8())) << from.toStdString();
                bytes.replace(from.toUtf8(), to.toUtf8());
                changed = true;
            }
        ASSERT_TRUE(changed);
        test::writeZip(file, entries);
        const QString saved = test::convertWithLibreOffice(file, "docx:MS Word 2007 XML", folder("writer"));
        ASSERT_FALSE(saved.isEmpty());
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(saved, file));
        ASSERT_TRUE(QFile::remove(saved));
    }

    Printed print(const QString& file)
    {
        Printed out;
        const QString pdf = test::convertWithLibreOffice(file, "pdf", folder(QString("pdf%1").arg(++m_prints)));
        if (pdf.isEmpty())
            return out;
        out.text = test::pdfText(pdf);
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.waitForFinished(60000) && text.exitCode() == 0);
        out.pageTexts = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
        if (!out.pageTexts.isEmpty() && out.pageTexts.last().trimmed().isEmpty())
            out.pageTexts.removeLast();
        out.pages = int(out.pageTexts.size());
        return out;
    }

    QString folder(const QString& name)
    {
        const QString path = QDir(base.root()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    int makeReport(const QList<int>& ticks)
    {
        Choice choice(ticks);
        return CallWordGAClick(session, desktop, choice, ReportDocumentKind::Report);
    }

    // Two photos of the report, small enough to share a page.
    void addPhotos()
    {
        for (int i = 1; i <= 2; ++i) {
            QImage image(400, 300, QImage::Format_RGB32);
            image.fill(QColor(60 * i, 90, 160));
            session.database().exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                                    "ImageFileExtension, Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000001', ?)",
                                    {QString("Abbildung %1: Ansicht %1").arg(i), QString("/fotos/%1.jpg").arg(i),
                                     jpeg::encode(image), i});
        }
    }

    test::RecordingDesktop desktop;
    int m_prints = 0;
};

// The demo's report of GA000001, made without photos, changed in Writer and
// updated: every field shows what it showed, the office's word stays, the
// text blocks are there once each, no page is added; then the photos go
// into the photo table as they do in a document Writer never saw.
TEST_F(WriterRoundTripTest, TheReportUpdatedAfterWriterShowsWhatItShowedBefore)
{
    const QString target = QDir(base.root()).filePath("GA000001.docx");
    dialogs.expectFile(kReportSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath("Vorlage-QEP-Standard-Reparaturfall.docx"), "Dateipfad quelle :");
    ASSERT_EQ(makeReport({}), kDocumentMade);
    dialogs.verify();
    const QStringList fields = shownFields(target);
    EXPECT_TRUE(fields.contains("body Gesamtbetrag_Brutto: 14.815,50 €")) << fields.join("\n").toStdString();
    EXPECT_TRUE(fields.contains("body Wiederbeschaffungswert: 21.500,00 €")) << fields.join("\n").toStdString();
    EXPECT_TRUE(fields.contains("header1 GutachtenNr: GA000001")) << fields.join("\n").toStdString();
    const Printed before = print(target);
    ASSERT_GT(before.pages, 0);
    const QString untouched = QDir(base.root()).filePath("ohne-Writer.docx");
    ASSERT_TRUE(QFile::copy(target, untouched));

    changeInWriter(target, "Reparaturkosten brutto:", "Reparaturkosten geprüft brutto:");
    // What Writer wrote: the fields without their pictures.
    EXPECT_FALSE(test::zipEntry(target, "word/document.xml").contains("#.##0,00"));

    ASSERT_EQ(makeReport({}), kDocumentMade);
    EXPECT_EQ(shownFields(target), fields);
    expectWordFile(target);
    const Printed after = print(target);
    EXPECT_EQ(after.pages, before.pages) << after.pageTexts.join("\n---\n").toStdString();
    for (const char* printed : {"Reparaturkosten geprüft brutto: 14.815,50 €", "Wiederbeschaffungswert: 21.500,00 €",
                                "Schadengutachten Nr. GA000001"})
        EXPECT_TRUE(after.text.contains(QString::fromUtf8(printed))) << printed << "\n" << after.text.toStdString();
    // Each of the nine text blocks is there once, as before.
    QSqlQuery q = session.database().exec(
        "SELECT t.Beschreibung FROM Texte_GA t JOIN GA_Text_Profile p ON p.ID = t.id_Profile "
        "WHERE p.Standard_Profile = 1 AND t.Aktiv = 1 ORDER BY t.rowid");
    int blocks = 0;
    while (q.next()) {
        ++blocks;
        const QString heading = q.value(0).toString();
        EXPECT_EQ(occurrences(after.text, heading), occurrences(before.text, heading)) << heading.toStdString();
    }
    EXPECT_EQ(blocks, 9);

    // The photos, into the document Writer saved and into the one it never saw.
    addPhotos();
    const QString writerSaved = QDir(base.root()).filePath("mit-Writer.docx");
    ASSERT_TRUE(QFile::copy(target, writerSaved));
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::copy(untouched, target));
    ASSERT_EQ(makeReport({17}), kDocumentMade);
    const Printed reference = print(target);
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::copy(writerSaved, target));
    ASSERT_EQ(makeReport({17}), kDocumentMade);
    EXPECT_EQ(shownFields(target), fields);
    const Printed photos = print(target);
    EXPECT_EQ(photos.pages, reference.pages) << photos.pageTexts.join("\n---\n").toStdString();
    for (const char* caption : {"Abbildung 1: Ansicht 1", "Abbildung 2: Ansicht 2"}) {
        EXPECT_EQ(occurrences(photos.text, caption), 1) << caption;
        int page = 0, referencePage = 0;
        for (int p = 0; p < photos.pages; ++p)
            if (photos.pageTexts[p].contains(caption))
                page = p + 1;
        for (int p = 0; p < reference.pages; ++p)
            if (reference.pageTexts[p].contains(caption))
                referencePage = p + 1;
        EXPECT_EQ(page, referencePage) << caption;
    }
}

// The demo's invoice of GA000001, changed in Writer and made again: its
// fields, its item table and its totals print as before.
TEST_F(WriterRoundTripTest, TheInvoiceUpdatedAfterWriterShowsWhatItShowedBefore)
{
    // Beside the report's document, so that the next press updates it.
    session.table(zav::db::kReports).editRecord({{"WordDatei", QDir(base.root()).filePath("GA000001.docx")}});
    const QString target = QDir(base.root()).filePath("GA000001-Rechnung.docx");
    dialogs.expectFile(kInvoiceSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(QDir(templates).filePath(kInvoiceTemplate), "Dateipfad quelle :");
    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, "CallWord4Invoice"), target);
    dialogs.verify();
    const QStringList fields = shownFields(target);
    EXPECT_TRUE(fields.contains("body Gebuehr_Brutto: 1.190,00 €")) << fields.join("\n").toStdString();
    const Printed before = print(target);
    const QString totals = "Netto: 1.000,00 € MwSt.: 190,00 € Gesamtbetrag: 1.190,00 €";
    ASSERT_TRUE(before.text.contains(totals)) << before.text.toStdString();

    changeInWriter(target, "Rechnungsdatum:", "Rechnungsdatum heute:");
    EXPECT_FALSE(test::zipEntry(target, "word/document.xml").contains("#.##0,00"));

    EXPECT_EQ(CallWord4InvoiceClick(session, desktop, "CallWord4Invoice"), target);
    dialogs.verify();
    EXPECT_EQ(shownFields(target), fields);
    expectWordFile(target);
    const Printed after = print(target);
    EXPECT_EQ(after.pages, before.pages);
    EXPECT_TRUE(after.text.contains(totals)) << after.text.toStdString();
    EXPECT_TRUE(after.text.contains("Rechnungsdatum heute:")) << after.text.toStdString();
    EXPECT_TRUE(after.text.contains("Porto- und Telefonkosten pauschal 25,00 Netto:")) << after.text.toStdString();
    EXPECT_EQ(occurrences(after.text, "Porto- und Telefonkosten"), 1);
}

}  // namespace
