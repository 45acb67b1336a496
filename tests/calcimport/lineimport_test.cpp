/*
 * Tests the line-format import through LineImport's open, chooseExport, chooseCase and start,
 * called in that order, against scripted dialogs and a session database. The tests cover which
 * exports are listed, how a case's report number is taken from its name or proposed from the
 * LAST_GA_NR counter, and when the counter moves. They also cover when an export is moved whole,
 * copied, or left in place, and how a recorded pending move is finished on open. A second fixture
 * opens the XML panel (Sd3Import) on the same session and checks that each start uses only what
 * its own panel chose.
 */
#include "calcimport/lineimport.h"

#include "calcimport/sd3import.h"
#include "calcimport/sd3xml.h"
#include "casefile/reportnumbers.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/shell/shell.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::calcimport;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

const QString kWmCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kWmPrompt = QStringLiteral("Wertminderung :");

// One case with its name, a capacity and two values with comma decimals in its own lines, and a
// net repair cost block. A name starting with "GA" also gets a Gutachtennummer block.
QByteArray caseText(const char* name, const char* netAmount)
{
    QByteArray out = QByteArray("DATRKAKT-START\r\nKAKT_AKTENZ\t\"") + name + "\"\r\n";
    out += "KAFH_CCM\t1.598\r\nKAFZ_VWE_END_EB\t12345,67\t\tKAFZ_EWE_END_EB\t3500,00\r\n";
    out += "DATRKADK-START\r\nKADK_LNR\t1\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\nKADK_ZEILE\t1\r\n";
    out += QByteArray("KADK_BEZ\t\"Reparaturkosten netto\"\r\nKADK_WERT\t\"") + netAmount + "\"\r\nDATRKADK-ENDE\r\n";
    // A case named by its report number says so in its result blocks too, as an update needs.
    if (QByteArray(name).startsWith("GA")) {
        out += "DATRKADK-START\r\nKADK_LNR\t1\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\nKADK_ZEILE\t1\r\n";
        out += QByteArray("KADK_BEZ\t\"Gutachtennummer\"\r\nKADK_WERT\t\"") + name + "\"\r\nDATRKADK-ENDE\r\n";
    }
    return out;
}

class LineImportTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        // The seeded export folder "DAT-Export" counts from the program's folder.
        root = QDir(session.AppDir).filePath(QStringLiteral("DAT-Export"));
    }
    // An export "Export1" below the root: its SZF file and its print text.
    void makeExport(const QByteArray& szf)
    {
        // Both files sit below the export root, the print text inside a folder named like the
        // export.
        zav::test::WriteFile(root + QStringLiteral("/Export1.SZF"), szf);
        zav::test::WriteFile(root + QStringLiteral("/Export1/Export1.txt"), "$TITEL_TXT Reparaturkosten-Kalkulation\n<PRE>Teile</PRE>");
    }
    // The report folder of `number`, as "GA anlegen" would have made it.
    QString reportFolder(const QString& number)
    {
        // The report folder lies inside a prefixed parent below AppDir/GA; making it in advance
        // means start asks no folder question.
        const QString folder = QStringLiteral("%1/GA/20261201-%2/%2").arg(session.AppDir, number);
        QDir().mkpath(folder);
        return folder;
    }
    QVariant cell(const QString& sql) const
    {
        QSqlQuery q = session.database().exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    // Helpers for the number of reports, whether the export's SZF file is still in the root, and
    // setting the counter.
    int reports() const { return cell(QStringLiteral("SELECT COUNT(*) FROM gafelder1")).toInt(); }
    bool exportInRoot() const { return QFileInfo::exists(root + QStringLiteral("/Export1.SZF")); }
    void setCounter(int n) { session.database().exec("UPDATE System SET WertInteger = ? WHERE Feld = 'LAST_GA_NR'", {n}); }

    QString root;
    // One import object per test, constructed from the fixture's session; tests that import twice
    // reuse it, opening or choosing again.
    LineImport import{session, TransferHooks{}};
};

