#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/tablenames.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

using zav::db::Database;
using zav::db::TableName;
using zav::test::TempBase;

namespace {

// The tables the CREATE TABLE statements of the schema files make.
QStringList schemaFileTables()
{
    static const QRegularExpression create(QStringLiteral("^CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)\"?"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    const QDir dir(QStringLiteral(":/schema"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << "no schema files";
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        for (const QString& statement : zav::db::splitSqlScript(QString::fromUtf8(file.readAll()))) {
            const QRegularExpressionMatch m = create.match(statement);
            if (m.hasMatch())
                tables << m.captured(1);
        }
    }
    return tables;
}

// The tables of a base the program set up, as "<table>" for the main
// database and "<schema>.<table>" for the connection's own (temp), the print
// and the picture databases.
QSet<QString> setUpTables(Database& db)
{
    QSet<QString> tables;
    for (const QString& schema : {QStringLiteral("main"), QStringLiteral("temp"), QStringLiteral("gaP"),
                                  QStringLiteral("gaPic0"), QStringLiteral("gaPicDefault")}) {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                .arg(schema));
        while (q.next())
            tables << (schema == u"main" ? QString() : schema + u'.') + q.value(0).toString();
    }
    return tables;
}

// Where a declared name must be found: a qualified one in its schema, a plain
// one in the main database or, for the photo tables only there, a picture database.
bool declaredTableExists(const QSet<QString>& tables, const TableName& name)
{
    const QString sql = name.sql();
    return tables.contains(sql) || (!sql.contains(u'.') && tables.contains(QStringLiteral("gaPic0.") + sql));
}

}  // namespace

TEST(TableNames, EveryDeclaredTableIsOneTheSetUpMakes)
{
    TempBase base;
    Database db(base.mainDb());
    for (const QString& sibling : {QStringLiteral("gaP"), QStringLiteral("gaPic0"), QStringLiteral("gaPicDefault")})
        db.attach(sibling);
    zav::db::CreateConnectionTables(db);
    const QSet<QString> tables = setUpTables(db);
    ASSERT_TRUE(tables.contains(QStringLiteral("gafelder1")));

    for (const TableName* name : zav::db::kAllTables)
        EXPECT_TRUE(declaredTableExists(tables, *name)) << name->sqlName() << " is no table of a new base";

    // And the other way round: every table of the base is declared. The
    // print and the empty picture databases hold copies of declared tables.
    QSet<QString> declared;
    for (const TableName* name : zav::db::kAllTables)
        declared << name->sql();
    for (const QString& table : tables) {
        const QString plain = table.section(u'.', -1);
        const bool copy =
            table.contains(u'.') && !table.startsWith(QStringLiteral("temp.")) && declared.contains(plain);
        EXPECT_TRUE(declared.contains(table) || copy) << table.toStdString() << " is not declared";
    }
}

TEST(TableNames, EveryTableOfTheSchemaFilesIsDeclared)
{
    QSet<QString> declared;
    for (const TableName* name : zav::db::kAllTables)
        declared << name->sql();
    const QStringList tables = schemaFileTables();
    EXPECT_TRUE(tables.contains(QStringLiteral("Kunden")));
    for (const QString& table : tables)
        EXPECT_TRUE(declared.contains(table)) << table.toStdString() << " of the schema files is not declared";
}

TEST(TableNames, SqlAndComponentNamesAreUnique)
{
    QSet<QString> sql, components;
    for (const TableName* name : zav::db::kAllTables) {
        EXPECT_FALSE(sql.contains(name->sql().toLower())) << name->sqlName() << " is declared twice";
        EXPECT_FALSE(components.contains(name->component().toLower()))
            << name->componentName() << " names two components";
        sql << name->sql().toLower();
        components << name->component().toLower();
    }
    // The names that differ, as the session's table set has always known them.
    EXPECT_EQ(zav::db::kSystem.component(), QStringLiteral("uni"));
    EXPECT_EQ(zav::db::kArticles.component(), QStringLiteral("Tbl_Artikel"));
    EXPECT_EQ(zav::db::kOffers.component(), QStringLiteral("TB_Angebote"));
    EXPECT_EQ(zav::db::kPhotos.component(), QStringLiteral("TblBilderRW"));
    EXPECT_EQ(zav::db::kWorkingPhotos.component(), QStringLiteral("TblBilderTmp"));
    EXPECT_EQ(zav::db::kWorkingPhotos.unqualified(), QStringLiteral("tblBilderBLOB2ktmp"));
}
