#include "schemaupgrade.h"

#include "database.h"
#include "tablenames.h"
#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

#include <unistd.h>

namespace zav::db {

namespace {

// The SQL that takes a file of one version to the next, after the adoption
// has given it every table, column, index and trigger of the schema; entry i
// leads from version i to i + 1, so the program's version is their count.
// Append one entry per schema change; never change one that has shipped.
const QStringList& upgradeSteps(DatabaseKind kind)
{
    // 1: versions are kept. What version 0 files may lack (EmailSentTemp.MailKind
    //    and ReminderMode, the fold indexes of the quick search, the index on the
    //    photo tables' report key Ganummer, ImpLexwareFelder.Position, the
    //    triggers that keep a booking's assignment from being NULL) comes by
    //    adoption; the bookings' NULL assignments become empty.
    // 2 (main): the indexes by which an import reads what is new, not what is
    //    stored (statement lines by text and unbooked, bookings by day and new),
    //    by adoption.
    // 3 (main): the record of photo deletes, tblBilderLoeschung, by adoption;
    //    it starts empty, so every camera original stays until a user deletes its photo.
    // 4 (main): the number index of the bookings' assignments, Buchungen_GANummern, and
    //    the triggers that keep it, by adoption; filled here from every stored booking.
    static const QStringList main{
        QStringLiteral("UPDATE \"Buchungen_Lexware\" SET \"GAZuordnung\" = '' WHERE \"GAZuordnung\" IS NULL"),
        QString(), QString(),
        QStringLiteral("DELETE FROM \"Buchungen_GANummern\";"
                       "INSERT INTO \"Buchungen_GANummern\" (\"Nummer\", \"ID\") "
                       "SELECT DISTINCT n.\"value\", b.\"ID\" FROM \"Buchungen_Lexware\" AS b, "
                       "json_each(zav_numbers(b.\"GAZuordnung\")) AS n WHERE b.\"GAZuordnung\" <> '' "
                       "ORDER BY 1, 2")};
    static const QStringList print{QString()};
    static const QStringList picture{QString()};
    switch (kind) {
    case DatabaseKind::Main:
        return main;
    case DatabaseKind::Print:
        return print;
    case DatabaseKind::Picture:
        return picture;
    }
    return main;
}

// A file of the kind holds these; one without them is some other database,
// which the adoption would otherwise fill with the program's tables.
QStringList ownTables(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Main:
        return {kSystem.sql(), kCustomers.sql(), kReports.sql()};
    case DatabaseKind::Print:
        return {kMergeTable.sql()};
    case DatabaseKind::Picture:
        return {kPhotos.sql()};
    }
    return {};
}

int userVersion(Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void requireOwnTables(Database& db, DatabaseKind kind)
{
    for (const QString& table : ownTables(kind)) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                                             "COLLATE NOCASE"),
                              {table});
        if (!q.next())
            throw DbFileError(FileProblem::Foreign, db.mainFile());
    }
}

// The column definitions of a CREATE TABLE text by lower-case column name,
// each as written there (name, type, collation, default).
QHash<QString, QString> columnDefinitions(const QString& createSql)
{
    QHash<QString, QString> columns;
    const qsizetype open = createSql.indexOf(u'(');
    if (open < 0)
        return columns;
    QStringList parts;
    QString current;
    int depth = 0;
    for (qsizetype i = open + 1; i < createSql.size(); ++i) {
        const QChar c = createSql[i];
        if (c == u'"' || c == u'\'' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : c;
            const qsizetype end = createSql.indexOf(close, i + 1);
            const qsizetype stop = end < 0 ? createSql.size() - 1 : end;
            current += createSql.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == u'(')
            ++depth;
        if (c == u')' && depth-- == 0) {
            parts << current;
            break;
        }
        if (c == u',' && depth == 0) {
            parts << current;
            current.clear();
            continue;
        }
        current += c;
    }
    static const QStringList constraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"), QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    for (QString part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        QString name;
        if (part.startsWith(u'"')) {
            // A doubled quote belongs to the name.
            qsizetype i = 1;
            for (; i < part.size(); ++i) {
                if (part[i] == u'"') {
                    if (i + 1 < part.size() && part[i + 1] == u'"') {
                        name += u'"';
                        ++i;
                        continue;
                    }
                    break;
                }
                name += part[i];
            }
        } else {
            name = part.section(u' ', 0, 0);
            if (constraints.contains(name, Qt::CaseInsensitive))
                continue;
            name.remove(u'[').remove(u']').remove(u'`');
        }
        columns.insert(name.toLower(), part);
    }
    return columns;
}

