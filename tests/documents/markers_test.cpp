#include "documents/markers.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

class MarkerTest : public test::SessionFixture {
protected:
    test::GermanLocale locale;

    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            test::AddSampleOffice(db);
            db.exec("INSERT INTO Kunden (Nachname_Anspruchsteller_AST, Ort_AST) VALUES ('Kunde', 'Halle (Saale)')");
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST, Ort_AST, Totalschaden, "
                    "Wiederbeschaffungswert, Auftrag_vom, Strasse_AST) VALUES ('GA000123', 'Müller', 'Leipzig', 1, "
                    "12500, '2026-03-05', 'Am <<Ort_AST>>-Weg 1')");
        }
        session.ConnectDatabase();
    }
};

TEST_F(MarkerTest, BracketMarkersTakeReportCustomerAndCompanyValues)
{
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"ohne Marker", "ohne Marker"},
        {"a < b > c", "a < b > c"},
        {"<<Nachname_Anspruchsteller_AST>> und <<Nachname_Anspruchsteller_AST>>", "Müller und Müller"},
        {"<<uni.Firma>> in <<Ort_AST>>", "Kfz-Sachverständigenbüro Südvorstadt in Leipzig"},
        {"<<Kunden.Ort_AST>> / <<gafelder1.Ort_AST>>", "Halle (Saale) / Leipzig"},
        {"[<<uni.GibtEsNicht>>]", "[]"},
        {"<<Totalschaden>> <<Wiederbeschaffungswert>> <<Auftrag_vom>>", "1 12500.00 05.03.2026"},
        {"offen << Ort_AST", "offen << Ort_AST"},
        {">> vorn <<Ort_AST>>", ">> vorn Leipzig"},
        {"<<Strasse_AST>>", "Am Leipzig-Weg 1"},  // a value's marker is expanded in turn
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandMarkers(session, c.text), c.expected) << c.text.toStdString();
}

TEST_F(MarkerTest, UnknownColumnsAndTableNamesEndTheExpansionWithTheDataError)
{
    struct Case {
        QString text, table, field;
    } cases[] = {
        {"<<Gibtsnicht>>", "gafelder1", "Gibtsnicht"},
        {"<<kunden.Ort_AST>>", "gafelder1", "kunden.Ort_AST"},  // table names count with their case
        {"<<Kunden.Gibtsnicht>>", "Kunden", "Gibtsnicht"},
        {"<< <<Ort_AST>>", "gafelder1", " <<Ort_AST"},  // a stray "<<" runs to the marker's ">>"
        {"<<.Ort_AST>>", "gafelder1", ".Ort_AST"},
    };
    for (const Case& c : cases) {
        try {
            ExpandMarkers(session, c.text);
            ADD_FAILURE() << "expanded " << c.text.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.message(), "Das Feld \"" + c.field + "\" gibt es in der Tabelle \"" + c.table + "\" nicht.");
        }
    }
    try {
        ExpandMarkersFromDataset(session, "«Gibtsnicht»", session.table(zav::db::kReports));
        ADD_FAILURE() << "expanded a guillemet marker of no column";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), "Das Feld \"Gibtsnicht\" gibt es in der Tabelle \"gafelder1\" nicht.");
    }
}

TEST_F(MarkerTest, AValueHoldingItsOwnMarkerStillEnds)
{
    session.database().exec("UPDATE gafelder1 SET Ort_AST = 'x<<Ort_AST>>'");
    session.table(zav::db::kReports).reopen();
    const QString result = ExpandMarkers(session, "<<Ort_AST>>");
    EXPECT_TRUE(result.startsWith("xxx")) << result.toStdString();

    // Twice its own marker doubles the text on every pass: it still ends, soon.
    session.database().exec("UPDATE gafelder1 SET Ort_AST = '<<Ort_AST>>-<<Ort_AST>>'");
    session.table(zav::db::kReports).reopen();
    EXPECT_LE(ExpandMarkers(session, "<<Ort_AST>>").size(), 2 * (100000 + 11));
}

// Only values that hold a marker count against the guard: a long imported
// calculation text leaves the markers after it expanded, and so does a text
// with more distinct markers than any lookup limit would allow.
TEST_F(MarkerTest, LongValuesAndManyMarkersAreExpandedToTheEnd)
{
    const QString calculation(150000, u'K');
    session.database().exec("UPDATE gafelder1 SET Kalkulation = ?", {calculation});
    session.table(zav::db::kReports).reopen();
    EXPECT_EQ(ExpandMarkers(session, "<<Kalkulation>>|<<Ort_AST>>"), calculation + "|Leipzig");

    QString text, expected;
    db::Transaction transaction(session.database());
    for (int i = 0; i < 1001; ++i) {
        text += QStringLiteral("<<uni.Schluessel%1>>;").arg(i);
        expected += QStringLiteral("W%1;").arg(i);
        session.database().exec("INSERT INTO System (Feld, Typ, WertText) VALUES (?, 'Benutzer-Konfiguration-Firma', ?)",
                                {QStringLiteral("Schluessel%1").arg(i), QStringLiteral("W%1").arg(i)});
    }
    transaction.commit();
    session.table(zav::db::kSystem).reopen();
    EXPECT_EQ(ExpandMarkers(session, text), expected);
}

TEST_F(MarkerTest, GuillemetMarkersTakeTheDatasetsColumns)
{
    db::Table& report = session.table(zav::db::kReports);
    EXPECT_EQ(ExpandMarkersFromDataset(session, "Ort: «Ort_AST», «ort_ast»", report), "Ort: Leipzig, Leipzig");
    EXPECT_EQ(ExpandMarkersFromDataset(session, "»Ort_AST«", report), "»Ort_AST«");
    EXPECT_EQ(ExpandMarkersFromDataset(session, "<<Ort_AST>>", report), "<<Ort_AST>>");
}

}  // namespace
