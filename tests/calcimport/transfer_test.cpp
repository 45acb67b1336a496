/*
 * Runs the calculation-import transfer end to end against the session database, with scripted
 * dialogs standing in for the user. exportText builds a line-format export from key/value result
 * blocks. Each scenario then follows the same steps: seed rows with SQL, script the expected
 * dialogs in order, call ImportDatIntoNewCase (and ImportDatIntoExistingCase when the report
 * already exists), compare the outcome and inspect Kunden, gafelder1, ImpDatFelder and
 * FieldMapping. The fixture sets report number GA000042 before each test, and every report query
 * depends on it. Standalone tests cover refusal before any question, rollback after a failing
 * follow-up, hook order around the commit, and WithInvoicePrefix.
 */
#include "calcimport/transfer.h"

#include "calcimport/exporttext.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

using namespace zav::calcimport;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// These are the caption and prompt texts the scripted dialogs are told to expect; the trailing
// spaces belong to the text.
const QString kWmCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kWmPrompt = QStringLiteral("Wertminderung :");
const QString kWbwCaption = QStringLiteral(
    "Es wurde bei der Kalkulation kein Wiederbeschaffungswert gefunden werden. Bitte geben Sie einen "
    "Wiederbeschaffungswert ein ! ");
const QString kWbwPrompt = QStringLiteral("Wiederbeschaffungswert :");
const QString kOverwriteCaption = QStringLiteral("Datensatz überschreiben/aktualisieren ??");

// Fills %1 with the report number, so "GA000042" yields "Gutachtennummer GA000042 existiert
// bereits ! …" followed by the repeated caption line.
QString overwriteQuestion(const char* number)
{
    return QStringLiteral("Gutachtennummer %1 existiert bereits ! Wollen Sie die DAT-Kalkulationsdaten aktualisieren "
                          "?? Achtung : Vorher manuell geänderte Daten (ausgenommen Bilder) gehen evtl.verloren.\n  "
                          "Datensatz überschreiben/aktualisieren ??")
        .arg(QLatin1String(number));
}

using Blocks = QList<QPair<QString, QString>>;

// The claimant and holder of the scenarios, with the result blocks the seeded mapping knows.
Blocks claimant()
{
    // Claimant and holder differ in street and town. The scenarios expect the customer lookup to
    // use the claimant's "Hauptstr. 1", while a newly created Kunden row ends up with the holder's
    // "Hauptstraße 1" and "Leipzig-Mitte".
    return {{"Anspruchsteller Anrede", "Herr"},          {"Anspruchsteller Vorname", "Max"},
            {"Anspruchsteller Name", "Muster"},          {"Anspruchsteller Strasse", "Hauptstr. 1"},
            {"Anspruchsteller PLZ", "04109"},            {"Anspruchsteller Ort", "Leipzig"},
            {"Anspruchsteller Telefon", "0341 123456"},  {"Anspruchsteller E-Mail", "max.muster@example.de"},
            {"Halter Strasse", "Hauptstraße 1"},         {"Halter Ort", "Leipzig-Mitte"}};
}

// Amounts use thousand dots and decimal commas. The corrected-totals scenario expects the
// improvement subtracted: 2345.67 − 100.00 = 2245.67, 445.68 − 19.00 = 426.68, 2791.35 − 119.00 =
// 2672.35.
Blocks totals()
{
    return {{"Reparaturkosten netto", "2.345,67"}, {"Mehrwertsteuer", "445,68"},
            {"Reparaturkosten brutto", "2.791,35"}, {"Wertverbesserung netto", "100,00"},
            {"Wertverbesserung MwSt", "19,00"},     {"Wertverbesserung brutto", "119,00"}};
}

