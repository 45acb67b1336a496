// The DAT3 XML export into the scratch table, the mapping and a report, and
// the two XML tools of the test tab.

#include "calcimport/sd3xml.h"

#include "calcimport/transfer.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::calcimport;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

const QString kWmCaption = QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! ");
const QString kWmPrompt = QStringLiteral("Wertminderung :");
const QString kWbwCaption = QStringLiteral(
    "Es wurde bei der Kalkulation kein Wiederbeschaffungswert gefunden werden. Bitte geben Sie einen "
    "Wiederbeschaffungswert ein ! ");
const QString kWbwPrompt = QStringLiteral("Wiederbeschaffungswert :");

// An export in the layout the seeded mapping knows.
QByteArray dossier(const char* number, const char* replacement = "8500.50", const char* net = "3456.78")
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">\n"
                      "  <ns2:Description>") +
           number +
           "</ns2:Description>\n"
           "  <ns2:Vehicle>\n"
           "    <ns2:LicenseNumber>B-ZV 123</ns2:LicenseNumber>\n"
           "    <ns2:Manufacturer>Volkswagen</ns2:Manufacturer>\n"
           "    <ns2:InitialRegistration>2019-04-01</ns2:InitialRegistration>\n"
           "  </ns2:Vehicle>\n"
           "  <ns2:Claimant><ns2:FirstName>Anna</ns2:FirstName><ns2:LastName>M&#xFC;ller</ns2:LastName>"
           "<ns2:Street>Hauptstra&#xDF;e 1</ns2:Street><ns2:Zip>10115</ns2:Zip><ns2:City>Berlin</ns2:City>"
           "</ns2:Claimant>\n"
           "  <ns2:Accident><ns2:Date>2026-11-30</ns2:Date></ns2:Accident>\n"
           "  <ns2:Valuation><ns2:ReplacementValue>" +
           replacement +
           "</ns2:ReplacementValue></ns2:Valuation>\n"
           "  <ns2:RepairCalculation><ns2:TotalNet>" +
           net +
           "</ns2:TotalNet><ns2:VAT>656.79</ns2:VAT></ns2:RepairCalculation>\n"
           "</ns2:Dossier>\n";
}

