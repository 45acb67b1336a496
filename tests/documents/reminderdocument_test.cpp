/*
 * Drives the reminder letter end to end. Each test sets up database rows and the scripted dialogs,
 * calls DocFromTemplateMailMerge through make, and then checks four things: the returned path, the
 * dialogs seen, the files the recording desktop opened and the merged values read back from the
 * saved file. SetUp writes a minimal two-field template before every test, so the test that needs
 * the full layout copies the shipped template over it. Expected dialogs are queued in the order
 * they must appear, and dialogs.verify checks them after each call.
 */
#include "documents/reminderdocument.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "reportfixture.h"
#include "support/recordingdesktop.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

// Title of the save-file dialog; every expectFile in these tests uses exactly this text.
const QString kSaveTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei";

class ReminderDocumentTest : public test::ReportFixture {
protected:
    void SetUp() override
    {
        test::ReportFixture::SetUp();
        templateFile = QDir(templates).filePath(kReminderTemplate);
        // The heading paragraph is plain text, and only GutachtenNr and the surname are merge
        // fields, so fieldResults on this template yields just those two.
        test::writeDocx(templateFile, test::para("Zahlungserinnerung") + "<w:p>" + test::mergeField("GutachtenNr")
                                          + "</w:p><w:p>" + test::mergeField("Nachname_Anspruchsteller_AST")
                                          + "</w:p>");
        // The target is named after report GA000123 and lies in the base root.
        target = QDir(base.root()).filePath("GA000123-ZE.docx");
    }

    // Counts a table's rows. The -1 result means the COUNT query returned no row, so a failed
    // query cannot pass for an empty table.
    int mergeRows(const QString& table)
    {
        QSqlQuery q = session.database().exec("SELECT COUNT(*) FROM " + table);
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Returns the saved path, or an empty string when no document is made.
    QString make() { return DocFromTemplateMailMerge(session, desktop, kReminderTemplate, kReminderSuffix); }

    test::RecordingDesktop desktop;
    QString templateFile;
    QString target;
};

TEST_F(ReminderDocumentTest, TheReminderShowsTheCurrentReportAfterNamingIt)
{
    // A second report with another surname is added, so the merge must take the located report's
    // row; the read-back surname must still be the fixture's.
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST) VALUES "
                            "('GA000124', 'Meier')");
    // Reopen so the new row is visible, then move back to GA000123.
    session.table(zav::db::kReports).reopen();
    ASSERT_TRUE(session.table(zav::db::kReports).locate("GutachtenNr", "GA000123"));
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(templateFile, "Dateipfad quelle :");
    dialogs.expectMessage("GA000123", "Öffne Gutachten Nr : ");
    EXPECT_EQ(make(), target);
    dialogs.verify();
    EXPECT_EQ(desktop.opened, QStringList{target});
    const QMap<QString, QString> fields = test::fieldResults(test::readBack(target)["body"]);
    EXPECT_EQ(fields.value("GutachtenNr"), "GA000123");
    EXPECT_EQ(fields.value("Nachname_Anspruchsteller_AST"), "O'Brien");
    // After the merge the reports table is still on the same record.
    EXPECT_EQ(session.table(zav::db::kReports).value("GutachtenNr").toString(), "GA000123");

    // The second time the document is there: no file choice, the report is named again.
    dialogs.expectMessage("GA000123", "Öffne Gutachten Nr : ");
    // With WordDatei set, only the report-number message is queued, so a file dialog or any other
    // message would fail dialogs.verify; the returned path is still the target.
    session.table(zav::db::kReports).editRecord({{"WordDatei", QDir(base.root()).filePath("GA000123.docx")}});
    EXPECT_EQ(make(), target);
    dialogs.verify();
}

