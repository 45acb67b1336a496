/*
 * Tests the field-mapping functions against a real session database. They cover rebuilding the
 * FieldMapping table from the columns of gafelder1 behind two questions and a password, adding
 * only new columns, copying keys from the ImpDatFelder scratch table, filtering that scratch table
 * by text, and matching names to report columns. Each test seeds rows with plain SQL through exec
 * and scripts the dialogs it expects before calling the function under test. It then checks the
 * table contents and calls dialogs.verify(). SetUp makes the password hash that rebuild() checks
 * typed text against.
 */
#include "calcimport/fieldmapping.h"

#include "core/passwordhash.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/sessionfixture.h"

#include <QSqlQuery>

namespace zav::calcimport {
namespace {

using test::SessionFixture;
using ui::Answer;
using ui::Buttons;

class FieldMapping : public SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        // Only the exact text "Geheim-42" verifies against this hash, so "geheim-42" in the
        // wrong_password case fails.
        hash = core::HashPassword(QStringLiteral("Geheim-42"));
    }

    QSqlQuery exec(const QString& sql, const QVariantList& values = {})
    {
        return session.database().exec(sql, values);
    }

    // FeldName|DAT_Zuordnung_Feld|SDAT3_Zuordnung_Feld of every row, in row order.
    QStringList mappingRows()
    {
        QStringList rows;
        QSqlQuery q = exec(QStringLiteral("SELECT FeldName, DAT_Zuordnung_Feld, SDAT3_Zuordnung_Feld FROM FieldMapping "
                                          "ORDER BY ID"));
        // Empty key columns read as empty strings, so an unmapped row comes out as, for example,
        // "Hubraum||".
        while (q.next())
            rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
        return rows;
    }

    QStringList reportColumns() { return db::columnNames(session.database(), QStringLiteral("gafelder1")); }

    void fillMappingWithEveryColumn()
    {
        // The delete and all inserts share one transaction, so the table is never left half
        // filled.
        db::Transaction transaction(session.database());
        exec(QStringLiteral("DELETE FROM FieldMapping"));
        for (const QString& column : reportColumns())
            exec(QStringLiteral("INSERT INTO FieldMapping (FeldName) VALUES (?)"), {column});
        transaction.commit();
        // The session's table is reopened after the commit, so later locate and recordCount calls
        // run against the rewritten rows.
        session.table(zav::db::kFieldMapping).reopen();
    }

    bool rebuild()
    {
        // The function gets a verifier instead of the hash and learns only whether the typed text
        // matches.
        return RebuildFieldMapping(session, [this](const QString& typed) { return core::VerifyPassword(hash, typed); });
    }

    QString hash;
};

