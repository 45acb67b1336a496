#include "schema.h"

#include "database.h"
#include "schemaupgrade.h"
#include "tablenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace zav::db {

namespace {

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Programmdatei \"%1\" fehlt.").arg(path));
    return QString::fromUtf8(file.readAll());
}

// Seed scripts of the main database (`folder` "main", or "demo" for the demo
// base's further rows), one per subsystem, run in name order.
QStringList seedScripts(const QString& folder)
{
    QDir dir(QStringLiteral(":/seed/") + folder);
    QStringList scripts;
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        scripts << readResource(dir.filePath(name));
    return scripts;
}

}  // namespace

// The merge table carries every report column; `Nr` is the copied report's
// running number there, not a counter of its own.
QString mergeTableDdl(Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, type FROM pragma_table_info('gafelder1')"));
    QStringList columns;
    while (q.next()) {
        const QString name = q.value(0).toString();
        QString type = q.value(1).toString();
        if (name.compare(u"Nr", Qt::CaseInsensitive) == 0)
            type = QStringLiteral("INTEGER PRIMARY KEY");
        else if (type.contains(QStringLiteral("TEXT"), Qt::CaseInsensitive))
            type += QStringLiteral(" COLLATE NOCASE");
        columns << quoteIdentifier(name) + u' ' + type;
    }
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"gafelder1\" gibt es nicht."));
    // One text column per configured appraiser field, after the report columns.
    QStringList names = columnNames(db, kReports.sql());
    QSqlQuery sv = db.exec(QStringLiteral("SELECT DISTINCT Feld FROM System WHERE Typ = 'SV_DATA' AND Feld <> '' ORDER BY ID"));
    while (sv.next()) {
        const QString name = sv.value(0).toString();
        if (names.contains(name, Qt::CaseInsensitive))
            continue;
        names << name;
        columns << quoteIdentifier(name) + QStringLiteral(" TEXT(255) COLLATE NOCASE");
    }
    return QStringLiteral("CREATE TABLE \"gaFelderDruck\" (\n  %1\n)").arg(columns.join(QStringLiteral(",\n  ")));
}

namespace {

QString storedDdl(Database& db, const QString& table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    if (!q.next())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(table));
    return q.value(0).toString();
}

// CREATE TABLE text of `copy` with the columns, types and keys of `original`,
// from its stored DDL; a temporary table with `temporary`.
QString copiedTableDdl(Database& db, const QString& original, const QString& copy, bool temporary = false)
{
    const QRegularExpression head(QStringLiteral("^CREATE TABLE ") + QRegularExpression::escape(quoteIdentifier(original)));
    QString ddl = storedDdl(db, original);
    if (!head.match(ddl).hasMatch())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" kann nicht als \"%2\" angelegt werden.").arg(original, copy));
    ddl.replace(head, (temporary ? QStringLiteral("CREATE TEMP TABLE ") : QStringLiteral("CREATE TABLE "))
                          + quoteIdentifier(copy));
    return ddl;
}

// Offers have the report table's columns, so rows copy between the two.
QString offersTableDdl(Database& db)
{
    return copiedTableDdl(db, kReports.sql(), kOffers.sql());
}

// Creates `twin` with the columns, types and keys of `original` and a copy of
// each of its triggers (`<original>_X` becomes `<twin>_X`), so a column added
// to the original reaches its twin. A `temporary` twin and its triggers are
// the connection's own.
void createTwinTable(Database& db, const QString& original, const QString& twin, bool temporary = false)
{
    QStringList statements{copiedTableDdl(db, original, twin, temporary)};
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? "
                                         "COLLATE NOCASE ORDER BY name"),
                          {original});
    // Any mention of the original left after renaming would make the twin's trigger write to the original.
    const QRegularExpression leftOver(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(original)
                                          + QStringLiteral("(?!\\w)"),
                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression triggerHead(QStringLiteral("^CREATE TRIGGER "));
    while (q.next()) {
        const QString name = q.value(0).toString();
        QString sql = q.value(1).toString();
        // Only the schema's own triggers belong to the table's definition; one
        // an administrator added to the original stays with the original.
        if (!name.startsWith(original + u'_', Qt::CaseInsensitive))
            continue;
        sql.replace(quoteIdentifier(name), quoteIdentifier(twin + name.mid(original.size())), Qt::CaseInsensitive);
        sql.replace(quoteIdentifier(original), quoteIdentifier(twin), Qt::CaseInsensitive);
        if (leftOver.match(sql).hasMatch())
            throw DbError(QStringLiteral("Der Trigger \"%1\" kann nicht für \"%2\" angelegt werden.").arg(name, twin));
        if (temporary)
            sql.replace(triggerHead, QStringLiteral("CREATE TEMP TRIGGER "));
        statements << sql;
    }
    // A connection's own twin changes no file: it waits for no other workstation.
    Transaction transaction(db, {}, temporary ? Transaction::Lock::Deferred : Transaction::Lock::Immediate);
    for (const QString& statement : statements)
        db.exec(statement);
    transaction.commit();
}

