#include "core/mergetable.h"
#include "platform/base/error.h"
#include "documents/mergedocument.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

class MergeDocumentTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Ort_AST, Druckdatum, "
                    "Wiederbeschaffungswert) VALUES ('GA000123', 'O''Brien-Müßig', 'Görlitz', '2026-03-09', 1234.5)");
        }
        session.ConnectDatabase();
    }

    QString printValue(const QString& column)
    {
        QSqlQuery q = session.database().exec(QString("SELECT \"%1\" FROM gaP.gaFelderDruck").arg(column));
        return q.next() ? q.value(0).toString() : QString("<keine Zeile>");
    }

    // An appraiser column in both merge tables, as the set-up makes it for an SV_DATA row.
    void addAppraiserColumn(const QString& name)
    {
        session.database().exec(QString("ALTER TABLE main.gaFelderDruck ADD COLUMN \"%1\" TEXT(255)").arg(name));
        session.database().exec(QString("ALTER TABLE gaP.gaFelderDruck ADD COLUMN \"%1\" TEXT(255)").arg(name));
    }
};

TEST_F(MergeDocumentTest, ApostropheAndUmlautsReachTheDocumentIntact)
{
    addAppraiserColumn("SV_Name");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Name', 'SV_DATA', "
                            "'Dipl.-Ing. Jürgen D''Amato')");
    const QString file = QDir(base.root()).filePath("GA000123.docx");
    test::writeDocx(file,
                    "<w:p>" + test::mergeField("Nachname_Anspruchsteller_AST") + "</w:p>"
                        + "<w:p><w:fldSimple w:instr=\" MERGEFIELD Ort_AST \\* MERGEFORMAT \"><w:r><w:t>«Ort_AST»"
                          "</w:t></w:r></w:fldSimple></w:p>"
                        + "<w:p>" + test::mergeField("Druckdatum") + "</w:p><w:p>"
                        + test::mergeField("wiederbeschaffungswert") + "</w:p>",
                    "<w:p>" + test::mergeField("SV_Name") + "</w:p>");
    core::FillGaFelderDruck(session);
    SV_UpdatePrintDB(session);
    CopyMergeRowToPrintDb(session);
    std::optional<docx::Document> document = OpenMergeDocument(session, file);
    ASSERT_TRUE(document);
    document->save();

    const QJsonObject read = test::readBack(file);
    const QMap<QString, QString> expected = {{"Nachname_Anspruchsteller_AST", "O'Brien-Müßig"},
                                             {"Ort_AST", "Görlitz"},
                                             {"Druckdatum", "09.03.2026"},
                                             {"wiederbeschaffungswert", "1234,5"}};
    EXPECT_EQ(test::fieldResults(read["body"]), expected);
    EXPECT_EQ(test::fieldResults(read["header"]).value("SV_Name"), "Dipl.-Ing. Jürgen D'Amato");
}

TEST_F(MergeDocumentTest, ColumnsInAnotherOrderInThePrintDatabaseLandInTheirFields)
{
    db::Database& db = session.database();
    QStringList columns = db::columnNames(db, "gaP.gaFelderDruck");
    std::reverse(columns.begin(), columns.end());
    QStringList defs;
    QSqlQuery types = db.exec("SELECT name, type FROM pragma_table_info('gaFelderDruck', 'gaP')");
    QHash<QString, QString> typeOf;
    while (types.next())
        typeOf.insert(types.value(0).toString(), types.value(1).toString());
    for (const QString& c : columns)
        defs << db::quoteIdentifier(c) + ' ' + typeOf.value(c);
    db.exec("DROP TABLE gaP.gaFelderDruck");
    db.exec("CREATE TABLE gaP.gaFelderDruck (" + defs.join(", ") + ")");

    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("GutachtenNr"), "GA000123");
    EXPECT_EQ(printValue("Nachname_Anspruchsteller_AST"), "O'Brien-Müßig");
    EXPECT_EQ(printValue("Ort_AST"), "Görlitz");
    const docx::MergeRow row = PrintDbMergeRow(session);
    ASSERT_TRUE(row.find("ort_ast"));
    EXPECT_EQ(row.find("ort_ast")->toString(), "Görlitz");
}

TEST_F(MergeDocumentTest, AppraiserEntriesLaterWinsAndOneWithoutAColumnStopsNamingIt)
{
    addAppraiserColumn("SV_Titel");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Titel', 'SV_DATA', 'alt'), "
                            "('sv_titel', 'SV_DATA', 'Kfz-Meister''s')");
    core::FillGaFelderDruck(session);
    SV_UpdatePrintDB(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("SV_Titel"), "Kfz-Meister's");  // the later entry wins

    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('Gibts\"Nicht', 'SV_DATA', 'x'), "
                            "('SV_Titel', 'SV_DATA', 'nach dem Fehler')");
    core::FillGaFelderDruck(session);
    try {
        SV_UpdatePrintDB(session);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Der Sachverständigen-Eintrag \"Gibts\"Nicht\" (Typ 'SV_DATA') nennt keine "
                                   "Spalte der Tabelle gaFelderDruck.");
    }
    // The entries before it are written, the one after it is not.
    QSqlQuery q = session.database().exec("SELECT SV_Titel FROM main.gaFelderDruck");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kfz-Meister's");
    EXPECT_TRUE(session.system().isFiltered());
    dialogs.verify();
}

TEST_F(MergeDocumentTest, AppraiserValuesAfterTheCopyDoNotReachThePrintDatabase)
{
    addAppraiserColumn("SV_Titel");
    session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('SV_Titel', 'SV_DATA', 'neu')");
    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    SV_UpdatePrintDB(session);
    EXPECT_EQ(printValue("SV_Titel"), "");
}

TEST_F(MergeDocumentTest, AReportWithoutRowLeavesThePrintDatabaseEmpty)
{
    session.table(zav::db::kReports).setFilter(db::Filter::eq("GutachtenNr", "GA999999"));
    session.table(zav::db::kReports).setFiltered(true);
    core::FillGaFelderDruck(session);
    CopyMergeRowToPrintDb(session);
    EXPECT_EQ(printValue("GutachtenNr"), "<keine Zeile>");
    const docx::MergeRow row = PrintDbMergeRow(session);
    ASSERT_TRUE(row.find("GutachtenNr"));
    EXPECT_TRUE(row.find("GutachtenNr")->isNull());
}

TEST_F(MergeDocumentTest, ADocumentThatCannotBeOpenedStopsWithItsReason)
{
    const QString file = QDir(base.root()).filePath("kaputt.docx");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein ZIP");
    f.close();
    dialogs.expectMessage("Das Dokument " + file + " kann nicht geöffnet werden: ", "Word-Dokument",
                          ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::None, true);
    EXPECT_FALSE(OpenMergeDocument(session, file));
}

}  // namespace
