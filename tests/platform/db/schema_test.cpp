/*
 * Checks the schema of the program's databases and how SQLite serves the program's queries on it.
 * Each test works on a fresh TempBase copy with its main database open; the picture databases
 * gaPic0 and gaPicDefault and the print database gaP are reached as other schemas of that one
 * connection. Helpers turn a schema into "table|column|declared type" lines, read the expected
 * lines from test data files, and report what each side lacks. Other tests cover case-insensitive
 * text comparison, the connection's own photo table, the merge table's DDL and the splitting of
 * SQL scripts. Most checks run EXPLAIN QUERY PLAN on the SQL the program builds and look for the
 * index it should use.
 */
#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zav::db::Database;
using zav::db::DbError;
using zav::db::Filter;
using zav::db::Table;
using zav::test::TempBase;

namespace {

// "table|column|declared type" per line, for one kind of database.
QStringList expectedSchema(const QString& kind)
{
    // The kind picks the file, e.g. "main" reads schema/main.txt under the test data directory.
    QFile file(QStringLiteral(ZAV_TEST_DATA_DIR "/schema/%1.txt").arg(kind));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("missing expected schema list ") + file.fileName()};
    QStringList lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and lines starting with '#' are skipped.
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

QStringList actualSchema(Database& db, const QString& schema = QStringLiteral("main"))
{
    QStringList lines;
    QSqlQuery tables = db.exec(
        QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name")
            .arg(schema));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString& table : names) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?, ?)"), {table, schema});
        while (q.next()) {
            QString type = q.value(1).toString();
            if (q.value(2).toInt() == 1 && type == u"INTEGER") {
                QSqlQuery ddl = db.exec(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE name = ?").arg(schema), {table});
                ddl.next();
                type += ddl.value(0).toString().contains(QStringLiteral("AUTOINCREMENT")) ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT")
                                                                                        : QStringLiteral(" PRIMARY KEY");
            }
            lines << table + u'|' + q.value(0).toString() + u'|' + type;
        }
    }
    return lines;
}

// Both lists are taken by value because they are sorted here. Lines are compared by contains(), so
// order does not matter, and each side's surplus is reported in its own failure.
void expectSameSchema(QStringList expected, QStringList actual, const QString& what)
{
    expected.sort();
    actual.sort();
    QStringList missing, extra;
    for (const QString& l : expected)
        if (!actual.contains(l))
            missing << l;
    for (const QString& l : actual)
        if (!expected.contains(l))
            extra << l;
    EXPECT_TRUE(missing.isEmpty()) << what.toStdString() << " lacks:\n" << missing.join(u'\n').toStdString();
    EXPECT_TRUE(extra.isEmpty()) << what.toStdString() << " has unexpected:\n" << extra.join(u'\n').toStdString();
}

}  // namespace

