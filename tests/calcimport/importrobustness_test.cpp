// Exports the tests elsewhere never used, through the panels' functions with
// scripted answers: thousands dots, bad and huge numbers, hostile XML, UTF-16,
// reruns with the claimant in other letter case, an update whose export names
// another report than the panel; and two program instances importing at once,
// one of them killed in its write.

#include "calcimport/lineimport.h"
#include "calcimport/sd3import.h"

#include "core/filehelpers.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

using namespace zav::calcimport;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// Caption and prompt of the diminished-value input; every expectInput below passes this pair and
// scripts the answer the import then reads.
const QString kWmCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kWmPrompt = QStringLiteral("Wertminderung :");
// Caption expected with every refusal message, both from the line-format import and from the XML
// import.
const QString kCaption = QStringLiteral("Importfehler");
// Folder below sd3Root that chooseSd3Export writes its dossier.xml into and chooses by this name.
const QString kSd3Export = QStringLiteral("Export 2026-12");

using Blocks = QList<QPair<QString, QString>>;

// One result block: fixed number, type, block and line fields, then the key in KADK_BEZ and the
// value in KADK_WERT, both quoted, with CRLF line ends. Both strings go through toLatin1, so text
// outside Latin-1 would reach the export as '?'.
QByteArray resultBlock(const QString& key, const QString& value)
{
    return "DATRKADK-START\r\nKADK_LNR\t1\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\nKADK_ZEILE\t1\r\nKADK_BEZ\t\""
           + key.toLatin1() + "\"\r\nKADK_WERT\t\"" + value.toLatin1() + "\"\r\nDATRKADK-ENDE\r\n";
}

// A one-case line-format export: the case name, lines of keys read from
// their own line, and result blocks.
QByteArray lineExport(const char* caseName, const QByteArray& ownLines, const Blocks& blocks)
{
    // The case opens with DATRKAKT-START and its quoted name in KAKT_AKTENZ; ownLines follow as
    // given, so each entry must bring its own CRLF ending.
    QByteArray out = QByteArray("DATRKAKT-START\r\nKAKT_AKTENZ\t\"") + caseName + "\"\r\n" + ownLines;
    for (const auto& [key, value] : blocks)
        out += resultBlock(key, value);
    return out;
}

// Claimant blocks for first and last name plus two streets; the holder's street carries an "ß",
// which toLatin1 keeps as a single Latin-1 byte.
Blocks claimant(const QString& first, const QString& last)
{
    return {{"Anspruchsteller Vorname", first}, {"Anspruchsteller Name", last},
            {"Anspruchsteller Strasse", "Hauptstr. 1"}, {"Halter Strasse", "Hauptstraße 1"}};
}

// Own lines that carry just a valid replacement value (read into Wiederbeschaffungswert) and its
// paired key, both with thousands dots. Cases that test something else use it so that only their
// own value can cause a refusal.
const QByteArray kReplacement = "KAFZ_VWE_END_EB\t9.500,00\t\tKAFZ_EWE_END_EB\t3.500,00\r\n";

// A small UTF-8 XML export: the report number in Description, the claimant's last name and street,
// replacement value 8500.50 and the given TotalNet. `head` goes between the declaration and the
// root element, where a DOCTYPE belongs, and `extra` goes last inside the root. lastName and
// totalNet are spliced in unescaped, so cases can pass entity references or malformed numbers.
QByteArray dossier(const QString& number, const QByteArray& lastName, const QByteArray& totalNet,
                   const QByteArray& head = {}, const QByteArray& extra = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + head
           + "<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">\n  <ns2:Description>" + number.toUtf8()
           + "</ns2:Description>\n  <ns2:Claimant><ns2:LastName>" + lastName
           + "</ns2:LastName><ns2:Street>Ring 2</ns2:Street></ns2:Claimant>\n"
             "  <ns2:Valuation><ns2:ReplacementValue>8500.50</ns2:ReplacementValue></ns2:Valuation>\n"
             "  <ns2:RepairCalculation><ns2:TotalNet>"
           + totalNet + "</ns2:TotalNet></ns2:RepairCalculation>\n" + extra + "</ns2:Dossier>\n";
}

