/*
 * Implements the Table component over one SQLite connection. open() parses the possibly
 * schema-qualified name, attaches that schema, and reads the column list, the rowid alias and the
 * number indexes. It then hands the quoted columns to the row set in Impl, which loadKeys() fills
 * with the keys of the filter and order in force. Navigation only moves an index into that key
 * list. edit() and append() fill a buffer of QVariants with a parallel vector of changed flags,
 * and post() writes only the flagged columns, as UPDATE or INSERT, through a small cache of
 * prepared statements. Moves, filter and sort changes first call checkBrowseMode() to settle a
 * pending edit, and filter and sort changes reload the keys through requery().
 */
#include "table.h"

#include "platform/db/database.h"
#include "platform/db/numberindex.h"
#include "platform/db/sqlitehandle.h"
#include "platform/db/tableimpl.h"
#include "platform/db/unicodelike.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <vector>

namespace zav::db {

Table::Table(Database& db, const QString& name, QObject* parent)
    : QObject(parent), m_db(db), m_name(name), d(new Impl(db))
{
}

Table::~Table()
{
    // The watch is taken out of the shared list before Impl is freed, so the list never keeps a
    // pointer into deleted memory.
    d->watches->remove(&d->watch);
    delete d;
}

void Table::setTableName(const QString& name)
{
    // ref, fromSql and the cached statements are all derived from the name at open(), so the name
    // may only change while the table is closed.
    if (d->open)
        throw DbError(QStringLiteral("Der Tabellenname von \"%1\" kann nur bei geschlossener Tabelle geändert werden.")
                          .arg(m_name));
    m_name = name;
    // The watch was set up under the previous name, so it is disarmed.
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
    // fieldByName holds each name as declared and lowered. The exact spelling is tried first, then
    // the lowered one: "BelegDatum" misses, and "belegdatum" finds the entry if the field is
    // declared "Belegdatum" or "BELEGDATUM".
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
    // Every table has at least one column, so an empty result means there is no such table in that
    // schema.
    if (fields.isEmpty())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" gibt es nicht.").arg(name));
    // Only a lone INTEGER PRIMARY KEY can be AUTOINCREMENT; the table's SQL says whether it is.
    bool autoIncrement = false;
    if (keyColumns == 1) {
        // The AUTOINCREMENT check is a case-insensitive search of the CREATE statement that
        // sqlite_master stores for the table.
        QSqlQuery m = db.exec(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                                             "COLLATE NOCASE")
                                  .arg(quoteIdentifier(schema)),
                              {ref.table});
        autoIncrement = m.next() && m.value(0).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
    }
    // Captures the number in parentheses after the first type word: "VARCHAR(40)" gives 40, while
    // "TEXT" does not match and leaves size as FieldInfo initializes it.
    static const QRegularExpression size(QStringLiteral("^\\s*\\w+\\s*\\(\\s*(\\d+)\\s*\\)"));
    for (FieldInfo& f : fields) {
        // The autoincrement flag reaches fieldKindOf only for the key column declared exactly
        // INTEGER in a table whose SQL carries the word.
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
    // A second key column returns -1 at once, so a composite key has no alias. With no key column
    // at all, key stays -1.
    int key = -1;
    for (int i = 0; i < fields.size(); ++i) {
        if (!fields[i].primaryKey)
            continue;
        if (key >= 0)
            return -1;
        key = i;
    }
    // Only the exact declared type INTEGER makes an alias: "INT" or "BIGINT PRIMARY KEY" are
    // ordinary columns to SQLite.
    if (key < 0 || fields[key].declaredType.compare(u"INTEGER", Qt::CaseInsensitive) != 0)
        return -1;
    const QString schema = ref.schema.isEmpty() ? QStringLiteral("main") : ref.schema;
    // An index whose origin is 'pk' means SQLite indexes the key separately, which it does only
    // when the key is not the rowid.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT 1 FROM pragma_index_list(?, ?) WHERE origin = 'pk'"), {ref.table, schema});
    return q.next() ? -1 : key;
}

// The number indexes of the table's columns that its database has (an older
// backup may lack them), by field, each as its quoted table reference.
QHash<int, QString> numberIndexesOf(Database& db, const TableRef& ref, const QVector<FieldInfo>& fields)
{
    QHash<int, QString> indexes;
    for (int i = 0; i < fields.size(); ++i) {
        // numberIndexOf() returns null for a column that has no number index defined.
        const NumberIndex* index = numberIndexOf(ref.table, fields[i].name);
        if (!index)
            continue;
        const QString schema = ref.schema.isEmpty() ? QStringLiteral("main") : ref.schema;
        // The index table is looked up in the table's own schema. When it is missing, the field
        // gets no entry and numberIndexSql() returns an empty string for it.
        QSqlQuery q = db.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name = ? "
                                             "COLLATE NOCASE")
                                  .arg(quoteIdentifier(schema)),
                              {index->index->sql()});
        if (q.next())
            indexes.insert(i, TableRef{ref.schema, q.value(0).toString()}.sql());
    }
    return indexes;
}

}  // namespace