// A one-case line-format export as the DAT program writes it.
QByteArray exportText(const QString& number, const Blocks& blocks, const char* replacement)
{
    // A case record opens with DATRKAKT-START. Each field is a key, a tab and a value (text values
    // in quotes), and lines end in CRLF. The case number goes into KAKT_AKTENZ, which the stored
    // export later shows with the RB prefix.
    QByteArray out = "DATRKAKT-START\r\nKAKT_AKTENZ\t\"" + number.toLatin1() + "\"\r\n";
    // The description holds raw non-ASCII bytes, which the scenarios expect back as "Stoßfänger"
    // in Anstossbereich and in the stored export.
    out += "KAKT_BESCHR\t\"Heckschaden links, Sto\xdf\x66\xe4nger hinten\"\r\nKAFH_AMTL_KZ_VN\t\"L-MM 815\"\r\n";
    // KAFH_CCM has no quotes. Its scratch value keeps the leading tab ("\t1.598") while Hubraum
    // gets "1.598", and "5 mm" is read into Reifenprofil_vl as 5.
    out += "KAFH_KILOWATT\t77.0\r\nKAFH_CCM\t1.598\r\nKARE_ZUS_LI_AUS\t\"5 mm\"\r\n";
    // With nullptr the KAFZ_VWE_END_EB line is left out entirely, and the import then asks for the
    // Wiederbeschaffungswert.
    if (replacement)
        out += QByteArray("KAFZ_VWE_END_EB\t") + replacement + "\t\tKAFZ_EWE_END_EB\t3500,00\r\n";
    // Each block becomes its own DATRKADK record. The line, type, block and row fields are the
    // same every time; only the name and the value vary, and the seeded mapping looks the name up.
    for (const auto& [key, value] : blocks) {
        out += "DATRKADK-START\r\nKADK_LNR\t1\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\nKADK_ZEILE\t1\r\n";
        out += "KADK_BEZ\t\"" + key.toLatin1() + "\"\r\nKADK_WERT\t\"" + value.toLatin1() + "\"\r\nDATRKADK-ENDE\r\n";
    }
    return out;
}