QStringList lowerNames(Database& db, const QString& sql, const QVariantList& values = {})
{
    QStringList names;
    QSqlQuery q = db.exec(sql, values);
    while (q.next())
        names << q.value(0).toString().toLower();
    return names;
}

// Gives `db` every table, column, index and trigger of `reference` that it lacks.
void adopt(Database& db, Database& reference)
{
    const QStringList tables = lowerNames(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    QSqlQuery q = reference.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
    while (q.next()) {
        const QString table = q.value(0).toString();
        const QString sql = q.value(1).toString();
        if (!tables.contains(table.toLower())) {
            db.exec(sql);
            continue;
        }
        const QStringList present = lowerNames(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        const QHash<QString, QString> wanted = columnDefinitions(sql);
        QSqlQuery columns = reference.exec(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                                           {table});
        while (columns.next()) {
            const QString column = columns.value(0).toString().toLower();
            if (present.contains(column))
                continue;
            if (!wanted.contains(column))
                throw DbError(QStringLiteral("Die Spalte \"%1\" der Tabelle \"%2\" kann nicht ergänzt werden.")
                                  .arg(columns.value(0).toString(), table));
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdentifier(table), wanted.value(column)));
        }
    }
    const QStringList objects = lowerNames(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger', 'view')"));
    // Indexes before triggers and views, which may rely on them being there.
    QSqlQuery others = reference.exec(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type IN ('index', 'trigger', 'view') AND sql IS NOT NULL "
        "ORDER BY type <> 'index', rowid"));
    while (others.next()) {
        if (!objects.contains(others.value(0).toString().toLower()))
            db.exec(others.value(1).toString());
    }
}

// `<file>.v<version>.bak`, or with "-2", "-3" … when that exists: a copy is never replaced.
QString backupName(const QString& path, int version)
{
    const QString stem = path + QStringLiteral(".v") + QString::number(version);
    QString name = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + u'-' + QString::number(n) + QStringLiteral(".bak");
    return name;
}


}  // namespace

void CopyDatabaseFileInto(QFile& source, const QString& part, const QString& to,
                          const std::function<void(int)>& progress)
{
    const auto fail = [&](const QString& cause) {
        throw DbError(QStringLiteral("Die Sicherung \"%1\" kann nicht angelegt werden: %2")
                          .arg(QDir::toNativeSeparators(to), cause));
    };
    constexpr qint64 kChunk = 1 << 20;
    QFile copy(part);
    if (!source.isOpen() || !source.seek(0))
        fail(source.errorString());
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(copy.errorString());
    const qint64 size = source.size();
    const auto report = [&](int from, int span, qint64 done) {
        if (progress)
            progress(from + int(size > 0 ? done * span / size : span));
    };
    for (qint64 done = 0; done < size;) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() || copy.write(chunk) != chunk.size())
            fail(copy.errorString());
        done += chunk.size();
        report(0, 40, done);
    }
    if (!copy.flush() || ::fsync(copy.handle()) != 0)
        fail(QStringLiteral("Die Datei kann nicht auf den Datenträger geschrieben werden."));
    copy.close();
    if (!copy.open(QIODevice::ReadOnly) || !source.seek(0))
        fail(copy.errorString());
    if (copy.size() != size)
        fail(QStringLiteral("Die Kopie ist unvollständig."));
    for (qint64 done = 0; done < size;) {
        const QByteArray a = source.read(kChunk);
        const QByteArray b = copy.read(kChunk);
        if (a.isEmpty() || a != b)
            fail(QStringLiteral("Die Kopie stimmt nicht mit der Datenbank überein."));
        done += a.size();
        report(40, 40, done);
    }
}

