#include "table.h"

#include "platform/db/database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::db {

namespace {

// Rows are read in blocks of this many consecutive rows of the row set; at most
// kMaxBlocks blocks stay in memory.
constexpr int kBlockSize = 64;
constexpr int kMaxBlocks = 16;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool isTextKind(FieldKind kind)
{
    return kind == FieldKind::String || kind == FieldKind::WideString || kind == FieldKind::Memo
           || kind == FieldKind::FixedChar;
}

// ---- raw SQLite reads: the row keys and row blocks are the hot path ----

sqlite3* handleOf(Database& db)
{
    const QVariant v = db.sql().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
    sqlite3* h = *static_cast<sqlite3* const*>(v.constData());
    if (!h)
        throw DbError(QStringLiteral("Die Datenbankverbindung ist nicht geöffnet."));
    return h;
}

[[noreturn]] void throwSqlite(sqlite3* h)
{
    throw DbError(QStringLiteral("Datenbankfehler: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* h, const QString& sql, bool persistent = false) : m_h(h)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(h, text.constData(), int(text.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                               &m_stmt, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throwSqlite(h);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : m_h(o.m_h), m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
    Statement& operator=(Statement&& o) noexcept
    {
        std::swap(m_h, o.m_h);
        std::swap(m_stmt, o.m_stmt);
        return *this;
    }

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    void bind(int i, const QVariant& v)
    {
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, i);
        } else {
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
    void bindAll(const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            bind(i + 1, values[i]);
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sqlite3_reset(m_stmt);
        throwSqlite(m_h);
    }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3* m_h = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};


// ---- values: stored form <-> the typed value routines see ----

QVariant readColumn(sqlite3_stmt* st, int col, FieldKind kind)
{
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL)
        return QVariant();
    auto text = [&] {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        return QString::fromUtf8(t, sqlite3_column_bytes(st, col));
    };
    switch (kind) {
    case FieldKind::String:
    case FieldKind::WideString:
    case FieldKind::FixedChar:
    case FieldKind::Memo:
        if (type == SQLITE_BLOB)  // bytes stored in a text column come back as bytes
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
        return text();
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        return qlonglong(sqlite3_column_int64(st, col));
    case FieldKind::SmallInt:
    case FieldKind::Word:
        return sqlite3_column_int(st, col);
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return sqlite3_column_double(st, col);
    case FieldKind::Boolean:
        return sqlite3_column_int64(st, col) != 0;
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        const QString t = text();
        if (t.size() == 10) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                return d;
        }
        QDateTime dt = QDateTime::fromString(t, kDateTimeFormat);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            return dt;
        return t;  // not a date: shown as stored rather than lost
    }
    case FieldKind::Blob:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    case FieldKind::Unknown:
        break;
    }
    switch (type) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, col);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    default:
        return text();
    }
}

[[noreturn]] void throwBadValue(const FieldInfo& f, const QVariant& v)
{
    throw DbError(QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld \"%2\".").arg(v.toString(), f.name));
}

double parseDouble(const FieldInfo& f, const QVariant& v)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        // The user's decimal separator first, then the point; a group separator is no decimal one.
        const QString t = v.toString().trimmed();
        QLocale locale;
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        double d = locale.toDouble(t, &ok);
        if (!ok) {
            QLocale c = QLocale::c();
            c.setNumberOptions(QLocale::RejectGroupSeparator);
            d = c.toDouble(t, &ok);
        }
        if (ok)
            return d;
    } else {
        const double d = v.toDouble(&ok);
        if (ok)
            return d;
    }
    throwBadValue(f, v);
}