TEST_F(LineImportTest, ListsTheExportFoldersOnly)
{
    // A loose SZF file is not an export; only the folders are listed.
    zav::test::WriteFile(root + QStringLiteral("/b.SZF"), "x");
    QDir().mkpath(root + QStringLiteral("/beta"));
    QDir().mkpath(root + QStringLiteral("/Alpha"));
    QDir().mkpath(root + QStringLiteral("/gamma"));
    ASSERT_TRUE(import.open(false));
    EXPECT_EQ(import.exports(), QStringList({"Alpha", "beta", "gamma"}));
    // Opening records the export root in the session's shared paths.
    EXPECT_EQ(session.GlobalPaths.DatExportDir, root);
    // The second argument filters by substring: every name contains "a", only "gamma" contains
    // "mm".
    EXPECT_EQ(SubfolderNames(root, QStringLiteral("a")), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(SubfolderNames(root, QStringLiteral("mm")), QStringList({"gamma"}));
}

TEST_F(LineImportTest, WithoutAnExportFolderSaysWhereToSetIt)
{
    // No export root exists in this test. open(false) only shows the notice; open(true) first
    // offers a folder dialog, answered with an empty path, then shows the same notice.
    dialogs.expectMessage(QString::fromUtf16(kNoExportRootMessage), QString::fromUtf16(kNoExportRootCaption));
    EXPECT_FALSE(import.open(false));  // the seeded folder does not exist here
    dialogs.expectFile(QStringLiteral("DAT-Exportordner wählen"), QString());
    dialogs.expectMessage(QString::fromUtf16(kNoExportRootMessage), QString::fromUtf16(kNoExportRootCaption));
    EXPECT_FALSE(import.open(true));
}

TEST_F(LineImportTest, StrictReportNumbers)
{
    struct Case {
        const char* text;
        bool number;
    };
    // A number is exactly "GA" followed by six digits. Seven digits, a letter, lower case, another
    // prefix, path parts and the empty string are all refused.
    const Case cases[] = {{"GA004711", true}, {"GA000000", true}, {"GA", false},          {"GA12", false},
                          {"GA1234567", false}, {"GA12345X", false}, {"ga004711", false},   {"GA12/../x", false},
                          {"VG004711", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsGaFolderName(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST_F(LineImportTest, AReportNumberCaseIsTakenAsItIs)
{
    makeExport(caseText("GA004711", "100,00"));
    setCounter(41);
    ASSERT_TRUE(import.open(false));
    // chooseExport returns the case names and sets the SZF path, the SZF name and the print-text
    // path.
    EXPECT_EQ(import.chooseExport(QStringLiteral("Export1")), QStringList({"GA004711"}));
    EXPECT_EQ(session.GlobalPaths.SzfFile, root + QStringLiteral("/Export1.SZF"));
    EXPECT_EQ(session.GlobalPaths.SzfFileName, QStringLiteral("Export1.SZF"));
    EXPECT_EQ(session.GlobalPaths.CalcTextFile, root + QStringLiteral("/Export1/Export1.txt"));
    ASSERT_TRUE(import.chooseCase(0));
    // The case name is itself a valid number, so it is used unchanged and not drawn from the
    // counter.
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QStringLiteral("GA004711"));
    // Made after choosing but before start, so start asks only for the diminished value.
    const QString folder = reportFolder(QStringLiteral("GA004711"));

    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    EXPECT_EQ(import.start(), TransferOutcome::Created);
    EXPECT_EQ(cell("SELECT Reparaturkosten_Netto FROM gafelder1 WHERE GutachtenNr = 'GA004711'").toDouble(), 100.0);
    // The calculation text opens with the print text's title and the report number.
    EXPECT_TRUE(cell("SELECT Kalkulation FROM gafelder1").toString().startsWith(
        "Reparaturkosten-Kalkulation        GA004711\n"));
    // A number taken from the case leaves the counter at 41.
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 41);
    // Moved: the export folder and the SZF file now lie in the report's document folder.
    EXPECT_FALSE(exportInRoot());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Export1")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Export1.SZF")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Export1/Export1.txt")));
    // After the move, the report folder becomes the session's current case folder.
    EXPECT_EQ(session.GlobalPaths.CurrentCaseFolder, folder);
}

TEST_F(LineImportTest, AFolderLikeCaseNameIsRefused)
{
    makeExport(caseText("GA12/../x", "100,00"));
    ASSERT_TRUE(import.open(false));
    ASSERT_EQ(import.chooseExport(QStringLiteral("Export1")), QStringList({"GA12/../x"}));
    dialogs.expectMessage(QStringLiteral("Der Fall \"GA12/../x\" trägt keine gültige Gutachtennummer (GA und sechs "
                                         "Ziffern) und wird nicht importiert."),
                          QStringLiteral("Importfehler"));
    // The name is refused when the case is chosen, and nothing is stored as the import number.
    EXPECT_FALSE(import.chooseCase(0));
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QString());
    // With no case chosen, start finds nothing to import: NoFile, no report, and the export stays
    // in place.
    EXPECT_EQ(import.start(), TransferOutcome::NoFile);
    EXPECT_EQ(reports(), 0);
    EXPECT_TRUE(exportInRoot());
}

TEST_F(LineImportTest, ATwoCaseExportImportsTheChosenCaseAndStaysUntilTheLast)
{
    makeExport(caseText("GA000042", "100,00") + caseText("GA000043", "200,00"));
    const QString folder42 = reportFolder(QStringLiteral("GA000042"));
    const QString folder43 = reportFolder(QStringLiteral("GA000043"));
    ASSERT_TRUE(import.open(false));
    ASSERT_EQ(import.chooseExport(QStringLiteral("Export1")), QStringList({"GA000042", "GA000043"}));

    // The second case is imported first.
    ASSERT_TRUE(import.chooseCase(1));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    EXPECT_EQ(reports(), 1);
    EXPECT_EQ(cell("SELECT Reparaturkosten_Netto FROM gafelder1 WHERE GutachtenNr = 'GA000043'").toDouble(), 200.0);
    const QString stored = cell("SELECT DAT_SZF FROM gafelder1").toString();
    // DAT_SZF keeps only the chosen case, with LF line ends and the case name read as RB000043;
    // the other case does not appear.
    EXPECT_TRUE(stored.startsWith("DATRKAKT-START\nKAKT_AKTENZ\t\"RB000043\"")) << qPrintable(stored.left(60));
    EXPECT_FALSE(stored.contains("GA000042"));
    // Copied, not moved: the first case is still to be imported.
    EXPECT_TRUE(exportInRoot());
    EXPECT_TRUE(QFileInfo::exists(folder43 + QStringLiteral("/Export1.SZF")));
    EXPECT_TRUE(QFileInfo::exists(folder43 + QStringLiteral("/Export1/Export1.txt")));

    // The export is still listed with both cases after the first import.
    ASSERT_EQ(import.chooseExport(QStringLiteral("Export1")).size(), 2);
    ASSERT_TRUE(import.chooseCase(0));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    EXPECT_EQ(cell("SELECT Reparaturkosten_Netto FROM gafelder1 WHERE GutachtenNr = 'GA000042'").toDouble(), 100.0);
    // After its last case the export is moved away from the root.
    EXPECT_FALSE(exportInRoot());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Export1")));
    EXPECT_TRUE(QFileInfo::exists(folder42 + QStringLiteral("/Export1.SZF")));
}

TEST_F(LineImportTest, TheExportIsMovedOnlyAfterSuccess)
{
    makeExport(caseText("GA000042", "100,00"));
    reportFolder(QStringLiteral("GA000042"));
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Reparaturkosten_Netto) VALUES ('GA000042', 5)");
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("Export1"));
    ASSERT_TRUE(import.chooseCase(0));
    // The overwrite question is answered No.
    dialogs.expectMessage(QStringLiteral("Gutachtennummer GA000042 existiert bereits !"), QStringLiteral(
                              "Datensatz überschreiben/aktualisieren ??"), Buttons::YesNo, Answer::No,
                          zav::ui::Icon::None, true);
    // Declining ends the import: the export and its print text stay, and the stored value remains
    // 5.
    EXPECT_EQ(import.start(), TransferOutcome::Declined);
    EXPECT_TRUE(exportInRoot());
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Export1/Export1.txt")));
    EXPECT_EQ(cell("SELECT Reparaturkosten_Netto FROM gafelder1").toDouble(), 5.0);
}

