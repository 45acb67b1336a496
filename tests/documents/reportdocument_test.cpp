/*
 * Fills a report through the same steps as the report generator and checks the saved package by
 * reading it back. makeReport points the automatic repair-case template setting at a given file
 * and lets ChooseReportTemplate create the target. It then prepares the print data, opens the
 * document, puts the logo into the header, expands the text-block markers and saves. expectFilled
 * compares the merge fields, header, footer and body tables with the fixture's report. The tests
 * apply this to the shipped template, to the demo text blocks, and to a template re-saved by
 * LibreOffice, whose printed PDF text is checked too.
 */
#include "documents/documentfile.h"
#include "documents/headerfooter.h"
#include "documents/mergedocument.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "support/sessionfixture.h"
#include "reportfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

class ReportDocumentTest : public test::ReportFixture {
protected:
    // The report document from the automatic repair-case template `templateName`,
    // filled as the report generator does it.
    QString makeReport(const QString& templateName)
    {
        // The template name is bound as a value into the System row for the standard repair-case
        // label, so each test selects its own file.
        session.database().exec("UPDATE System SET WertText = ? WHERE Feld = 'Word-Vorlage-Auto' "
                                "AND Label = 'Standard-Gutachten-Reparaturfall'",
                                {templateName});
        const QString target = QDir(base.root()).filePath("GA000123.docx");
        dialogs.expectFile("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei", target);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(templateName), "Dateipfad quelle :");
        EXPECT_EQ(ChooseReportTemplate(session, {}), target);
        // Print data are prepared before the document is opened; the logo and text blocks then go
        // into the opened document, and one save writes them all.
        SV_UpdatePrintDB(session);
        CopyMergeRowToPrintDb(session);
        std::optional<docx::Document> document = OpenMergeDocument(session, target);
        EXPECT_TRUE(document);
        // The failed open is already recorded by the check above; returning an empty path keeps
        // the later steps from touching an empty optional.
        if (!document)
            return {};
        InsertLogoIntoHeader(session, *document);
        FillTextBlockMarkers(session, *document);
        document->save();
        dialogs.verify();
        // The package is checked for structural problems; the list is rebuilt only for the failure
        // message.
        EXPECT_TRUE(test::packageProblems(target).isEmpty()) << test::packageProblems(target).join('\n').toStdString();
        return target;
    }

    // `pictures`: the template kept the fields' number pictures (LibreOffice drops
    // them; the values then show in their plain German form).
    void expectFilled(const QJsonObject& read, bool pictures)
    {
        // Sixteen expected fields. The count check below equals the map's size, so a field
        // appearing twice in the body would also fail.
        const QMap<QString, QString> expected = {
            {"GutachtenNr", "GA000123"},        {"Druckdatum", "09.03.2026"},
            {"Anrede_Anspruchsteller_AST", "Herr"}, {"Vorname_Anspruchsteller_AST", "Jürgen"},
            {"Nachname_Anspruchsteller_AST", "O'Brien"}, {"Strasse_AST", "Weißdornweg 3"},
            {"Postleitzahl_AST", "04107"},      {"Ort_AST", "Leipzig"},
            {"Amtliches_Kennzeichen_AST", "L-AB 123"}, {"Hersteller", "Volkswagen"},
            {"Typ", "Golf VIII"},               {"Ereignis_vom_Unfalltag", "01.03.2026"},
            {"Versicherung", "Allianz"},        {"Schadennummer", "S-4711"},
            {"Gesamtbetrag_Brutto", pictures ? "4.321,50 €" : "4321,5"},
            {"Wiederbeschaffungswert", pictures ? "12.500,00 €" : "12500"}};
        EXPECT_EQ(test::fieldResults(read["body"]), expected);
        EXPECT_EQ(read["body"]["fields"].toArray().size(), 16);
        // The saved document must no longer be marked as a mail-merge document.
        EXPECT_FALSE(read["mailMerge"].toBool());

        // The header holds one picture, and the second cell of its first table carries the title
        // and report number on two lines.
        EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
        EXPECT_EQ(test::tableTexts(read["header"]["tables"][0])[0][1], "Schadengutachten\nNr. GA000123");
        const QList<QStringList> footer = test::tableTexts(read["footer"]["tables"][0]);
        // The footer table has five rows; only the first row is compared in full, plus the e-mail
        // cell of the third row.
        ASSERT_EQ(footer.size(), 5);
        EXPECT_EQ(footer[0], QStringList({"Kfz-Sachverständigenbüro Südvorstadt", "Karl-Liebknecht-Straße 12a",
                                          "Tel. 0341 2125480", "Commerzbank Leipzig", "Steuernr. 231/245/67890"}));
        EXPECT_EQ(footer[2][2], "info@sv-berger.example");

        const QJsonArray tables = read["body"]["tables"].toArray();
        // The marker tables of the blocks 1 to 9, then the photos.
        ASSERT_EQ(tables.size(), 10);
        EXPECT_EQ(test::tableTexts(tables[0])[1][0],
                  "Auftrag\n\nDer Unterzeichner wurde am 02.03.2026 von Maria Schäfer beauftragt, den Schaden am "
                  "Fahrzeug mit dem amtlichen Kennzeichen L-AB 123 festzustellen.\n\n");
        EXPECT_TRUE(test::tableTexts(tables[1])[1][0].startsWith("Besichtigung\n\nDas Fahrzeug wurde"));
        EXPECT_EQ(test::tableTexts(tables[2])[1][0],
                  "Hinweis\n\nDieses Gutachten wurde nach bestem Wissen und Gewissen erstellt. "
                  "Kfz-Sachverständigenbüro Südvorstadt, Leipzig.\n\n");
        // Blocks 4 to 9 have no text in this fixture, so their content cells stay empty; the
        // failing index is printed.
        for (int empty = 3; empty < 9; ++empty)
            EXPECT_EQ(test::tableTexts(tables[empty])[1][0], "") << empty;
        EXPECT_EQ(test::tableTexts(tables[9])[0][0], "Lichtbilder");
    }

};

