#include "table.h"

#include "platform/db/database.h"
#include "platform/db/rowcache.h"
#include "platform/db/statement.h"
#include "platform/db/unicodelike.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace zav::db {

struct Table::Impl {
    explicit Impl(Database& db) : rows(db), watches(db.keyWatches()) {}

    bool open = false;
    TableRef ref;
    QString fromSql;  // quoted table reference
    QVector<FieldInfo> fields;
    QHash<QString, int> fieldByName;  // as stored and lower-case
    QStringList quotedNames;
    QString rowidAlias;  // the quoted column that is the rowid by another name, if any

    Filter filter;
    bool filtered = false;
    QString sort;
    QString indexFieldNames;

    RowCache rows;  // the row keys, and the rows read on demand
    // Reads one whole row by its key for edit(): prepared once per open, since
    // the column list of a wide table costs more to parse than to run.
    Statement rowStmt;
    Statement stampStmt;  // the database's data_version
    // The last writes of post(), most recent first: a wide row posted again
    // (a report per import, then its fee and defaults) is not parsed again.
    std::vector<std::pair<QString, Statement>> posts;
    // What the keys were read with, to narrow them when a prefix grows; not
    // known for keys read inside a transaction, which may yet be rolled back.
    bool keysKnown = false;
    Filter keysFilter;     // empty: unfiltered
    QString keysOrder;
    DataStamp keysStamp;
    // Every key of the table as last read whole, kept over close() and filters.
    std::shared_ptr<KeyWatches> watches;
    KeyWatch watch;
    int row = -1;
    bool eof = true;
    bool bof = true;

    State state = State::Inactive;
    QVector<QVariant> buffer;
    std::vector<bool> changed;
    bool refuseLongText = false;

    const QVector<qint64>& keys() const { return rows.keys(); }
};

Table::Table(Database& db, const QString& name, QObject* parent)
    : QObject(parent), m_db(db), m_name(name), d(new Impl(db))
{
}

Table::~Table()
{
    d->watches->remove(&d->watch);
    delete d;
}

void Table::setTableName(const QString& name)
{
    if (d->open)
        throw DbError(QStringLiteral("Der Tabellenname von \"%1\" kann nur bei geschlossener Tabelle geändert werden.")
                          .arg(m_name));
    m_name = name;
    d->watch.armed = false;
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

// The index of the column that is the rowid by another name, -1 for none: a
// lone INTEGER PRIMARY KEY, unless SQLite keeps an index of its own for it (as
// for "INTEGER PRIMARY KEY DESC", which is an ordinary column).
int rowidAliasOf(Database& db, const TableRef& ref, const QVector<FieldInfo>& fields)
{
    int key = -1;
    for (int i = 0; i < fields.size(); ++i) {
        if (!fields[i].primaryKey)
            continue;
        if (key >= 0)
            return -1;
        key = i;
    }
    if (key < 0 || fields[key].declaredType.compare(u"INTEGER", Qt::CaseInsensitive) != 0)
        return -1;
    const QString schema = ref.schema.isEmpty() ? QStringLiteral("main") : ref.schema;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT 1 FROM pragma_index_list(?, ?) WHERE origin = 'pk'"), {ref.table, schema});
    return q.next() ? -1 : key;
}

}  // namespace

void Table::open()
{
    openWithFields(true);
}

void Table::openWithFields(bool readColumns)
{
    if (d->open)
        return;
    d->ref = TableRef::parse(m_name);
    if (!d->ref.schema.isEmpty())
        m_db.attach(d->ref.schema);
    if (readColumns) {
        d->fields = readFields(m_db, d->ref, m_name);
        d->fieldByName.clear();
        d->quotedNames.clear();
        for (int i = 0; i < d->fields.size(); ++i) {
            d->fieldByName.insert(d->fields[i].name, i);
            d->fieldByName.insert(d->fields[i].name.toLower(), i);
            d->quotedNames << quoteIdentifier(d->fields[i].name);
        }
        const int alias = rowidAliasOf(m_db, d->ref, d->fields);
        d->rowidAlias = alias < 0 ? QString() : d->quotedNames[alias];
    }
    d->fromSql = d->ref.sql();
    QVector<FieldKind> kinds;
    for (const FieldInfo& f : d->fields)
        kinds << f.kind;
    d->rows.setTable(d->ref.schema, d->fromSql, d->quotedNames, std::move(kinds));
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
        d->rows.clear();
        throw;
    }
    d->state = State::Browse;
    d->row = d->keys().isEmpty() ? -1 : 0;
    emit stateChanged(d->state);
    resetRows(d->row);
    if (filterError)
        throw *filterError;
}