TEST_F(LineImportTest, ACaseWithoutNumberGetsTheNextOneAndTheCounterMovesAfterSuccess)
{
    makeExport(caseText("Heckschaden Muster", "100,00"));
    setCounter(41);
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("Export1"));
    ASSERT_TRUE(import.chooseCase(0));
    // Choosing proposes counter + 1 = GA000042 without raising the counter.
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QStringLiteral("GA000042"));
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 41);

    // The report folder is declined: the report is imported all the same, nothing is moved.
    dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten GA000042 und die zugehörigen Verzeichnisse anlegen?"),
                          QStringLiteral("Gutachten anlegen ?"), Buttons::YesNo, Answer::No);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    EXPECT_EQ(import.start(), TransferOutcome::Created);
    // The counter reaches 42 only with the imported report.
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 42);
    EXPECT_EQ(cell("SELECT COUNT(*) FROM gafelder1 WHERE GutachtenNr = 'GA000042'").toInt(), 1);
    // With the folder declined there is nowhere to move the export, so it stays.
    EXPECT_TRUE(exportInRoot());
}

// The counter stood behind the reports: the proposed number is taken, and
// that is what the refusal says.
TEST_F(LineImportTest, AProposedNumberThatIsTakenIsSaidSo)
{
    makeExport(caseText("Heckschaden Muster", "100,00"));
    setCounter(41);
    // GA000042 exists while the counter still says 41, so the proposed number is taken.
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Reparaturkosten_Netto) VALUES ('GA000042', 5)");
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("Export1"));
    ASSERT_TRUE(import.chooseCase(0));
    dialogs.expectMessage(QStringLiteral("Die vorgeschlagene Gutachtennummer GA000042 ist bereits vergeben: der Zähler "
                                         "der Gutachtennummern (System-Eintrag LAST_GA_NR) steht hinter den vorhandenen "
                                         "Gutachten. Es wurde nichts importiert."),
                          QStringLiteral("Importfehler"));
    // Refused: the counter stays at 41, only the existing report remains, and the export stays.
    EXPECT_EQ(import.start(), TransferOutcome::Refused);
    dialogs.verify();
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 41);
    EXPECT_EQ(reports(), 1);
    EXPECT_TRUE(exportInRoot());
}