class Sd3XmlTest : public zav::test::SessionFixture {
protected:
    void SetUp() override { session.ConnectDatabase(); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(session.AppDir).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QVariant cell(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q = session.database().exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }
    QStringList scratch() const
    {
        QSqlQuery q = session.database().exec(
            QStringLiteral("SELECT COALESCE(FeldnameSD3, '') || '=' || COALESCE(FeldwertSD3, '') FROM ImpDatFelder "
                           "ORDER BY ID"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }
    QString mapped(const char* column) const
    {
        return cell(QStringLiteral("SELECT SDAT3_Zuordnung_Wert FROM FieldMapping WHERE FeldName = ?"),
                    {QString::fromLatin1(column)})
            .toString();
    }
    void mapKey(const char* column, const QString& key)
    {
        session.database().exec(QStringLiteral("UPDATE FieldMapping SET SDAT3_Zuordnung_Feld = ? WHERE FeldName = ?"),
                                {key, QString::fromLatin1(column)});
    }
};

TEST_F(Sd3XmlTest, LoadingWritesTheRowsAndMapsTheFirstOfRepeatedElements)
{
    mapKey("Modell", QStringLiteral("-r-m-m"));
    mapKey("Restwert", QStringLiteral("-r-i-i"));
    mapKey("Ort_AST", QStringLiteral("-r-i'-i"));  // matched literally: nothing has this name
    mapKey("Hersteller", QString());
    const QString file = write(QStringLiteral("a.xml"),
                               "<r><m>Golf</m><m>Polo</m><i a=\"1\">x'y</i><!-- c --><![CDATA[no]]></r>");
    ASSERT_TRUE(LoadSd3XmlIntoMapping(session, file));
    EXPECT_EQ(scratch(), QStringList({"-r-m-m=Golf", "-r-m-m=Polo", "-r-i-i=x'y"}));
    EXPECT_EQ(mapped("Modell"), QStringLiteral("Golf"));
    EXPECT_EQ(mapped("Restwert"), QStringLiteral("x'y"));
    EXPECT_EQ(mapped("Hersteller"), QString());
    EXPECT_EQ(mapped("Ort_AST"), QString());
    EXPECT_EQ(mapped("GutachtenNr"), QString());  // its element is not in this file
}

TEST_F(Sd3XmlTest, AFileThatDoesNotParseOrACancelledChoiceLeavesTheLastLoad)
{
    ASSERT_TRUE(LoadSd3XmlIntoMapping(session, write(QStringLiteral("good.xml"), dossier("GA000123"))));
    const QStringList before = scratch();
    ASSERT_EQ(mapped("GutachtenNr"), QStringLiteral("GA000123"));

    const QString bad = write(QStringLiteral("bad.xml"), "<ns2:Dossier><ns2:Description>GA000999</ns2:Dossier>");
    dialogs.expectMessage(QStringLiteral("Die XML-Datei '%1' ist fehlerhaft: End-Tag passt nicht zum Start-Tag in "
                                         "Zeile 1.")
                              .arg(bad),
                          QStringLiteral("Importfehler"));
    EXPECT_FALSE(LoadSd3XmlIntoMapping(session, bad));
    EXPECT_EQ(scratch(), before);
    EXPECT_EQ(mapped("GutachtenNr"), QStringLiteral("GA000123"));

    EXPECT_FALSE(LoadSd3XmlIntoMapping(session, QDir(session.AppDir).filePath(QStringLiteral("missing.xml"))));
    dialogs.expectFile(QString::fromUtf16(kSd3OpenTitle), QString());
    EXPECT_EQ(ImportSd3XmlIntoNewCase(session, QString(), {}), TransferOutcome::NoFile);
    EXPECT_EQ(scratch(), before);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM gafelder1")).toInt(), 0);
}

TEST_F(Sd3XmlTest, ANewReportTakesTheMappedValuesWithPointDecimalsAndNoStaleCalculationText)
{
    // A print text left by the line-format panel must not reach this report.
    session.GlobalPaths.CalcTextFile = write(QStringLiteral("old.txt"), "$TITEL_TXT Kalkulation\n<PRE>alt</PRE>");
    session.GlobalPaths.ImportGaNr = QStringLiteral("GA000555");  // the panel's number plays no part
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("150,00"));
    ASSERT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), dossier("GA000123")), {}),
              TransferOutcome::Created);
    QSqlQuery q = session.database().exec(
        QStringLiteral("SELECT GutachtenNr, Wiederbeschaffungswert, Reparaturkosten_Netto, Ust, Wertminderung, "
                       "Amtliches_Kennzeichen_AST, Kalkulation, DAT_SZF, KundenNr FROM gafelder1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("GA000123"));
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 8500.5);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 3456.78);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 656.79);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 150.0);
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("B-ZV 123"));
    EXPECT_TRUE(q.value(6).isNull());
    EXPECT_EQ(q.value(7).toString(), QString());
    const int customer = q.value(8).toInt();
    EXPECT_FALSE(q.next());
    EXPECT_EQ(cell(QStringLiteral("SELECT Vorname_Anspruchsteller_AST || ' ' || Nachname_Anspruchsteller_AST FROM "
                                  "Kunden WHERE KundenNr = ?"),
                   {customer})
                  .toString(),
              QStringLiteral("Anna Müller"));
    EXPECT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000123"));

    NormalizeImportedDates(session, QStringLiteral("GA000123"));
    EXPECT_EQ(cell(QStringLiteral("SELECT Erstzulassung || '|' || Ereignis_vom_Unfalltag FROM gafelder1")).toString(),
              QStringLiteral("01.04.2019|30.11.2026"));
}

TEST_F(Sd3XmlTest, WithoutAMappedReplacementValueTheUserIsAsked)
{
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    dialogs.expectInput(kWbwCaption, kWbwPrompt, std::nullopt);
    ASSERT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), dossier("GA000123", "")), {}),
              TransferOutcome::Created);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("SELECT Wiederbeschaffungswert FROM gafelder1")).toDouble(), 1000000.0);
}