void Table::prefetch(const QStringList& columns)
{
    if (!d->open)
        return;
    QVector<int> fields;
    for (const QString& column : columns)
        fields << fieldIndex(column);
    d->rows.addColumns(fields);
}

void Table::readWholeRows()
{
    d->rows.readAllColumns();
}

void Table::close()
{
    if (!d->open)
        return;
    d->open = false;
    d->keysKnown = false;
    d->state = State::Inactive;
    d->buffer.clear();
    d->changed.clear();
    d->rows.clear();
    d->rowStmt = Statement();
    d->stampStmt = Statement();
    d->posts.clear();
    d->row = -1;
    d->eof = d->bof = true;
    d->sort.clear();
    emit stateChanged(d->state);
    resetRows(-1);
}

void Table::reopen()
{
    close();
    open();
}

void Table::refresh()
{
    const bool wasOpen = d->open;
    close();
    openWithFields(!wasOpen);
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
    return int(d->keys().size());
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
    moveToRow(d->keys().isEmpty() ? -1 : 0);
}

void Table::last()
{
    requireOpen();
    checkBrowseMode();
    moveToRow(int(d->keys().size()) - 1);
}

void Table::next()
{
    requireOpen();
    checkBrowseMode();
    if (d->row + 1 < d->keys().size()) {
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
    if (d->keys().isEmpty())
        return;
    row = std::clamp(row, 0, int(d->keys().size()) - 1);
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
    for (int i = 0; i < d->keys().size(); ++i) {
        if (hits.contains(d->keys()[i])) {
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
    return d->rows.value(d->row, fieldIndex);
}

QVariant Table::valueAt(int row, int fieldIndex) const
{
    requireOpen();
    if (row < 0 || row >= d->keys().size() || fieldIndex < 0 || fieldIndex >= d->fields.size())
        return QVariant();
    if (row == d->row && d->state == State::Edit)
        return d->buffer[fieldIndex];
    return d->rows.value(row, fieldIndex);
}

void Table::forEachRow(const QStringList& columns,
                       const std::function<void(int row, const QVector<QVariant>& values)>& visit) const
{
    requireOpen();
    QVector<int> fields;
    QStringList names;
    for (const QString& column : columns) {
        fields << fieldIndex(field(column).name);
        names << quotedColumn(column);
    }
    const QVector<qint64>& keys = d->keys();
    QHash<qint64, int> position;
    position.reserve(keys.size());
    for (int row = 0; row < keys.size(); ++row)
        position.insert(keys[row], row);
    std::vector<bool> seen(size_t(keys.size()), false);

    // The rows in the table's own order: sorting them in SQL would spill
    // whole rows to a temporary file.
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(u", "), d->fromSql);
    if (d->filtered && !d->filter.isEmpty())
        sql += QStringLiteral(" WHERE ")
               + d->filter.toSql([this](const QString& c) { return quotedColumn(c); }, values);
    ensureAttached();
    Statement st(handleOf(m_db), sql);
    st.bindAll(values);
    QVector<QVariant> row(fields.size());
    while (st.step()) {
        const int at = position.value(sqlite3_column_int64(st.get(), 0), -1);
        if (at < 0 || (at == d->row && d->state == State::Edit))
            continue;  // not listed (added since the list was read), or taken from the edit buffer below
        for (int i = 0; i < fields.size(); ++i)
            row[i] = readColumn(st.get(), i + 1, d->fields[fields[i]].kind);
        seen[size_t(at)] = true;
        visit(at, row);
    }
    // Rows the scan did not meet (changed or deleted since the list was read, the one being edited).
    for (int at = 0; at < keys.size(); ++at) {
        if (seen[size_t(at)])
            continue;
        for (int i = 0; i < fields.size(); ++i)
            row[i] = valueAt(at, fields[i]);
        visit(at, row);
    }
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
    if (d->keys().isEmpty()) {
        append();
        return;
    }
    d->buffer = readRow(d->keys()[d->row]);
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
    if (d->refuseLongText)
        requireTextFits(d->fields[fieldIndex], value);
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
        const qint64 key = d->keys()[d->row];
        if (!columns.isEmpty()) {
            QStringList assignments;
            for (const QString& c : columns)
                assignments << c + QStringLiteral(" = ?");
            values << key;
            runPost(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(d->fromSql, assignments.join(u", ")),
                    values);
            if (sqlite3_changes(handleOf(m_db)) == 0)
                throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
            d->rows.forgetRow(d->row);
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
    runPost(sql, values);
    const qint64 key = sqlite3_last_insert_rowid(handleOf(m_db));
    // The new row stays in the row set, at its end, until the next requery.
    d->rows.appendKey(key);
    d->buffer.clear();
    d->changed.clear();
    d->state = State::Browse;
    d->row = int(d->keys().size()) - 1;
    emit stateChanged(d->state);
    resetRows(d->row);
}

void Table::runPost(const QString& sql, const QVariantList& values)
{
    constexpr size_t kKept = 4;
    ensureAttached();
    auto& posts = d->posts;
    auto it = std::find_if(posts.begin(), posts.end(), [&](const auto& p) { return p.first == sql; });
    if (it == posts.end()) {
        if (posts.size() == kKept)
            posts.pop_back();
        posts.emplace_back(sql, Statement(handleOf(m_db), sql, true));
        it = posts.end() - 1;
    }
    std::rotate(posts.begin(), it, it + 1);
    m_db.run(posts.front().second, values);
}

namespace {

// Sets `values` on the row being edited or appended and posts it; a failure
// cancels the edit and is thrown on.
void setAndPost(Table& table, const Table::Values& values)
{
    try {
        for (const auto& [column, value] : values)
            table.setValue(column, value);
        table.post();
    } catch (...) {
        table.cancel();
        throw;
    }
}

}  // namespace

void Table::setRefuseLongText(bool on)
{
    d->refuseLongText = on;
}

bool Table::refusesLongText() const
{
    return d->refuseLongText;
}

void Table::requireTextsFit(const Values& values) const
{
    for (const auto& [column, value] : values)
        requireTextFits(field(column), value);
}

void Table::appendRecord(const Values& values)
{
    append();
    setAndPost(*this, values);
}

void Table::editRecord(const Values& values)
{
    edit();
    setAndPost(*this, values);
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
    const qint64 key = d->keys()[d->row];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(d->fromSql), {key});
    d->rows.removeRow(d->row);
    resetRows(std::min(d->row, int(d->keys().size()) - 1));
}

QString Table::keyQuery(const Filter& filter, QVariantList& values) const
{
    requireOpen();
    return keySql(&filter, values);
}

QString Table::schemaName() const
{
    return TableRef::parse(m_name).schema;
}

void Table::setFilterWithKeys(const Filter& filter, QVector<qint64> keys, const DataStamp& readAt)
{
    requireOpen();
    checkBrowseMode();
    d->filter = filter;
    d->filtered = true;
    d->rows.setKeys(std::move(keys));
    // The stamp of the read, not of now: a commit of another workstation
    // since the read began (the keys may miss it) makes the next letter read again.
    d->keysKnown = !readAt.inTransaction && !dataStamp().inTransaction;
    d->keysFilter = filter;
    d->keysOrder = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    d->keysStamp = readAt;
    resetRows(d->keys().isEmpty() ? -1 : 0);
}

qint64 Table::currentKey() const
{
    if (!d->open || d->row < 0)
        return 0;
    return d->keys()[d->row];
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
    d->eof = d->bof = d->keys().isEmpty();
    if (changed)
        emit currentRowChanged(row);
}

// The row set is new: the current row is set before anyone hears of it.
void Table::resetRows(int row)
{
    d->row = row;
    d->eof = d->bof = d->keys().isEmpty();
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
        // Text sorts by its folded form, as the search compares it: "müller"
        // beside "Müller", and an index on the fold function serves both.
        const int i = fieldIndex(item);
        if (i >= 0 && isTextKind(d->fields[i].kind))
            parts << QLatin1String(kFoldFunction) + u'(' + quotedColumn(item) + u')' + direction;
        else
            parts << quotedColumn(item) + direction;
    }
    return parts.join(u", ");
}

QString Table::keySql(const Filter* filter, QVariantList& values) const
{
    QString sql = QStringLiteral("SELECT rowid FROM ") + d->fromSql;
    if (filter && !filter->isEmpty())
        sql += QStringLiteral(" WHERE ") + filter->toSql([this](const QString& c) { return quotedColumn(c); }, values);
    QString order = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    sql += QStringLiteral(" ORDER BY ") + (order.isEmpty() ? QStringLiteral("rowid") : order + QStringLiteral(", rowid"));
    return sql;
}

// The quoted integer primary key, which is the rowid by another name; empty
// for a table without one.
QString Table::rowidAliasSql() const
{
    return d->rowidAlias;
}

void Table::loadKeys()
{
    QVariantList values;
    const Filter* filter = d->filtered && !d->filter.isEmpty() ? &d->filter : nullptr;
    const QString sql = keySql(filter, values);
    const QString order = orderSql(d->sort.isEmpty() ? d->indexFieldNames : d->sort);
    const QString alias = rowidAliasSql();
    const bool wholeInKeyOrder = !filter && (order.isEmpty() || order == alias);
    ensureAttached();  // not inside the read below
    sqlite3* h = handleOf(m_db);
    // The keys and the data version they belong to come from one read.
    const bool ownRead = sqlite3_get_autocommit(h) != 0;
    if (ownRead && sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        throwSqlite(h);
    struct EndRead {
        sqlite3* h;
        bool own;
        ~EndRead()
        {
            if (own && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } endRead{h, ownRead};
    const DataStamp stamp = dataStamp();
    if (wholeInKeyOrder) {
        // Every row in key order: without ORDER BY SQLite reads the keys from
        // the smallest index instead of every page of the table (100,000
        // reports: a few MB instead of 430 MB); sorting them here is cheap.
        if (alias.isEmpty() || !readAddedKeys(stamp.version)) {
            d->keysKnown = false;
            d->rows.loadKeys(QStringLiteral("SELECT rowid FROM ") + d->fromSql, values, true);
        }
    } else if (!filter || !narrowKeys(*filter, order)) {
        d->keysKnown = false;
        d->rows.loadKeys(sql, values);
    }
    // Keys read inside a transaction may yet be rolled back without a trace:
    // neither narrowed nor watched.
    d->keysKnown = ownRead;
    d->keysFilter = filter ? *filter : Filter();
    d->keysOrder = order;
    d->keysStamp = stamp;
    if (!filter && !alias.isEmpty() && ownRead)
        watchKeys(wholeInKeyOrder, stamp.version);
}

// Remembers every key of the table, just read, for readAddedKeys().
void Table::watchKeys(bool ascending, qint64 dataVersion)
{
    KeyWatch& w = d->watch;
    w.table = d->ref.table.toUtf8();
    w.keys = d->keys();
    w.sorted = ascending;
    if (w.keys.isEmpty())
        w.highest = std::numeric_limits<qint64>::min();
    else
        w.highest = ascending ? w.keys.last() : *std::max_element(w.keys.cbegin(), w.keys.cend());
    w.dataVersion = dataVersion;
    w.generation = d->watches->generation();
    w.attachments = d->watches->attachments();
    w.disturbed = false;
    w.armed = true;
    d->watches->add(&w);
}

// The whole table in key order, when no row among the keys last read whole
// has been inserted, deleted or renumbered since, by this connection (the
// watch) or another (the data version): those keys and the rows above them.
bool Table::readAddedKeys(qint64 dataVersion)
{
    const KeyWatch& w = d->watch;
    const KeyWatches& all = *d->watches;
    if (!w.armed || w.disturbed || w.dataVersion != dataVersion || w.generation != all.generation()
        || (!d->ref.schema.isEmpty() && w.attachments != all.attachments()))
        return false;
    sqlite3* h = handleOf(m_db);
    QVector<qint64> keys = w.keys;
    if (!w.sorted)
        std::sort(keys.begin(), keys.end());
    Statement added(h, QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid").arg(d->fromSql));
    added.bind(1, w.highest);
    while (added.step())
        keys.append(sqlite3_column_int64(added.get(), 0));
    // Rows removed wholesale (all at once, by a REPLACE, with their table) leave
    // no trace in the watch, but in the count.
    Statement count(h, QStringLiteral("SELECT count(*) FROM ") + d->fromSql);
    if (!count.step() || sqlite3_column_int64(count.get(), 0) != keys.size())
        return false;
    d->rows.setKeys(std::move(keys));
    return true;
}

// Changes by this connection, and commits by others, to the table's database.
DataStamp Table::dataStamp() const
{
    requireOpen();
    sqlite3* h = handleOf(m_db);
    if (!d->stampStmt) {
        const QString schema = d->ref.schema.isEmpty() ? QStringLiteral("main") : d->ref.schema;
        d->stampStmt = Statement(h, QStringLiteral("PRAGMA %1.data_version").arg(quoteIdentifier(schema)), true);
    }
    Statement& st = d->stampStmt;
    const qint64 version = st.step() ? sqlite3_column_int64(st.get(), 0) : -1;
    st.reset();
    return {sqlite3_total_changes64(h), version, sqlite3_get_autocommit(h) == 0};
}

// Typing one more letter of a prefix search: the rows are those of the
// shorter prefix whose folded value starts with the longer one, and in the
// order of the folded column they stand together, so two binary searches over
// the keys find them instead of a new read. Only when nothing has changed
// since the keys were read, and the table is ordered by that column alone.
bool Table::narrowKeys(const Filter& filter, const QString& order)
{
    QString column;
    QString text;
    if (!d->keysKnown || !filter.prefixMatch(column, text))
        return false;
    const int field = fieldIndex(column);
    if (field < 0 || !isTextKind(d->fields[field].kind))
        return false;
    const QString folded = QLatin1String(kFoldFunction) + u'(' + d->quotedNames[field] + u')';
    if (order != folded || d->keysOrder != order)
        return false;
    const QString prefix = foldCase(text);
    if (prefix.isEmpty())
        return false;
    if (!d->keysFilter.isEmpty()) {
        QString oldColumn;
        QString oldText;
        if (!d->keysFilter.prefixMatch(oldColumn, oldText) || fieldIndex(oldColumn) != field
            || !prefix.startsWith(foldCase(oldText)))
            return false;
    }
    if (!sameData(d->keysStamp, dataStamp()))
        return false;

    ensureAttached();
    Statement st(handleOf(m_db), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(folded, d->fromSql));
    const QByteArray want = prefix.toUtf8();
    const QVector<qint64>& keys = d->keys();
    // <0: sorts before the prefix's rows, 0: one of them, >0: after them.
    auto side = [&](int i) {
        st.bind(1, keys[i]);
        int result = -1;  // NULL (or a row gone) sorts first
        if (st.step() && sqlite3_column_type(st.get(), 0) != SQLITE_NULL) {
            const auto* v = static_cast<const char*>(sqlite3_column_blob(st.get(), 0));
            const int n = sqlite3_column_bytes(st.get(), 0);
            const QByteArrayView value(v, n);
            if (value.startsWith(want))
                result = 0;
            else
                result = value.compare(want) < 0 ? -1 : 1;
        }
        st.reset();
        return result;
    };
    auto firstWhere = [&](int from, auto&& holds) {
        int lo = from;
        int hi = int(keys.size());
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int begin = firstWhere(0, [&](int i) { return side(i) >= 0; });
    const int end = firstWhere(begin, [&](int i) { return side(i) > 0; });
    d->rows.setKeys(keys.mid(begin, end - begin));
    return true;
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
        resetRows(d->keys().isEmpty() ? -1 : 0);
        throw;
    }
    int row = d->keys().isEmpty() ? -1 : 0;
    if (keepCurrent && current != 0) {
        const qsizetype i = d->keys().indexOf(current);
        if (i >= 0)
            row = int(i);
    }
    resetRows(row);
}

QVector<QVariant> Table::readRow(qint64 key) const
{
    ensureAttached();
    if (!d->rowStmt)
        d->rowStmt = Statement(handleOf(m_db),
                               QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(d->quotedNames.join(u", "), d->fromSql),
                               true);
    Statement& st = d->rowStmt;
    st.bind(1, key);
    QVector<QVariant> values(d->fields.size());
    const bool found = st.step();
    if (found) {
        for (int i = 0; i < d->fields.size(); ++i)
            values[i] = readColumn(st.get(), i, d->fields[i].kind);
    }
    st.reset();
    if (!found)
        throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
    return values;
}

}  // namespace zav::db