// The value as value() will read it back; throws for text that does not convert.
QVariant typedValue(const FieldInfo& f, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    if (isTextKind(f.kind))  // raw bytes (scrambled settings) are kept as they are
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString());
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return QVariant();
    bool ok = true;
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        const qlonglong n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok)
                                                              : v.toLongLong(&ok);
        if (!ok)
            throwBadValue(f, v);
        return n;
    }
    case FieldKind::SmallInt:
    case FieldKind::Word: {
        const int n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
        if (!ok)
            throwBadValue(f, v);
        return n;
    }
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::Bcd:
        return parseDouble(f, v);
    case FieldKind::Boolean:
        return v.toBool();
    case FieldKind::Date:
    case FieldKind::Time:
    case FieldKind::DateTime: {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v;
        const QString t = v.toString().trimmed();
        for (const QString& format : {kDateFormat, QStringLiteral("dd.MM.yyyy"), QStringLiteral("d.M.yyyy")}) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                return d;
        }
        for (const QString& format : {kDateTimeFormat, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                                      QStringLiteral("dd.MM.yyyy HH:mm:ss"), QStringLiteral("dd.MM.yyyy HH:mm")}) {
            const QDateTime dt = QDateTime::fromString(t, format);
            if (dt.isValid())
                return dt;
        }
        throwBadValue(f, v);
    }
    case FieldKind::Blob:
    case FieldKind::Bytes:
    case FieldKind::VarBytes:
        return v.toByteArray();
    default:
        return v;
    }
}

// The fields a block holds, and where each one stands in a block's rows.
struct ColumnSet {
    std::vector<int> fields;
    std::vector<int> position;  // per field of the table, -1 when not read
};

// Consecutive rows of the row set, with the values of the columns of `columns`.
struct Block {
    std::shared_ptr<const ColumnSet> columns;
    QVector<QVariant> values;  // row by row
};

}  // namespace

FieldKind fieldKindOf(const QString& declaredType, bool autoIncrement)
{
    QString base = declaredType.trimmed().toUpper();
    const qsizetype paren = base.indexOf(u'(');
    if (paren >= 0)
        base = base.left(paren).trimmed();
    if (base == u"TEXT")
        return FieldKind::WideString;
    if (base == u"LONGTEXT")
        return FieldKind::Memo;
    if (base == u"INTEGER")
        return autoIncrement ? FieldKind::AutoInc : FieldKind::Integer;
    if (base == u"SMALLINT")
        return FieldKind::SmallInt;
    if (base == u"DOUBLE")
        return FieldKind::Float;
    if (base == u"CURRENCY")
        return FieldKind::Bcd;
    if (base == u"BOOLEAN")
        return FieldKind::Boolean;
    if (base == u"DATETIME")
        return FieldKind::DateTime;
    if (base == u"BLOB")
        return FieldKind::Blob;
    return FieldKind::Unknown;
}

struct Table::Impl {
    bool open = false;
    TableRef ref;
    QString fromSql;  // quoted table reference
    QVector<FieldInfo> fields;
    QHash<QString, int> fieldByName;  // as stored and lower-case
    QStringList quotedNames;

    Filter filter;
    bool filtered = false;
    QString sort;
    QString indexFieldNames;

    QVector<qint64> keys;
    int row = -1;
    bool eof = true;
    bool bof = true;

    State state = State::Inactive;
    QVector<QVariant> buffer;
    std::vector<bool> changed;

    // Rows are read on demand by block, with only the columns asked for so far.
    mutable QHash<int, Block> blocks;  // by block number: row / kBlockSize
    mutable std::shared_ptr<const ColumnSet> columns;
    mutable Statement blockStmt;  // reads a block with `columns`
    Statement keyStmt;            // reads the row keys
    QString keySql;

    void clearCache() const { blocks.clear(); }
    void forgetColumns()
    {
        blocks.clear();
        blockStmt = Statement();
        keyStmt = Statement();
        columns = std::make_shared<const ColumnSet>(ColumnSet{{}, std::vector<int>(fields.size(), -1)});
    }
};

Table::Table(Database& db, const QString& name, QObject* parent)
    : QObject(parent), m_db(db), m_name(name), d(new Impl)
{
}

Table::~Table()
{
    delete d;
}

