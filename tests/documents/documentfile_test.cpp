/*
 * Tests how the report's Word document is found or made from a template through
 * ChooseReportTemplate, ChooseAutoTemplate, PrepareDocFromTemplate, CallMsWord and
 * TemplateLabelOfEntry. The fixture fills a template folder whose files each hold their own name,
 * so a copied document shows which template it came from, and stores one report GA000123 whose
 * InitialDir is the scratch root. Each test queues the file dialog answers and messages it expects
 * before the call. It then checks the returned path, the copied bytes, the stored WordDatei and
 * the row count of gaFelderDruck, which shows whether the merge data was refilled.
 */
#include "documents/documentfile.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

const QString kTitle = "Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei";

// A missing or unreadable file gives an empty array, so two missing files compare equal.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DocumentFileTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        templates = QDir(base.root()).filePath("template");
        QDir().mkpath(templates);
        // Each template tells by its content which one was copied.
        for (const char* name : {"Vorlage-QEP-Standard-Reparaturfall.docx", "Vorlage-QEP-Standard-Totalschaden.docx",
                                 "Gutachten-TS.docx", "Gutachten kurz.docx", "Brief.docx", "RepBest-Vorlage.docx"})
            zav::test::writeDocx(QDir(templates).filePath(name), zav::test::para(name));
        caseFolder = QDir(base.root()).filePath("GA/2026-03-05 GA000123");
        QDir().mkpath(caseFolder);
        {
            db::Database db(base.mainDb());
            // Clears the template settings the base database holds, so each test starts with only
            // the fallback templates and adds its own through setting().
            db.exec("DELETE FROM System WHERE Feld IN ('Word-Vorlage', 'Word-Vorlage-Auto')");
            // One report row GA000123 with the scratch root as InitialDir; the expected default
            // paths below are all built from that root.
            db.exec("INSERT INTO gafelder1 (GutachtenNr, InitialDir, Nachname_Anspruchsteller_AST) "
                    "VALUES ('GA000123', ?, 'Müller')",
                    {base.root()});
        }
        // The session connects only after the rows above are written and the local Database has
        // gone out of scope.
        session.ConnectDatabase();
    }

    // Adds one setting of type Word-Template; the cases use Feld Word-Vorlage for labels picked by
    // hand and Word-Vorlage-Auto for labels the automatic choice looks up.
    void setting(const QString& feld, const QString& label, const QString& value)
    {
        session.database().exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES (?, 'Word-Template', ?, ?)",
                                {feld, label, value});
    }
    // Changes one column of the session's current report through the edit, setValue, post cycle of
    // db::Table.
    void setReport(const QString& column, const QVariant& value)
    {
        db::Table& report = session.table(zav::db::kReports);
        report.edit();
        report.setValue(column, value);
        report.post();
    }
    QString wordDatei() { return session.table(zav::db::kReports).value("WordDatei").toString(); }
    int mergeRows()
    {
        QSqlQuery q = session.database().exec("SELECT COUNT(*) FROM gaFelderDruck");
        // -1 marks a query that returned no row, so it never equals the counts 0 or 1 the tests
        // expect.
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Paths under the case folder's GA000123 subfolder, where the default names of proposed
    // documents are expected.
    QString inCase(const QString& name) const { return QDir(caseFolder).filePath("GA000123/" + name); }
    QString tpl(const QString& name) const { return QDir(templates).filePath(name); }

    QString templates;
    QString caseFolder;
};

