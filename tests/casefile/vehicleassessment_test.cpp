/*
 * Tests the code that fills a report's assessment columns. ApplyAssessmentDefaults decides between
 * repair and total loss and fills the condition and assessment texts, and CalcNutzungsausfall
 * works out the loss of use. TakeOverTextBlock and FilterTextBlocksByCategory work by category.
 * Each test writes one report row, GA000100, straight into the database file through report(),
 * which also connects the session, and reads the result back through the report table, reopened
 * after each change.
 */
#include "casefile/vehicleassessment.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;

namespace {

// Openings of the stored text blocks. The tests compare only with startsWith, so the rest of each
// block may change.
const QString kBeurteilung1 = QStringLiteral("Das Fahrzeug ist nach den Feststellungen des Unterzeichners technisch");
const QString kBeurteilung2 = QStringLiteral("Die voraussichtlichen Reparaturkosten übersteigen den Wiederbeschaffungswert");
const QString kVerkehr1 = QStringLiteral("Das Fahrzeug ist nach dem Schadenereignis verkehrssicher");
const QString kVerkehr2 = QStringLiteral("Die Verkehrssicherheit des Fahrzeugs ist durch den Unfallschaden");
const QString kAllgemein2 = QStringLiteral("Der Allgemeinzustand des Fahrzeugs entspricht dem Alter");

class VehicleAssessmentTest : public zav::test::SessionFixture {
protected:
    // One report row with the given values, then the session connected on it.
    void report(const QString& columns, const QString& values)
    {
        Database db(session.MainDbFile);
        // columns and values are appended after GutachtenNr and KundenNr, each with a leading
        // comma only when not empty, so report("", "") writes just those two columns.
        db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr%1) VALUES ('GA000100', 1%2)")
                    .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns,
                         values.isEmpty() ? QString() : QStringLiteral(", ") + values));
        session.ConnectDatabase();
    }
    Table& ga() { return session.table(zav::db::kReports); }
    QString text(const char* column) { return ga().value(QString::fromLatin1(column)).toString(); }
};

// One row of the defaults table: the inserted columns and values, then the expected Totalschaden
// flag, Reparaturfreigabe, WB_RP_Dauer and the openings of Beurteilung and Verkehrssicherheit.
struct DefaultsCase {
    const char* name;
    const char* columns;
    const char* values;
    bool dropBlock;  // delete the block "Beurteilung 1" first
    bool total;
    const char* release;
    const char* duration;
    QString beurteilungStart;
    QString verkehrStart;
};

class DefaultsTable : public VehicleAssessmentTest, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultsTable, DecidesRepairOrTotalLossAndFillsTheTexts)
{
    const DefaultsCase& c = GetParam();
    if (c.dropBlock) {
        Database db(session.MainDbFile);
        db.exec("DELETE FROM Texte_GA WHERE name = 'Beurteilung 1'");
    }
    report(QString::fromUtf8(c.columns), QString::fromUtf8(c.values));
    ApplyAssessmentDefaults(session);
    ga().reopen();
    EXPECT_EQ(ga().value("Totalschaden").toBool(), c.total);
    EXPECT_EQ(text("Reparaturfreigabe"), QString::fromLatin1(c.release));
    EXPECT_EQ(text("Fahrfaehig"), "Ja");
    EXPECT_EQ(text("WB_RP_Dauer"), QString::fromLatin1(c.duration));
    EXPECT_TRUE(text("Beurteilung").startsWith(c.beurteilungStart)) << text("Beurteilung").toStdString();
    EXPECT_TRUE(text("Verkehrssicherheit").startsWith(c.verkehrStart));
    EXPECT_TRUE(text("Allgemeinzustand").startsWith(kAllgemein2));
    EXPECT_EQ(text("Vorschaden"),
              "Reparierte Vorschäden sind nicht bekannt und wurden bei der Besichtigung nicht festgestellt.");

    // A second run changes nothing.
    QSqlQuery before = session.database().exec("SELECT * FROM gafelder1");
    before.next();
    const int columns = before.record().count();
    QVariantList first;
    for (int i = 0; i < columns; ++i)
        first << before.value(i);
    ApplyAssessmentDefaults(session);
    QSqlQuery after = session.database().exec("SELECT * FROM gafelder1");
    after.next();
    for (int i = 0; i < columns; ++i)
        EXPECT_EQ(after.value(i), first[i]) << after.record().fieldName(i).toStdString();
}

// Total loss comes out where Wiederbeschaffungswert is below Gesamtbetrag_Brutto. 10000 against
// 10000, and 0 against 0, stay repairs, while 9999.99 against 10000 turns into a total loss with
// release Nein and the replacement duration. A Beurteilung that is already written is kept, while
// Verkehrssicherheit 'Alt.' is replaced; with block Beurteilung 1 deleted, the written column
// stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultsTable,
    ::testing::Values(
        DefaultsCase{"Equal", "Wiederbeschaffungswert, Gesamtbetrag_Brutto", "10000, 10000", false, false, "Ja",
                     "Reparaturdauer", kBeurteilung1, kVerkehr1},
        DefaultsCase{"OneCentBelow", "Wiederbeschaffungswert, Gesamtbetrag_Brutto", "9999.99, 10000", false, true,
                     "Nein", "Wiederbeschaffungsdauer", kBeurteilung2, kVerkehr2},
        DefaultsCase{"BothZero", "Wiederbeschaffungswert, Gesamtbetrag_Brutto", "0, 0", false, false, "Ja",
                     "Reparaturdauer", kBeurteilung1, kVerkehr1},
        DefaultsCase{"TotalLossKeepsBeurteilung",
                     "Wiederbeschaffungswert, Gesamtbetrag_Brutto, Beurteilung, Verkehrssicherheit",
                     "5000, 8000, 'Eigene Beurteilung.', 'Alt.'", false, true, "Nein", "Wiederbeschaffungsdauer",
                     QStringLiteral("Eigene Beurteilung."), kVerkehr2},
        DefaultsCase{"MissingBlockKeepsTheColumn", "Wiederbeschaffungswert, Gesamtbetrag_Brutto, Beurteilung",
                     "12000, 3000, 'Vom Sachverständigen geschrieben.'", true, false, "Ja", "Reparaturdauer",
                     QStringLiteral("Vom Sachverständigen geschrieben."), kVerkehr1}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.name); });