// Every test gets a connected session whose export file and report number point at GA000042, the
// number that report() queries.
class TransferTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // Connects first, because every helper below runs its SQL through session.database().
        session.ConnectDatabase();
        session.GlobalPaths.SzfFile = QStringLiteral("/exports/GA000042.SZF");
        session.GlobalPaths.ImportGaNr = QStringLiteral("GA000042");
    }
    void run(const QString& sql) { session.database().exec(sql); }
    QVariant cell(const QString& sql) const
    {
        QSqlQuery q = session.database().exec(sql);
        // Returns the first column of the first row. With no row the QVariant is null, so report()
        // on a missing gafelder1 row yields a null value rather than an error.
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant report(const char* column) const
    {
        return cell(QStringLiteral("SELECT %1 FROM gafelder1 WHERE GutachtenNr = 'GA000042'").arg(QLatin1String(column)));
    }
    // The table name is pasted into the SQL unquoted, so only the literal names used here fit.
    int count(const char* table) const { return cell(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    // Scripts a single Wertminderung input answered with the given text, e.g. "0,00".
    void expectValues(const char* wertminderung)
    {
        dialogs.expectInput(kWmCaption, kWmPrompt, QString::fromLatin1(wertminderung));
    }
};

// ---------------------------------------------------------------------------------------------
// Scenarios: an export, the rows before, the dialogs, and what the databases hold afterwards.

struct Scenario {
    const char* name;
    // Called only when the test runs, so each scenario gets a fresh list of blocks.
    std::function<Blocks()> blocks;
    const char* replacement;                         // KAFZ_VWE_END_EB; nullptr: none
    const char* before;                              // SQL run first; may be empty
    bool update;                                     // new report first, then the update when it exists
    // Registers the dialogs in the order the transfer is expected to show them.
    std::function<void(zav::test::ScriptedDialogs&)> script;
    // Compared with the result of the last import call: the update call for update scenarios,
    // otherwise the first.
    TransferOutcome outcome;
    // Runs after the dialogs are verified. It receives the fixture as TransferTest& and downcasts
    // it to reach the helpers.
    std::function<void(TransferTest&)> check;
};

// The using declarations make the protected helpers public. That lets check lambdas, after a
// static_cast from TransferTest&, call them on the object, which is always a TransferScenarios.
class TransferScenarios : public TransferTest, public ::testing::WithParamInterface<Scenario> {
public:
    void checkScenario() { GetParam().check(*this); }
    using TransferTest::count;
    using TransferTest::report;
    using TransferTest::cell;
};

// Seeds an existing GA000042 with customer 7, an invoice number, a manufacturer, net costs of 10
// and stored export text 'alt'. The update scenarios check which of these survive.
const char* kExistingReport =
    "INSERT INTO gafelder1 (GutachtenNr, KundenNr, Rechnungsnummer, Hersteller, Reparaturkosten_Netto, DAT_SZF) "
    "VALUES ('GA000042', 7, 261201101, 'Volkswagen', 10, 'alt')";

// The lambda captures the pointer, not a copy, so the text must outlive the scenario table; string
// literals do.
auto wm(const char* typed)
{
    return [typed](zav::test::ScriptedDialogs& d) { d.expectInput(kWmCaption, kWmPrompt, QString::fromLatin1(typed)); };
}

Blocks withClaimant()
{
    return claimant() + totals();
}

// An export that names its report, as an update needs.
Blocks withNumber()
{
    // Adds a Gutachtennummer block, through which an update can locate the report when no import
    // number is set.
    return withClaimant() + Blocks{{"Gutachtennummer", "GA000042"}};
}

const Scenario kScenarios[] = {
    {"NewReportAndCustomer", withClaimant, "12345,67", "", false, wm("250,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.count("Kunden"), 1);
         // The customer number is read back from the single Kunden row, so the report can be
         // checked against whatever number the import assigned.
         const int customer = s.cell("SELECT KundenNr FROM Kunden").toInt();
         EXPECT_EQ(s.report("KundenNr").toInt(), customer);
         // Joins the Kunden columns into one string. The expectation shows the claimant's name,
         // mail, phone and title with the holder's street and town, and RecNo 0.
         EXPECT_EQ(s.cell("SELECT Vorname_Anspruchsteller_AST || ' ' || Nachname_Anspruchsteller_AST || ', ' || "
                          "Strasse_AST || ', ' || Postleitzahl_AST || ' ' || Ort_AST || ', ' || Email_AST || ', ' || "
                          "Telefonnummer_AST || ', ' || Anrede_Anspruchsteller_AST || ', ' || RecNo FROM Kunden")
                       .toString(),
                   "Max Muster, Hauptstraße 1, 04109 Leipzig-Mitte, max.muster@example.de, 0341 123456, Herr, 0");
         EXPECT_EQ(s.report("Wiederbeschaffungswert").toDouble(), 12345.67);
         EXPECT_EQ(s.report("Wertminderung").toDouble(), 250.0);
         // A new report gets an invoice number above zero; the exact number is not fixed here.
         EXPECT_GT(s.report("Rechnungsnummer").toInt(), 0);
         EXPECT_EQ(s.report("Anstossbereich").toString(), "Heckschaden links, Stoßfänger hinten");
         EXPECT_EQ(s.report("Hubraum").toString(), "1.598");
         EXPECT_EQ(s.report("Reifenprofil_vl").toInt(), 5);
         // No block names the manufacturer: the mapped column stays NULL.
         EXPECT_TRUE(s.report("Hersteller").isNull());
     }},
    {"CustomerFoundByNameAndStreet", withClaimant, "12345,67",
     "INSERT INTO Kunden (KundenNr, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Strasse_AST) "
     "VALUES (17, 'Max', 'Muster', 'Hauptstr. 1')",
     false, wm("0,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.count("Kunden"), 1);
         // The seeded customer 17 matches on first name, last name and the claimant's street, so
         // it is reused and no second row appears.
         EXPECT_EQ(s.report("KundenNr").toInt(), 17);
     }},
    {"CompanyWithoutNameFound",
     [] { return Blocks{{"Anspruchsteller Firma", "Autohaus Beispiel GmbH"}, {"Anspruchsteller Strasse", "Ring 2"}}; },
     "12345,67",
     "INSERT INTO Kunden (KundenNr, Firma_AST, Strasse_AST) VALUES (5, 'Autohaus Beispiel GmbH', 'Ring 2');"
     "INSERT INTO Kunden (KundenNr, Firma_AST, Strasse_AST) VALUES (6, 'Autohaus Beispiel GmbH', 'Ring 3')",
     false, wm("0,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         // Two customers share the company name. Only number 5 also matches the street "Ring 2",
         // so that one is chosen.
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.count("Kunden"), 2);
         // The mapping fills no name, yet the company plus street are enough to find the customer.
         EXPECT_EQ(s.report("KundenNr").toInt(), 5);
     }},
    {"NoNameAndNoCompany", totals, "12345,67",
     // A customer without names must not be taken for the nameless claimant.
     "INSERT INTO Kunden (KundenNr, Ort_AST) VALUES (3, 'Halle')", false, wm("0,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         // Only totals are exported, so there is no name or company; the report gets customer 0
         // and only the seeded Halle row remains.
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.count("Kunden"), 1);
         EXPECT_EQ(s.report("KundenNr").toInt(), 0);
     }},
    {"ExistingNumberThenYes", withNumber, "12345,67", kExistingReport, true,
     [](zav::test::ScriptedDialogs& d) {
         // The overwrite question, answered Yes, must come before the Wertminderung prompt.
         d.expectMessage(overwriteQuestion("GA000042"), kOverwriteCaption, Buttons::YesNo, Answer::Yes);
         d.expectInput(kWmCaption, kWmPrompt, QStringLiteral("100,50"));
     },
     TransferOutcome::Updated,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.count("gafelder1"), 1);
         EXPECT_EQ(s.report("Rechnungsnummer").toInt(), 261201101);  // the invoice number stays
         EXPECT_EQ(s.report("Hersteller").toString(), "Volkswagen");  // not in the export: kept
         // A value the export does carry replaces the old net of 10.
         EXPECT_EQ(s.report("Reparaturkosten_Netto").toDouble(), 2345.67);
         EXPECT_EQ(s.report("Wertminderung").toDouble(), 100.5);
         // The claimant is matched on the names only, and is new here.
         EXPECT_EQ(s.report("KundenNr").toInt(), s.cell("SELECT KundenNr FROM Kunden").toInt());
         // The stored export has its CRLF turned into LF and the GA prefix of the case number
         // replaced by RB.
         EXPECT_TRUE(s.report("DAT_SZF").toString().startsWith("DATRKAKT-START\nKAKT_AKTENZ\t\"RB000042\""));
     }},
    {"ExistingNumberThenNo", withNumber, "12345,67", kExistingReport, true,
     [](zav::test::ScriptedDialogs& d) {
         // Answering No ends the update before any value prompt, so only this one dialog is
         // scripted.
         d.expectMessage(overwriteQuestion("GA000042"), kOverwriteCaption, Buttons::YesNo, Answer::No);
     },
     TransferOutcome::Declined,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         // A declined update writes nothing: no customer, no scratch rows, no mapping values, and
         // the seeded report keeps its export text, customer and invoice number.
         EXPECT_EQ(s.count("Kunden"), 0);
         EXPECT_EQ(s.count("ImpDatFelder"), 0);
         EXPECT_EQ(s.cell("SELECT COUNT(*) FROM FieldMapping WHERE DAT_Wert <> ''").toInt(), 0);
         EXPECT_EQ(s.report("DAT_SZF").toString(), "alt");
         EXPECT_EQ(s.report("KundenNr").toInt(), 7);
         EXPECT_EQ(s.report("Rechnungsnummer").toInt(), 261201101);
     }},
    {"ReplacementValueTaken", withClaimant, "12345,67", "", false, wm("0,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         // When the export carries the replacement value, it is taken without asking the user.
         EXPECT_EQ(static_cast<TransferScenarios&>(t).report("Wiederbeschaffungswert").toDouble(), 12345.67);
     }},
    {"ReplacementValueAsked", withClaimant, nullptr, "", false,
     [](zav::test::ScriptedDialogs& d) {
         d.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
         // Without KAFZ_VWE_END_EB a second prompt follows the Wertminderung one, and "9000,50" is
         // stored as 9000.5.
         d.expectInput(kWbwCaption, kWbwPrompt, QStringLiteral("9000,50"));
     },
     TransferOutcome::Created,
     [](TransferTest& t) {
         EXPECT_EQ(static_cast<TransferScenarios&>(t).report("Wiederbeschaffungswert").toDouble(), 9000.5);
     }},
    {"ReplacementValueCancelled", withClaimant, nullptr, "", false,
     [](zav::test::ScriptedDialogs& d) {
         // std::nullopt stands for the user cancelling the input.
         d.expectInput(kWmCaption, kWmPrompt, std::nullopt);
         d.expectInput(kWbwCaption, kWbwPrompt, std::nullopt);
     },
     TransferOutcome::Created,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         // Cancelling both prompts leaves a replacement value of 1000000 and a Wertminderung of 0.
         EXPECT_EQ(s.report("Wiederbeschaffungswert").toDouble(), 1000000.0);
         EXPECT_EQ(s.report("Wertminderung").toDouble(), 0.0);
     }},
    {"CorrectedTotalsAndInvoicePrefix", withClaimant, "12345,67", "", false, wm("0,00"), TransferOutcome::Created,
     [](TransferTest& t) {
         auto& s = static_cast<TransferScenarios&>(t);
         EXPECT_EQ(s.report("Reparaturkosten_Netto_korrigiert").toDouble(), 2245.67);
         EXPECT_EQ(s.report("Ust_korrigiert").toDouble(), 426.68);
         EXPECT_EQ(s.report("Gesamtbetrag_Brutto_korrigiert").toDouble(), 2672.35);
         const QString szf = s.report("DAT_SZF").toString();
         EXPECT_TRUE(szf.contains("KAKT_AKTENZ\t\"RB000042\"")) << qPrintable(szf.left(80));
         // The report number must not remain anywhere in the stored text, not only in KAKT_AKTENZ.
         EXPECT_FALSE(szf.contains("GA000042"));
         EXPECT_TRUE(szf.contains("Stoßfänger"));
     }},
};