// The template choice of the report document, case by case.
TEST_F(DocumentFileTest, ReportTemplateChoice)
{
    // autoTemplate and chosenLabel are the choice passed to ChooseReportTemplate; totalLoss goes
    // into the report's Totalschaden column before the call.
    struct Case {
        const char* what;
        bool autoTemplate;
        const char* chosenLabel;
        bool totalLoss;
        QList<QStringList> settings;  // Feld, Label, WertText
        const char* copied;           // the template whose content the document gets; null: none
        QStringList extraMessages;    // before the copy messages
    };
    // Without a setting the auto choice takes the repair or total-loss fallback by Totalschaden. A
    // setting's folder part is dropped and only the file name is looked up in the template folder,
    // so D:\Vorlagen\Gutachten-TS.docx copies template/Gutachten-TS.docx. A hand-picked label wins
    // over Totalschaden, and a missing label falls back to the repair template even for a total
    // loss. A name climbing out with .. is refused with a message and nothing is copied.
    const Case cases[] = {
        {"fallback, repair", true, "", false, {}, "Vorlage-QEP-Standard-Reparaturfall.docx", {}},
        {"fallback, total loss", true, "", true, {}, "Vorlage-QEP-Standard-Totalschaden.docx", {}},
        {"setting with a Windows folder part", true, "", true,
         {{"Word-Vorlage-Auto", "Standard-Gutachten-Totalschaden", "D:\\Vorlagen\\Gutachten-TS.docx"}},
         "Gutachten-TS.docx", {}},
        {"setting with a Linux folder part", true, "", false,
         {{"Word-Vorlage-Auto", "Standard-Gutachten-Reparaturfall", "/srv/vorlagen/Gutachten kurz.docx"}},
         "Gutachten kurz.docx", {}},
        {"chosen label", false, "Kurz", true, {{"Word-Vorlage", "Kurz", "Gutachten kurz.docx"}},
         "Gutachten kurz.docx", {}},
        {"chosen label without setting, total loss", false, "Fehlt", true, {},
         "Vorlage-QEP-Standard-Reparaturfall.docx", {}},
        {"a name leaving the folder", true, "", false,
         {{"Word-Vorlage-Auto", "Standard-Gutachten-Reparaturfall", "../geheim/Gutachten-TS.docx"}}, nullptr,
         {"Die Word-Vorlage \"../geheim/Gutachten-TS.docx\" liegt nicht im Ordner template und wird nicht "
          "verwendet."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings from the previous case are removed and WordDatei is cleared, so every case goes
        // through the template choice instead of reusing the last document.
        session.database().exec("DELETE FROM System WHERE Feld IN ('Word-Vorlage', 'Word-Vorlage-Auto')");
        for (const QStringList& s : c.settings)
            setting(s[0], s[1], s[2]);
        setReport("Totalschaden", c.totalLoss);
        setReport("WordDatei", QString());
        // Each case writes its own target named after its description, so no case finds a file
        // left by an earlier one.
        const QString target = QDir(base.root()).filePath(QString("GA000123 %1.docx").arg(c.what));
        for (const QString& text : c.extraMessages)
            dialogs.expectMessage(text, "Word-Vorlage");
        // A copy is expected to ask for the target, report the new file and then name the source
        // template, queued in this order.
        if (c.copied) {
            dialogs.expectFile(kTitle, target);
            dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
            dialogs.expectMessage(tpl(c.copied), "Dateipfad quelle :");
        }
        const QString document = ChooseReportTemplate(session, {c.autoTemplate, c.chosenLabel});
        dialogs.verify();
        if (c.copied) {
            EXPECT_EQ(document, target);
            EXPECT_EQ(contentOf(target), contentOf(tpl(c.copied)));
            EXPECT_EQ(wordDatei(), target);
            // The final dialog must be a message, the note naming the source, not the file dialog.
            EXPECT_EQ(dialogs.shown().last().kind, test::ShownDialog::Kind::Message);
            // One gaFelderDruck row shows the merge data was refilled for the new document.
            EXPECT_EQ(mergeRows(), 1);
        } else {
            EXPECT_EQ(document, QString());
            EXPECT_EQ(wordDatei(), QString());
        }
    }
}

TEST_F(DocumentFileTest, AnExistingWordDateiIsTheDocumentWithoutAnyDialog)
{
    const QString existing = QDir(base.root()).filePath("vorhanden.docx");
    zav::test::writeDocx(existing, zav::test::para("alt"));
    const QByteArray before = contentOf(existing);
    setReport("WordDatei", existing);
    // With WordDatei naming an existing file, no dialog appears and the file is returned
    // untouched, yet the merge row is refilled and Druckdatum is set to the session's current
    // date.
    EXPECT_EQ(ChooseReportTemplate(session, {}), existing);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(contentOf(existing), before);
    EXPECT_EQ(mergeRows(), 1);
    EXPECT_EQ(session.table(zav::db::kReports).value("Druckdatum").toDate(), session.now().date());
}

TEST_F(DocumentFileTest, AWordDateiThatIsGoneGetsANewCopyProposedInTheReportsFolder)
{
    setReport("WordDatei", QDir(base.root()).filePath("weg.docx"));
    // The stored name points at no file, so a new document is proposed; the empty answer acts as a
    // cancel.
    dialogs.expectFile(kTitle, {});
    EXPECT_EQ(ChooseReportTemplate(session, {}), QString());
    // The proposal is GA000123.docx in the case subfolder, not the vanished path.
    EXPECT_EQ(dialogs.shown().first().defaultText, inCase("GA000123.docx"));
    EXPECT_EQ(mergeRows(), 0);  // a cancelled dialog refills nothing
}

TEST_F(DocumentFileTest, AChosenFileThatExistsStaysAsItIsAndBecomesTheDocument)
{
    const QString chosen = QDir(base.root()).filePath("meins.docx");
    zav::test::WriteFile(chosen, "meins");
    dialogs.expectFile(kTitle, chosen);
    // An existing chosen file is only reported, not overwritten, yet it becomes WordDatei and the
    // source template is still named.
    dialogs.expectMessage(chosen, "Die Datei existiert bereits");
    dialogs.expectMessage(tpl("Vorlage-QEP-Standard-Reparaturfall.docx"), "Dateipfad quelle :");
    EXPECT_EQ(ChooseReportTemplate(session, {}), chosen);
    EXPECT_EQ(contentOf(chosen), "meins");
    EXPECT_EQ(wordDatei(), chosen);
}

TEST_F(DocumentFileTest, AFailedCopySaysWhyAndStoresNothing)
{
    // The chosen path's folder does not exist, so the copy fails with a message naming source,
    // target and reason.
    const QString chosen = QDir(base.root()).filePath("fehlt/GA000123.docx");
    dialogs.expectFile(kTitle, chosen);
    dialogs.expectMessage("Die Vorlage " + tpl("Vorlage-QEP-Standard-Reparaturfall.docx") + " konnte nicht nach "
                              + chosen + " kopiert werden: Der Zielordner existiert nicht.",
                          "Fehler");
    EXPECT_EQ(ChooseReportTemplate(session, {}), QString());
    EXPECT_EQ(wordDatei(), QString());
    EXPECT_EQ(mergeRows(), 0);

    // With the fallback template deleted the reason changes, and the target is not created even
    // though its folder exists.
    QFile::remove(tpl("Vorlage-QEP-Standard-Reparaturfall.docx"));
    const QString target = QDir(base.root()).filePath("GA000123.docx");
    dialogs.expectFile(kTitle, target);
    dialogs.expectMessage("Die Vorlage " + tpl("Vorlage-QEP-Standard-Reparaturfall.docx") + " konnte nicht nach "
                              + target + " kopiert werden: Die Vorlage existiert nicht.",
                          "Fehler");
    EXPECT_EQ(ChooseReportTemplate(session, {}), QString());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(DocumentFileTest, AutoTemplateWithoutSettingSaysSoTwiceAfterRefillingTheMergeRow)
{
    // With no Word-Vorlage-Auto setting for the label two messages follow, yet the merge row has
    // already been refilled.
    dialogs.expectMessage("Keine gültige Word-Vorlage gefunden....", session.AppDir);
    dialogs.expectMessage("Die Word-Vorlage wurde nicht gefunden...", session.AppDir);
    EXPECT_EQ(ChooseAutoTemplate(session, "Standard-Stellungnahme1", {}), QString());
    EXPECT_EQ(mergeRows(), 1);
}

TEST_F(DocumentFileTest, AutoTemplateIsNamedAfterTheLabelAndLeavesWordDateiAlone)
{
    setting("Word-Vorlage-Auto", "Standard-Stellungnahme1", "Brief.docx");
    // The auto document is named after the report number and the label.
    const QString target = QDir(base.root()).filePath("GA000123-Standard-Stellungnahme1.docx");
    dialogs.expectFile(kTitle, target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(tpl("Brief.docx"), "Dateipfad quelle :");
    EXPECT_EQ(ChooseAutoTemplate(session, "Standard-Stellungnahme1", {}), target);
    EXPECT_EQ(dialogs.shown().first().defaultText, inCase("GA000123-Standard-Stellungnahme1.docx"));
    EXPECT_EQ(contentOf(target), contentOf(tpl("Brief.docx")));
    // An auto document is not stored as the report's WordDatei.
    EXPECT_EQ(wordDatei(), QString());
}

TEST_F(DocumentFileTest, FixedTemplateGetsItsSuffixBesideWordDatei)
{
    // No WordDatei: the bare name in the report's folder.
    dialogs.expectFile("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei", {});
    // With no WordDatei the default is the report number followed by the suffix in the case
    // subfolder; the cancelled dialog yields an empty path.
    EXPECT_EQ(PrepareDocFromTemplate(session, "RepBest-Vorlage.docx", kRepairConfirmationSuffix), QString());
    EXPECT_EQ(dialogs.shown().first().defaultText, inCase("GA000123RepBest.docx"));

    // A document beside WordDatei is taken as it is, whatever the template.
    setReport("WordDatei", QDir(base.root()).filePath("GA000123.docx"));
    // With WordDatei set, the suffixed name beside it is taken as soon as that file exists, though
    // the named template does not exist.
    const QString beside = QDir(base.root()).filePath("GA000123-RWA.docx");
    zav::test::WriteFile(beside, "da");
    EXPECT_EQ(PrepareDocFromTemplate(session, "GibtEsNicht.docx", kResidualValueSuffix), beside);
    EXPECT_EQ(mergeRows(), 1);

    dialogs.expectMessage("Die Word-Vorlage wurde nicht gefunden ! Erstellen Sie ggf. die Vorlage und legen es im "
                          "Konfigurations-Menu an",
                          tpl("GibtEsNicht.docx"));
    // Given a suffix whose file beside WordDatei does not exist, the missing template is reported
    // with its template-folder path and nothing is returned.
    EXPECT_EQ(PrepareDocFromTemplate(session, "GibtEsNicht.docx", "RepBest.docx"), QString());
}

TEST_F(DocumentFileTest, TestTabButtonMakesTheReportDocumentAndOpensIt)
{
    // CallMsWord copies kTestTemplate, so the test writes it first.
    zav::test::writeDocx(tpl(kTestTemplate), zav::test::para("Test"));
    const QString target = QDir(base.root()).filePath("GA000123.docx");
    // This title differs from kTitle and ends in four spaces.
    dialogs.expectFile("Bitte wählen Sie das Verzeichnis zum anlegen der Word-Datei    ", target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(tpl(kTestTemplate), "Dateipfad quelle :");
    test::RecordingDesktop desktop;
    EXPECT_EQ(CallMsWord(session, desktop), target);
    // Unlike the report choice, the proposal lies directly in the InitialDir root, not the case
    // subfolder.
    EXPECT_EQ(dialogs.shown().first().defaultText, QDir(base.root()).filePath("GA000123.docx"));
    EXPECT_EQ(wordDatei(), target);
    // The new document is opened exactly once through the desktop.
    EXPECT_EQ(desktop.opened, QStringList{target});
    EXPECT_EQ(mergeRows(), 1);
}

TEST_F(DocumentFileTest, ADamagedTemplateIsNamedBeforeAnythingIsCopied)
{
    // The template starts like a zip archive but is cut off, so it is not a usable .docx.
    zav::test::WriteFile(tpl("Vorlage-QEP-Standard-Reparaturfall.docx"), "PK\x03\x04 abgebrochen");
    setting("Word-Vorlage-Auto", "Standard-Stellungnahme1", "Vorlage-QEP-Standard-Reparaturfall.docx");
    const QString message = "Die Word-Vorlage kann nicht verwendet werden: Die Datei '"
                            + tpl("Vorlage-QEP-Standard-Reparaturfall.docx")
                            + "' ist beschädigt oder kein Word-Dokument (.docx).";
    dialogs.expectMessage(message, "Word-Vorlage");
    // The report choice and the auto choice both refuse the damaged template with the same message
    // before any file dialog.
    EXPECT_EQ(ChooseReportTemplate(session, {}), QString());
    dialogs.expectMessage(message, "Word-Vorlage");
    EXPECT_EQ(ChooseAutoTemplate(session, "Standard-Stellungnahme1", {}), QString());
    EXPECT_EQ(wordDatei(), QString());
    // No .docx in the root shows that nothing was copied.
    EXPECT_EQ(QDir(base.root()).entryList({"*.docx"}), QStringList());
}

TEST_F(DocumentFileTest, AWordDateiThatCannotBeOpenedIsMadeAgainWhenTheUserSaysSo)
{
    const QString broken = QDir(base.root()).filePath("GA000123.docx");
    zav::test::WriteFile(broken, "PK\x03\x04 abgebrochen");
    setReport("WordDatei", broken);
    const QString question = "Das Gutachten-Dokument kann nicht geöffnet werden: Die Datei '" + broken
                             + "' ist beschädigt oder kein Word-Dokument (.docx).\nSoll es neu aus der Vorlage "
                               "erstellt werden? Die bisherige Datei bleibt als \".defekt\" erhalten.";
    // No: the stored document stays the document.
    dialogs.expectMessage(question, "Word-Dokument", ui::Buttons::YesNo, ui::Answer::No, ui::Icon::Question);
    EXPECT_EQ(ChooseReportTemplate(session, {}), broken);
    // Yes: it is moved aside and made again under its name.
    dialogs.expectMessage(question, "Word-Dokument", ui::Buttons::YesNo, ui::Answer::Yes, ui::Icon::Question);
    dialogs.expectFile(kTitle, broken);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(tpl("Vorlage-QEP-Standard-Reparaturfall.docx"), "Dateipfad quelle :");
    EXPECT_EQ(ChooseReportTemplate(session, {}), broken);
    EXPECT_EQ(contentOf(broken), contentOf(tpl("Vorlage-QEP-Standard-Reparaturfall.docx")));
    EXPECT_EQ(contentOf(broken + ".defekt"), "PK\x03\x04 abgebrochen");
    EXPECT_EQ(wordDatei(), broken);
}

TEST(TemplateLabel, EntryLosesItsPosition)
{
    // An entry is position, "=" and label; the prefix goes only when it matches the given
    // position.
    EXPECT_EQ(TemplateLabelOfEntry("2=Gutachten kurz", 2), "Gutachten kurz");
    EXPECT_EQ(TemplateLabelOfEntry("0=Gutachten", 0), "Gutachten");
    // Only the leading position goes: the label may hold it with "=" too.
    EXPECT_EQ(TemplateLabelOfEntry("1=A1=B", 1), "A1=B");
    EXPECT_EQ(TemplateLabelOfEntry("2=Kfz 2=Typ", 2), "Kfz 2=Typ");
    // Position 1 does not match the leading 12, so the entry comes back whole.
    EXPECT_EQ(TemplateLabelOfEntry("12=Brief", 1), "12=Brief");
}

}  // namespace