void CopyDatabaseFileChecked(QFile& source, const QString& to, const std::function<void(int)>& progress)
{
    // Held for the whole copy: it is closed and opened again in between.
    OwnTempFile part(QFileInfo(to).absolutePath(), QFileInfo(to).fileName());
    if (!part.isValid())
        throw DbError(QStringLiteral("Die Sicherung \"%1\" kann nicht angelegt werden: %2")
                          .arg(QDir::toNativeSeparators(to), part.errorString()));
    CopyDatabaseFileInto(source, part.path(), to, progress);
    // A backup of a shared base serves every account of it, as its database does.
    TakeAccessOf(part.path(), source.fileName(), 07777);
    if (RenameIntoPlace(part, to, false) != 0)
        throw DbError(QStringLiteral("Die Sicherung \"%1\" kann nicht angelegt werden: %2")
                          .arg(QDir::toNativeSeparators(to), QStringLiteral("Sie kann nicht umbenannt werden.")));
}

int programSchemaVersion(DatabaseKind kind)
{
    return int(upgradeSteps(kind).size());
}

int storedSchemaVersion(const QString& path, DatabaseKind kind)
{
    Database db(path);
    requireOwnTables(db, kind);
    return userVersion(db);
}

QString newerSchemaText(const QString& path, int stored, int program)
{
    return QStringLiteral("Die Datenbank %1 hat die Version %2 und stammt von einer neueren Programmversion; "
                          "dieses Programm kennt nur Datenbanken bis zur Version %3. Bitte verwenden Sie die "
                          "neuere Programmversion.")
        .arg(QDir::toNativeSeparators(path))
        .arg(stored)
        .arg(program);
}

std::optional<SchemaUpgrade> upgradeDatabase(const QString& path, DatabaseKind kind,
                                             const std::function<void(int)>& progress, const QString& mainForPrint)
{
    checkDatabaseFile(path);
    const QString file = QFileInfo(path).absoluteFilePath();
    const int program = programSchemaVersion(kind);
    const auto checkVersion = [&](int stored) {
        if (stored > program)
            throw DbError(newerSchemaText(file, stored, program));
        return stored < program;
    };
    if (!checkVersion(storedSchemaVersion(file, kind)))
        return std::nullopt;

    // A folder of the program's own: a killed upgrade's is removed by the next
    // start on this machine, a running program's stays.
    const OwnTempFolder scratch(QStringLiteral("schema"));
    if (!scratch.isValid())
        throw DbError(QStringLiteral("Der Arbeitsordner für die Umstellung der Datenbank kann nicht angelegt werden: %1")
                          .arg(QDir::toNativeSeparators(scratch.path())));
    const QString referenceFile = QDir(scratch.path()).filePath(QStringLiteral("schema.mdb"));
    createDatabase(referenceFile, kind, mainForPrint);
    Database reference(referenceFile);

    Database db(file);
    // Opened before the write lock and closed only after it is given up:
    // closing a descriptor of the file drops every lock this process holds on
    // it, SQLite's too, and another program would write during the upgrade.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Datenbank %1 kann nicht gelesen werden: %2")
                          .arg(QDir::toNativeSeparators(file), source.errorString()));
    // The write lock keeps every other program from writing until the
    // upgrade is committed, so the copy is the file as it was.
    Transaction transaction(db, {}, Transaction::Lock::Immediate);
    const int stored = userVersion(db);
    if (!checkVersion(stored))
        return std::nullopt;
    SchemaUpgrade upgrade{stored, program, backupName(file, stored)};
    CopyDatabaseFileChecked(source, upgrade.backup, progress);
    try {
        adopt(db, reference);
        if (progress)
            progress(90);
        const QStringList& steps = upgradeSteps(kind);
        for (int version = stored; version < program; ++version) {
            for (const QString& statement : splitSqlScript(steps[version]))
                db.exec(statement);
        }
        // A pragma takes no bound value; the number is the program's own.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(program));
        transaction.commit();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Die Datenbank %1 kann nicht von Version %2 auf %3 umgestellt werden und bleibt "
                                     "unverändert (Sicherung: %4). Ursache: %5")
                          .arg(QDir::toNativeSeparators(file))
                          .arg(stored)
                          .arg(program)
                          .arg(QDir::toNativeSeparators(upgrade.backup), e.message()));
    }
    if (progress)
        progress(100);
    return upgrade;
}

}  // namespace zav::db