TEST_F(FieldMapping, RebuildAsksTwiceThenForTheMaskedPassword)
{
    // A first No ends the dialog chain. Two Yes answers lead to the password box, where
    // std::nullopt in typed stands for pressing Cancel.
    struct Case {
        const char* name;
        Answer first;
        Answer second;
        bool asksPassword;
        std::optional<QString> typed;
        bool rebuilt;
    } const cases[] = {
        {"no_to_the_first_question", Answer::No, Answer::No, false, {}, false},
        {"no_to_the_second_question", Answer::Yes, Answer::No, false, {}, false},
        {"cancel_in_the_password_box", Answer::Yes, Answer::Yes, true, std::nullopt, false},
        {"wrong_password", Answer::Yes, Answer::Yes, true, QStringLiteral("geheim-42"), false},
        {"right_password", Answer::Yes, Answer::Yes, true, QStringLiteral("Geheim-42"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM FieldMapping"));
        exec(QStringLiteral("INSERT INTO FieldMapping (FeldName, DAT_Zuordnung_Feld, SDAT3_Zuordnung_Feld) "
                            "VALUES ('GutachtenNr', 'KAKT_BESCHR', '-E1-Nr')"));
        const QStringList before = mappingRows();
        // The count is taken before this round, so the password box can be found after the two
        // questions at index shownBefore + 2.
        const qsizetype shownBefore = dialogs.shown().size();
        dialogs.expectMessage(kRebuildQuestion1, kRebuildCaption1, Buttons::YesNo, c.first);
        if (c.first == Answer::Yes)
            dialogs.expectMessage(kRebuildQuestion2, kRebuildCaption2, Buttons::YesNo, c.second);
        if (c.asksPassword)
            dialogs.expectInput(QString(), kPasswordPrompt, c.typed);
        // Cancel is answered with the wrong-password message too, exactly as a mistyped password
        // is.
        if (c.asksPassword && !c.rebuilt)
            dialogs.expectMessage(kWrongPassword, kWrongPasswordCaption);

        EXPECT_EQ(rebuild(), c.rebuilt);

        dialogs.verify();
        if (c.asksPassword) {
            // The password box must hide its input and start empty.
            const test::ShownDialog& box = dialogs.shown()[shownBefore + 2];
            EXPECT_TRUE(box.secret);
            EXPECT_TRUE(box.defaultText.isEmpty());
        }
        // A refused rebuild must leave the seeded GutachtenNr row exactly as it was.
        if (!c.rebuilt) {
            EXPECT_EQ(mappingRows(), before);
            continue;
        }
        // A rebuild replaces every row with one per gafelder1 column, in column order, with both
        // key columns empty. The recordCount check shows the session's table sees the new rows.
        QStringList expected;
        for (const QString& column : reportColumns())
            expected << column + QStringLiteral("||");
        EXPECT_EQ(mappingRows(), expected);
        EXPECT_EQ(session.table(zav::db::kFieldMapping).recordCount(), expected.size());
    }
}

TEST_F(FieldMapping, RebuildThatFailsHalfwayLeavesTheMappingAsItWas)
{
    const QStringList before = mappingRows();
    // The trigger below only fires on the 'Forderung' row, so the rebuild needs rows already
    // present to compare against.
    ASSERT_FALSE(before.isEmpty());
    // The abort hits partway through the inserts, after earlier rows are written. Because the rows
    // equal the old ones afterwards, the delete and the inserts must roll back together.
    exec(QStringLiteral("CREATE TRIGGER fail_late BEFORE INSERT ON FieldMapping WHEN NEW.FeldName = 'Forderung' "
                        "BEGIN SELECT RAISE(ABORT, 'Platte voll'); END"));
    dialogs.expectMessage(kRebuildQuestion1, kRebuildCaption1, Buttons::YesNo, Answer::Yes);
    dialogs.expectMessage(kRebuildQuestion2, kRebuildCaption2, Buttons::YesNo, Answer::Yes);
    dialogs.expectInput(QString(), kPasswordPrompt, QStringLiteral("Geheim-42"));

    // A database failure leaves rebuild() as a DbError rather than as a false return.
    EXPECT_THROW(rebuild(), db::DbError);

    EXPECT_EQ(mappingRows(), before);
}

TEST_F(FieldMapping, UpdateAddsOnlyMissingColumns)
{
    fillMappingWithEveryColumn();
    // The hand-set key and the row for a column gafelder1 lacks both check that the update neither
    // overwrites nor deletes existing rows.
    exec(QStringLiteral("UPDATE FieldMapping SET DAT_Zuordnung_Feld = 'KAKT_BESCHR' WHERE FeldName = 'GutachtenNr'"));
    // A row whose column is gone stays.
    exec(QStringLiteral("INSERT INTO FieldMapping (FeldName) VALUES ('Alte_Spalte')"));
    const QStringList before = mappingRows();

    // With nothing missing, the result is an empty list and no dialog is shown.
    EXPECT_TRUE(UpdateFieldMapping(session).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(mappingRows(), before);

    // The new column becomes the only missing one. It is appended last with empty keys, returned
    // in the list, and reported by one kUpdated message with the column name as its second
    // argument.
    exec(QStringLiteral("ALTER TABLE gafelder1 ADD COLUMN \"Neue_Spalte\" TEXT(50)"));
    dialogs.expectMessage(kUpdated, QStringLiteral("Neue_Spalte"));

    EXPECT_EQ(UpdateFieldMapping(session), QStringList{QStringLiteral("Neue_Spalte")});

    dialogs.verify();
    EXPECT_EQ(mappingRows(), before + QStringList{QStringLiteral("Neue_Spalte||")});
}

TEST_F(FieldMapping, AssignTakesTheCurrentScratchKey)
{
    fillMappingWithEveryColumn();
    db::Table& mapping = session.table(zav::db::kFieldMapping);
    db::Table& scratch = session.table(zav::db::kCalcImportFields);
    // One scratch row supplies every key: Feldname for DAT, FeldnameAuda for AUD, and FeldnameSD3
    // and FeldwertSD3 for the SDAT3 field and value.
    exec(QStringLiteral("INSERT INTO ImpDatFelder (Feldname, Feldwert, FeldnameAuda, FeldnameSD3, FeldwertSD3) "
                        "VALUES ('KAFH_CCM', '1598', 'AUDA_CCM', '-E1-Hubraum', '1598')"));
    scratch.reopen();
    // The Assign functions write into the mapping table's current row, so the cursor is placed on
    // Hubraum first.
    ASSERT_TRUE(mapping.locate(QStringLiteral("FeldName"), QStringLiteral("Hubraum")));

    AssignDatKey(session);
    AssignAudKey(session);
    AssignSd3Key(session);

    QSqlQuery q = exec(QStringLiteral("SELECT DAT_Zuordnung_Feld, AUD_Zuordnung_Feld, SDAT3_Zuordnung_Feld, "
                                      "SDAT3_Zuordnung_Wert FROM FieldMapping WHERE FeldName = 'Hubraum'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("KAFH_CCM"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("AUDA_CCM"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("-E1-Hubraum"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("1598"));

    // From an empty scratch table the key becomes empty.
    exec(QStringLiteral("DELETE FROM ImpDatFelder"));
    // The table is reopened so it sees the deletion and has no current scratch row to copy.
    scratch.reopen();
    AssignDatKey(session);
    q = exec(QStringLiteral("SELECT DAT_Zuordnung_Feld FROM FieldMapping WHERE FeldName = 'Hubraum'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString());
    // After the write, the mapping table is back in Browse state rather than left editing.
    EXPECT_EQ(mapping.state(), db::Table::State::Browse);
}

TEST_F(FieldMapping, SearchMatchesTheTextLiterally)
{
    db::Table& scratch = session.table(zav::db::kCalcImportFields);
    // The apostrophe and the percent sign must match as plain characters. "100%" finds only
    // "Rabatt 100%" and not "Rabatt 1000", while "neil" finds both Neil rows regardless of case.
    for (const char* name : {"O'Neil", "ONeil", "Rabatt 100%", "Rabatt 1000"})
        exec(QStringLiteral("INSERT INTO ImpDatFelder (Feldname) VALUES (?)"), {QString::fromUtf8(name)});
    scratch.reopen();
    struct Case {
        const char* text;
        int rows;
    } const cases[] = {{"o'n", 1}, {"neil", 2}, {"100%", 1}, {"", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is true while a filter is active. Empty text gives false and shows all four
        // rows.
        EXPECT_EQ(FilterImpDatFelder(session, QStringLiteral("feldname"), QString::fromUtf8(c.text)), c.rows != 4);
        EXPECT_EQ(scratch.recordCount(), c.rows);
    }
    // An empty field name gives false, while a name that is not a plain column name throws
    // DbError.
    EXPECT_FALSE(FilterImpDatFelder(session, QString(), QStringLiteral("x")));
    EXPECT_THROW(FilterImpDatFelder(session, QStringLiteral("Feldname; DROP TABLE x"), QStringLiteral("x")),
                 db::DbError);
}

TEST_F(FieldMapping, MappedReportColumnAdmitsOnlyColumnsOfTheReport)
{
    // Case and surrounding spaces are ignored, and the column's spelling from gafelder1 is
    // returned. Anything else, including empty input, gives an empty string.
    EXPECT_EQ(MappedReportColumn(session, QStringLiteral("gutachtennr")), QStringLiteral("GutachtenNr"));
    EXPECT_EQ(MappedReportColumn(session, QStringLiteral(" Hubraum ")), QStringLiteral("Hubraum"));
    EXPECT_EQ(MappedReportColumn(session, QStringLiteral("Hubraum\" = 1; --")), QString());
    EXPECT_EQ(MappedReportColumn(session, QString()), QString());
}

TEST_F(FieldMapping, CellHintUnlessTheKeyColumnIsClicked)
{
    // A click on the key column shows nothing, while a click on any other column shows the Yes/No
    // cell hint.
    MappingCellClicked(session, QStringLiteral("DAT_Zuordnung_Feld"));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    dialogs.expectMessage(kCellHint, QString(), Buttons::YesNo, Answer::No);
    MappingCellClicked(session, QStringLiteral("FeldName"));
    dialogs.verify();
}

}  // namespace
}  // namespace zav::calcimport