TEST(Schema, EveryDatabaseOfTheFolderHoldsEveryTableAndColumn)
{
    TempBase base;
    // All four database files must exist in the base's folder before any schema is read.
    for (const QString& file : {QStringLiteral("ga.mdb"), QStringLiteral("gaP.mdb"), QStringLiteral("gaPic0.mdb"),
                                QStringLiteral("gaPicDefault.mdb")})
        ASSERT_TRUE(QFile::exists(base.file(file))) << file.toStdString();

    Database db(base.mainDb());
    const QStringList main = actualSchema(db);
    expectSameSchema(expectedSchema(QStringLiteral("main")), main, QStringLiteral("ga.mdb"));
    // Both picture databases are held to the same "picture" list.
    expectSameSchema(expectedSchema(QStringLiteral("picture")), actualSchema(db, QStringLiteral("gaPic0")),
                     QStringLiteral("gaPic0.mdb"));
    expectSameSchema(expectedSchema(QStringLiteral("picture")), actualSchema(db, QStringLiteral("gaPicDefault")),
                     QStringLiteral("gaPicDefault.mdb"));

    // The merge table carries every report column, in the main and in the print database.
    QStringList report, merge;
    for (const QString& line : main) {
        const QStringList p = line.split(u'|');
        if (p[0] == u"gafelder1")
            report << p[1];
        if (p[0] == u"gaFelderDruck")
            merge << p[1];
    }
    EXPECT_EQ(merge, report);
    // Twins made from their original carry its columns and types in its order:
    // in the main file, in a picture database and in the connection's own
    // working photo table, which the shared file does not hold.
    zav::db::CreateConnectionTables(db);
    const QStringList picture = actualSchema(db, QStringLiteral("gaPic0"));
    const QStringList connection = actualSchema(db, QStringLiteral("temp"));
    // The entries hold references to the lists above, which live until the loop ends.
    const struct {
        const QStringList& lines;
        const char* original;
        const QStringList& twinLines;
        const char* twin;
    } twins[] = {{main, "Texte_GA", main, "Texte_GA_All"},
                 {picture, "tblBilderBLOB2k", picture, "tblBilderBLOB2ktmp"},
                 {main, "tblBilderBLOB2k", connection, "tblBilderBLOB2ktmp"}};
    // Each twin's "column|type" lines must equal its original's in declaration order. The original
    // must have lines at all, so an absent table cannot pass as two empty lists.
    for (const auto& t : twins) {
        QStringList a, b;
        for (const QString& line : t.lines) {
            const QStringList p = line.split(u'|');
            if (p[0] == QLatin1String(t.original))
                a << p[1] + u'|' + p[2];
        }
        for (const QString& line : t.twinLines) {
            const QStringList p = line.split(u'|');
            if (p[0] == QLatin1String(t.twin))
                b << p[1] + u'|' + p[2];
        }
        EXPECT_FALSE(a.isEmpty()) << t.original;
        EXPECT_EQ(b, a) << t.twin;
    }
    // Every line of the temp schema must belong to tblBilderBLOB2ktmp, so the connection holds no
    // other table of its own.
    EXPECT_EQ(connection.filter(QStringLiteral("tblBilderBLOB2ktmp|")).size(), connection.size());
    expectSameSchema(expectedSchema(QStringLiteral("print")), actualSchema(db, QStringLiteral("gaP")),
                     QStringLiteral("gaP.mdb"));
}

// The System and merge-table lookups run with lowercase values, and the report names are read back
// in the order the database sorts them.
TEST(Schema, TextComparesAndSortsIgnoringCase)
{
    TempBase base;
    Database db(base.mainDb());
    db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, Nachname_Anspruchsteller_AST) VALUES "
                           "('GA000001', 'berger'), ('GA000002', 'Adam')"));
    // Exactly one System row must match the field name 'dbpic'.
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM System WHERE Feld = ?"), {QStringLiteral("dbpic")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    q = db.exec(QStringLiteral("SELECT count(*) FROM gaP.gaFelderDruck WHERE GutachtenNr = 'ga000001'"));
    ASSERT_TRUE(q.next());
    q = db.exec(QStringLiteral("SELECT Nachname_Anspruchsteller_AST FROM gafelder1 ORDER BY Nachname_Anspruchsteller_AST"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, QStringList({"Adam", "berger"}));
    // A report number differing only in case is the same number.
    EXPECT_THROW(db.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('ga000001')")), DbError);
    // The lookup by report number still uses its index.
    q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM gafelder1 WHERE GutachtenNr = ?"),
                {QStringLiteral("GA000001")});
    ASSERT_TRUE(q.next());
    // Column 3 of EXPLAIN QUERY PLAN is the plan's detail text, and "USING" shows that an index
    // serves the lookup.
    EXPECT_TRUE(q.value(3).toString().contains(QStringLiteral("USING"))) << q.value(3).toString().toStdString();
}

