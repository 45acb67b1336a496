/*
 * Tests turning a template label into a finished Word letter through CallWordClick. The call looks
 * up the template file for the label in the System table and copies it to the path the file dialog
 * returns. It then fills the merge fields, grows the statement table, places photos and the
 * calculation, and opens the result on the recording desktop. Each test first scripts the dialogs
 * it expects and checks them with dialogs.verify(), then reads the written package back as JSON
 * for the body, header and footer. The fixture seeds report GA000123 with a paged calculation and
 * three photos in reversed BildOrder, and turns both import steps on.
 */
#include "casefile/settlementhistory.h"
#include "documents/documentfile.h"
#include "documents/labeldocument.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "reportfixture.h"
#include "support/recordingdesktop.h"
#include "support/scratchfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

using Rows = QList<QStringList>;

// Title of the save dialog; every expected file choice below is matched by it.
const QString kSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei";
const QString kStatementTemplate = "Vorlage-QEP-Standard-Stellungnahme.docx";
// The statement uses "\r\n"; the first letter test expects it read back with a single "\n".
const QString kStatement = "Die Kürzung der Reparaturkosten um 15 % ist nicht begründet.\r\nWir bitten um Zahlung.";

class LabelDocumentTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        // The base fixture runs first, so gafelder1 already holds the report row updated here.
        test::ReportFixture::SetUp();
        // The pages are separated by the pair "\r\f", so the calculation falls into two pieces,
        // the first of which still holds a "\n".
        session.database().exec("UPDATE gafelder1 SET Kalkulation = ?",
                                {QString("Reparaturkosten-Kalkulation        GA000123\nSeite 1\r\fSeite 2")});
        // Reopened so the report table shows the updated Kalkulation.
        session.table(zav::db::kReports).reopen();
        // Rows i = 1..3 get BildOrder 3, 2, 1, widths 100, 200 and 300 px, and captions "Abbildung
        // 3/…/1: Front", except i = 2, which has none. Ordered by BildOrder, the 300 px photo with
        // "Abbildung 1" comes first.
        for (int i = 1; i <= 3; ++i)
            session.database().exec(
                "INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                "Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123', ?)",
                {i == 2 ? QString() : QString("Abbildung %1: Front").arg(4 - i), QString("/fotos/%1.jpg").arg(i),
                 test::makePicture(100 * i, 100, 96), 4 - i});
        // Both steps start ticked; a template without a photo table clears PicImport again.
        session.documents.PicImport = true;
        session.documents.CalcImport = true;
        // Default target: the report number, then the label, as the tests' file dialogs return it.
        target = QDir(base.root()).filePath("GA000123-Standard-Stellungnahme1.docx");
    }

    // The three dialogs every successful copy of the statement template brings: the target choice,
    // the confirmation, and the source path.
    void expectCopy()
    {
        dialogs.expectFile(kSaveTitle, target);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(kStatementTemplate), "Dateipfad quelle :");
    }

    // Returns kDocumentMade or kDocumentNotMade, as the tests compare it.
    int make(const QString& statement = kStatement)
    {
        return CallWordClick(session, desktop, statement, casefile::kStatementTemplateLabel);
    }

    // The body's table whose first cell begins with `marker`.
    static Rows tableOf(const QJsonObject& read, const QString& marker)
    {
        // Only the first cell of the first row is compared; value() yields an empty string for an
        // empty table, so tables without rows never match.
        for (const QJsonValue& t : read["body"]["tables"].toArray())
            if (test::tableTexts(t).value(0).value(0).startsWith(marker))
                return test::tableTexts(t);
        // No match gives empty Rows, which callers compare or size-check rather than index.
        return {};
    }

    test::RecordingDesktop desktop;
    QString target;
};