void Table::setTableName(const QString& name)
{
    if (d->open)
        throw DbError(QStringLiteral("Der Tabellenname von \"%1\" kann nur bei geschlossener Tabelle geändert werden.")
                          .arg(m_name));
    m_name = name;
}

bool Table::isOpen() const
{
    return d->open;
}

const QVector<FieldInfo>& Table::fields() const
{
    return d->fields;
}

int Table::fieldIndex(const QString& name) const
{
    auto it = d->fieldByName.constFind(name);
    if (it == d->fieldByName.constEnd())
        it = d->fieldByName.constFind(name.toLower());
    return it == d->fieldByName.constEnd() ? -1 : *it;
}

const FieldInfo& Table::field(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("Das Feld \"%1\" gibt es in der Tabelle \"%2\" nicht.").arg(name, m_name));
    return d->fields[i];
}

namespace {

// Reads the columns of a table with their declared types; throws for a missing table.
QVector<FieldInfo> readFields(Database& db, const TableRef& ref, const QString& name)
{
    const QString schema = ref.schema.isEmpty() ? QStringLiteral("main") : ref.schema;
    QSqlQuery q = db.exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?, ?)"), {ref.table, schema});
    QVector<FieldInfo> fields;
    int keyColumns = 0;
    while (q.next()) {
        FieldInfo f;
        f.name = q.value(0).toString();
        f.declaredType = q.value(1).toString();
        f.primaryKey = q.value(2).toInt() > 0;
        keyColumns += f.primaryKey ? 1 : 0;
        fields << f;
    }
    if (fields.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(name));
    // Only a lone INTEGER PRIMARY KEY can be AUTOINCREMENT; the table's SQL says whether it is.
    bool autoIncrement = false;
    if (keyColumns == 1) {
        QSqlQuery m = db.exec(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                                             "COLLATE NOCASE")
                                  .arg(quoteIdentifier(schema)),
                              {ref.table});
        autoIncrement = m.next() && m.value(0).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    static const QRegularExpression size(QStringLiteral("^\\s*\\w+\\s*\\(\\s*(\\d+)\\s*\\)"));
    for (FieldInfo& f : fields) {
        f.kind = fieldKindOf(f.declaredType, autoIncrement && f.primaryKey
                                                 && f.declaredType.compare(u"INTEGER", Qt::CaseInsensitive) == 0);
        if (isTextKind(f.kind)) {
            const auto m = size.match(f.declaredType);
            if (m.hasMatch())
                f.size = m.captured(1).toInt();
        }
    }
    return fields;
}

}  // namespace

void Table::open()
{
    if (d->open)
        return;
    d->ref = TableRef::parse(m_name);
    if (!d->ref.schema.isEmpty())
        m_db.attach(d->ref.schema);
    d->fields = readFields(m_db, d->ref, m_name);
    d->fromSql = d->ref.sql();
    d->fieldByName.clear();
    d->quotedNames.clear();
    for (int i = 0; i < d->fields.size(); ++i) {
        d->fieldByName.insert(d->fields[i].name, i);
        d->fieldByName.insert(d->fields[i].name.toLower(), i);
        d->quotedNames << quoteIdentifier(d->fields[i].name);
    }
    d->forgetColumns();
    d->open = true;
    std::optional<DbError> filterError;
    try {
        try {
            loadKeys();
        } catch (const DbError& e) {
            // A filter that cannot be applied leaves the table open, unfiltered.
            if (!d->filtered)
                throw;
            filterError = e;
            d->filtered = false;
            loadKeys();
        }
    } catch (...) {
        d->open = false;
        d->keys.clear();
        d->forgetColumns();
        throw;
    }
    d->state = State::Browse;
    d->row = d->keys.isEmpty() ? -1 : 0;
    emit stateChanged(d->state);
    resetRows(d->row);
    if (filterError)
        throw *filterError;
}

