/*
 * Serves cell values of an open table from blocks of kBlockSize rows, addressed by row position in
 * m_keys and read with one prepared IN query bound to the block's rowids. Each block keeps a
 * shared pointer to the column set it was read with. Asking for a column that set lacks grows
 * m_columns and reads the block again; the prepared statements are dropped whenever m_columns
 * changes, so their SELECT lists stay in step with it. A row marked stale is read alone only while
 * its block has the current column set. Replacing the keys or removing a row drops every block,
 * because block numbers follow row positions.
 */
#include "rowcache.h"

#include "platform/db/database.h"
#include "platform/db/sqlitehandle.h"

#include <algorithm>
#include <utility>

namespace zav::db {

namespace {

// The quoted names of `columns`, comma-separated, for a SELECT.
QString selectList(const std::vector<int>& columns, const QStringList& quotedNames)
{
    QStringList names;
    for (int i : columns)
        names << quotedNames[i];
    return names.join(u", ");
}

}  // namespace

// After construction m_columns is never null; value() and setKeys() dereference it.
RowCache::RowCache(Database& db) : m_db(db)
{
    forgetColumns();
}

void RowCache::setTable(const QString& schema, const QString& fromSql, const QStringList& quotedNames,
                        QVector<FieldKind> kinds)
{
    m_schema = schema;
    m_fromSql = fromSql;
    m_quotedNames = quotedNames;
    m_kinds = std::move(kinds);
    // Runs after m_kinds is assigned, because forgetColumns() sizes the position table from it.
    clear();
}

void RowCache::clear()
{
    m_keys.clear();
    forgetColumns();
}

void RowCache::forgetColumns()
{
    m_blocks.clear();
    m_blockStmt = Statement();
    m_rowStmt = Statement();
    m_keyStmt = Statement();
    m_columns = std::make_shared<const ColumnSet>(ColumnSet{{}, std::vector<int>(m_kinds.size(), -1)});
}

void RowCache::attach()
{
    if (!m_schema.isEmpty())
        m_db.attach(m_schema);
}

void RowCache::loadKeys(const QString& sql, const QVariantList& values, bool sortKeys)
{
    attach();
    // A filter set again with other values reads through the statement prepared for the last one.
    if (!m_keyStmt || sql != m_keySql) {
        m_keyStmt = Statement();
        m_keyStmt = Statement(m_db, sql, true);
        m_keySql = sql;
    }
    Statement& st = m_keyStmt;
    QVector<qint64> keys;
    // Reserved to the previous count, a guess for a filter that is read again.
    keys.reserve(m_keys.size());
    // The statement is reset on both paths, so the next bindAll() starts a fresh run of it.
    try {
        st.bindAll(values);
        while (st.step())
            keys.append(st.int64(0));
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    if (sortKeys)
        std::sort(keys.begin(), keys.end());
    setKeys(std::move(keys));
}

void RowCache::setKeys(QVector<qint64> keys)
{
    m_keys = std::move(keys);
    m_blocks.clear();
    // With no column asked for yet, no block is read; value() reads the first block once it knows
    // a column.
    if (!m_keys.isEmpty() && !m_columns->fields.empty())
        fetchBlock(0);
}

QVariant RowCache::value(int row, int field)
{
    // Row 130 is in block 2 (130 / 64), at offset 2 (130 % 64).
    const int number = row / kBlockSize;
    auto it = m_blocks.constFind(number);
    // A missing block, or one read without this field: the field joins m_columns and the whole
    // block is read again with every current column, replacing the old block.
    if (it == m_blocks.constEnd() || it->columns->position[field] < 0) {
        addColumns({field});
        fetchBlock(number);
        // Looked up again because fetchBlock() may have cleared m_blocks.
        it = m_blocks.constFind(number);
    }
    const int offset = row % kBlockSize;
    if (it->stale[size_t(offset)]) {
        auto block = m_blocks.find(number);
        // fetchRow() writes values in the layout of m_columns, so it is used only when the block
        // has that layout; otherwise the whole block is read again.
        if (block->columns == m_columns) {
            fetchRow(*block, row);
        } else {
            fetchBlock(number);
        }
        it = m_blocks.constFind(number);
    }
    const int width = int(it->columns->fields.size());
    // Values are stored row by row, `width` per row: with 3 columns and the field at position 1,
    // offset 2 reads index 2 * 3 + 1 = 7.
    return it->values[offset * width + it->columns->position[field]];
}

void RowCache::addColumns(const QVector<int>& fields)
{
    ColumnSet grown = *m_columns;
    for (const int field : fields) {
        if (field < 0 || grown.position[field] >= 0)
            continue;
        grown.position[field] = int(grown.fields.size());
        grown.fields.push_back(field);
    }
    // Nothing new was added, so the statements and blocks stay.
    if (grown.fields.size() == m_columns->fields.size())
        return;
    // Blocks read earlier keep their old ColumnSet through the shared pointer and stay usable for
    // its fields.
    m_columns = std::make_shared<const ColumnSet>(std::move(grown));
    m_blockStmt = Statement();
    m_rowStmt = Statement();
}

void RowCache::readAllColumns()
{
    ColumnSet all;
    for (int field = 0; field < int(m_kinds.size()); ++field) {
        all.position.push_back(field);
        all.fields.push_back(field);
    }
    m_columns = std::make_shared<const ColumnSet>(std::move(all));
    m_blockStmt = Statement();
    m_rowStmt = Statement();
    // Unlike addColumns(), old blocks are dropped at once, so every block read from now on holds
    // every column.
    m_blocks.clear();
}

void RowCache::forgetRow(int row)
{
    const auto it = m_blocks.find(row / kBlockSize);
    if (it == m_blocks.end())
        return;
    const size_t offset = size_t(row % kBlockSize);
    // A row beyond the rows the block holds (it was read when the row set was shorter) cannot be
    // marked, so the block is dropped and read again when asked for.
    if (offset < it->stale.size())
        it->stale[offset] = 1;
    else
        m_blocks.erase(it);
}

void RowCache::appendKey(qint64 key)
{
    m_keys.append(key);
    // The block of the new row gets a place for it, read when asked for.
    const int row = int(m_keys.size()) - 1;
    const auto it = m_blocks.find(row / kBlockSize);
    // With 130 keys, the new row 129 falls in block 2 at offset 1; a block 2 holding only row 128
    // grows by one empty, stale row. A missing block needs nothing.
    if (it != m_blocks.end() && size_t(row % kBlockSize) == it->stale.size()) {
        it->values.resize(it->values.size() + qsizetype(it->columns->fields.size()));
        it->stale.push_back(1);
        return;
    }
    forgetRow(row);
}

void RowCache::removeRow(int row)
{
    m_keys.removeAt(row);
    // Every later row moves down a position, possibly into another block, so no block can be kept.
    m_blocks.clear();
}

// Reads one block of rows with every column asked for so far.
void RowCache::fetchBlock(int number)
{
    const std::vector<int>& columns = m_columns->fields;
    attach();
    // The statement always has kBlockSize placeholders, so one prepared statement serves every
    // block, a short last block included.
    if (!m_blockStmt) {
        const QString names = selectList(columns, m_quotedNames);
        QStringList marks;
        marks.fill(QStringLiteral("?"), kBlockSize);
        m_blockStmt = Statement(m_db,
                                QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                                    .arg(names, m_fromSql, marks.join(u", ")),
                                true);
    }
    const int start = number * kBlockSize;
    const int count = std::min(kBlockSize, int(m_keys.size()) - start);
    const qint64* keys = m_keys.constData() + start;
    sqlite3_stmt* st = RawStatement::of(m_blockStmt);
    // A short last block repeats its last key: with 3 rows, placeholders 4 to 64 all get keys[2],
    // which the IN list matches only once.
    for (int i = 0; i < kBlockSize; ++i)
        sqlite3_bind_int64(st, i + 1, keys[std::min(i, count - 1)]);

    // A row deleted behind the table's back stays empty rather than being read again and again.
    Block block{m_columns, QVector<QVariant>(count * int(columns.size())), std::vector<char>(size_t(count), 0)};
    const int width = int(columns.size());
    try {
        while (m_blockStmt.step()) {
            const qint64 key = sqlite3_column_int64(st, 0);
            // SQLite may return rows in any order, so each row is placed by finding its key among
            // the block's at most 64 keys.
            const int offset = int(std::find(keys, keys + count, key) - keys);
            if (offset == count)
                continue;
            QVariant* values = block.values.data() + offset * width;
            for (int c = 0; c < width; ++c)
                values[c] = readColumn(st, c + 1, m_kinds[columns[c]]);
        }
    } catch (...) {
        m_blockStmt.reset();
        throw;
    }
    m_blockStmt.reset();
    // At kMaxBlocks every block is dropped before the new one goes in, rather than evicting just
    // one.
    if (m_blocks.size() >= kMaxBlocks)
        m_blocks.clear();
    m_blocks.insert(number, std::move(block));
}

// Reads one row of a block again, with the block's columns (the current ones).
void RowCache::fetchRow(Block& block, int row)
{
    // The block's own column set equals m_columns here, as value() checks, so the width and
    // statement match its layout.
    const std::vector<int>& columns = m_columns->fields;
    attach();
    if (!m_rowStmt) {
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(selectList(columns, m_quotedNames), m_fromSql);
        m_rowStmt = Statement(m_db, sql, true);
    }
    const int width = int(columns.size());
    const int offset = row % kBlockSize;
    QVariant* values = block.values.data() + offset * width;
    sqlite3_stmt* st = RawStatement::of(m_rowStmt);
    sqlite3_bind_int64(st, 1, m_keys[row]);
    try {
        // A row deleted behind the table's back reads as nulls, as in a block.
        const bool found = m_rowStmt.step();
        for (int c = 0; c < width; ++c)
            values[c] = found ? readColumn(st, c, m_kinds[columns[size_t(c)]]) : QVariant();
    } catch (...) {
        m_rowStmt.reset();
        throw;
    }
    m_rowStmt.reset();
    // Cleared only after a successful read; after a throw the row stays stale and is read again on
    // the next request.
    block.stale[size_t(offset)] = 0;
}

}  // namespace zav::db