// An XML import brings its own number (its folder comes without the
// counter): the counter is raised with the report, so the next case without
// a number gets the number after it.
TEST_F(LineImportTest, AfterAnXmlImportTheNextCaseWithoutNumberGoesThrough)
{
    setCounter(1);
    const QString xml = QDir(session.AppDir).filePath(QStringLiteral("dossier.xml"));
    zav::test::WriteFile(xml, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">"
                              "<ns2:Description>GA000002</ns2:Description><ns2:Claimant><ns2:LastName>Muster"
                              "</ns2:LastName></ns2:Claimant><ns2:Valuation><ns2:ReplacementValue>8500.50"
                              "</ns2:ReplacementValue></ns2:Valuation></ns2:Dossier>\n"));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    // Imports straight from the XML file path into a new report, with empty steps; number 2 raises
    // the counter from 1 to 2.
    ASSERT_EQ(ImportSd3XmlIntoNewCase(session, xml, {}), TransferOutcome::Created);
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 2);

    makeExport(caseText("Heckschaden Muster", "100,00"));
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("Export1"));
    ASSERT_TRUE(import.chooseCase(0));
    // The next proposal is 2 + 1 = GA000003.
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, QStringLiteral("GA000003"));
    dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten GA000003 und die zugehörigen Verzeichnisse anlegen?"),
                          QStringLiteral("Gutachten anlegen ?"), Buttons::YesNo, Answer::No);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    EXPECT_EQ(import.start(), TransferOutcome::Created);
    dialogs.verify();
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 3);
    EXPECT_EQ(reports(), 2);

    // An older number leaves the counter where it is.
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The same dossier under GA000001, lower than the counter's 3.
    const QByteArray older = file.readAll().replace("GA000002", "GA000001");
    file.close();
    zav::test::WriteFile(xml, older);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(ImportSd3XmlIntoNewCase(session, xml, {}), TransferOutcome::Created);
    // Importing a lower number leaves the counter at 3.
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 3);
}