// The photo tables. A picture database also holds the accident photos, in the
// twin of `tblBilderBLOB2k`; the main database's working set of a report's
// photos is each connection's own (CreateConnectionTables).
void createPhotoTables(Database& db, DatabaseKind kind)
{
    runSqlScript(db, readResource(QStringLiteral(":/schema/photos.sql")));
    if (kind != DatabaseKind::Picture)
        return;
    createTwinTable(db, kPhotos.sql(), kAccidentPhotos.sql());
    runSqlScript(db, QStringLiteral("CREATE INDEX \"IX_tblBilderBLOB2ktmp_Ganummer\" ON \"tblBilderBLOB2ktmp\" (\"Ganummer\")"));
}

void fillDatabase(Database& db, DatabaseKind kind, const QString& mainForPrint)
{
    switch (kind) {
    case DatabaseKind::Main: {
        runSqlScript(db, readResource(QStringLiteral(":/schema/main.sql")));
        // A spare copy of the user texts; kept, not used.
        createTwinTable(db, kTextBlocks.sql(), kTextBlocksSpare.sql());
        createPhotoTables(db, kind);
        runSqlScript(db, offersTableDdl(db));
        for (const QString& seed : seedScripts(QStringLiteral("main")))
            runSqlScript(db, seed);
        runSqlScript(db, mergeTableDdl(db));
        break;
    }
    case DatabaseKind::Print: {
        Database main(mainForPrint);
        runSqlScript(db, storedDdl(main, kMergeTable.sql()));
        break;
    }
    case DatabaseKind::Picture:
        createPhotoTables(db, kind);
        break;
    }
}

}  // namespace

void CreateConnectionTables(Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ?"),
                          {kWorkingPhotos.unqualified()});
    if (q.next())
        return;
    q = QSqlQuery();
    createTwinTable(db, kPhotos.sql(), kWorkingPhotos.unqualified(), true);
    db.exec(QStringLiteral("CREATE INDEX temp.\"IX_tblBilderBLOB2ktmp_Ganummer\" ON \"tblBilderBLOB2ktmp\" (\"Ganummer\")"));
}

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    QString current;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            while (i < n && script[i] != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            current += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            current += c;
            for (++i; i < n; ++i) {
                current += script[i];
                if (script[i] == close)
                    break;  // a doubled quote simply reopens on the next character
            }
            continue;
        }
        if (c == u';') {
            // A trigger body holds statements of its own; it ends with END.
            static const QRegularExpression trigger(QStringLiteral("^\\s*CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression end(QStringLiteral("\\bEND\\s*$"), QRegularExpression::CaseInsensitiveOption);
            if (trigger.match(current).hasMatch() && !end.match(current).hasMatch()) {
                current += c;
                continue;
            }
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void runSqlScript(Database& db, const QString& script)
{
    Transaction transaction(db);
    for (const QString& statement : splitSqlScript(script))
        db.exec(statement);
    transaction.commit();
}

void createDatabase(const QString& path, DatabaseKind kind, const QString& mainForPrint)
{
    // An empty file is a valid empty SQLite database; NewOnly refuses to overwrite.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (QFileInfo::exists(path))
            throw DbError(QStringLiteral("Die Datenbank \"%1\" existiert bereits und wird nicht überschrieben.")
                              .arg(QFileInfo(path).absoluteFilePath()));
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: %2").arg(path, file.errorString()));
    }
    file.close();
    try {
        fillEmptyDatabase(path, kind, mainForPrint);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void fillEmptyDatabase(const QString& path, DatabaseKind kind, const QString& mainForPrint)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Die Datenbank \"%1\" kann nicht angelegt werden: die Datei fehlt.").arg(path));
    if (QFileInfo(path).size() != 0)
        throw DbError(QStringLiteral("Die Datenbank \"%1\" existiert bereits und wird nicht überschrieben.")
                          .arg(QFileInfo(path).absoluteFilePath()));
    Database db(path);
    fillDatabase(db, kind, mainForPrint);
    // A pragma takes no bound value; the number is the program's own.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(programSchemaVersion(kind)));
}

void seedDemoRows(Database& db)
{
    for (const QString& seed : seedScripts(QStringLiteral("demo")))
        runSqlScript(db, seed);
}

}  // namespace zav::db
