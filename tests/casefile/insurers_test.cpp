/*
 * Tests the insurer list functions against nine fixed insurer names: the prefix search, the list
 * shown for a report's insurer, and adding and deleting entries. SetUp also seeds two reports, one
 * whose insurer is only part of a name and one with none, before connecting the session. Each test
 * reads its results back through the session's insurer table.
 */
#include "casefile/insurers.h"

#include "casefile/reportrecord.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::casefile;
using zav::db::Database;
using zav::db::Table;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

class InsurersTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        Database db(session.MainDbFile);
        db.exec("DELETE FROM Versicherungen");  // the shipped list aside: only these names
        // The names contain an apostrophe, an umlaut, a percent sign and an underscore, each next
        // to a near miss such as 'Oneill Direkt', 'HUK 1000 Schutz' or 'ZurichXLeben', so the
        // search cases can show these characters are matched literally.
        db.exec("INSERT INTO Versicherungen (Versicherung) VALUES ('O''Neill Versicherung'), ('Oneill Direkt'), "
                "('Öffentliche Versicherung'), ('Allianz'), ('Allianz Direkt'), ('HUK 100% Schutz'), "
                "('HUK 1000 Schutz'), ('Zurich_Leben'), ('ZurichXLeben')");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Versicherung) VALUES ('GA000001', 'lianz'), ('GA000002', '')");
        session.ConnectDatabase();
    }

    Table& list() { return session.table(zav::db::kInsurers); }

    // Walks the insurer table from first to eof and sorts the names, so comparisons do not depend
    // on the table's order.
    QStringList names()
    {
        QStringList n;
        for (list().first(); !list().eof(); list().next())
            n << list().value("Versicherung").toString();
        n.sort();
        return n;
    }
};

TEST_F(InsurersTest, SearchBeginsWithTheLiteralTextIgnoringCase)
{
    // 'Direkt' finds nothing although two names contain it, because only the beginning is matched.
    // 'HUK 100%' leaves out 'HUK 1000 Schutz' and 'Zurich_' leaves out 'ZurichXLeben', so '%' and
    // '_' are not wildcards.
    const std::pair<const char*, QStringList> cases[] = {
        {"o'", {"O'Neill Versicherung"}},
        {"ö", {"Öffentliche Versicherung"}},
        {"ÖFF", {"Öffentliche Versicherung"}},
        {"HUK 100%", {"HUK 100% Schutz"}},
        {"Zurich_", {"Zurich_Leben"}},
        {"allianz", {"Allianz", "Allianz Direkt"}},
        {"Direkt", {}},
    };
    for (const auto& [text, expected] : cases) {
        SearchInsurers(session, QString::fromUtf8(text));
        EXPECT_EQ(names(), expected) << text;
    }
    // An empty text lists all nine names, and the return value counts them.
    EXPECT_EQ(SearchInsurers(session, ""), 9);
}

TEST_F(InsurersTest, ShowingThePageListsNamesContainingTheReportsInsurer)
{
    Table& reports = session.table(zav::db::kReports);
    reports.locate("GutachtenNr", "GA000001");
    // Here GA000001's insurer 'lianz' is matched anywhere in the name, unlike the prefix search,
    // so both Allianz entries are listed.
    ShowReportInsurer(session);
    EXPECT_EQ(names(), (QStringList{"Allianz", "Allianz Direkt"}));
    // A report without an insurer keeps the list as it was.
    SearchInsurers(session, "HUK");
    reports.locate("GutachtenNr", "GA000002");
    ShowReportInsurer(session);
    EXPECT_EQ(names(), (QStringList{"HUK 100% Schutz", "HUK 1000 Schutz"}));
}

TEST_F(InsurersTest, AddingNamesTheEntryAndDeletingAsksFirst)
{
    // Cancelling the input stores 'neuer Name...', confirming an empty input stores 'Neuer
    // Versicherungsname ...', and typed text is stored as given. Each check reads the current row,
    // so the added entry becomes current.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {std::nullopt, "neuer Name..."},
        {QString(), "Neuer Versicherungsname ..."},
        {QStringLiteral("Sachsen Kasko"), "Sachsen Kasko"},
    };
    for (const auto& [typed, stored] : cases) {
        dialogs.expectInput("Neue Versicherung... ", "Bitte geben sie den Versicherungsnamen ein :", typed);
        AddInsurer(session);
        EXPECT_EQ(list().value("Versicherung").toString(), stored);
    }
    // Deleting acts on the current row, the last added 'Sachsen Kasko'. No leaves it in place and
    // returns false; Yes removes it and returns true.
    dialogs.expectMessage("Wollen Sie diesen Eintrag löschen ?", "", Buttons::YesNo, Answer::No);
    EXPECT_FALSE(DeleteInsurer(session));
    dialogs.expectMessage("Wollen Sie diesen Eintrag löschen ?", "", Buttons::YesNo, Answer::Yes);
    EXPECT_TRUE(DeleteInsurer(session));
    QSqlQuery q = session.database().exec("SELECT count(*) FROM Versicherungen WHERE Versicherung = 'Sachsen Kasko'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);

    // An empty list asks nothing.
    SearchInsurers(session, "gibt es nicht");
    // No dialog expectation is queued here, and the call returns false.
    EXPECT_FALSE(DeleteInsurer(session));
}

}  // namespace