void Table::close()
{
    if (!d->open)
        return;
    d->open = false;
    d->state = State::Inactive;
    d->buffer.clear();
    d->changed.clear();
    d->keys.clear();
    d->row = -1;
    d->eof = d->bof = true;
    d->sort.clear();
    d->forgetColumns();
    emit stateChanged(d->state);
    resetRows(-1);
}

void Table::reopen()
{
    close();
    open();
}

void Table::setFilter(const Filter& filter)
{
    if (d->open && d->filtered) {
        checkBrowseMode();
        d->filter = filter;
        requery(false);
    } else {
        d->filter = filter;
    }
}

Filter Table::filter() const
{
    return d->filter;
}

void Table::setFiltered(bool on)
{
    if (on == d->filtered)
        return;
    if (!d->open) {
        d->filtered = on;
        return;
    }
    checkBrowseMode();
    d->filtered = on;
    requery(false);
}

bool Table::isFiltered() const
{
    return d->filtered;
}

void Table::setSort(const QString& columns)
{
    if (d->open) {
        orderSql(columns);  // checks the names before anything changes
        checkBrowseMode();
        d->sort = columns;
        requery(true);
    } else {
        d->sort = columns;
    }
}

QString Table::sort() const
{
    return d->sort;
}

void Table::setIndexFieldNames(const QString& columns)
{
    if (d->open) {
        orderSql(columns);
        checkBrowseMode();
        d->indexFieldNames = columns;
        if (d->sort.isEmpty())
            requery(true);
    } else {
        d->indexFieldNames = columns;
    }
}

int Table::recordCount() const
{
    requireOpen();
    return int(d->keys.size());
}

int Table::recNo() const
{
    return d->open ? d->row : -1;
}

bool Table::eof() const
{
    return !d->open || d->eof;
}

bool Table::bof() const
{
    return !d->open || d->bof;
}

void Table::first()
{
    requireOpen();
    checkBrowseMode();
    moveToRow(d->keys.isEmpty() ? -1 : 0);
}

void Table::last()
{
    requireOpen();
    checkBrowseMode();
    moveToRow(int(d->keys.size()) - 1);
}

void Table::next()
{
    requireOpen();
    checkBrowseMode();
    if (d->row + 1 < d->keys.size()) {
        moveToRow(d->row + 1);
    } else {
        d->eof = true;
    }
}

void Table::prior()
{
    requireOpen();
    checkBrowseMode();
    if (d->row > 0) {
        moveToRow(d->row - 1);
    } else {
        d->bof = true;
    }
}

void Table::moveTo(int row)
{
    requireOpen();
    if (d->keys.isEmpty())
        return;
    row = std::clamp(row, 0, int(d->keys.size()) - 1);
    if (row == d->row && d->state == State::Browse)
        return;
    checkBrowseMode();
    moveToRow(row);
}

bool Table::locate(const QString& column, const QVariant& value, bool ignoreCase)
{
    requireOpen();
    checkBrowseMode();
    const FieldInfo& f = field(column);
    const QVariant typed = typedValue(f, value);
    const bool text = isTextKind(f.kind) && !typed.isNull();
    const Filter condition = ignoreCase && text ? Filter::like(f.name, typed.toString(), Filter::Match::Whole)
                                                : Filter::eq(f.name, typed);
    QVariantList values;
    const QString where = condition.toSql([this](const QString& c) { return quotedColumn(c); }, values);
    ensureAttached();
    // Text columns compare ignoring case; a case-sensitive locate keeps the exact matches.
    const bool exact = text && !ignoreCase;
    Statement st(handleOf(m_db), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
                                     .arg(quotedColumn(f.name), d->fromSql, where));
    st.bindAll(values);
    QSet<qint64> hits;
    const QString wanted = typed.toString();
    while (st.step()) {
        if (exact && readColumn(st.get(), 1, f.kind).toString() != wanted)
            continue;
        hits.insert(sqlite3_column_int64(st.get(), 0));
    }
    if (hits.isEmpty())
        return false;
    for (int i = 0; i < d->keys.size(); ++i) {
        if (hits.contains(d->keys[i])) {
            moveToRow(i);
            return true;
        }
    }
    return false;
}