TEST_P(TransferScenarios, WritesWhatTheExportAndTheUserGive)
{
    const Scenario& c = GetParam();
    // The seed SQL is split on ';' with empty parts dropped, so "" runs nothing and the company
    // scenario's two INSERTs run one by one.
    for (const QString& sql : QString::fromLatin1(c.before).split(u';', Qt::SkipEmptyParts))
        run(sql);
    // The dialogs are scripted before the import, since the import consumes them while it runs.
    c.script(dialogs);
    LineFormatSource source(exportText(QStringLiteral("GA000042"), c.blocks(), c.replacement), QString());
    TransferOutcome outcome = ImportDatIntoNewCase(session, source, ReportFollowUps());
    // For update scenarios the first call has to stop at Exists. The same source is then passed to
    // the existing-case import, whose result replaces the outcome.
    if (c.update) {
        ASSERT_EQ(outcome, TransferOutcome::Exists);
        outcome = ImportDatIntoExistingCase(session, source, ReportFollowUps());
    }
    EXPECT_EQ(outcome, c.outcome);
    dialogs.verify();
    checkScenario();
}

// Uses each scenario's name as the test name.
INSTANTIATE_TEST_SUITE_P(Cases, TransferScenarios, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(TransferTest, APlainCaseNumberKeepsTheStoredExportAsItIs)
{
    // A VG number carries no GA prefix, so the stored export equals DecodeExportText of the raw
    // bytes, unchanged.
    session.GlobalPaths.ImportGaNr = QStringLiteral("VG000042");
    expectValues("0,00");
    const QByteArray text = exportText(QStringLiteral("VG000042"), totals(), "12345,67");
    LineFormatSource source(text, QString());
    ASSERT_EQ(ImportDatIntoNewCase(session, source, {}), TransferOutcome::Created);
    EXPECT_EQ(cell("SELECT DAT_SZF FROM gafelder1 WHERE GutachtenNr = 'VG000042'").toString(),
              zav::calcimport::DecodeExportText(text));
}

// A non-numeric net amount is refused with only the error message. No Wertminderung prompt is
// scripted, no rows are written, and no transaction is left open.
TEST_F(TransferTest, AValueNoColumnCanHoldRefusesTheExportBeforeAnyQuestion)
{
    Blocks blocks = claimant();
    blocks.append(QPair<QString, QString>("Reparaturkosten netto", "zwölf Euro"));
    dialogs.expectMessage(QStringLiteral("Der Wert \"zwölf Euro\" für Reparaturkosten_Netto ist keine gültige Zahl. "
                                         "Die Kalkulation wird nicht importiert."),
                          QStringLiteral("Importfehler"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), blocks, "12345,67"), QString());
    EXPECT_EQ(ImportDatIntoNewCase(session, source, ReportFollowUps()), TransferOutcome::Refused);
    dialogs.verify();
    EXPECT_EQ(count("Kunden"), 0);
    EXPECT_EQ(count("gafelder1"), 0);
    EXPECT_EQ(count("ImpDatFelder"), 0);
    EXPECT_FALSE(session.database().inTransaction());
}