// The report list's most searched columns are served by an index on their
// folded form, for the search and for the grid's order alike.
TEST(Schema, PrefixSearchesOfTheReportListUseTheFoldIndexes)
{
    // For each column the grid is sorted by it and searched by a prefix of it, and the plan must
    // be one index search serving both.
    TempBase base;
    Database db(base.mainDb());
    Table t(db, QStringLiteral("gafelder1"));
    t.open();
    for (const char* column : {"Nachname_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST", "Amtliches_Kennzeichen_AST",
                               "Amtliches_Kennzeichen_VN", "GutachtenNr", "Schadennummer"}) {
        const QString name = QString::fromLatin1(column);
        QString index = name;
        // The index name drops "Anspruchsteller_" and "Amtliches_": Nachname_Anspruchsteller_AST
        // gives IX_gafelder1_fold_Nachname_AST, Amtliches_Kennzeichen_VN gives
        // IX_gafelder1_fold_Kennzeichen_VN, and GutachtenNr stays as it is.
        index.replace(QStringLiteral("Anspruchsteller_"), QString()).replace(QStringLiteral("Amtliches_"), QString());
        t.setSort(name);
        QVariantList values;
        // A StartsWith match on "mü" becomes a range on the folded expression, which the plan
        // shows as "<expr>>? AND <expr><?".
        const QString sql = t.keyQuery(Filter::like(name, QStringLiteral("mü"), Filter::Match::StartsWith), values);
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values);
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        // No "USE TEMP B-TREE FOR ORDER BY": the index gives the grid's order too.
        EXPECT_EQ(plan.join(u'|').toStdString(),
                  QStringLiteral("SEARCH gafelder1 USING INDEX IX_gafelder1_fold_%1 (<expr>>? AND <expr><?)")
                      .arg(index)
                      .toStdString());
    }
}

// Selecting a report filters these tables; each filter is served by an index,
// so the selection stays quick on a base of many reports. The bookings that
// hold the report number anywhere are found by looking the number up in the
// number index of the assignments and reading those bookings by their key.
TEST(Schema, TheFiltersOfAReportSelectionUseIndexes)
{
    TempBase base;
    Database db(base.mainDb());
    struct Case {
        const char* table;
        Filter filter;
        const char* sort;
        const char* index;
    };
    // An empty sort leaves the table's own order. The bookings' contains filter is looked up in
    // the number index, so its plan must name that index rather than one on Buchungen_Lexware.
    const Case cases[] = {
        {"gafelder1", Filter::eq("KundenNr", 1), "", "IX_gafelder1_KundenNr"},
        {"gafelder1", Filter::eq("Rechnungsnummer", 260305301), "", "IX_gafelder1_Rechnungsnummer"},
        {"Regulierungsverlauf", Filter::eq("GutachtenNr", "GA000012"), "", "IX_Regulierungsverlauf_GutachtenNr"},
        {"Dokumente", Filter::eq("id", 7), "", "IX_Dokumente_id"},
        {"Buchungen_Lexware", Filter::contains("GAZuordnung", "GA000012"), "Belegdatum",
         "IX_Buchungen_GANummern_Nummer_ID"},
        {"EmailSent", Filter::eq("GANr", "GA000012"), "", "IX_EmailSent_GANr"},
        {"Rechnungsdetails", Filter::eq("Rechnungsnummer", 260305301), "", "IX_Rechnungsdetails_Rechnungsnummer"},
    };
    for (const Case& c : cases) {
        Table t(db, QString::fromLatin1(c.table));
        t.open();
        // The sort string is non-empty exactly when its first character is not the terminator.
        if (*c.sort)
            t.setSort(QString::fromLatin1(c.sort));
        QVariantList values;
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + t.keyQuery(c.filter, values), values);
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        // The trailing '|' lets an index name at the end of the last plan line be matched by
        // "%1|". The following space or '|' keeps a name from matching a longer name that starts
        // with it.
        const QString lines = plan.join(u'|') + u'|';
        const QString index = QString::fromLatin1(c.index);
        EXPECT_TRUE(lines.contains(QStringLiteral("USING INDEX %1 ").arg(index))
                    || lines.contains(QStringLiteral("USING COVERING INDEX %1 ").arg(index))
                    || lines.contains(QStringLiteral("USING COVERING INDEX %1|").arg(index)))
            << c.table << ": " << plan.join(u'|').toStdString();
        QString withoutIndexScans = plan.join(u'|');
        // A scan of the table through one of its covering indexes is removed first; any "SCAN"
        // still left means some table is read through in full.
        withoutIndexScans.remove(QStringLiteral("SCAN %1 USING COVERING INDEX").arg(QString::fromLatin1(c.table)));
        EXPECT_FALSE(withoutIndexScans.contains(QStringLiteral("SCAN"))) << c.table << ": " << plan.join(u'|').toStdString();
    }
}