// An amount beyond what a calculation holds, or an answer that is no amount in
// either form, typed into either question, is refused before anything is
// written and asked again, never read as the number it starts with; the limit
// itself is taken.
TEST_F(Sd3XmlTest, ATypedAmountBeyondTheLimitOrNoAmountIsAskedAgain)
{
    enum Refusal { None, Limit, NoAmount };
    struct Case {
        const char* typed;
        Refusal refusal;
        double stored;  // after "12,34" for a refused text
    };
    const Case cases[] = {
        {"99999999999999999999", Limit, 12.34},
        {"-99999999999999999999", Limit, 12.34},
        {"1e308", NoAmount, 12.34},
        {"1000000000000", None, 1e12},
        {"1.000.000.000.000,00", None, 1e12},
        {"1000000000000,01", Limit, 12.34},
        {"1000000000000.01", Limit, 12.34},
        // Grouped or long amounts the readers refuse were stored as their leading number.
        {"12.345.678.901.234,56", Limit, 12.34},
        {"90.000.000.000.000,01", Limit, 12.34},
        {"1.000.000.000.000.000", Limit, 12.34},
        {"1.000.000.000.000,001", NoAmount, 12.34},
        {"1 000 000 000 000,01", NoAmount, 12.34},
        {"0,001", NoAmount, 12.34},
        {"12,5 EUR", NoAmount, 12.34},
        {" 1.234,5 ", None, 1234.5},
    };
    const QString limit =
        QStringLiteral("Der Betrag \"%1\" liegt außerhalb von ±1.000.000.000.000. Bitte geben Sie einen kleineren "
                       "Betrag ein.");
    const QString noAmount = QStringLiteral("\"%1\" ist kein Betrag. Bitte geben Sie den Betrag mit höchstens zwei "
                                            "Nachkommastellen ein, z. B. 1.234,56 oder 1234,56.");
    int number = 200;
    for (const Case& c : cases) {
        for (const bool replacementAsked : {false, true}) {
            const QString typed = QString::fromUtf8(c.typed);
            SCOPED_TRACE(typed.toStdString() + (replacementAsked ? " Wiederbeschaffungswert" : " Wertminderung"));
            const QString caption = replacementAsked ? kWbwCaption : kWmCaption;
            const QString prompt = replacementAsked ? kWbwPrompt : kWmPrompt;
            if (replacementAsked)
                dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
            dialogs.expectInput(caption, prompt, typed);
            if (c.refusal != None) {
                dialogs.expectMessage((c.refusal == Limit ? limit : noAmount).arg(typed), QStringLiteral("Eingabefehler"),
                                      Buttons::Ok, Answer::Ok, zav::ui::Icon::Warning);
                dialogs.expectInput(caption, prompt, QStringLiteral("12,34"));
            }
            const QString gaNr = QStringLiteral("GA000%1").arg(++number);
            // Without a replacement value in the export the second question comes.
            const QByteArray xml = dossier(gaNr.toLatin1().constData(), replacementAsked ? "" : "8500.50");
            ASSERT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), xml), ReportFollowUps()),
                      TransferOutcome::Created);
            dialogs.verify();
            EXPECT_FALSE(session.database().inTransaction());
            const QVariant stored =
                cell(QStringLiteral("SELECT %1 FROM gafelder1 WHERE GutachtenNr = ?")
                         .arg(replacementAsked ? QStringLiteral("Wiederbeschaffungswert") : QStringLiteral("Wertminderung")),
                     {gaNr});
            EXPECT_EQ(stored.toDouble(), c.stored);
        }
    }
}

TEST_F(Sd3XmlTest, AnXmlNumberWithACommaIsRefusedRatherThanMisread)
{
    // Refused before any question, and the scratch table keeps the last load's rows.
    dialogs.expectMessage(QStringLiteral("Der Wert \"3.456,78\" für Reparaturkosten_Netto ist keine gültige Zahl. "
                                         "Die Kalkulation wird nicht importiert."),
                          QStringLiteral("Importfehler"));
    const int scratchBefore = cell(QStringLiteral("SELECT COUNT(*) FROM ImpDatFelder")).toInt();
    EXPECT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), dossier("GA000123", "1.0", "3.456,78")), {}),
              TransferOutcome::Refused);
    dialogs.verify();
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM gafelder1")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM ImpDatFelder")).toInt(), scratchBefore);
}

TEST_F(Sd3XmlTest, AnUnmappedOrInvalidNumberImportsNothing)
{
    mapKey("GutachtenNr", QString());
    dialogs.expectMessage(QString::fromUtf16(kNoMappedNumberMessage), QStringLiteral("Importfehler"));
    EXPECT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), dossier("GA000123")), {}),
              TransferOutcome::Refused);
    mapKey("GutachtenNr", QStringLiteral("-ns2:Dossier-ns2:Description-ns2:Description"));
    dialogs.expectMessage(QStringLiteral("Die Gutachtennummer \"../GA000001\" der Kalkulation ist ungültig (GA und "
                                         "sechs Ziffern). Die Daten werden nicht importiert."),
                          QStringLiteral("Importfehler"));
    EXPECT_EQ(ImportSd3XmlIntoNewCase(session, write(QStringLiteral("d.xml"), dossier("../GA000001")), {}),
              TransferOutcome::Refused);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM gafelder1")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM Kunden")).toInt(), 0);
}