// An export whose way into its report folder was recorded with its report is
// brought there when the import opens; while that fails it is not listed, so
// it cannot be imported a second time.
TEST_F(LineImportTest, AnImportedExportStillToBeMovedIsNotListed)
{
    makeExport(caseText("Heckschaden Muster", "100,00"));
    const QString folder = reportFolder(QStringLiteral("GA000042"));
    // The pending move is a System row: the report number in WertText, and in WertMemo the export
    // folder, the SZF path and name, and whether to move.
    session.database().exec("INSERT INTO System (Feld, Typ, WertText, WertMemo) VALUES ('DAT_Export_Uebernahme', "
                            "'Import', 'GA000042', ?)",
                            {QStringLiteral("{\"folder\":\"%1/Export1\",\"szf\":\"%1/Export1.SZF\","
                                            "\"szfName\":\"Export1.SZF\",\"move\":true}")
                                 .arg(root)});
    // A file where the export's folder belongs: its move fails.
    zav::test::WriteFile(folder + QStringLiteral("/Export1"), "im Weg");
    // The failed move is reported as an error, yet open still succeeds.
    dialogs.expectMessage(QStringLiteral("'%1/Export1' konnte nicht nach '%2/Export1' verschoben werden.").arg(root, folder),
                          QStringLiteral("Fehler"), Buttons::Ok, Answer::Ok, zav::ui::Icon::Error);
    ASSERT_TRUE(import.open(false));
    dialogs.verify();
    // While its move is pending the export is not listed, although its files are still in the
    // root.
    EXPECT_EQ(import.exports(), QStringList());
    EXPECT_TRUE(exportInRoot());
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Export1/Export1.txt")));

    // Once the blocking file is gone, the next open completes the move and deletes the record.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Export1")));
    ASSERT_TRUE(import.open(false));
    EXPECT_EQ(import.exports(), QStringList());
    EXPECT_FALSE(exportInRoot());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Export1/Export1.txt")));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Export1.SZF")).isFile());
    EXPECT_EQ(cell("SELECT COUNT(*) FROM System WHERE Feld = 'DAT_Export_Uebernahme'").toInt(), 0);
}

TEST_F(LineImportTest, AFailedTransferLeavesTheCounter)
{
    // The SZF file holds a case but no result blocks.
    zav::test::WriteFile(root + QStringLiteral("/Export1.SZF"), "DATRKAKT-START\r\nKAKT_AKTENZ\t\"Muster\"\r\n");
    setCounter(41);
    reportFolder(QStringLiteral("GA000042"));
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("Export1"));
    ASSERT_TRUE(import.chooseCase(0));
    // Without any values the transfer stops with NoValues; the counter stays at 41 and the export
    // stays.
    dialogs.expectMessage(QString::fromUtf16(kNotDatFormatMessage), QStringLiteral("Importfehler"));
    EXPECT_EQ(import.start(), TransferOutcome::NoValues);
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 41);
    EXPECT_TRUE(exportInRoot());
}

