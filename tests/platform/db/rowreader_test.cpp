/*
 * Checks RowReader, which finds a column of a QSqlQuery's result by name and reads its value. Each
 * test gets a fresh database file in a temporary directory holding one two-row table, runs a query
 * on it, wraps the query in a RowReader and looks columns up by name. Lookups must ignore case,
 * must work before the first row and on an empty result, and must work again on a prepared query
 * that is run anew. A name the result lacks must throw DbError naming both the column and the
 * query.
 */
#include "platform/db/database.h"
#include "platform/db/rowreader.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using zav::db::Database;
using zav::db::DbError;
using zav::db::RowReader;

namespace {

// An empty database file with one small table of two rows.
class RowReaderTest : public ::testing::Test {
protected:
    // SQLite takes a zero-length file as an empty database, so the Database is opened on a file
    // that exists but holds nothing.
    void SetUp() override
    {
        const QString file = m_dir.filePath(QStringLiteral("ga.mdb"));
        QFile empty(file);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        // The Database can only be made once the file exists, which is why the fixture holds it in
        // an optional and builds it here rather than in its constructor.
        m_db.emplace(file);
        m_db->exec(QStringLiteral("CREATE TABLE Posten (ID INTEGER PRIMARY KEY, Name TEXT, Betrag REAL)"));
        // The rows get IDs 1 and 2 as the first rowids of an empty table; the second row's NULL
        // Name is what the coalesce below turns into '-'.
        m_db->exec(QStringLiteral("INSERT INTO Posten (Name, Betrag) VALUES ('Miete', 12.5), (NULL, 3)"));
    }

    // m_dir is declared before m_db, so it is destroyed after the database is closed and only then
    // removes the directory with the file.
    QTemporaryDir m_dir;
    std::optional<Database> m_db;
};

TEST_F(RowReaderTest, ColumnsAreFoundByNameIgnoringCaseWhereverTheQueryPutsThem)
{
    QSqlQuery q = m_db->exec(
        QStringLiteral("SELECT Betrag, \"ID\", p.Name, coalesce(Name, '-') AS Text FROM Posten p ORDER BY ID"));
    const RowReader r(q);
    EXPECT_EQ(r.column(u"betrag"), 0);
    EXPECT_EQ(r.column(u"id"), 1);
    EXPECT_EQ(r.column(u"NAME"), 2);
    EXPECT_EQ(r.column(u"Text"), 3);
    // The positions are looked up once, before the loop, and reused on every row; r.value reads by
    // name on the current row.
    const int name = r.column(u"Name"), text = r.column(u"Text");
    QStringList read;
    while (q.next())
        read << q.value(name).toString() + u'/' + q.value(text).toString() + u'/' + r.value(u"Betrag").toString();
    // For the second row a NULL Name reads as an empty string, coalesce gives '-', and Betrag 3
    // reads as "3".
    EXPECT_EQ(read, QStringList({QStringLiteral("Miete/Miete/12.5"), QStringLiteral("/-/3")}));
}

TEST_F(RowReaderTest, AnEmptyResultHasItsColumnsToo)
{
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT ID, Name FROM Posten WHERE ID < 0"));
    const RowReader r(q);
    EXPECT_EQ(r.column(u"Name"), 1);
    EXPECT_FALSE(q.next());
}

TEST_F(RowReaderTest, AKeptQueryRunAgainIsReadByNameEachTime)
{
    for (const int id : {1, 2}) {
        zav::db::PreparedQuery q =
            m_db->execPrepared(QStringLiteral("SELECT Name, Betrag FROM Posten WHERE ID = ?"), {id});
        ASSERT_TRUE(q->next());
        // A new PreparedQuery comes back on each pass, and the reader is built on it after next(),
        // so the name is looked up anew each time.
        const RowReader r(*q);
        EXPECT_EQ(r.value(u"Betrag").toDouble(), id == 1 ? 12.5 : 3.0);
    }
}

// QSqlQuery::value(QString) gives an invalid value for a name the query lacks; the reader refuses it.
TEST_F(RowReaderTest, AColumnTheQueryLacksFailsNamingColumnAndQuery)
{
    const struct {
        const char* sql;
        const char* column;
    } cases[] = {
        {"SELECT ID, Name FROM Posten", "Betrag"},
        {"SELECT ID, count(*) FROM Posten", "count"},  // an expression is found only through its alias
        {"UPDATE Posten SET Betrag = 1 WHERE ID = 0", "Betrag"},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        const QString column = QString::fromUtf8(c.column);
        QSqlQuery q = m_db->exec(sql);
        const RowReader r(q);
        // try/catch is used rather than EXPECT_THROW so the exception's message can be compared.
        try {
            r.column(column);
            ADD_FAILURE() << c.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Das Feld \"%1\" gibt es im Ergebnis der Abfrage \"%2\" nicht.")
                                       .arg(column, sql));
        }
    }
}

}  // namespace