TEST_F(Sd3XmlTest, AnUpdateAsksKeepsUnmappedColumnsEmptiesTheStoredTextAndStaysOnTheReport)
{
    session.database().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Modell, DAT_SZF, Kalkulation, "
                                           "Reparaturkosten_Netto, Rechnungsnummer) VALUES ('GA000123', 'Golf', "
                                           "'alt', 'Kalkulationstext', 5, 77), ('GA000124', 'Polo', '', '', 1, 78)"));
    session.table(zav::db::kReports).reopen();
    const QString question = QStringLiteral("Gutachtennummer GA000123 existiert bereits !Bereits erfolgte Eingaben "
                                            "können eventuell verloren gehen.Sollen die Daten des bestehenden "
                                            "Gutachten aktualisiert werden ?");
    const QString caption = QStringLiteral("Achtung, Gutachten überschreiben ...? ");
    const QString file = write(QStringLiteral("d.xml"), dossier("GA000123"));
    ASSERT_EQ(ImportSd3XmlIntoNewCase(session, file, {}), TransferOutcome::Exists);
    EXPECT_EQ(mapped("GutachtenNr"), QStringLiteral("GA000123"));  // loaded for the update

    dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::No);
    EXPECT_EQ(ImportSd3XmlIntoExistingCase(session, {}), TransferOutcome::Declined);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("SELECT Reparaturkosten_Netto FROM gafelder1 WHERE GutachtenNr = "
                                         "'GA000123'"))
                         .toDouble(),
                     5.0);
    EXPECT_FALSE(session.table(zav::db::kReports).isFiltered());

    dialogs.expectMessage(question, caption, Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(kWmCaption, kWmPrompt, QStringLiteral("0,00"));
    EXPECT_EQ(ImportSd3XmlIntoExistingCase(session, {}), TransferOutcome::Updated);
    EXPECT_EQ(cell(QStringLiteral("SELECT COALESCE(Modell, 'NULL') || '|' || COALESCE(DAT_SZF, 'NULL') || '|' || "
                                  "COALESCE(Kalkulation, 'NULL') || '|' || Reparaturkosten_Netto || '|' || "
                                  "Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = 'GA000123'"))
                  .toString(),
              QStringLiteral("Golf||Kalkulationstext|3456.78|77"));
    zav::db::Table& reports = session.table(zav::db::kReports);
    EXPECT_TRUE(reports.isFiltered());
    EXPECT_EQ(reports.recordCount(), 1);
    EXPECT_EQ(reports.value(QStringLiteral("GutachtenNr")).toString(), QStringLiteral("GA000123"));
}

TEST_F(Sd3XmlTest, TheReadTestListsTheNamesTheSecondSearchPasses)
{
    struct Case {
        const char* xml;
        QStringList names;
        QList<QPair<QString, QString>> found;
    };
    const Case cases[] = {
        {"<a><b>1</b><EnginePower>85</EnginePower><c/></a>", {"a", "b", "EnginePower", "c"}, {{"EnginePower", "85"}}},
        {"<order><x>1</x></order>", {}, {{"order", ""}}},
        {"<a><b/><order>7</order><c/></a>", {"a", "b"}, {{"order", "7"}}},
    };
    for (const Case& c : cases) {
        const XmlReadTest test = RunXmlReadTest(QByteArray(c.xml), QStringLiteral("t.xml"));
        EXPECT_EQ(test.error, QString()) << c.xml;
        EXPECT_EQ(test.names, c.names) << c.xml;
        EXPECT_EQ(test.found, c.found) << c.xml;
    }
    EXPECT_EQ(RunXmlReadTest("<a>", QStringLiteral("t.xml")).error,
              QStringLiteral("Die XML-Datei 't.xml' ist fehlerhaft: End-Tag passt nicht zum Start-Tag in Zeile 1."));
}

TEST_F(Sd3XmlTest, TheTestLoadOverwritesTheScratchTableInOrderWithoutEmptyingIt)
{
    EXPECT_EQ(LoadXmlIntoImpDatFelder(session, "<r><a>1</a><b>2</b><c>3</c></r>", QStringLiteral("t.xml")), QString());
    EXPECT_EQ(scratch(), QStringList({"-r-a-a=1", "-r-b-b=2", "-r-c-c=3"}));
    EXPECT_EQ(LoadXmlIntoImpDatFelder(session, "<s><x>9</x><y/></s>", QStringLiteral("t.xml")), QString());
    // The open last row takes only the name; the third row stays from the first load.
    EXPECT_EQ(scratch(), QStringList({"-s-x-x=9", "-s-y-y=2", "-r-c-c=3"}));
    EXPECT_FALSE(LoadXmlIntoImpDatFelder(session, "<s>", QStringLiteral("t.xml")).isEmpty());
    EXPECT_EQ(scratch().size(), 3);
}

}  // namespace