TEST(Schema, TheWorkingPhotosStayInMemoryAndASecondCallKeepsThem)
{
    TempBase base;
    Database db(base.mainDb());
    zav::db::CreateConnectionTables(db);
    // A row is put in between the two calls to show that the second call keeps the table's
    // content.
    db.exec(QStringLiteral("INSERT INTO temp.tblBilderBLOB2ktmp (Ganummer, BildBLOB) VALUES ('GA000001', x'FFD8')"));
    zav::db::CreateConnectionTables(db);
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA temp_store"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);  // MEMORY
    q = db.exec(QStringLiteral("SELECT count(*) FROM temp.tblBilderBLOB2ktmp"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST(Schema, PhotoNumbersAreAssignedButMayRepeatAcrossCopies)
{
    TempBase base;
    Database db(base.mainDb());
    zav::db::CreateConnectionTables(db);
    zav::db::CreateConnectionTables(db);  // a second call keeps what is there
    // The twin made from tblBilderBLOB2k numbers its rows alike, each table on its own.
    for (const char* table : {"gaPic0.tblBilderBLOB2k", "gaPic0.tblBilderBLOB2ktmp", "temp.tblBilderBLOB2ktmp"}) {
        const QString name = QString::fromLatin1(table);
        // Rows inserted without a BildID are numbered 1 and 2.
        db.exec(QStringLiteral("INSERT INTO %1 (Ganummer) VALUES ('GA000001')").arg(name));
        db.exec(QStringLiteral("INSERT INTO %1 (Ganummer) VALUES ('GA000001')").arg(name));
        // A photo copied in keeps its number, even one the table already has.
        db.exec(QStringLiteral("INSERT INTO %1 (BildID, Ganummer) VALUES (2, 'GA000002')").arg(name));
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildID, Ganummer FROM %1 ORDER BY rowid").arg(name));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + u' ' + q.value(1).toString();
        EXPECT_EQ(rows, QStringList({"1 GA000001", "2 GA000001", "2 GA000002"})) << table;
    }
}

TEST(Schema, ConfiguredAppraiserFieldsBecomeMergeColumnsOnce)
{
    TempBase base;
    Database db(base.mainDb());
    // SV_Name is inserted twice; only SV_Name and SV_Telefon appear as new columns, and SV_Name
    // only once.
    for (const char* feld : {"SV_Name", "sachverstaendiger", "SV_Name", "SV_Telefon"})
        db.exec(QStringLiteral("INSERT INTO System (Feld, Typ, WertText) VALUES (?, 'SV_DATA', 'x')"), {QString::fromUtf8(feld)});
    db.exec(QStringLiteral("DROP TABLE gaFelderDruck"));
    // The merge table is dropped and made again from mergeTableDdl, so the configured fields are
    // read when the table is made.
    db.exec(zav::db::mergeTableDdl(db));
    const QStringList columns = zav::db::columnNames(db, QStringLiteral("gaFelderDruck"));
    // 173 columns in all: the two configured ones come last, at positions 171 and 172.
    ASSERT_EQ(columns.size(), 173);
    EXPECT_EQ(columns.mid(171), QStringList({"SV_Name", "SV_Telefon"}));
}

TEST(Schema, ScriptsSplitAtTheirOwnSemicolonsOnly)
{
    // Semicolons appear in a line comment, a quoted identifier, a string with a doubled quote and
    // a block comment. The last statement has no closing semicolon and still counts.
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE \"a;b\" (x TEXT(5));\n"
        "INSERT INTO \"a;b\" VALUES ('it''s; fine');\n"
        "/* block; comment */ INSERT INTO \"a;b\" VALUES ('x')\n");
    const QStringList statements = zav::db::splitSqlScript(script);
    ASSERT_EQ(statements.size(), 3);
    // Each statement comes back without its semicolon, its comments and its surrounding
    // whitespace.
    EXPECT_EQ(statements[0], QStringLiteral("CREATE TABLE \"a;b\" (x TEXT(5))"));
    EXPECT_EQ(statements[1], QStringLiteral("INSERT INTO \"a;b\" VALUES ('it''s; fine')"));
    EXPECT_EQ(statements[2], QStringLiteral("INSERT INTO \"a;b\" VALUES ('x')"));
}

// A report's photos are looked up by Ganummer in every photo table of every
// database; the index keeps the lookup from reading through every picture.
TEST(Schema, PhotoLookupsByReportUseTheGanummerIndex)
{
    TempBase base;
    Database db(base.mainDb());
    // This makes temp.tblBilderBLOB2ktmp, one of the places checked below.
    zav::db::CreateConnectionTables(db);
    // The captions are compared with COLLATE BINARY, yet the plan must still search the Ganummer
    // index.
    const QStringList lookups{
        QStringLiteral("SELECT 1 FROM %1 WHERE Ganummer = ? LIMIT 1"),
        QStringLiteral("SELECT BildID, BildBLOB FROM %1 WHERE Ganummer = ? ORDER BY coalesce(BildOrder, 0), BildID, rowid"),
        QStringLiteral("DELETE FROM %1 WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY"),
        QStringLiteral("UPDATE %1 SET Bildbeschriftung = 'x' WHERE Ganummer = ? AND Bildbeschriftung1 = ? COLLATE BINARY "
                       "AND Bildbeschriftung = ? COLLATE BINARY"),
    };
    struct Place {
        const char* schema;
        const char* table;
    };
    // The photo tables are checked in main, in the connection's temp schema and in both picture
    // databases.
    const Place places[] = {
        {"main", "tblBilderBLOB2k"},         {"temp", "tblBilderBLOB2ktmp"},         {"main", "tblBilderUC"},
        {"main", "tblBilderReparatur"},      {"gaPic0", "tblBilderBLOB2k"},          {"gaPic0", "tblBilderBLOB2ktmp"},
        {"gaPic0", "tblBilderUC"},           {"gaPic0", "tblBilderReparatur"},       {"gaPicDefault", "tblBilderBLOB2k"},
        {"gaPicDefault", "tblBilderUC"},     {"gaPicDefault", "tblBilderReparatur"}, {"gaPicDefault", "tblBilderBLOB2ktmp"},
    };
    for (const Place& p : places) {
        const QString table = QString::fromLatin1(p.schema) + u'.' + QString::fromLatin1(p.table);
        for (const QString& lookup : lookups) {
            const QString sql = lookup.arg(table);
            QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                                  QVariantList(sql.count(u'?'), QStringLiteral("GA000001")));
            QStringList plan;
            while (q.next())
                plan << q.value(3).toString();
            const QString text = plan.join(u'|');
            // Index names go by the table name alone, so e.g. gaPic0.tblBilderUC must be searched
            // through IX_tblBilderUC_Ganummer with an equality on Ganummer.
            EXPECT_TRUE(text.contains(QStringLiteral("INDEX IX_%1_Ganummer (Ganummer=?)").arg(QString::fromLatin1(p.table))))
                << sql.toStdString() << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("SCAN"))) << sql.toStdString() << ": " << text.toStdString();
        }
    }
    // The table component's filter of a report's photos (the working set, the residual-value photos).
    for (const char* name : {"temp.tblBilderBLOB2ktmp", "tblBilderBLOB2k"}) {
        Table t(db, QString::fromLatin1(name));
        t.open();
        QVariantList values;
        QSqlQuery q = db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + t.keyQuery(Filter::eq("Ganummer", "GA000001"), values),
                              values);
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        // section(u'.', -1) keeps the text after the last dot: "temp.tblBilderBLOB2ktmp" gives
        // "tblBilderBLOB2ktmp", and a name without a dot stays whole.
        EXPECT_TRUE(plan.join(u'|').contains(
            QStringLiteral("IX_%1_Ganummer").arg(QString::fromLatin1(name).section(u'.', -1))))
            << name << ": " << plan.join(u'|').toStdString();
    }
}