TEST_F(VehicleAssessmentTest, ConditionTextsAreFilledOnlyWhenEmptyAndTreadDepthsNormalized)
{
    // Lackzustand is set and stays, while Karosseriezustand is empty and gets the default text.
    // Tread depths up to 20 stay, 21 becomes 0 and 350 becomes 3, and the text '800' in
    // Reifenprofil_rv is left as it is.
    report("Lackzustand, Reifenprofil_vr, Reifenprofil_vl, Reifenprofil_hr, Reifenprofil_hl, Reifenprofil_rv",
           "'Neu lackiert 2024.', 5, 20, 21, 350, '800'");
    ApplyAssessmentDefaults(session);
    ga().reopen();
    EXPECT_EQ(text("Lackzustand"), "Neu lackiert 2024.");
    EXPECT_EQ(text("Karosseriezustand"), "Die Karosserie befindet sich außerhalb des Schadenbereichs in einem "
                                         "altersgemäßen Zustand ohne erkennbare Durchrostungen.");
    EXPECT_EQ(ga().value("Reifenprofil_vr").toInt(), 5);
    EXPECT_EQ(ga().value("Reifenprofil_vl").toInt(), 20);
    EXPECT_EQ(ga().value("Reifenprofil_hr").toInt(), 0);
    EXPECT_EQ(ga().value("Reifenprofil_hl").toInt(), 3);
    EXPECT_EQ(text("Reifenprofil_rv"), "800");
}

TEST_F(VehicleAssessmentTest, WithoutAReportNothingHappens)
{
    // With no report row, both calls return without writing, and no row is created.
    session.ConnectDatabase();
    ApplyAssessmentDefaults(session);
    CalcNutzungsausfall(session);
    EXPECT_EQ(ga().recordCount(), 0);
}

struct LossCase {
    int repair;
    int replacement;
    const char* rate;
    double total;
};

class LossOfUse : public VehicleAssessmentTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossOfUse, ReplacementDurationWinsWhenSet)
{
    const LossCase& c = GetParam();
    report("Reparaturdauer, Wiederbeschaffungsdauer, Nutzungsausfallentschaedigung_pro_Tag",
           QStringLiteral("%1, %2, %3").arg(c.repair).arg(c.replacement).arg(QString::fromLatin1(c.rate)));
    CalcNutzungsausfall(session);
    QSqlQuery q = session.database().exec("SELECT Gesamt_Nutzungsausfall FROM gafelder1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), c.total);
}

// Loss of use is days times the daily rate, taking Wiederbeschaffungsdauer when it is not 0 and
// Reparaturdauer otherwise: 6 × 43 = 258, 14 × 43 = 602, 14 × 43.10 = 603.40, and 0 days give 0.
INSTANTIATE_TEST_SUITE_P(Cases, LossOfUse,
                         ::testing::Values(LossCase{6, 0, "43", 258.00}, LossCase{6, 14, "43", 602.00},
                                           LossCase{6, 14, "43.10", 603.40}, LossCase{0, 0, "79", 0.0}));

TEST_F(VehicleAssessmentTest, TakeOverReplacesOnlyTheColumnOfItsCategory)
{
    report("Allgemeinzustand, Beurteilung, Verkehrssicherheit", "'Alter Text.', 'Bleibt.', 'Alt.'");
    // Each call names the category list it accepts, and the text replaces only the column named by
    // the category.
    EXPECT_TRUE(TakeOverTextBlock(session, ConditionCategories(), "Allgemeinzustand", "Gepflegt."));
    EXPECT_TRUE(TakeOverTextBlock(session, AssessmentCategories(), "Verkehrssicherheit", "Verkehrssicher."));
    // A category that is not in the list shows the list in a box and returns false, writing
    // nothing.
    dialogs.expectMessage("Bitte wählen Sie eine Kategorie aus der Liste: Beurteilung, Verkehrssicherheit", "");
    EXPECT_FALSE(TakeOverTextBlock(session, AssessmentCategories(), "Forderung", "x"));
    ga().reopen();
    EXPECT_EQ(text("Allgemeinzustand"), "Gepflegt.");
    EXPECT_EQ(text("Verkehrssicherheit"), "Verkehrssicher.");
    EXPECT_EQ(text("Beurteilung"), "Bleibt.");
}

TEST_F(VehicleAssessmentTest, CategoryFilterTakesKnownCategoriesOnly)
{
    session.ConnectDatabase();
    Table& texts = session.table(zav::db::kTextBlocks);
    // A known category filters the text blocks down to its two rows.
    ASSERT_TRUE(FilterTextBlocksByCategory(session, "Verkehrssicherheit"));
    EXPECT_EQ(texts.recordCount(), 2);
    // A string that is no known category returns false and leaves the previous filter in place,
    // still two rows.
    EXPECT_FALSE(FilterTextBlocksByCategory(session, "Lackzustand' OR '1'='1"));
    EXPECT_EQ(texts.recordCount(), 2);
}

}  // namespace