TEST_F(ReminderDocumentTest, TheShippedTemplateGivesAWholeLetter)
{
    QFile::remove(templateFile);
    ASSERT_TRUE(QFile::copy(QDir(ZAV_TEMPLATE_DIR).filePath(kReminderTemplate), templateFile));
    // 1234.5 must come out as "1.234,50 €": a dot for thousands, a comma with two decimals and the
    // euro sign.
    session.table(zav::db::kReports).editRecord({{"Rechnungsnummer", 260309101}, {"Forderung", 1234.5}});
    fillInvoiceAddress();
    dialogs.expectFile(kSaveTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(templateFile, "Dateipfad quelle :");
    dialogs.expectMessage("GA000123", "Öffne Gutachten Nr : ");
    EXPECT_EQ(make(), target);
    dialogs.verify();
    // The problem list is computed a second time only to print it on failure.
    EXPECT_TRUE(test::packageProblems(target).isEmpty()) << test::packageProblems(target).join('\n').toStdString();
    const QMap<QString, QString> fields = test::fieldResults(test::readBack(target)["body"]);
    EXPECT_EQ(fields.value("GutachtenNr"), "GA000123");
    EXPECT_EQ(fields.value("Rechnungsnummer"), "260309101");
    EXPECT_EQ(fields.value("Forderung"), "1.234,50 €");
    EXPECT_EQ(fields.value("Druckdatum"), "09.03.2026");
    // Addressed to the invoice address, not to the client (who is Maria Schäfer here).
    EXPECT_EQ(fields.value("Firma_RG"), "Autohaus Krause GmbH");
    EXPECT_EQ(fields.value("Vorname_RG"), "Peter");
    EXPECT_EQ(fields.value("Nachname_RG"), "Krause");
    EXPECT_EQ(fields.value("Strasse_Nr_RG"), "Lindenallee 4");
    EXPECT_EQ(fields.value("Ort_RG"), "Leipzig");
    // No field carrying the _AG suffix may remain in the letter.
    for (const QString& field : fields.keys())
        EXPECT_FALSE(field.endsWith("_AG")) << field.toStdString();
}

// A document that cannot be saved is told under the reminder's name, not its file suffix.
TEST_F(ReminderDocumentTest, AFailedSaveIsToldUnderTheRemindersName)
{
    // A macro-enabled name is picked in the file dialog, and the same suffix is passed to the
    // merge, so the save is refused.
    const QString macros = QDir(base.root()).filePath("GA000123-ZE.docm");
    dialogs.expectFile(kSaveTitle, macros);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(templateFile, "Dateipfad quelle :");
    dialogs.expectMessage("GA000123", "Öffne Gutachten Nr : ");
    // The path appears twice, once as the document and once inside the save error.
    dialogs.expectMessage("Das Dokument " + macros + " wurde nicht erstellt: Die Datei '" + macros
                              + "' kann nicht gespeichert werden: ein ausgefülltes Dokument wird als Word-Dokument "
                                "(.docx) gespeichert, nicht als Vorlage oder mit Makros (.docm).",
                          "Zahlungserinnerung");
    // A refused save returns an empty path and hands nothing to the desktop.
    EXPECT_EQ(DocFromTemplateMailMerge(session, desktop, kReminderTemplate, "-ZE.docm"), "");
    dialogs.verify();
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(ReminderDocumentTest, NoDocumentFileEndsItAtOnce)
{
    // Both print tables, plain and gaP-qualified, are emptied first, so any row written by an
    // aborted run shows up in mergeRows.
    session.database().exec("DELETE FROM gaFelderDruck");
    session.database().exec("DELETE FROM gaP.gaFelderDruck");
    // The cases run in order on the same fixture: the template still exists for the cancelled
    // choice, and the second case removes it for good.
    struct Case {
        QString label;
        std::function<void()> arrange;
    } cases[] = {
        {"the file choice cancelled", [&] { dialogs.expectFile(kSaveTitle, ""); }},
        {"no template", [&] {
             QFile::remove(templateFile);
             // Only this message is queued in this case, so no file dialog may come up before the
             // run ends.
             dialogs.expectMessage("Die Word-Vorlage wurde nicht gefunden ! Erstellen Sie ggf. die Vorlage und "
                                   "legen es im Konfigurations-Menu an",
                                   templateFile);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        c.arrange();
        EXPECT_EQ(make(), "");
        dialogs.verify();
        // Neither print table gains a row in either way out.
        EXPECT_EQ(mergeRows("gaFelderDruck"), 0);
        EXPECT_EQ(mergeRows("gaP.gaFelderDruck"), 0);
        EXPECT_TRUE(desktop.opened.isEmpty());
    }
}

}  // namespace