// Each test starts with the database connected, the XML export path in System pointed at Downloads
// below AppDir, and the counter LAST_GA_NR at 41. A new report without a number of its own
// therefore becomes GA000042.
class ImportRobustness : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // Connect first: run and cell both go through session.database().
        session.ConnectDatabase();
        lineRoot = QDir(session.AppDir).filePath(QStringLiteral("DAT-Export"));
        sd3Root = QDir(session.AppDir).filePath(QStringLiteral("Downloads"));
        // Sd3Import looks for its exports below this System value, so the XML tests write below
        // sd3Root.
        run(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'SD3_Export_Pfad'"), {sd3Root});
        run(QStringLiteral("UPDATE System SET WertInteger = 41 WHERE Feld = 'LAST_GA_NR'"));
    }
    void run(const QString& sql, const QVariantList& values = {}) { session.database().exec(sql, values); }
    // First column of the first row, or a null QVariant when the query yields no row.
    QVariant cell(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q = session.database().exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant report(const QString& number, const char* column) const
    {
        // The column name is formatted into the SQL text and comes only from literals in these
        // tests; the report number is bound as a value.
        return cell(QStringLiteral("SELECT %1 FROM gafelder1 WHERE GutachtenNr = ?").arg(QLatin1String(column)), {number});
    }
    int count(const char* table) const
    {
        return cell(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }

    // What an import may change: the tables, the System rows, the mapping's
    // values, the report folders and the export folders.
    QString state() const
    {
        // Builds one text from row counts, every System row and every mapping value, each in ID
        // order, followed by the recursive file listings of the report, line-export and XML-export
        // folders. Two equal snapshots mean the import changed none of these.
        QStringList parts;
        for (const char* table : {"gafelder1", "Kunden", "ImpDatFelder"})
            parts << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(count(table));
        // IFNULL on each part, because in SQL a NULL operand turns the whole || concatenation into
        // NULL.
        for (const char* sql : {"SELECT Feld || '=' || IFNULL(WertText, '') || '|' || IFNULL(WertInteger, '') || '|' || "
                                "IFNULL(WertMemo, '') FROM System ORDER BY ID",
                                "SELECT IFNULL(DAT_Wert, '') || '|' || IFNULL(SDAT3_Zuordnung_Wert, '') FROM "
                                "FieldMapping ORDER BY ID"}) {
            QSqlQuery q = session.database().exec(QString::fromLatin1(sql));
            while (q.next())
                parts << q.value(0).toString();
        }
        for (const QString& root : {QDir(session.AppDir).filePath(QStringLiteral("GA")), lineRoot, sd3Root}) {
            QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            QStringList entries;
            while (it.hasNext())
                entries << it.next();
            // Sorted, because QDirIterator gives no defined order and two listings of the same
            // tree must compare equal.
            entries.sort();
            parts << entries;
        }
        return parts.join(u'\n');
    }

    // Runs `start` against the dialogs expected; a refused export must leave
    // everything as it was. True when the export was imported.
    bool importedOrRefusedUnchanged(const std::function<TransferOutcome()>& start, bool refused)
    {
        // The snapshot is taken after the export was written and chosen, so those files belong to
        // the "before" state.
        const QString before = state();
        const TransferOutcome outcome = start();
        // The scripted dialogs are checked right after the start, on both the refused and the
        // imported path.
        dialogs.verify();
        if (refused) {
            // A file the XML reader refuses counts as none read (NoFile).
            EXPECT_TRUE(outcome == TransferOutcome::Refused || outcome == TransferOutcome::NoFile) << int(outcome);
            // A refused export must leave the tables, System, the mapping and the folders exactly
            // as they were.
            EXPECT_EQ(state(), before);
            return false;
        }
        // Callers use the returned bool to skip their value checks once the import failed.
        EXPECT_EQ(outcome, TransferOutcome::Created);
        return outcome == TransferOutcome::Created;
    }

    // The line-format export `name` below the export root, chosen with its first case.
    void chooseLineExport(LineImport& import, const QString& name, const QByteArray& szf)
    {
        // The SZF file lies beside a folder of the same name holding the print text `<name>.txt`.
        // A fatal ASSERT here ends only this helper; the calling test carries on after it.
        zav::test::WriteFile(lineRoot + u'/' + name + QStringLiteral(".SZF"), szf);
        zav::test::WriteFile(lineRoot + u'/' + name + u'/' + name + QStringLiteral(".txt"),
                             "$TITEL_TXT Reparaturkosten-Kalkulation\n<PRE>Teile</PRE>");
        ASSERT_TRUE(import.open(false));
        // chooseExport returns the case names found in the SZF file; an export with none cannot be
        // chosen.
        ASSERT_FALSE(import.chooseExport(name).isEmpty());
        ASSERT_TRUE(import.chooseCase(0));
    }
    // The DAT3 export with the XML file `contents`, chosen.
    QString chooseSd3Export(Sd3Import& import, const QByteArray& contents)
    {
        // The XML file sits at sd3Root/kSd3Export/dossier.xml.
        const QString file = QDir(sd3Root).filePath(kSd3Export + QStringLiteral("/dossier.xml"));
        zav::test::WriteFile(file, contents);
        // EXPECT instead of ASSERT, since gtest's ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(import.open());
        import.chooseFolder(kSd3Export);
        import.chooseFile(file);
        return file;
    }
    // The questions of a new report with a report folder, photos declined.
    void expectNewReport(const QString& number, const char* diminished = "0,00")
    {
        // The line import asks in this order: create the report and its folders (Yes), the
        // diminished value, the notice of the number to use in the calculation, and the photo
        // transfer (No).
        dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten %1 und die zugehörigen Verzeichnisse anlegen?")
                                  .arg(number),
                              QStringLiteral("Gutachten anlegen ?"), Buttons::YesNo, Answer::Yes);
        dialogs.expectInput(kWmCaption, kWmPrompt, QString::fromLatin1(diminished));
        dialogs.expectMessage(QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : ")
                                  + number,
                              QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation"));
        dialogs.expectMessage(QStringLiteral("Wollen Sie die Fahrzeugbilder in das Verzeichnis übertragen ??"),
                              QStringLiteral("Fahrzeugbilder in das Verzeichnis übertragen ???"), Buttons::YesNo,
                              Answer::No);
    }
    // `withoutPhotoFolder`: the export lacks its photo folder "Static", which is said.
    void expectNewSd3Report(const QString& number, bool withoutPhotoFolder = false)
    {
        // The XML import asks the same questions, but the diminished value comes last, after the
        // photo question and after the optional notice about the missing photo folder.
        dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten %1 und die zugehörigen Verzeichnisse anlegen?")
                                  .arg(number),
                              QStringLiteral("Gutachten anlegen ?"), Buttons::YesNo, Answer::Yes);
        dialogs.expectMessage(QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : ")
                                  + number,
                              QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation"));
        dialogs.expectMessage(QStringLiteral("Wollen Sie die Fahrzeugbilder in das Verzeichnis übertragen ??"),
                              QStringLiteral("Fahrzeugbilder in das Verzeichnis übertragen ???"), Buttons::YesNo,
                              Answer::No);
        if (withoutPhotoFolder)
            dialogs.expectMessage(QStringLiteral("Das Verzeichnis existiert nicht."), QString());
        dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    }

    QString lineRoot;
    QString sd3Root;
};

// The refusal text names the value, the column and the reason. Value and reason are read as UTF-8
// because the reasons contain umlauts and "±".
QString refused(const char* value, const char* column, const char* what)
{
    return QStringLiteral("Der Wert \"%1\" für %2 %3. Die Kalkulation wird nicht importiert.")
        .arg(QString::fromUtf8(value), QLatin1String(column), QString::fromUtf8(what));
}

// ---------------------------------------------------------------------------------------------
// Line-format exports: each imports the right values or is refused before the first question.

struct LineCase {
    const char* name;
    QByteArray ownLines;
    Blocks blocks;
    // Also decides which dialogs the test scripts: the creation questions, or only this refusal
    // under kCaption.
    QString refusal;  // empty: imported
    // Runs only for imported cases, after the counter check; refused cases leave it empty.
    std::function<void(ImportRobustness&)> check;
};

// The using-declaration makes the protected report public, so the lambdas in kLineCases, written
// outside the class, can call it after a static_cast.
class LineExports : public ImportRobustness, public ::testing::WithParamInterface<LineCase> {
public:
    using ImportRobustness::report;
};

// The claimant blocks are appended to each case's own blocks. The refused cases cover two commas
// in one number, an exponent of 308, a fourteen-digit negative amount, a word as replacement
// value, and "2,5" where a whole number is needed. Each of them is refused before the first
// question.
const LineCase kLineCases[] = {
    {"ThousandsDotsInEveryNumericKey",
     "KAFH_KILOWATT\t1.100,5\r\nKAFH_CCM\t1.598\r\nKAFZ_VWE_END_LB\t\"12.345,67\"\r\nKAFZ_EWE_END_LB\t8.000\r\n"
     "KAFZ_VWE_END_EB\t12.345,67\t\tKAFZ_EWE_END_EB\t8.000\r\n",
     {{"Reparaturkosten netto", "12.345,67"}, {"Mehrwertsteuer", "2.345,68"}, {"Reparaturkosten brutto", "14.691,35"},
      {"Wertverbesserung netto", "1.000"}, {"Reparaturdauer", "1.200"}},
     {},
     [](ImportRobustness& t) {
         // The static_cast holds because the fixture running a LineExports test is a LineExports.
         auto& s = static_cast<LineExports&>(t);
         const QString n = QStringLiteral("GA000042");
         // The replacement value comes from the own lines, where "12.345,67" reads as 12345.67.
         EXPECT_EQ(s.report(n, "Wiederbeschaffungswert").toDouble(), 12345.67);
         EXPECT_EQ(s.report(n, "Reparaturkosten_Netto").toDouble(), 12345.67);
         EXPECT_EQ(s.report(n, "Ust").toDouble(), 2345.68);
         EXPECT_EQ(s.report(n, "Gesamtbetrag_Brutto").toDouble(), 14691.35);
         // Net repair cost less the value improvement: 12345.67 − 1000 ("1.000") = 11345.67.
         EXPECT_EQ(s.report(n, "Reparaturkosten_Netto_korrigiert").toDouble(), 11345.67);
         // "1.200" in a whole-number column becomes 1200; the dot is read as a thousands
         // separator.
         EXPECT_EQ(s.report(n, "Reparaturdauer").toInt(), 1200);
         // These three columns keep the exported text unchanged, dots and comma included.
         EXPECT_EQ(s.report(n, "Hubraum").toString(), "1.598");
         EXPECT_EQ(s.report(n, "Leistung_KW").toString(), "1.100,5");
         EXPECT_EQ(s.report(n, "Restwert").toString(), "8.000");
     }},
    {"ADecimalPointInALineExport", "KAFZ_VWE_END_EB\t9500.00\t\tKAFZ_EWE_END_EB\t1\r\n",
     {{"Reparaturkosten netto", "1234.50"}}, {},
     [](ImportRobustness& t) {
         auto& s = static_cast<LineExports&>(t);
         // Without a comma, a point is taken as the decimal point: "1234.50" gives 1234.5 and
         // "9500.00" gives 9500.
         EXPECT_EQ(s.report(QStringLiteral("GA000042"), "Reparaturkosten_Netto").toDouble(), 1234.5);
         EXPECT_EQ(s.report(QStringLiteral("GA000042"), "Wiederbeschaffungswert").toDouble(), 9500.0);
     }},
    {"ABadNumber", kReplacement, {{"Reparaturkosten netto", "1,234,50"}},
     refused("1,234,50", "Reparaturkosten_Netto", "ist keine gültige Zahl"), {}},
    {"AnAmountBeyondATrillion", kReplacement, {{"Reparaturkosten netto", "1e308"}},
     refused("1e308", "Reparaturkosten_Netto", "liegt außerhalb von ±1.000.000.000.000"), {}},
    {"ADigitRunBeyondATrillion", kReplacement, {{"Mehrwertsteuer", "-99999999999999"}},
     refused("-99999999999999", "Ust", "liegt außerhalb von ±1.000.000.000.000"), {}},
    {"ABadReplacementValue", "KAFZ_VWE_END_EB\tneun\t\tKAFZ_EWE_END_EB\t1\r\n", {{"Reparaturkosten netto", "1,00"}},
     refused("neun", "Wiederbeschaffungswert", "ist keine gültige Zahl"), {}},
    {"AFractionForAWholeNumber", kReplacement, {{"Reparaturdauer", "2,5"}},
     refused("2,5", "Reparaturdauer", "ist keine ganze Zahl"), {}},
};

TEST_P(LineExports, ImportTheRightValuesOrAreRefusedBeforeTheFirstQuestion)
{
    const LineCase& c = GetParam();
    LineImport import(session, ReportFollowUps());
    // The case name "Heckschaden" holds no report number, so the import proposes the next one from
    // the counter.
    chooseLineExport(import, QStringLiteral("Export1"),
                     lineExport("Heckschaden", c.ownLines, c.blocks + claimant("Max", "Muster")));
    // An imported case expects the full question sequence; a refused one expects only its refusal,
    // under kCaption.
    if (c.refusal.isEmpty())
        expectNewReport(QStringLiteral("GA000042"));
    else
        dialogs.expectMessage(c.refusal, kCaption);
    if (!importedOrRefusedUnchanged([&] { return import.start(); }, !c.refusal.isEmpty()))
        return;
    // The counter moves from 41 to 42 only together with a successful import.
    EXPECT_EQ(cell(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'")).toInt(), 42);
    c.check(*this);
}

// gtest uses each case's name as its test name, so names must consist of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, LineExports, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// DAT3 XML exports, the same way.

QByteArray nested(int levels)
{
    // Builds `levels` nested Part elements around the text "x", all on one line of the document.
    QByteArray open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<ns2:Part>";
        close += "</ns2:Part>";
    }
    return "  " + open + "x" + close + "\n";
}

// Re-encodes a UTF-8 export as UTF-16 behind the byte order mark FF FE. The encoding declaration
// is changed to match.
QByteArray utf16(const QByteArray& utf8)
{
    // Every "UTF-8" in the text is replaced; the text built by dossier has it only in the
    // declaration.
    const QString text = QString::fromUtf8(utf8).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    QByteArray out("\xFF\xFE", 2);
    // The code units are appended in host byte order, which matches the FF FE mark on a
    // little-endian host.
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

struct XmlCase {
    const char* name;
    QByteArray xml;
    QString refusal;  // empty: imported; "%1" the file
};

class XmlExports : public ImportRobustness, public ::testing::WithParamInterface<XmlCase> {};

// In XML the decimal point is the valid form and a German amount is refused. A DOCTYPE is refused
// as such, whatever entities it declares, so no entity is expanded. The nesting limit is 256
// levels: 250 pass and 300 are refused, at the line where `extra` lands.
const XmlCase kXmlCases[] = {
    {"TheXmlsOwnDecimalPoint", dossier("GA000123", "Muster", "3456.78"), {}},
    {"UnicodeWithByteOrderMark", utf16(dossier("GA000123", "Muster", "3456.78")), {}},
    {"NestedDeepButWithinTheLimit", dossier("GA000123", "Muster", "3456.78", {}, nested(250)), {}},
    {"AGermanAmount", dossier("GA000123", "Muster", "3.456,78"),
     refused("3.456,78", "Reparaturkosten_Netto", "ist keine gültige Zahl")},
    {"AnAmountBeyondATrillion", dossier("GA000123", "Muster", "1e308"),
     refused("1e308", "Reparaturkosten_Netto", "liegt außerhalb von ±1.000.000.000.000")},
    {"EntitiesOfADocumentType",
     dossier("GA000123", "&lol9;", "1.00",
             "<!DOCTYPE ns2:Dossier [<!ENTITY lol \"lol\"><!ENTITY lol9 \"&lol;&lol;&lol;\">]>\n"),
     QStringLiteral("Die XML-Datei '%1' ist fehlerhaft: eine Dokumenttyp-Angabe (DOCTYPE), die nicht gelesen wird in "
                    "Zeile 2.")},
    {"AnExternalEntity",
     dossier("GA000123", "&xxe;", "1.00", "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>\n"),
     QStringLiteral("Die XML-Datei '%1' ist fehlerhaft: eine Dokumenttyp-Angabe (DOCTYPE), die nicht gelesen wird in "
                    "Zeile 2.")},
    {"ThreeHundredLevels", dossier("GA000123", "Muster", "1.00", {}, nested(300)),
     QStringLiteral("Die XML-Datei '%1' ist fehlerhaft: mehr als 256 verschachtelte Ebenen in Zeile 7.")},
};

TEST_P(XmlExports, ImportTheRightValuesOrAreRefusedBeforeTheFirstQuestion)
{
    const XmlCase& c = GetParam();
    // The third constructor argument holds the import steps; empty here.
    Sd3Import import(session, ReportFollowUps(), {});
    const QString file = chooseSd3Export(import, c.xml);
    // Choosing the file already reads the number from Description, even in the files that start
    // will refuse.
    EXPECT_EQ(session.GlobalPaths.ImportGaNr, "GA000123");
    if (c.refusal.isEmpty())
        expectNewSd3Report(QStringLiteral("GA000123"));
    else
        dialogs.expectMessage(c.refusal.contains(QStringLiteral("%1")) ? c.refusal.arg(file) : c.refusal, kCaption);
    if (!importedOrRefusedUnchanged([&] { return import.start(); }, !c.refusal.isEmpty()))
        return;
    // The three imported cases, plain, UTF-16 and deeply nested, must all yield the same values.
    EXPECT_EQ(report(QStringLiteral("GA000123"), "Reparaturkosten_Netto").toDouble(), 3456.78);
    EXPECT_EQ(report(QStringLiteral("GA000123"), "Wiederbeschaffungswert").toDouble(), 8500.5);
    EXPECT_EQ(report(QStringLiteral("GA000123"), "Nachname_Anspruchsteller_AST").toString(), "Muster");
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlExports, ::testing::ValuesIn(kXmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(ImportRobustness, ARerunWithTheClaimantInOtherLetterCaseAddsNoCustomer)
{
    {
        // The first run creates GA000042 and its customer.
        LineImport import(session, {});
        chooseLineExport(import, QStringLiteral("ExportA"),
                         lineExport("Heckschaden", kReplacement, claimant("Max", "Muster")));
        expectNewReport(QStringLiteral("GA000042"));
        ASSERT_EQ(import.start(), TransferOutcome::Created);
    }
    {
        LineImport import(session, {});
        chooseLineExport(import, QStringLiteral("ExportB"),
                         lineExport("Heckschaden", kReplacement, claimant("MAX", "muster")));
        expectNewReport(QStringLiteral("GA000043"));
        ASSERT_EQ(import.start(), TransferOutcome::Created);
    }
    dialogs.verify();
    // One customer, shared by both reports.
    EXPECT_EQ(count("Kunden"), 1);
    EXPECT_EQ(report(QStringLiteral("GA000043"), "KundenNr"), report(QStringLiteral("GA000042"), "KundenNr"));

    // The XML export: its customer gets no holder's street, and still the rerun finds it.
    for (const auto& [number, name] : {std::pair{"GA000123", "Berger"}, std::pair{"GA000124", "berger"}}) {
        // Each loop pass uses a fresh import, and its dialogs are checked before the next pass.
        Sd3Import import(session, {}, {});
        chooseSd3Export(import, dossier(QString::fromLatin1(number), name, "1.00"));
        expectNewSd3Report(QString::fromLatin1(number));
        ASSERT_EQ(import.start(), TransferOutcome::Created);
        dialogs.verify();
    }
    // The line-format customer plus one XML customer; the lower-case rerun joined that customer.
    EXPECT_EQ(count("Kunden"), 2);
    EXPECT_EQ(report(QStringLiteral("GA000124"), "KundenNr"), report(QStringLiteral("GA000123"), "KundenNr"));
}

TEST_F(ImportRobustness, AnUpdateGoesToTheReportTheExportNamesAfterTheQuestion)
{
    // Two existing reports; only GA000042, the case the panel names, gets a report folder.
    run(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Reparaturkosten_Netto, Rechnungsnummer) "
                       "VALUES ('GA000042', 5, 1), ('GA000050', 6, 2)"));
    QDir().mkpath(session.AppDir + QStringLiteral("/GA/20261201-GA000042/GA000042"));
    LineImport import(session, {});
    // The panel chose GA000042; the export says it belongs to GA000050.
    chooseLineExport(import, QStringLiteral("Export1"),
                     lineExport("GA000042", kReplacement,
                                {{"Gutachtennummer", "GA000050"}, {"Reparaturkosten netto", "777,00"}}));
    // The question names GA000050, taken from the export's Gutachtennummer block and not from the
    // case the panel chose. There is no folder question, only the overwrite question and the
    // diminished value.
    dialogs.expectMessage(QStringLiteral("Gutachtennummer GA000050 existiert bereits !"),
                          QStringLiteral("Datensatz überschreiben/aktualisieren ??"), Buttons::YesNo, Answer::Yes,
                          zav::ui::Icon::None, true);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Updated);
    dialogs.verify();
    // The update reached GA000050; GA000042 keeps its old value 5, and the session's current
    // report becomes GA000050.
    EXPECT_EQ(report(QStringLiteral("GA000050"), "Reparaturkosten_Netto").toDouble(), 777.0);
    EXPECT_EQ(report(QStringLiteral("GA000042"), "Reparaturkosten_Netto").toDouble(), 5.0);
    EXPECT_EQ(session.CurrentGutachtenNr, "GA000050");

    // Without a number of its own the export updates nothing.
    LineImport second(session, {});
    // This export carries no Gutachtennummer block, so its case has no number of its own to
    // update.
    chooseLineExport(second, QStringLiteral("Export2"),
                     lineExport("GA000042", kReplacement, {{"Reparaturkosten netto", "888,00"}}));
    // Snapshot after the export is written and chosen, so only what start does is compared.
    const QString before = state();
    // The message constant is UTF-16 text, hence fromUtf16.
    dialogs.expectMessage(QString::fromUtf16(kNoReportNumberMessage), kCaption);
    EXPECT_EQ(second.start(), TransferOutcome::Refused);
    dialogs.verify();
    EXPECT_EQ(state(), before);
}

TEST_F(ImportRobustness, ANumberTakenMeanwhileStopsTheImportNamingBothAndChangesNothing)
{
    // Another workstation draws the number while this one asks for the diminished value.
    zav::test::ForwardingDialogs forwarding(dialogs, [&](const QString& text) {
        if (text == kWmPrompt)
            run(QStringLiteral("UPDATE System SET WertInteger = 42 WHERE Feld = 'LAST_GA_NR'"));
    });
    // A second session on the same folders and database file, because the hook must write through
    // a connection other than the importing one.
    zav::core::Session here(forwarding, progress);
    here.BaseDir = session.BaseDir;
    here.AppDir = session.AppDir;
    here.SetDatabaseFolder(base.dbDir());
    here.ConnectDatabase();
    LineImport import(here, {});
    chooseLineExport(import, QStringLiteral("Export1"),
                     lineExport("Heckschaden", kReplacement, claimant("Max", "Muster")));
    // Only the creation question and the diminished value are asked before the conflict; the
    // number notice and the photo question never come.
    dialogs.expectMessage(QStringLiteral("Wollen das neue Gutachten GA000042 und die zugehörigen Verzeichnisse anlegen?"),
                          QStringLiteral("Gutachten anlegen ?"), Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    // The next free number follows the counter the other workstation left: 42 + 1 gives GA000043.
    dialogs.expectMessage(QStringLiteral("Die Gutachtennummer GA000042 wurde inzwischen an anderer Stelle vergeben; als "
                                         "nächste wäre GA000043 frei. Es wurde nichts importiert. Bitte starten Sie den "
                                         "Import erneut."),
                          kCaption);
    EXPECT_EQ(import.start(), TransferOutcome::Refused);
    dialogs.verify();
    // No report, customer or field rows remain, and the counter stays at the 42 the hook wrote;
    // the import does not raise it to 43.
    EXPECT_EQ(count("gafelder1"), 0);
    EXPECT_EQ(count("Kunden"), 0);
    EXPECT_EQ(count("ImpDatFelder"), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'")).toInt(), 42);
    // The report folder made in the write is removed with it.
    EXPECT_EQ(QDir(QDir(session.AppDir).filePath(QStringLiteral("GA"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    // The export is neither moved nor removed.
    EXPECT_TRUE(QFileInfo::exists(lineRoot + QStringLiteral("/Export1.SZF")));
}

TEST_F(ImportRobustness, AnXmlExportWithoutItsPhotoFolderSaysSo)
{
    int photoRuns = 0;
    // The first member of the steps receives the photo transfer; it only counts its calls here.
    Sd3Import import(session, {}, {[&](const QString&, const QString&) { ++photoRuns; }, {}});
    chooseSd3Export(import, dossier(QStringLiteral("GA000123"), "Muster", "1.00"));
    // The export has no "Static" folder, so the notice about the missing folder is expected after
    // the photo question.
    expectNewSd3Report(QStringLiteral("GA000123"), true);
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    dialogs.verify();
    EXPECT_EQ(photoRuns, 0);
}

// ---------------------------------------------------------------------------------------------
// Two program instances.

class ImportProcesses : public ImportRobustness {
protected:
    // Writes the SZF file of a one-case export with the given last name, plus its folder, left
    // empty.
    void writeExport(const QString& name, const QString& last)
    {
        zav::test::WriteFile(lineRoot + u'/' + name + QStringLiteral(".SZF"),
                             lineExport("Heckschaden", kReplacement, claimant("Max", last)));
        QDir().mkpath(lineRoot + u'/' + name);
    }
    // The child gets the program folder, the main database file, the export name and, optionally,
    // a word telling it where to stop. Separate channels keep its error output apart from the
    // protocol lines read from stdout.
    void start(QProcess& p, const QString& exportName, const QString& stopAt = {})
    {
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList args{session.AppDir, base.mainDb(), exportName};
        if (!stopAt.isEmpty())
            args << stopAt;
        p.start(QStringLiteral(ZAV_IMPORTCHILD_EXE), args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Waits up to 30 seconds per chunk of data for one whole line. On timeout it returns
    // "(nothing) " followed by the child's error output, so the failing comparison shows why.
    static QByteArray line(QProcess& p)
    {
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(30000))
                return "(nothing) " + p.readAllStandardError();
        }
        // trimmed drops the line end, so callers compare plain words such as "ready".
        return p.readLine().trimmed();
    }
    int counter() const { return cell(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'")).toInt(); }
};

TEST_F(ImportProcesses, TwoImportingAtOnceGetTwoNumbers)
{
    writeExport(QStringLiteral("ExportA"), QStringLiteral("Alpha"));
    writeExport(QStringLiteral("ExportB"), QStringLiteral("Beta"));
    QProcess a, b;
    // Both children start before either is told to go, so their imports overlap.
    start(a, QStringLiteral("ExportA"));
    start(b, QStringLiteral("ExportB"));
    // Both have chosen their case (and been shown GA000042), then both start together.
    for (QProcess* p : {&a, &b})
        ASSERT_EQ(line(*p), "ready");
    // "go" is sent to both only after both reported "ready".
    for (QProcess* p : {&a, &b})
        p->write("go\n");
    QStringList numbers;
    // Each child prints the number it imported under, then must exit with code 0.
    for (QProcess* p : {&a, &b}) {
        const QByteArray number = line(*p);
        ASSERT_TRUE(p->waitForFinished(60000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        numbers << QString::fromLatin1(number);
    }
    // Sorted, since which child gets which number is not fixed.
    numbers.sort();
    EXPECT_EQ(numbers, QStringList({"GA000042", "GA000043"}));
    // Two imports from 41 leave the counter at 43, with no number drawn twice.
    EXPECT_EQ(counter(), 43);
    // Each report is its own claimant's; neither replaced the other.
    EXPECT_EQ(count("gafelder1"), 2);
    // Two distinct claimant names across the joined rows: each report kept its own customer.
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(DISTINCT k.Nachname_Anspruchsteller_AST) FROM gafelder1 g "
                                  "JOIN Kunden k ON k.KundenNr = g.KundenNr"))
                  .toInt(),
              2);
    // Each number also got its report folder.
    for (const QString& number : numbers)
        EXPECT_FALSE(zav::core::FindCaseFolder(number, session.layout().reportFoldersRoot()).isEmpty()) << qPrintable(number);
}

TEST_F(ImportProcesses, AnImportKilledAfterItsReportWriteLeavesCounterAndReportsConsistent)
{
    writeExport(QStringLiteral("ExportA"), QStringLiteral("Alpha"));
    writeExport(QStringLiteral("ExportB"), QStringLiteral("Beta"));
    QProcess a;
    // With "stop" the child reports "written" after its report write and goes no further until it
    // is killed.
    start(a, QStringLiteral("ExportA"), QStringLiteral("stop"));
    ASSERT_EQ(line(a), "ready");
    a.write("go\n");
    ASSERT_EQ(line(a), "written");
    a.kill();
    ASSERT_TRUE(a.waitForFinished(10000));

    // Neither the report nor the number stayed; the next import gets the number without a question.
    session.ConnectDatabase();
    // Counter, report and customer all went back together: 41 and no rows.
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(count("gafelder1"), 0);
    EXPECT_EQ(count("Kunden"), 0);
    LineImport import(session, {});
    ASSERT_TRUE(import.open(false));
    import.chooseExport(QStringLiteral("ExportB"));
    ASSERT_TRUE(import.chooseCase(0));
    // The killed import's empty folder is there already: no folder question.
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    ASSERT_EQ(import.start(), TransferOutcome::Created);
    dialogs.verify();
    // GA000042 is drawn again, and its customer is the second export's claimant.
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(cell(QStringLiteral("SELECT k.Nachname_Anspruchsteller_AST FROM gafelder1 g JOIN Kunden k ON "
                                  "k.KundenNr = g.KundenNr WHERE g.GutachtenNr = 'GA000042'"))
                  .toString(),
              "Beta");
}

// A commit and a file move cannot be one step: an import killed after its
// commit, with its export still in the export folder, had the move recorded
// with the report. The next import finishes it before listing the exports,
// so the export is not offered, and not imported, a second time.
TEST_F(ImportProcesses, AnImportKilledBetweenCommitAndMoveHasItsExportMovedByTheNextImport)
{
    writeExport(QStringLiteral("ExportA"), QStringLiteral("Alpha"));
    // A print text inside the export folder, to check that the folder's contents move as well.
    zav::test::WriteFile(lineRoot + QStringLiteral("/ExportA/ExportA.txt"), "$TITEL_TXT Kalkulation\n");
    QProcess a;
    // With "aftercommit" the child reports "committed" once its transaction is written, before the
    // export is moved.
    start(a, QStringLiteral("ExportA"), QStringLiteral("aftercommit"));
    ASSERT_EQ(line(a), "ready");
    a.write("go\n");
    ASSERT_EQ(line(a), "committed");
    a.kill();
    ASSERT_TRUE(a.waitForFinished(10000));

    session.ConnectDatabase();
    // The commit kept the report and the counter; the export still lies in the export root, and
    // the System row DAT_Export_Uebernahme records the pending move for GA000042.
    EXPECT_EQ(count("gafelder1"), 1);
    EXPECT_EQ(counter(), 42);
    ASSERT_TRUE(QFileInfo::exists(lineRoot + QStringLiteral("/ExportA.SZF")));
    EXPECT_EQ(cell(QStringLiteral("SELECT WertText FROM System WHERE Feld = 'DAT_Export_Uebernahme'")).toString(),
              "GA000042");

    LineImport import(session, {});
    ASSERT_TRUE(import.open(false));
    // Opening finishes the recorded move before listing, so ExportA is no longer offered.
    EXPECT_EQ(import.exports(), QStringList());
    const QString folder =
        zav::core::FindCaseFolder(QStringLiteral("GA000042"), session.layout().reportFoldersRoot());
    ASSERT_FALSE(folder.isEmpty());
    // The SZF file and the export folder, print text included, now lie in the report folder, and
    // nothing is left in the export root.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ExportA.SZF")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ExportA/ExportA.txt")));
    EXPECT_FALSE(QFileInfo::exists(lineRoot + QStringLiteral("/ExportA.SZF")));
    EXPECT_FALSE(QFileInfo::exists(lineRoot + QStringLiteral("/ExportA")));
    // The record of the pending move is removed once the move is done.
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM System WHERE Feld = 'DAT_Export_Uebernahme'")).toInt(), 0);
    EXPECT_EQ(count("gafelder1"), 1);
    // Once more: nothing is left to finish.
    EXPECT_EQ(FinishPendingExportMoves(session), 0);
}

}  // namespace