QVariant Table::value(const QString& column) const
{
    requireOpen();
    const int i = fieldIndex(column);
    if (i < 0)
        field(column);  // throws
    return value(i);
}

QVariant Table::value(int fieldIndex) const
{
    requireOpen();
    if (fieldIndex < 0 || fieldIndex >= d->fields.size())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat kein Feld Nummer %2.").arg(m_name).arg(fieldIndex));
    if (d->state == State::Edit || d->state == State::Insert)
        return d->buffer[fieldIndex];
    if (d->row < 0)
        return QVariant();
    return cachedValue(d->row, fieldIndex);
}

QVariant Table::valueAt(int row, int fieldIndex) const
{
    requireOpen();
    if (row < 0 || row >= d->keys.size() || fieldIndex < 0 || fieldIndex >= d->fields.size())
        return QVariant();
    if (row == d->row && d->state == State::Edit)
        return d->buffer[fieldIndex];
    return cachedValue(row, fieldIndex);
}

Table::State Table::state() const
{
    return d->state;
}

void Table::edit()
{
    requireOpen();
    if (d->state != State::Browse)
        return;
    // As the original's table components: editing an empty table appends a row.
    if (d->keys.isEmpty()) {
        append();
        return;
    }
    d->buffer = readRow(d->keys[d->row]);
    d->changed.assign(d->fields.size(), false);
    d->state = State::Edit;
    emit stateChanged(d->state);
}

void Table::append()
{
    requireOpen();
    checkBrowseMode();
    d->buffer = QVector<QVariant>(d->fields.size());
    d->changed.assign(d->fields.size(), false);
    d->state = State::Insert;
    emit stateChanged(d->state);
}

void Table::setValue(const QString& column, const QVariant& value)
{
    requireOpen();
    const int i = fieldIndex(column);
    if (i < 0)
        field(column);  // throws
    setValue(i, value);
}

void Table::setValue(int fieldIndex, const QVariant& value)
{
    requireOpen();
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist nicht im Bearbeitungs- oder Einfügemodus.").arg(m_name));
    if (fieldIndex < 0 || fieldIndex >= d->fields.size())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat kein Feld Nummer %2.").arg(m_name).arg(fieldIndex));
    d->buffer[fieldIndex] = typedValue(d->fields[fieldIndex], value);
    d->changed[fieldIndex] = true;
}

bool Table::isModified() const
{
    return std::find(d->changed.begin(), d->changed.end(), true) != d->changed.end();
}

void Table::post()
{
    requireOpen();
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist nicht im Bearbeitungs- oder Einfügemodus.").arg(m_name));
    emit updatingRecord();
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < d->fields.size(); ++i) {
        if (d->changed[i]) {
            columns << d->quotedNames[i];
            values << d->buffer[i];
        }
    }
    if (d->state == State::Edit) {
        const qint64 key = d->keys[d->row];
        if (!columns.isEmpty()) {
            QStringList assignments;
            for (const QString& c : columns)
                assignments << c + QStringLiteral(" = ?");
            values << key;
            const QSqlQuery q = m_db.exec(
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(d->fromSql, assignments.join(u", ")), values);
            if (q.numRowsAffected() == 0)
                throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
            d->blocks.remove(d->row / kBlockSize);
        }
        d->buffer.clear();
        d->changed.clear();
        d->state = State::Browse;
        emit stateChanged(d->state);
        if (!columns.isEmpty())
            emit rowChanged(d->row);
        return;
    }
    QString sql;
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d->fromSql);
    } else {
        QStringList marks;
        marks.fill(QStringLiteral("?"), columns.size());
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(d->fromSql, columns.join(u", "), marks.join(u", "));
    }
    QSqlQuery q = m_db.exec(sql, values);
    const qint64 key = q.lastInsertId().toLongLong();
    // The new row stays in the row set, at its end, until the next requery.
    d->keys.append(key);
    d->blocks.remove((int(d->keys.size()) - 1) / kBlockSize);
    d->buffer.clear();
    d->changed.clear();
    d->state = State::Browse;
    d->row = int(d->keys.size()) - 1;
    emit stateChanged(d->state);
    resetRows(d->row);
}