TEST_F(LabelDocumentTest, TheStatementLetterIsMadeWholeAndOpened)
{
    // An appraiser entry of type SV_DATA; its value is expected in the Sachverstaendiger column of
    // the print database.
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('Sachverstaendiger', 'SV_DATA', "
                            "'Dipl.-Ing. Berger')");
    expectCopy();
    ASSERT_EQ(make(), kDocumentMade);
    dialogs.verify();
    EXPECT_EQ(desktop.opened, QStringList{target});
    // On failure, the package problems are printed one per line.
    EXPECT_TRUE(test::packageProblems(target).isEmpty()) << test::packageProblems(target).join('\n').toStdString();

    const QJsonObject read = test::readBack(target);
    EXPECT_EQ(test::fieldResults(read["body"]).value("GutachtenNr"), "GA000123");
    EXPECT_EQ(test::fieldResults(read["body"]).value("Nachname_Anspruchsteller_AST"), "O'Brien");
    const Rows statement = tableOf(read, "Stellungnahme");
    // Row 0 is the marker, row 2 the row that receives the statement text, with "\r\n" read back
    // as "\n".
    ASSERT_EQ(statement.size(), 3);  // grown to row 3
    EXPECT_EQ(statement[2][0], "Die Kürzung der Reparaturkosten um 15 % ist nicht begründet.\nWir bitten um Zahlung.");
    const Rows photos = tableOf(read, "Lichtbilder");
    // One marker row, then a picture row and a caption row for each of the three photos: 1 + 3 × 2
    // = 7, with the captions at rows 2, 4 and 6.
    ASSERT_EQ(photos.size(), 7);
    EXPECT_EQ(photos[2][0], "Abbildung 1: Front");  // BildOrder, caption of its own photo
    EXPECT_EQ(photos[4][0], "");  // a photo without caption keeps its caption row empty
    EXPECT_EQ(photos[6][0], "Abbildung 3: Front");
    const QJsonArray pictures = read["body"]["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 3);
    // cx is the drawn width; the first picture (300 px source) must be wider than the third (100
    // px source).
    EXPECT_GT(pictures[0]["cx"].toInteger(), pictures[2]["cx"].toInteger());  // photo 3 (300 px) first
    // The first text block is filled from Texte_GA; only its first six characters are compared.
    EXPECT_EQ(tableOf(read, "Textbaustein1")[1][0].left(6), "Auftra");
    // The header receives exactly one picture.
    EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
    EXPECT_TRUE(session.documents.PicImport);
    // The appraiser entry was written before the copy, so the print database has it.
    QSqlQuery sv = session.database().exec("SELECT Sachverstaendiger FROM gaP.gaFelderDruck");
    ASSERT_TRUE(sv.next());
    EXPECT_EQ(sv.value(0).toString(), "Dipl.-Ing. Berger");

    // The PDF check runs only where LibreOffice is found; it proves the merged values are visible
    // text after rendering.
    if (test::libreOffice().isEmpty())
        return;
    const QString pdf = test::convertWithLibreOffice(target, "pdf", QDir(base.root()).filePath("pdf"));
    const QString text = test::pdfText(pdf);
    for (const char* shown : {"GA000123", "O'Brien", "Kürzung der Reparaturkosten um 15 % ist nicht begründet",
                              "Abbildung 1: Front"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << " not in " << text.toStdString();
}

// The shipped postal reminders and the lawyer order: each label makes its
// letter with the company line, the open claim and the earlier reminder dates.
TEST_F(LabelDocumentTest, TheShippedRemindersAndTheLawyerOrder)
{
    // Mahndatum1 carries a time of day; the lawyer order is expected to show it as the bare date
    // "01.03.2026".
    session.database().exec("UPDATE gafelder1 SET Feld1 = 'Kfz-Büro Berger, Berger, Ring 1, 04107 Leipzig', "
                            "Forderung = 321.5, Rechnungsnummer = 260309101, Mahndatum1 = '2026-03-01 10:15:00', "
                            "Mahndatum2 = '2026-03-12', Mahndatum3 = '2026-03-23', Nachname_RG = 'Schäfer', "
                            "Nachname_RA = 'Winkler'");
    session.table(zav::db::kReports).reopen();
    // Per letter: label, shipped template, title text in the body, addressee field, and the field
    // of the previous reminder date (null for the first reminder).
    const struct {
        const char* label;
        const char* file;
        const char* title;
        const char* addressee;
        const char* lastDate;
    } letters[] = {
        {"Standard-Mahnschreiben1", "Vorlage-QEP-Standard-Mahnschreiben-1.docx", "1. Mahnung", "Nachname_RG", nullptr},
        {"Standard-Mahnschreiben2", "Vorlage-QEP-Standard-Mahnschreiben-2.docx", "2. Mahnung", "Nachname_RG",
         "Mahndatum1"},
        {"Standard-Mahnschreiben3", "Vorlage-QEP-Standard-Mahnschreiben-3.docx", "3. und letzte Mahnung",
         "Nachname_RG", "Mahndatum2"},
        {"Standard-RA-Auftrag1", "Vorlage-QEP-Standard-RA-Auftrag.docx", "Auftrag zur Beitreibung einer Forderung",
         "Nachname_RA", "Mahndatum3"},
    };
    for (const auto& letter : letters) {
        SCOPED_TRACE(letter.label);
        const QString label = QString::fromLatin1(letter.label);
        // Each output is named after the report number and the letter's label.
        const QString path = QDir(base.root()).filePath("GA000123-" + label + ".docx");
        dialogs.expectFile(kSaveTitle, path);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(QString::fromUtf8(letter.file)), "Dateipfad quelle :");
        // The letters have their (hidden) text-block tables: nothing is appended, no message.
        ASSERT_EQ(CallWordClick(session, desktop, QString(), label), kDocumentMade);
        dialogs.verify();
        EXPECT_TRUE(test::packageProblems(path).isEmpty());
        const QJsonObject read = test::readBack(path);
        const QMap<QString, QString> fields = test::fieldResults(read["body"]);
        EXPECT_EQ(fields.value("Feld1"), "Kfz-Büro Berger, Berger, Ring 1, 04107 Leipzig");
        // 321.5 comes out with a German decimal comma, two decimals and the euro sign.
        EXPECT_EQ(fields.value("Forderung"), "321,50 €");
        EXPECT_EQ(fields.value("Rechnungsnummer"), "260309101");
        // Only the lawyer order names Nachname_RA; the three reminders address Nachname_RG.
        EXPECT_EQ(fields.value(letter.addressee), letter.addressee == QStringLiteral("Nachname_RA") ? "Winkler"
                                                                                                    : "Schäfer");
        // The first reminder has no earlier date to show.
        if (letter.lastDate) {
            EXPECT_FALSE(fields.value(letter.lastDate).isEmpty());
        }
        EXPECT_TRUE(read["body"]["text"].toString().contains(QString::fromUtf8(letter.title)));
        // Every shipped letter has nine body tables, text-block tables included.
        EXPECT_EQ(read["body"]["tables"].toArray().size(), 9);
        EXPECT_TRUE(tableOf(read, "Textbaustein3")[1][0].startsWith("Hinweis\n\nDieses Gutachten"));
    }
    // Read again after the loop: the lawyer order's Mahndatum1 is formatted without its time part.
    EXPECT_EQ(test::fieldResults(test::readBack(QDir(base.root()).filePath(
                                     "GA000123-Standard-RA-Auftrag1.docx"))["body"])
                  .value("Mahndatum1"),
              "01.03.2026");
}

TEST_F(LabelDocumentTest, AnAppraiserFieldWithoutAColumnStopsTheLetterNamingIt)
{
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('Sachverstaendiger', 'SV_DATA', "
                            "'Dipl.-Ing. Berger'), ('SV_Gibtsnicht', 'SV_DATA', 'x')");
    expectCopy();
    // The error names the target document and the entry, titled with the label, after the copy
    // dialogs have run.
    dialogs.expectMessage("Das Dokument " + target + " wurde nicht erstellt: Der Sachverständigen-Eintrag "
                                                     "\"SV_Gibtsnicht\" (Typ 'SV_DATA') nennt keine Spalte der "
                                                     "Tabelle gaFelderDruck.",
                          casefile::kStatementTemplateLabel);
    EXPECT_EQ(make(), kDocumentNotMade);
    dialogs.verify();
    // The copied file is removed again and nothing is opened.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(desktop.opened.isEmpty());
    // Checked in main.gaFelderDruck: the valid entry written before the failure is kept.
    QSqlQuery sv = session.database().exec("SELECT Sachverstaendiger FROM main.gaFelderDruck");
    ASSERT_TRUE(sv.next());
    EXPECT_EQ(sv.value(0).toString(), "Dipl.-Ing. Berger");  // what ran before stays done
}

TEST_F(LabelDocumentTest, TheCalculationGoesIntoItsTableInCourierPieceByPiece)
{
    const QString tpl = QDir(templates).filePath("Kalkulation.docx");
    // The template has only a paragraph and two marker tables: no photo table, no text-block
    // tables and no footer table, hence the footer and marker messages expected below.
    test::writeDocx(tpl, test::para("Brief") + test::markerTable("Reparaturkalkulation")
                             + test::markerTable("Stellungnahme"));
    // Points the statement label at the new template through its System WertText.
    session.database().exec("UPDATE System SET WertText = 'Kalkulation.docx' WHERE Label = 'Standard-Stellungnahme1'");
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(tpl, "Dateipfad quelle :");
    dialogs.expectMessage("Keine Tabelle in der Fußzeile der Word-Vorlage für die Fußzeilen gefunden! Legen Sie am "
                          "Anfang der Fußzeile der Wordvorlage eine Tabelle mit 5 Zeilen und 5 Spalten an",
                          "Fußzeile");
    // One message per missing text block, each titled with the block name; the marker is created
    // anyway.
    for (const char* block : {"Textbaustein1", "Textbaustein2", "Textbaustein3"})
        dialogs.expectMessage("Marker wurde in der Word-Vorlage nicht gefunden, jedoch automatisch angelegt! ", block);
    ASSERT_EQ(make(), kDocumentMade);
    // Without a "Lichtbilder" table the photo step is switched off.
    EXPECT_FALSE(session.documents.PicImport);  // no "Lichtbilder": the photo step is unticked

    const QJsonObject read = test::readBack(target);
    // A marker row, then one row per piece; the "\r\f" pair is dropped and the "\n" inside the
    // first piece stays.
    EXPECT_EQ(tableOf(read, "Reparaturkalkulation"),
              (Rows{{"Reparaturkalkulation"}, {"Reparaturkosten-Kalkulation        GA000123\nSeite 1"}, {"Seite 2"}}));
    EXPECT_EQ(tableOf(read, "Stellungnahme").size(), 3);
    const QByteArray xml = test::zipEntry(target, "word/document.xml");
    // Two pieces, the first of two paragraphs: each run and each paragraph mark.
    EXPECT_EQ(xml.count("w:ascii=\"Courier New\""), 6);
    // w:sz counts half-points, so 18 is 9 pt; at least the three calculation paragraphs are
    // justified and sized.
    EXPECT_GE(xml.count("<w:jc w:val=\"both\"/>"), 3);
    EXPECT_GE(xml.count("<w:sz w:val=\"18\"/>"), 3);
}

// A letter template as our own sample has it, and as Word writes one after
// editing: instructions over several runs with proofing marks, a field in a
// text box and one in an inline content control, the marker table inside a
// block content control.
QString letterBody(bool wordStyle)
{
    // The plain form has a greeting, two fields written by the helper, one simple field and a
    // statement table whose third row is empty.
    const QString plain = test::para("Sehr geehrte Damen und Herren,") + "<w:p>" + test::mergeField("Versicherung")
                          + "</w:p><w:p>" + test::mergeField("Nachname_Anspruchsteller_AST") + "</w:p>"
                          + "<w:p><w:fldSimple w:instr=\" MERGEFIELD Schadennummer \"><w:r><w:t>x</w:t></w:r>"
                            "</w:fldSimple></w:p>"
                          + test::table({{"Stellungnahme"}, {"Sachverhalt"}, {""}});
    if (!wordStyle)
        return plain;
    // The instruction " MERGEFIELD Versicherung \* MERGEFORMAT" appears only once the instrText
    // pieces of four runs are joined across the proofErr marks; the result run shows
    // «Versicherung».
    const QString split =
        "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:rPr><w:b/></w:rPr><w:instrText xml:space=\"preserve\"> MERGE</w:instrText></w:r>"
        "<w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr><w:instrText>FIELD Versich</w:instrText></w:r>"
        "<w:r><w:instrText>erung \\* MERGEFORMAT </w:instrText></w:r><w:proofErr w:type=\"spellEnd\"/>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>«Versicherung»</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // The second field sits inside a VML text box, that is, inside a run rather than directly in
    // the paragraph.
    const QString textBox = "<w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" style=\"width:200pt;"
                            "height:40pt\"><v:textbox><w:txbxContent><w:p>"
                            + test::mergeField("Nachname_Anspruchsteller_AST")
                            + "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    // The simple field is wrapped in an inline content control.
    const QString inlineControl = "<w:sdt><w:sdtPr><w:alias w:val=\"Schaden\"/></w:sdtPr><w:sdtContent>"
                                  "<w:fldSimple w:instr=\" MERGEFIELD Schadennummer \"><w:r><w:t>x</w:t></w:r>"
                                  "</w:fldSimple></w:sdtContent></w:sdt>";
    // Same three fields and the same table as the plain form, with the table inside a block
    // content control.
    return test::para("Sehr geehrte Damen und Herren,") + "<w:p>" + split + "</w:p><w:p>" + textBox + "</w:p><w:p>"
           + inlineControl + "</w:p>"
           + test::inContentControl(test::table({{"Stellungnahme"}, {"Sachverhalt"}, {""}}));
}

TEST_F(LabelDocumentTest, TemplatesOfOtherProducersGiveTheSameLetter)
{
    session.database().exec("DELETE FROM Texte_GA WHERE TTyp = 'Textbaustein'");
    // The footer gets the 5 × 5 table that the footer message asks for, and the header a single
    // empty cell.
    const QString footer = test::table(QList<QStringList>(5, QStringList(5, "")));
    const QString header = test::table({{""}});
    test::writeDocx(QDir(templates).filePath("eigene.docx"), letterBody(false), header, footer);
    test::writeDocx(QDir(templates).filePath("word.docx"), letterBody(true), header, footer);
    QStringList producers{"eigene.docx", "word.docx"};
    // A third template, the plain one resaved as docx by LibreOffice, is added only when
    // LibreOffice is installed.
    if (!test::libreOffice().isEmpty()) {
        const QString saved = test::convertWithLibreOffice(QDir(templates).filePath("eigene.docx"),
                                                           "docx:MS Word 2007 XML", QDir(base.root()).filePath("lo"));
        ASSERT_TRUE(QFile::copy(saved, QDir(templates).filePath("libreoffice.docx")));
        producers << "libreoffice.docx";
    }
    // Compared whole, so no producer's template may yield an extra field or lose one.
    const QMap<QString, QString> fields{{"Versicherung", "Allianz"},
                                        {"Nachname_Anspruchsteller_AST", "O'Brien"},
                                        {"Schadennummer", "S-4711"}};
    for (const QString& producer : producers) {
        SCOPED_TRACE(producer.toStdString());
        // Each round points the label at another template and names the target after it.
        session.database().exec("UPDATE System SET WertText = ? WHERE Label = 'Standard-Stellungnahme1'", {producer});
        target = QDir(base.root()).filePath(producer);
        dialogs.expectFile(kSaveTitle, target);
        dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
        dialogs.expectMessage(QDir(templates).filePath(producer), "Dateipfad quelle :");
        ASSERT_EQ(make("Kurz und klar."), kDocumentMade);
        dialogs.verify();
        const QJsonObject read = test::readBack(target);
        EXPECT_EQ(test::fieldResults(read["body"]), fields);
        EXPECT_EQ(tableOf(read, "Stellungnahme"), (Rows{{"Stellungnahme"}, {"Sachverhalt"}, {"Kurz und klar."}}));
        EXPECT_EQ(read["header"]["pictures"].toArray().size(), 1);
        // The first footer table's first cell receives the office name.
        EXPECT_EQ(test::tableTexts(read["footer"]["tables"][0])[0][0], "Kfz-Sachverständigenbüro Südvorstadt");
    }
}

// Only the pair "\r\f" splits. Empty text gives one empty piece, a trailing pair gives a trailing
// empty piece, and a lone "\f" or "\r\n" never splits.
TEST_F(LabelDocumentTest, CalculationPiecesSplitAtEachPageBreakPair)
{
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"", {""}},
        {"eins", {"eins"}},
        {"eins\r\fzwei\r\f", {"eins", "zwei", ""}},
        {"eins\fzwei\r\ndrei", {"eins\fzwei\r\ndrei"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculationPieces(c.text), c.pieces) << c.text.toStdString();
}

TEST_F(LabelDocumentTest, CancelMakesNothingAndStampsNothing)
{
    // One history entry, whose Typ must stay empty after the cancelled export.
    session.database().exec("INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis, Notiz) VALUES "
                            "('GA000123', 'Kürzung', 'Text der Stellungnahme')");
    db::Table history(session.database(), zav::db::kSettlementHistory.sql());
    history.open();
    history.first();
    // An empty path from the file dialog is the cancel.
    dialogs.expectFile(kSaveTitle, "");
    StatementLetterMaker maker(desktop);
    // ExportStatement reports false when the letter is not made.
    EXPECT_FALSE(casefile::ExportStatement(session, history, "Allianz\nPostfach 1", maker));
    history.reopen();
    ASSERT_EQ(history.recordCount(), 1);
    history.first();
    // The entry is not stamped with a type.
    EXPECT_TRUE(history.value("Typ").toString().isEmpty());
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    // The merge row reached the print database all the same.
    EXPECT_EQ(session.database().exec("SELECT Feld1 FROM gaP.gaFelderDruck").next(), true);
}

TEST_F(LabelDocumentTest, AFailingStepLeavesNoHalfDocument)
{
    // The text block names an unknown field, so its expansion fails after the copy.
    session.database().exec("UPDATE Texte_GA SET text = 'Wert: <<GibtEsNicht>>' WHERE name = 'Textbaustein2'");
    expectCopy();
    // The data error is shown inside the message that names the unmade document.
    dialogs.expectMessage("Das Dokument " + target + " wurde nicht erstellt: Das Feld \"GibtEsNicht\" gibt es in der "
                          "Tabelle \"gafelder1\" nicht.",
                          casefile::kStatementTemplateLabel);
    EXPECT_EQ(make(), kDocumentNotMade);
    // The copied file does not survive the failed step.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(LabelDocumentTest, ADamagedTemplateIsNamedAndNothingIsCopied)
{
    // The file starts like a zip archive but is none, so the template check fails.
    test::WriteFile(QDir(templates).filePath(kStatementTemplate), "PK\x03\x04 kaputt");
    // Only this message is expected, with no file choice, so the check comes before any save
    // dialog.
    dialogs.expectMessage("Die Word-Vorlage kann nicht verwendet werden: Die Datei '"
                              + QDir(templates).filePath(kStatementTemplate)
                              + "' ist beschädigt oder kein Word-Dokument (.docx).",
                          "Word-Vorlage");
    EXPECT_EQ(make(), kDocumentNotMade);
    EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