TEST_F(TransferTest, AFailureInAFollowUpLeavesNoCustomerReportOrScratchRowsBehind)
{
    expectValues("0,00");
    TransferHooks hooks;
    // The fee hook shows a message and then throws. The import has to pass the DbError on and undo
    // everything it wrote.
    hooks.fee = [](zav::core::Session& s) {
        s.dialogs().message(QStringLiteral("gehalten"), QStringLiteral("Gebühr"));
        throw zav::db::DbError(QStringLiteral("Gebühr nicht geschrieben"));
    };
    // The message the follow-up gave is shown, after the rollback.
    dialogs.expectMessage(QStringLiteral("gehalten"), QStringLiteral("Gebühr"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), withClaimant(), "12345,67"), QString());
    EXPECT_THROW(ImportDatIntoNewCase(session, source, hooks), zav::db::DbError);
    dialogs.verify();
    EXPECT_EQ(count("Kunden"), 0);
    EXPECT_EQ(count("gafelder1"), 0);
    EXPECT_EQ(count("ImpDatFelder"), 0);
    EXPECT_FALSE(session.database().inTransaction());
    // The session's report table view is empty as well, not only the database table.
    EXPECT_EQ(session.table(zav::db::kReports).recordCount(), 0);
}

TEST_F(TransferTest, AnUpdateWithoutAReportNumberIsRefused)
{
    // With no import number and no Gutachtennummer block, the update has nothing to look up and is
    // refused with kNoReportNumberMessage.
    session.GlobalPaths.ImportGaNr.clear();
    dialogs.expectMessage(QString::fromUtf16(kNoReportNumberMessage), QStringLiteral("Importfehler"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), withClaimant(), "12345,67"), QString());
    EXPECT_EQ(ImportDatIntoExistingCase(session, source, {}), TransferOutcome::Refused);
    EXPECT_EQ(count("gafelder1"), 0);
    EXPECT_EQ(count("Kunden"), 0);
}