void Table::cancel()
{
    if (!d->open || d->state == State::Browse)
        return;
    const bool inserting = d->state == State::Insert;
    d->buffer.clear();
    d->changed.clear();
    d->state = State::Browse;
    emit stateChanged(d->state);
    if (inserting)
        emit currentRowChanged(d->row);
    else
        emit rowChanged(d->row);
}

void Table::remove()
{
    requireOpen();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (d->row < 0)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist leer.").arg(m_name));
    const qint64 key = d->keys[d->row];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(d->fromSql), {key});
    d->keys.removeAt(d->row);
    d->clearCache();  // the rows after it moved up
    resetRows(std::min(d->row, int(d->keys.size()) - 1));
}

qint64 Table::currentKey() const
{
    if (!d->open || d->row < 0)
        return 0;
    return d->keys[d->row];
}

// ---- private ----

void Table::requireOpen() const
{
    if (!d->open)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist nicht geöffnet.").arg(m_name));
}

void Table::ensureAttached() const
{
    if (!d->ref.schema.isEmpty())
        m_db.attach(d->ref.schema);
}

QString Table::quotedColumn(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        field(name);  // throws
    return d->quotedNames[i];
}

// A modified row is posted, an unmodified one cancelled, as before every move.
void Table::checkBrowseMode()
{
    emit updatingRecord();
    if (d->state == State::Edit || d->state == State::Insert) {
        if (isModified())
            post();
        else
            cancel();
    }
}

void Table::moveToRow(int row)
{
    const bool changed = row != d->row;
    d->row = row;
    d->eof = d->bof = d->keys.isEmpty();
    if (changed)
        emit currentRowChanged(row);
}

// The row set is new: the current row is set before anyone hears of it.
void Table::resetRows(int row)
{
    d->row = row;
    d->eof = d->bof = d->keys.isEmpty();
    emit rowsReset();
    emit currentRowChanged(row);
}