TEST_F(LineImportTest, TheDemoExportImportsThroughTheSeededMapping)
{
    // Copies the bundled demo export into the root, so the seeded field mapping is exercised.
    ASSERT_TRUE(zav::shell::copyFolder(QStringLiteral(ZAV_DEMO_EXPORT_DIR), root).ok());
    ASSERT_TRUE(import.open(false));
    ASSERT_EQ(import.exports(), QStringList({"Muster_Heckschaden"}));
    // The export folder's name and its case name differ: underscore versus space.
    ASSERT_EQ(import.chooseExport(QStringLiteral("Muster_Heckschaden")), QStringList({"Muster Heckschaden"}));
    ASSERT_TRUE(import.chooseCase(0));
    const QString folder = reportFolder(QStringLiteral("GA000001"));
    // The answer "350,00" is stored as Wertminderung 350.
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("350,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);

    const QStringList columns{"GutachtenNr", "Anrede_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST",
                              "Nachname_Anspruchsteller_AST", "Strasse_AST", "Postleitzahl_AST", "Ort_AST",
                              "Email_AST", "Amtliches_Kennzeichen_AST", "Anstossbereich", "Hersteller", "Modell",
                              "Fz_Ident_Nr", "Erstzulassung", "Hubraum", "Leistung_KW", "Reifenprofil_vl",
                              "Reparaturkosten_Netto", "Ust", "Gesamtbetrag_Brutto", "Gesamtbetrag_Brutto_korrigiert",
                              "Wiederbeschaffungswert", "Restwert", "Wertminderung", "Reparaturdauer"};
    QSqlQuery q = session.database().exec(QStringLiteral("SELECT %1 FROM gafelder1").arg(columns.join(", ")));
    ASSERT_TRUE(q.next());
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values << columns[i] + u'=' + q.value(i).toString();
    // Amounts are stored as numbers, while Restwert, Hubraum and Leistung_KW keep the exported
    // text with its commas and dots.
    EXPECT_EQ(values, QStringList({"GutachtenNr=GA000001", "Anrede_Anspruchsteller_AST=Frau",
                                   "Vorname_Anspruchsteller_AST=Sabine", "Nachname_Anspruchsteller_AST=Köhler",
                                   "Strasse_AST=Karl-Liebknecht-Straße 12", "Postleitzahl_AST=04107",
                                   "Ort_AST=Leipzig", "Email_AST=s.koehler@example.de",
                                   "Amtliches_Kennzeichen_AST=L-SK 2021",
                                   "Anstossbereich=Heckschaden links, Stoßfänger hinten", "Hersteller=Volkswagen",
                                   "Modell=Golf VIII 1.5 TSI", "Fz_Ident_Nr=WVWZZZCDZMW123456",
                                   "Erstzulassung=14.05.2021", "Hubraum=1.498", "Leistung_KW=110,0",
                                   "Reifenprofil_vl=6", "Reparaturkosten_Netto=3184.2", "Ust=604.99",
                                   "Gesamtbetrag_Brutto=3789.19", "Gesamtbetrag_Brutto_korrigiert=3646.39",
                                   "Wiederbeschaffungswert=21500", "Restwert=14800,00", "Wertminderung=350",
                                   "Reparaturdauer=4"}));
    EXPECT_EQ(cell("SELECT Nachname_Anspruchsteller_AST || ', ' || Email_AST FROM Kunden").toString(),
              "Köhler, s.koehler@example.de");
    const QString calculation = cell("SELECT Kalkulation FROM gafelder1").toString();
    EXPECT_TRUE(calculation.startsWith("Reparaturkosten-Kalkulation        GA000001\n")) << qPrintable(calculation);
    // The print text's <PRE> markup is removed from the stored calculation.
    EXPECT_TRUE(calculation.contains("ERSATZTEILE:    \n--------------\n"));
    EXPECT_FALSE(calculation.contains("<PRE>"));
    // The counter ends at 1, the number this import drew.
    EXPECT_EQ(zav::casefile::GetLastGANr(session), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Muster_Heckschaden.SZF")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Muster_Heckschaden.SZF")));
}

// The line-format panel and the DAT3 panel can be open together and both set
// the shared import paths. Each start works on what its own panel chose:
// its number, its export folder and file, checked before anything is made,
// and only its own export moves.
class TwoImportPanelsTest : public LineImportTest {
protected:
    // Points the XML export path at Downloads and places one export there, SD3-Export-2, whose
    // dossier carries GA000098.
    void SetUp() override
    {
        LineImportTest::SetUp();
        sd3Root = QDir(session.AppDir).filePath(QStringLiteral("Downloads"));
        session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'SD3_Export_Pfad'"),
                                {sd3Root});
        sd3Folder = QDir(sd3Root).filePath(QStringLiteral("SD3-Export-2"));
        zav::test::WriteFile(sd3Folder + QStringLiteral("/dossier.xml"), dossier("GA000098"));
    }
    static QByteArray dossier(const char* number)
    {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">\n"
                          "  <ns2:Description>")
               + number
               + "</ns2:Description>\n"
                 "  <ns2:Claimant><ns2:LastName>Muster</ns2:LastName></ns2:Claimant>\n"
                 "  <ns2:Valuation><ns2:ReplacementValue>8500.50</ns2:ReplacementValue></ns2:Valuation>\n"
                 "  <ns2:RepairCalculation><ns2:TotalNet>3456.78</ns2:TotalNet></ns2:RepairCalculation>\n"
                 "</ns2:Dossier>\n";
    }
    // All report numbers, sorted, so tests can check which reports exist.
    QStringList reportNumbers() const
    {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 ORDER BY GutachtenNr"));
        QStringList numbers;
        while (q.next())
            numbers << q.value(0).toString();
        return numbers;
    }

    QString sd3Root, sd3Folder;
    // The XML panel's import, sharing the session, and with it the shared import paths, with the
    // line import.
    Sd3Import sd3{session, TransferHooks{}, Sd3ImportSteps{}};
};