TEST_F(TransferTest, AnUpdateFindsTheReportByTheMappedNumber)
{
    // The import number is cleared, so the report can be found only through the Gutachtennummer
    // block in the export.
    session.GlobalPaths.ImportGaNr.clear();
    run(QString::fromLatin1(kExistingReport));
    dialogs.expectMessage(overwriteQuestion("GA000042"), kOverwriteCaption, Buttons::YesNo, Answer::Yes);
    expectValues("0,00");
    Blocks blocks = totals();
    blocks.append(QPair<QString, QString>("Gutachtennummer", "GA000042"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), blocks, "12345,67"), QString());
    EXPECT_EQ(ImportDatIntoExistingCase(session, source, {}), TransferOutcome::Updated);
    EXPECT_EQ(report("Reparaturkosten_Netto").toDouble(), 2345.67);
    // Only totals are exported, so the existing customer 7 is kept.
    EXPECT_EQ(report("KundenNr").toInt(), 7);  // no claimant in the export: the report keeps its customer
    zav::db::Table& ga = session.table(zav::db::kReports);
    // After the update the report table is left filtered to the one updated record.
    EXPECT_TRUE(ga.isFiltered());
    EXPECT_EQ(ga.recordCount(), 1);
}

TEST_F(TransferTest, ScratchTableAndMappingValuesShowTheExport)
{
    expectValues("0,00");
    // One key named by two mapping rows fills both; the later row of a column decides.
    run("INSERT INTO FieldMapping (FeldName, DAT_Zuordnung_Feld) VALUES ('Unfallort', 'Anspruchsteller Ort')");
    // The export also has its own "Modell" block, yet Modell ends up with the phone number mapped
    // here.
    run("INSERT INTO FieldMapping (FeldName, DAT_Zuordnung_Feld) VALUES ('Modell', 'Anspruchsteller Telefon')");
    Blocks blocks = withClaimant();
    blocks.append(QPair<QString, QString>("Modell", "Golf"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), blocks, "12345,67"), QString());
    ASSERT_EQ(ImportDatIntoNewCase(session, source, {}), TransferOutcome::Created);
    EXPECT_EQ(cell("SELECT Feldwert FROM ImpDatFelder WHERE Feldname = 'Anspruchsteller Vorname'").toString(), "Max");
    // Unquoted line-format values reach the scratch table with their leading tab.
    EXPECT_EQ(cell("SELECT Feldwert FROM ImpDatFelder WHERE Feldname = 'KAFH_CCM'").toString(), "\t1.598");
    EXPECT_EQ(cell("SELECT DAT_Wert FROM FieldMapping WHERE FeldName = 'Unfallort'").toString(), "Leipzig");
    EXPECT_EQ(report("Unfallort").toString(), "Leipzig");
    EXPECT_EQ(report("Ort_AST").toString(), "Leipzig");
    EXPECT_EQ(report("Modell").toString(), "0341 123456");
    // The session's scratch table view shows as many records as the database table holds.
    EXPECT_EQ(session.table(zav::db::kCalcImportFields).recordCount(), count("ImpDatFelder"));
}