void Table::open()
{
    // A plain open reads the columns afresh.
    openWithFields(true);
}

void Table::openWithFields(bool readColumns)
{
    // Opening an open table does nothing: the row set, position and any pending edit stay as they
    // are.
    if (d->open)
        return;
    d->ref = TableRef::parse(m_name);
    if (!d->ref.schema.isEmpty())
        m_db.attach(d->ref.schema);
    // With readColumns false (refresh() of an open table), fields, fieldByName, quotedNames,
    // rowidAlias and numberIndexes keep what close() left of the last open.
    if (readColumns) {
        d->fields = readFields(m_db, d->ref, m_name);
        d->fieldByName.clear();
        d->quotedNames.clear();
        for (int i = 0; i < d->fields.size(); ++i) {
            d->fieldByName.insert(d->fields[i].name, i);
            // For an all-lowercase name this second insert overwrites the first with the same
            // index.
            d->fieldByName.insert(d->fields[i].name.toLower(), i);
            d->quotedNames << quoteIdentifier(d->fields[i].name);
        }
        const int alias = rowidAliasOf(m_db, d->ref, d->fields);
        d->rowidAlias = alias < 0 ? QString() : d->quotedNames[alias];
        d->numberIndexes = numberIndexesOf(m_db, d->ref, d->fields);
    }
    d->fromSql = d->ref.sql();
    QVector<FieldKind> kinds;
    for (const FieldInfo& f : d->fields)
        kinds << f.kind;
    // The row set gets the quoted names and kinds in field order, so a field index is also a
    // column number there.
    d->rows.setTable(d->ref.schema, d->fromSql, d->quotedNames, std::move(kinds));
    // open is set before the keys load and taken back on any failure below. A failed open thus
    // leaves the table closed with an empty row set.
    d->open = true;
    std::optional<DbError> filterError;
    try {
        // The inner handler catches only a DbError while filtered: it keeps the error, switches
        // filtering off and loads again. The outer handler undoes the open if that retry, or
        // anything else, throws.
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
    // The table stands on the first row, or on -1 when no key was read.
    d->row = d->keys().isEmpty() ? -1 : 0;
    // stateChanged comes before resetRows(), so listeners already see Browse when rowsReset and
    // currentRowChanged arrive.
    emit stateChanged(d->state);
    resetRows(d->row);
    // The filter's error is thrown only after the unfiltered table is fully open, so the caller
    // learns of it while the table stays usable with filtering off.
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
    // close() keeps the fields, the filter, its switch and the index order, which refresh() and
    // the next open rely on. The sort is cleared, which is why setSort() does not survive
    // reopen().
    d->open = false;
    d->keysKnown = false;
    d->state = State::Inactive;
    d->buffer.clear();
    d->changed.clear();
    d->rows.clear();
    // The row and stamp statements and the post cache are dropped, so the next open prepares them
    // again, possibly for another table name.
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
    // A table that was closed has no columns worth keeping, so it reads them; an open one keeps
    // the ones read at its open().
    const bool wasOpen = d->open;
    close();
    openWithFields(!wasOpen);
}

void Table::setFilter(const Filter& filter)
{
    // A filter in force is applied at once, after a pending edit is settled, and the table stands
    // on the first row. Otherwise the filter is only stored for a later setFiltered(true).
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
    // Setting the switch to its current value returns before checkBrowseMode(), so a pending edit
    // stays pending.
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
        // orderSql() throws for an unknown name before the edit is settled or the sort stored, so
        // a bad sort string changes nothing.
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
        // keySql() prefers the sort over the index order, so a new index order needs a requery
        // only while no sort is set.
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
    // On an empty list the position becomes -1 and eof and bof stay true.
    moveToRow(d->keys().isEmpty() ? -1 : 0);
}

void Table::last()
{
    requireOpen();
    checkBrowseMode();
    // For an empty list, size - 1 gives -1, the same as first().
    moveToRow(int(d->keys().size()) - 1);
}

void Table::next()
{
    requireOpen();
    checkBrowseMode();
    // At the last row next() only sets eof and leaves the position. Any moveToRow() on a non-empty
    // list clears eof and bof again.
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
    // Out-of-range positions are clamped: on 10 rows, moveTo(-5) goes to 0 and moveTo(1000) to 9.
    row = std::clamp(row, 0, int(d->keys().size()) - 1);
    // Standing on that row in Browse returns early, emitting neither updatingRecord nor
    // currentRowChanged. In Edit, the pending edit is settled first even for the same row.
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
    // The value is converted to the column's kind so that it compares like the stored values.
    const QVariant typed = typedValue(f, value);
    const bool text = isTextKind(f.kind) && !typed.isNull();
    // Ignoring case uses a whole-value LIKE condition; otherwise the condition is plain equality
    // on the typed value.
    const Filter condition = ignoreCase && text ? Filter::like(f.name, typed.toString(), Filter::Match::Whole)
                                                : Filter::eq(f.name, typed);
    QVariantList values;
    const QString where = condition.toSql([this](const QString& c) { return quotedColumn(c); }, values);
    ensureAttached();
    // Text columns compare ignoring case; a case-sensitive locate keeps the exact matches.
    const bool exact = text && !ignoreCase;
    Statement st(m_db,
                 QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3").arg(quotedColumn(f.name), d->fromSql, where));
    st.bindAll(values);
    QSet<qint64> hits;
    const QString wanted = typed.toString();
    while (st.step()) {
        // The SQL comparison ignores case, so rows that match only that way are dropped here by
        // comparing their text with the wanted text.
        if (exact && readColumn(RawStatement::of(st), 1, f.kind).toString() != wanted)
            continue;
        // Hits are collected as rowids. The loop below then takes the first hit in list order, so
        // the row found is the first in the current sort, not in scan order.
        hits.insert(st.int64(0));
    }
    if (hits.isEmpty())
        return false;
    // A hit missing from the key list, for example a row added after the keys were read, is
    // ignored. If every hit is missing, the result is false and the position stays.
    for (int i = 0; i < d->keys().size(); ++i) {
        if (hits.contains(d->keys()[i])) {
            moveToRow(i);
            return true;
        }
    }
    return false;
}

bool Table::moveToKey(qint64 key)
{
    requireOpen();
    checkBrowseMode();
    // A linear search of the key list; a key not in the current row set returns false before any
    // database read.
    const qsizetype row = d->keys().indexOf(key);
    if (row < 0)
        return false;
    QVariantList values{key};
    QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(d->fromSql);
    // The filter in force is checked again, so a row that was deleted, or changed to fail the
    // filter since the keys were read, gives false.
    if (d->filtered && !d->filter.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(filterSql(d->filter, values));
    ensureAttached();
    Statement st(m_db, sql);
    st.bindAll(values);
    if (!st.step())
        return false;
    moveToRow(int(row));
    return true;
}

QVariant Table::value(const QString& column) const
{
    requireOpen();
    const int i = fieldIndex(column);
    // field() is called only for the DbError it throws, which names the field and the table.
    if (i < 0)
        field(column);  // throws
    return value(i);
}

QVariant Table::value(int fieldIndex) const
{
    requireOpen();
    if (fieldIndex < 0 || fieldIndex >= d->fields.size())
        throw DbError(QStringLiteral("Die Tabelle \"%1\" hat kein Feld Nummer %2.").arg(m_name).arg(fieldIndex));
    // In Edit or Insert the buffer answers, even on an Insert with no current row.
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
    // Only an Edit takes the buffer here, since an appended row has no place in the list until it
    // is posted.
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
        // Going through field() makes any unknown name throw before anything is read.
        fields << fieldIndex(field(column).name);
        names << quotedColumn(column);
    }
    const QVector<qint64>& keys = d->keys();
    // position maps each rowid to its place in the list, so rows arriving in scan order can be
    // handed over with their positions.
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
        sql += QStringLiteral(" WHERE ") + filterSql(d->filter, values);
    ensureAttached();
    Statement st(m_db, sql);
    sqlite3_stmt* raw = RawStatement::of(st);
    st.bindAll(values);
    QVector<QVariant> row(fields.size());
    while (st.step()) {
        const int at = position.value(st.int64(0), -1);
        if (at < 0 || (at == d->row && d->state == State::Edit))
            continue;  // not listed (added since the list was read), or taken from the edit buffer below
        for (int i = 0; i < fields.size(); ++i)
            row[i] = readColumn(raw, i + 1, d->fields[fields[i]].kind);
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
    // The buffer starts from a fresh read of the database row rather than the row set. A row
    // deleted meanwhile throws here, and the state stays Browse.
    d->buffer = readRow(d->keys()[d->row]);
    // All flags start false, and post() writes only the fields that setValue() flags.
    d->changed.assign(d->fields.size(), false);
    d->state = State::Edit;
    emit stateChanged(d->state);
}

void Table::append()
{
    requireOpen();
    checkBrowseMode();
    // An Insert buffer holds null QVariants. Fields never set are left out of the INSERT, so their
    // column defaults apply.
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
    // The width is checked on the value as given, and a refusal throws before the buffer or its
    // flag change.
    if (d->refuseLongText)
        requireTextFits(d->fields[fieldIndex], value);
    // The field is flagged even when the new value equals the old, so post() writes it anyway.
    d->buffer[fieldIndex] = typedValue(d->fields[fieldIndex], value);
    d->changed[fieldIndex] = true;
}

bool Table::isModified() const
{
    // Outside Edit and Insert, changed is empty, so the answer is false.
    return std::find(d->changed.begin(), d->changed.end(), true) != d->changed.end();
}

void Table::post()
{
    requireOpen();
    if (d->state != State::Edit && d->state != State::Insert)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist nicht im Bearbeitungs- oder Einfügemodus.").arg(m_name));
    // Emitted before the flags are collected, so bound editors can still hand their text over
    // through setValue().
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
            // The key goes last to match the WHERE placeholder after the SET list: two changed
            // fields give values [a, b, key].
            values << key;
            runPost(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(d->fromSql, assignments.join(u", ")),
                    values);
            // No row changed means the row has vanished. The throw leaves the table in Edit with
            // its buffer, so the caller can cancel or retry.
            if (sqlite3_changes(handleOf(m_db)) == 0)
                throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
            // The row set forgets its cached values, so the next read of this row fetches what was
            // just written.
            d->rows.forgetRow(d->row);
        }
        d->buffer.clear();
        d->changed.clear();
        d->state = State::Browse;
        emit stateChanged(d->state);
        // An edit with no field set ends without a write and without rowChanged.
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
    // The rowid SQLite gave the insert just run on this connection becomes the new row's key.
    const qint64 key = sqlite3_last_insert_rowid(handleOf(m_db));
    // The new row stays in the row set, at its end, until the next requery.
    d->rows.appendKey(key);
    d->buffer.clear();
    d->changed.clear();
    d->state = State::Browse;
    // The new row becomes current at the end of the list, and resetRows() announces the longer
    // list.
    d->row = int(d->keys().size()) - 1;
    emit stateChanged(d->state);
    resetRows(d->row);
}

void Table::runPost(const QString& sql, const QVariantList& values)
{
    // Keeps up to four prepared statements keyed by their SQL text, most recently used first. A
    // miss on a full cache drops the last one, so five alternating column sets prepare their
    // statements again in turn.
    constexpr size_t kKept = 4;
    ensureAttached();
    auto& posts = d->posts;
    auto it = std::find_if(posts.begin(), posts.end(), [&](const auto& p) { return p.first == sql; });
    if (it == posts.end()) {
        if (posts.size() == kKept)
            posts.pop_back();
        posts.emplace_back(sql, Statement(m_db, sql, true));
        it = posts.end() - 1;
    }
    // The statement found or added moves to the front, and the rest keep their order.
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
        // Whatever failed, setValue() or post(), the buffer is discarded and the table returns to
        // Browse before the error goes on.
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
    // Stops at the first text too long or the first unknown column, before any row is written.
    for (const auto& [column, value] : values)
        requireTextFits(field(column), value);
}

void Table::appendRecord(const Values& values)
{
    // append() first settles a pending edit through checkBrowseMode().
    append();
    setAndPost(*this, values);
}

void Table::editRecord(const Values& values)
{
    // edit() leaves a table already in Edit or Insert as it is, so the values go into that pending
    // buffer; on an empty table it appends instead.
    edit();
    setAndPost(*this, values);
}

void Table::cancel()
{
    // A closed table or one in Browse has nothing to cancel.
    if (!d->open || d->state == State::Browse)
        return;
    const bool inserting = d->state == State::Insert;
    d->buffer.clear();
    d->changed.clear();
    d->state = State::Browse;
    emit stateChanged(d->state);
    // A discarded append changed no stored row, so only the position is announced again; a
    // cancelled edit makes grids redraw the row from its stored values.
    if (inserting)
        emit currentRowChanged(d->row);
    else
        emit rowChanged(d->row);
}

void Table::remove()
{
    requireOpen();
    // During an append, remove() only discards the new row and deletes nothing.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    // Unlike checkBrowseMode(), this discards a pending edit without posting it.
    cancel();
    if (d->row < 0)
        throw DbError(QStringLiteral("Die Tabelle \"%1\" ist leer.").arg(m_name));
    const qint64 key = d->keys()[d->row];
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(d->fromSql), {key});
    d->rows.removeRow(d->row);
    // The position stays, or moves back when the last row went: deleting row 4 of 5 leaves row 3
    // current, and deleting the only row leaves -1.
    resetRows(std::min(d->row, int(d->keys().size()) - 1));
}

QString Table::keyQuery(const Filter& filter, QVariantList& values) const
{
    requireOpen();
    return keySql(&filter, values);
}

QString Table::schemaName() const
{
    // The name is parsed again, so the answer holds for a closed table too.
    return TableRef::parse(m_name).schema;
}

qint64 Table::currentKey() const
{
    // 0 stands for no current row, both when closed and when empty.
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
    // Every statement of an open table calls this first, so a schema-qualified table has its
    // database attached whenever it is read or written.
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
    // Emitted in every state, so bound editors hand over their text before the edit is judged.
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
    // eof and bof are both cleared by any move on a non-empty list and both set on an empty one.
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
    // Both signals come every time, even when the row number stays the same.
    emit rowsReset();
    emit currentRowChanged(row);
}

QString Table::orderSql(const QString& columns) const
{
    QStringList parts;
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    // Items split at ";" or ",": "Name DESC;Ort" yields "Name DESC" and "Ort".
    for (QString item : columns.split(separator, Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        QString direction;
        // Only a suffix preceded by a space counts: "Name DESC" gives field "Name" with " DESC",
        // while "NameDESC" stays a single name.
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
        // An unknown name fails the text test and then throws in quotedColumn().
        if (i >= 0 && isTextKind(d->fields[i].kind))
            parts << QLatin1String(kFoldFunction) + u'(' + quotedColumn(item) + u')' + direction;
        else
            parts << quotedColumn(item) + direction;
    }
    return parts.join(u", ");
}

QString Table::numberIndexSql(const QString& column) const
{
    // An unknown column gives -1, which has no entry, so the result is an empty string.
    return d->numberIndexes.value(fieldIndex(column));
}

QString Table::filterSql(const Filter& filter, QVariantList& values) const
{
    // The filter gets the column quoting, the table's FROM text and the number index lookup.
    return filter.toSql([this](const QString& c) { return quotedColumn(c); }, values, d->fromSql,
                        [this](const QString& c) { return numberIndexSql(c); });
}

QString Table::keySql(const Filter* filter, QVariantList& values) const
{
    QString sql = QStringLiteral("SELECT rowid FROM ") + d->fromSql;
    if (filter && !filter->isEmpty())
        sql += QStringLiteral(" WHERE ") + filterSql(*filter, values);
    // The sort wins over the index order, and rowid always closes the order so that equal values
    // keep a fixed sequence: a sort "Name" gives ORDER BY the fold function of the quoted "Name",
    // then rowid.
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

// Reads the row set again; stands on the first row, or keeps the current row's key when asked.
void Table::requery(bool keepCurrent)
{
    // The key is taken before the reload, which replaces the list.
    const qint64 current = currentKey();
    try {
        loadKeys();
    } catch (const DbError&) {
        // As in open(), a failing filter is switched off and the keys are read unfiltered. The
        // table stands on the first row before the error is thrown, with filtering left off.
        if (!d->filtered)
            throw;
        d->filtered = false;
        loadKeys();
        resetRows(d->keys().isEmpty() ? -1 : 0);
        throw;
    }
    int row = d->keys().isEmpty() ? -1 : 0;
    // Sort changes pass true and keep the current row when its key is still listed; filter changes
    // pass false and stand on the first row.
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
    // The row statement is prepared once per open, marked persistent, and dropped by close().
    if (!d->rowStmt)
        d->rowStmt = Statement(m_db,
                               QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(d->quotedNames.join(u", "), d->fromSql),
                               true);
    Statement& st = d->rowStmt;
    st.bind(1, key);
    QVector<QVariant> values(d->fields.size());
    const bool found = st.step();
    if (found) {
        for (int i = 0; i < d->fields.size(); ++i)
            values[i] = readColumn(RawStatement::of(st), i, d->fields[i].kind);
    }
    // Reset comes before the throw, so the cached statement is free for the next key whichever way
    // this call ends.
    st.reset();
    if (!found)
        throw DbError(QStringLiteral("Die Zeile von \"%1\" wurde inzwischen gelöscht.").arg(m_name));
    return values;
}

}  // namespace zav::db
