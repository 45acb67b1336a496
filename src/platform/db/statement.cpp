/*
 * Wraps SQLite's C API for prepared statements: it finds the raw handle under a Qt connection,
 * then prepares, binds, steps and reads columns, and turns SQLite failures into DbError. Preparing
 * and stepping share one recovery. When a call fails with SQLITE_CANTOPEN outside a transaction
 * and LeaveWal finds a file in WAL mode, it sets the file back and the call runs once more. A
 * Statement finalizes its sqlite3_stmt on destruction, and moves pass it on so that each one is
 * finalized once.
 */
#include "statement.h"

#include "platform/db/database.h"
#include "platform/db/rowreader.h"
#include "platform/db/sqlitehandle.h"

#include <QSqlDriver>

#include <utility>

namespace zav::db {

sqlite3* handleOf(Database& db)
{
    // Qt's SQLite driver hands out its connection as a QVariant typed "sqlite3*"; any other type
    // name means no such handle, and the pointer itself is read from the variant's storage.
    const QVariant v = db.sql().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
    sqlite3* h = *static_cast<sqlite3* const*>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
    return h;
}

void throwSqlite(sqlite3* h)
{
    // The low byte of an extended error code is its primary code, so every CANTOPEN variant is
    // tested for the WAL refusal first.
    if ((sqlite3_errcode(h) & 0xFF) == SQLITE_CANTOPEN)
        if (const std::optional<QString> text = walRefusalText(h))
            throw DbError(*text);
    throw DbError(QStringLiteral("Datenbankfehler: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

namespace {

// After a statement of `h` failed with SQLite's `code`: true when it met a
// file in WAL mode outside a transaction and has set it back. Inside one the
// file is refused (throwSqlite).
bool metWal(sqlite3* h, int code)
{
    // A nonzero autocommit means no transaction is open on `h`, the only state in which LeaveWal
    // may run; otherwise the error falls through to throwSqlite.
    return (code & 0xFF) == SQLITE_CANTOPEN && sqlite3_get_autocommit(h) != 0 && LeaveWal(h);
}

}  // namespace

Statement::Statement(sqlite3* h, const QString& sql, bool persistent) : m_h(h)
{
    const QByteArray text = sql.toUtf8();
    const auto prepare = [&] {
        return sqlite3_prepare_v3(h, text.constData(), int(text.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                  &m_stmt, nullptr);
    };
    int rc = prepare();
    // Reading the schema met a file switched to WAL since: set back, then again.
    if (rc != SQLITE_OK && metWal(h, rc)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        rc = prepare();
    }
    // m_stmt is null after a failed prepare, so the destructor's sqlite3_finalize is a harmless
    // no-op on it.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwSqlite(h);
    }
}

Statement::Statement(Database& db, const QString& sql, bool persistent)
    : Statement(handleOf(db), sql, persistent)
{
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement&& o) noexcept : m_h(o.m_h), m_stmt(o.m_stmt)
{
    o.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    // Swapping hands this object's old statement to `o`, whose destructor finalizes it.
    std::swap(m_h, o.m_h);
    std::swap(m_stmt, o.m_stmt);
    return *this;
}

void Statement::bind(int i, const QVariant& v)
{
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, i);
    } else {
        // Bool, Char and the other integer kinds bind as 64-bit integers (true binds 1); types not
        // listed, such as QString or QDate, bind as the UTF-8 text of toString().
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
            rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since `b` and `t` end with their case.
            rc = sqlite3_bind_blob64(m_stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throwSqlite(m_h);
}

void Statement::bindColumn(int i, const Statement& row, int col)
{
    // Passes the stored value with its SQLite type unchanged, without a round trip through
    // QVariant; `row` must stand on a row.
    if (sqlite3_bind_value(m_stmt, i, sqlite3_column_value(row.m_stmt, col)) != SQLITE_OK)
        throwSqlite(m_h);
}

void Statement::bindAll(const QVariantList& values)
{
    // SQLite numbers parameters from 1, so values[0] binds parameter 1.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset lets the retry start the statement from its beginning.
    sqlite3_reset(m_stmt);
    // A file switched to WAL since, met as the read began: set back, then again.
    if (metWal(m_h, rc)) {
        rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sqlite3_reset(m_stmt);
    }
    throwSqlite(m_h);
}

void Statement::reset()
{
    // sqlite3_reset keeps bindings; clearing them sets every parameter back to NULL so a reuse
    // inherits no old values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::column(const char* name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int col = 0; col < count; ++col) {
        const char* own = sqlite3_column_name(m_stmt, col);
        // The first column whose name matches without regard to case wins; a column without a name
        // is skipped.
        if (own && sqlite3_stricmp(own, name) == 0)
            return col;
    }
    throwMissingColumn(QString::fromUtf8(name), QString::fromUtf8(sqlite3_sql(m_stmt)));
}

Statement::Type Statement::type(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Float;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

qint64 Statement::int64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double Statement::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString Statement::text(int col) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    // The byte count keeps the length exact even when the text holds NUL bytes.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, col));
}

QString Statement::text16(int col) const
{
    const auto* chars = static_cast<const QChar*>(sqlite3_column_text16(m_stmt, col));
    // sqlite3_column_bytes16 counts bytes, two per UTF-16 unit, so 10 bytes give 5 QChars; NULL
    // gives a null QString.
    return chars ? QString(chars, sqlite3_column_bytes16(m_stmt, col) / 2) : QString();
}

}  // namespace zav::db