TEST_F(TransferTest, FollowUpsWriteInTheTransactionAndTheirMessagesComeAfterTheCommit)
{
    expectValues("0,00");
    QStringList calls;
    // Each hook checks whether it runs inside the write transaction and that GA000042 is the
    // current report. It records "name:number", and only in-transaction hooks show a message,
    // which is expected after the commit.
    auto hook = [&](const char* name, bool inWrite) {
        return [&calls, name, inWrite](zav::core::Session& s) {
            EXPECT_EQ(s.database().inTransaction(), inWrite) << name;
            EXPECT_EQ(s.table(zav::db::kReports).value(QStringLiteral("GutachtenNr")).toString(), "GA000042");
            calls << QString::fromLatin1(name) + u':' + s.CurrentGutachtenNr;
            if (inWrite)
                s.dialogs().message(QString::fromLatin1(name), QStringLiteral("Hinweis"));
        };
    };
    // The hooks are given in the order fee, customer, bidders, defaults; only customer is expected
    // to run outside the transaction.
    TransferHooks hooks{hook("fee", true), hook("customer", false), hook("bidders", true), hook("defaults", true)};
    dialogs.expectMessage(QStringLiteral("fee"), QStringLiteral("Hinweis"))
        .expectMessage(QStringLiteral("bidders"), QStringLiteral("Hinweis"))
        .expectMessage(QStringLiteral("defaults"), QStringLiteral("Hinweis"));
    LineFormatSource source(exportText(QStringLiteral("GA000042"), withNumber(), "12345,67"), QString());
    ASSERT_EQ(ImportDatIntoNewCase(session, source, hooks), TransferOutcome::Created);
    dialogs.verify();
    // Customer runs last, after the in-transaction hooks, even though it is listed second.
    EXPECT_EQ(calls, QStringList({"fee:GA000042", "bidders:GA000042", "defaults:GA000042", "customer:GA000042"}));

    // The update runs no bidders.
    calls.clear();
    dialogs.expectMessage(overwriteQuestion("GA000042"), kOverwriteCaption, Buttons::YesNo, Answer::Yes);
    expectValues("0,00");
    dialogs.expectMessage(QStringLiteral("fee"), QStringLiteral("Hinweis"))
        .expectMessage(QStringLiteral("defaults"), QStringLiteral("Hinweis"));
    // The same source is reused. It includes the Gutachtennummer block, so the update asks the
    // overwrite question for GA000042.
    ASSERT_EQ(ImportDatIntoExistingCase(session, source, hooks), TransferOutcome::Updated);
    dialogs.verify();
    EXPECT_EQ(calls, QStringList({"fee:GA000042", "defaults:GA000042", "customer:GA000042"}));
}

TEST_F(TransferTest, NothingChosenOrNothingReadEndsQuietly)
{
    LineFormatSource source(exportText(QStringLiteral("GA000042"), totals(), "1,00"), QString());
    // Without an export file the import returns NoFile and shows no dialog.
    session.GlobalPaths.SzfFile.clear();
    EXPECT_EQ(ImportDatIntoNewCase(session, source, {}), TransferOutcome::NoFile);
    session.GlobalPaths.SzfFile = QStringLiteral("/exports/x.SZF");
    dialogs.expectMessage(QString::fromUtf16(kNotDatFormatMessage), QStringLiteral("Importfehler"));
    // Text without the DAT record markers gives the not-DAT-format message and NoValues.
    LineFormatSource foreign(QByteArray("kein Export\r\n"), QString());
    EXPECT_EQ(ImportDatIntoNewCase(session, foreign, {}), TransferOutcome::NoValues);
}

TEST(WithInvoicePrefix, TurnsTheReportNumberIntoTheInvoiceNumber)
{
    // Every GA000042 becomes RB000042 while GA000043 stays. A VG number and an empty number both
    // leave the text unchanged.
    EXPECT_EQ(WithInvoicePrefix("a GA000042 b GA000042 GA000043", "GA000042"), "a RB000042 b RB000042 GA000043");
    EXPECT_EQ(WithInvoicePrefix("a VG000042", "VG000042"), "a VG000042");
    EXPECT_EQ(WithInvoicePrefix("a GA000042", ""), "a GA000042");
}

}  // namespace