// The shipped report template, filled for a report, read back by python-docx.
TEST_F(ReportDocumentTest, ShippedReportTemplateIsFilledWithRowLogoFooterAndTextBlocks)
{
    const QString report = makeReport("Vorlage-QEP-Standard-Reparaturfall.docx");
    expectFilled(test::readBack(report), true);
}

// The demo's standard profile: every block in its table of the shipped
// report, in place and without a message, its markers expanded.
TEST_F(ReportDocumentTest, TheDemoProfileFillsEveryMarkerTableOfTheReport)
{
    // useDemoRows loads the demo rows, so all nine blocks carry text.
    useDemoRows();
    const QJsonObject read = test::readBack(makeReport("Vorlage-QEP-Standard-Reparaturfall.docx"));
    const QJsonArray tables = read["body"]["tables"].toArray();
    ASSERT_EQ(tables.size(), 10);
    const char* headings[] = {"Vorbemerkung",  "Auftrag",       "Besichtigung", "Fahrzeugbeschreibung", "Schadenbeschreibung",
                              "Reparaturweg", "Wertminderung", "Restwert",     "Schlussbemerkung"};
    for (int i = 0; i < 9; ++i) {
        const QList<QStringList> rows = test::tableTexts(tables[i]);
        // Row 0 keeps the marker name Textbaustein1 to Textbaustein9, and row 1 starts with the
        // block heading and a blank line. A leftover "<<" would mean a marker inside the block
        // text was not expanded.
        EXPECT_EQ(rows[0][0], QStringLiteral("Textbaustein%1").arg(i + 1));
        EXPECT_TRUE(rows[1][0].startsWith(QString::fromUtf8(headings[i]) + "\n\n")) << rows[1][0].toStdString();
        EXPECT_FALSE(rows[1][0].contains("<<")) << rows[1][0].toStdString();
    }
    EXPECT_TRUE(test::tableTexts(tables[0])[1][0].contains("Jürgen O'Brien"));
    EXPECT_TRUE(test::tableTexts(tables[8])[1][0].endsWith("Kfz-Sachverständigenbüro Südvorstadt, Leipzig\n\n"));
}

// The same template after LibreOffice saved it, and the filled document as
// LibreOffice prints it.
TEST_F(ReportDocumentTest, TemplateSavedByLibreOfficeIsFilledAndPrintsWithItsValues)
{
    // Without LibreOffice the test is skipped rather than failed.
    if (test::libreOffice().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The shipped template is round-tripped through LibreOffice's Word 2007 XML filter into its
    // own folder. It is then copied into the template folder under a new name, which makeReport
    // selects.
    const QString saved = test::convertWithLibreOffice(
        QDir(templates).filePath("Vorlage-QEP-Standard-Reparaturfall.docx"), "docx:MS Word 2007 XML",
        QDir(base.root()).filePath("lo"));
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_TRUE(QFile::copy(saved, QDir(templates).filePath("LibreOffice-Gutachten.docx")));
    const QString report = makeReport("LibreOffice-Gutachten.docx");
    // The re-saved template no longer has the number pictures, so the amounts are expected in
    // plain form.
    expectFilled(test::readBack(report), false);

    // The filled report is printed to PDF and its text extracted; "12500" is the plain-form amount
    // that must appear in the printed text.
    const QString pdf = test::convertWithLibreOffice(report, "pdf", QDir(base.root()).filePath("pdf"));
    const QString text = test::pdfText(pdf);
    for (const char* shown : {"Gutachten-Nr. GA000123 vom 09.03.2026", "Jürgen O'Brien", "12500",
                              "Sachverständigenbüro Südvorstadt", "IBAN DE89 3704 0044 0532 0130 00",
                              "beauftragt, den Schaden am Fahrzeug"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    // The markers are hidden text: they do not print.
    EXPECT_FALSE(text.contains("Textbaustein")) << text.toStdString();
}

}  // namespace