QString Table::orderSql(const QString& columns) const
{
    QStringList parts;
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    for (QString item : columns.split(separator, Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        QString direction;
        for (const QString& dir : {QStringLiteral(" DESC"), QStringLiteral(" ASC")}) {
            if (item.endsWith(dir, Qt::CaseInsensitive)) {
                direction = dir;
                item = item.left(item.size() - dir.size()).trimmed();
                break;
            }
        }
        parts << quotedColumn(item) + direction;
    }
    return parts.join(u", ");
}

void Table::loadKeys()
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid FROM ") + d->fromSql;
    if (d->filtered && !d->filter.isEmpty()) {
        sql += QStringLiteral(" WHERE ")
               + d->filter.toSql([this](const QString& c) { return quotedColumn(c); }, values);
    }
    QString order = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    sql += QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QStringLiteral("rowid") : order + QStringLiteral(", rowid"));
    ensureAttached();
    sqlite3* h = handleOf(m_db);
    // One read transaction for the keys and the first rows: SQLite locks and checks the file once.
    const bool ownTransaction = sqlite3_get_autocommit(h) != 0;
    if (ownTransaction && sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throwSqlite(h);
    struct EndRead {
        sqlite3* h;
        bool own;
        ~EndRead()
        {
            if (own && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } endRead{h, ownTransaction};
    // A filter set again with other values reads through the statement prepared for the last one.
    if (!d->keyStmt || sql != d->keySql) {
        d->keyStmt = Statement();
        d->keyStmt = Statement(h, sql, true);
        d->keySql = sql;
    }
    Statement& st = d->keyStmt;
    QVector<qint64> keys;
    keys.reserve(d->keys.size());
    try {
        st.bindAll(values);
        while (st.step())
            keys.append(sqlite3_column_int64(st.get(), 0));
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    d->keys = std::move(keys);
    d->clearCache();
    if (!d->keys.isEmpty() && !d->columns->fields.empty())
        fetchBlock(0);
}

// Reads the row set again; stands on the first row, or keeps the current row's key when asked.
void Table::requery(bool keepCurrent)
{
    const qint64 current = currentKey();
    try {
        loadKeys();
    } catch (const DbError&) {
        if (!d->filtered)
            throw;
        d->filtered = false;
        loadKeys();
        resetRows(d->keys.isEmpty() ? -1 : 0);
        throw;
    }
    int row = d->keys.isEmpty() ? -1 : 0;
    if (keepCurrent && current != 0) {
        const qsizetype i = d->keys.indexOf(current);
        if (i >= 0)
            row = int(i);
    }
    resetRows(row);
}

QVector<QVariant> Table::readRow(qint64 key) const
{
    ensureAttached();
    Statement st(handleOf(m_db),
                 QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(d->quotedNames.join(u", "), d->fromSql));
    st.bind(1, key);
    QVector<QVariant> values(d->fields.size());
    if (!st.step())
        throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
    for (int i = 0; i < d->fields.size(); ++i)
        values[i] = readColumn(st.get(), i, d->fields[i].kind);
    return values;
}

QVariant Table::cachedValue(int row, int fieldIndex) const
{
    const int number = row / kBlockSize;
    auto it = d->blocks.constFind(number);
    if (it == d->blocks.constEnd() || it->columns->position[fieldIndex] < 0) {
        if (d->columns->position[fieldIndex] < 0) {
            ColumnSet grown = *d->columns;
            grown.position[fieldIndex] = int(grown.fields.size());
            grown.fields.push_back(fieldIndex);
            d->columns = std::make_shared<const ColumnSet>(std::move(grown));
            d->blockStmt = Statement();
        }
        fetchBlock(number);
        it = d->blocks.constFind(number);
    }
    const int width = int(it->columns->fields.size());
    return it->values[(row % kBlockSize) * width + it->columns->position[fieldIndex]];
}

// Reads one block of rows with every column asked for so far.
void Table::fetchBlock(int number) const
{
    const std::vector<int>& columns = d->columns->fields;
    ensureAttached();
    if (!d->blockStmt) {
        QStringList names;
        for (int i : columns)
            names << d->quotedNames[i];
        QStringList marks;
        marks.fill(QStringLiteral("?"), kBlockSize);
        d->blockStmt = Statement(handleOf(m_db),
                                 QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                                     .arg(names.join(u", "), d->fromSql, marks.join(u", ")),
                                 true);
    }
    const int start = number * kBlockSize;
    const int count = std::min(kBlockSize, int(d->keys.size()) - start);
    const qint64* keys = d->keys.constData() + start;
    sqlite3_stmt* st = d->blockStmt.get();
    for (int i = 0; i < kBlockSize; ++i)
        sqlite3_bind_int64(st, i + 1, keys[std::min(i, count - 1)]);

    // A row deleted behind the table's back stays empty rather than being read again and again.
    Block block{d->columns, QVector<QVariant>(count * int(columns.size()))};
    const int width = int(columns.size());
    try {
        while (d->blockStmt.step()) {
            const qint64 key = sqlite3_column_int64(st, 0);
            const int offset = int(std::find(keys, keys + count, key) - keys);
            if (offset == count)
                continue;
            QVariant* values = block.values.data() + offset * width;
            for (int c = 0; c < width; ++c)
                values[c] = readColumn(st, c + 1, d->fields[columns[c]].kind);
        }
    } catch (...) {
        d->blockStmt.reset();
        throw;
    }
    d->blockStmt.reset();
    if (d->blocks.size() >= kMaxBlocks)
        d->blocks.clear();
    d->blocks.insert(number, std::move(block));
}

}  // namespace zav::db