TEST_F(TwoImportPanelsTest, TheLineImportStartsWithItsOwnChoiceWhateverTheDat3PanelChoseSince)
{
    enum class Dat3 { Opened, FolderChosen, FileChosen };
    // The XML panel acts after the line panel chose its case, going one step further each pass:
    // opened only, folder chosen, file chosen.
    for (const Dat3 step : {Dat3::Opened, Dat3::FolderChosen, Dat3::FileChosen}) {
        SCOPED_TRACE(int(step));
        // int(step) + 1 gives GA000091 to GA000093; FileChosen, for example, yields GA000093.
        const QString number = QStringLiteral("GA00009%1").arg(int(step) + 1);
        // The previous pass moved Export1 away, so each pass writes it anew.
        makeExport(caseText(number.toLatin1().constData(), "100,00"));
        const QString folder = reportFolder(number);
        ASSERT_TRUE(import.open(false));
        ASSERT_EQ(import.chooseExport(QStringLiteral("Export1")), QStringList({number}));
        ASSERT_TRUE(import.chooseCase(0));

        ASSERT_TRUE(sd3.open());
        if (step != Dat3::Opened) {
            // Choosing the folder lists its one XML file.
            ASSERT_EQ(sd3.chooseFolder(QStringLiteral("SD3-Export-2")).size(), 1);
        }
        if (step == Dat3::FileChosen) {
            // Choosing the file reads GA000098 into the shared paths, after the line panel had set
            // its own number.
            ASSERT_EQ(sd3.chooseFile(sd3Folder + QStringLiteral("/dossier.xml")), QStringLiteral("GA000098"));
        }

        dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
        ASSERT_EQ(import.start(), TransferOutcome::Created);
        dialogs.verify();
        EXPECT_TRUE(reportNumbers().contains(number));
        // The line start imported its own case, never the number the XML panel chose.
        EXPECT_FALSE(reportNumbers().contains(QStringLiteral("GA000098")));
        // The line export, folder and SZF file, went whole into its report folder; the DAT3 export stayed.
        EXPECT_FALSE(exportInRoot());
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Export1")));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Export1.SZF")));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Export1/Export1.txt")));
        EXPECT_TRUE(QFileInfo::exists(sd3Folder + QStringLiteral("/dossier.xml")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/SD3-Export-2")));
    }
}

TEST_F(TwoImportPanelsTest, TheDat3ImportStartsWithItsOwnFolderWhateverTheLinePanelChoseSince)
{
    makeExport(caseText("GA000099", "100,00"));
    ASSERT_TRUE(sd3.open());
    ASSERT_EQ(sd3.chooseFolder(QStringLiteral("SD3-Export-2")).size(), 1);
    // The XML panel chooses first; the line panel then chooses its case and overwrites the shared
    // paths.
    ASSERT_EQ(sd3.chooseFile(sd3Folder + QStringLiteral("/dossier.xml")), QStringLiteral("GA000098"));
    // Then the line panel, up to its case.
    ASSERT_TRUE(import.open(false));
    ASSERT_EQ(import.chooseExport(QStringLiteral("Export1")), QStringList({"GA000099"}));
    ASSERT_TRUE(import.chooseCase(0));

    // Imported from its own folder, under its own number; the line export stays where it is.
    const QString folder = reportFolder(QStringLiteral("GA000098"));
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    // The XML start still imports from its own folder, under GA000098.
    ASSERT_EQ(sd3.start(), TransferOutcome::Created);
    dialogs.verify();
    EXPECT_EQ(reportNumbers(), QStringList({"GA000098"}));
    // The XML file lies in the new report folder, the line export's SZF file is not there, and the
    // line export stays in the root.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/dossier.xml")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Export1.SZF")));
    EXPECT_TRUE(exportInRoot());
}

}  // namespace
