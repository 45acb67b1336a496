#pragma once

#include "platform/db/fieldvalue.h"
#include "platform/db/statement.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

namespace zav::db {

class Database;

// The row set of an open table: its row keys (rowids) in order, and the rows
// read so far, in blocks of kBlockSize consecutive rows that hold only the
// columns asked for so far; at most kMaxBlocks blocks stay in memory. So
// 100,000 rows open without reading every column.
//
// Order of use: setTable(), loadKeys(), then keys() and value(); tell it of
// rows changed through the table (forgetRow(), appendKey(), removeRow());
// clear() when the table closes. Errors throw DbError.
class RowCache {
public:
    static constexpr int kBlockSize = 64;
    static constexpr int kMaxBlocks = 16;

    explicit RowCache(Database& db);

    // The table the rows come from: the attached database it lives in (empty
    // for the main one), its quoted reference, and its quoted column names with
    // their kinds. Forgets keys, rows and statements.
    void setTable(const QString& schema, const QString& fromSql, const QStringList& quotedNames,
                  QVector<FieldKind> kinds);
    // Forgets keys, rows and statements.
    void clear();

    // Reads the row keys with `sql` (a SELECT of rowid, `values` bound to its
    // placeholders), and the first block of rows, inside the caller's read
    // transaction (the table's, which reads its data version in it too), so
    // that SQLite locks and checks the file once. With `sortKeys` the statement reads them in any
    // order (an index scan, say) and they are put in ascending order here.
    // On failure the keys stay as they were.
    void loadKeys(const QString& sql, const QVariantList& values, bool sortKeys = false);

    // Takes row keys read elsewhere (a read on another connection), and reads
    // the first block of rows.
    void setKeys(QVector<qint64> keys);

    const QVector<qint64>& keys() const { return m_keys; }
    // One column of a row of the row set (0 <= row < keys().size()); reads the
    // row's block, or the block again with the column added, when needed.
    // A row deleted behind the table's back reads as nulls.
    QVariant value(int row, int field);
    // Adds `fields` to the columns read with each block, so that a caller
    // about to read several of them has them fetched in one read, not one
    // read per column.
    void addColumns(const QVector<int>& fields);

    // Every column is read with the next block, for a caller that reads whole
    // rows of a wide table: one read instead of one per column asked.
    void readAllColumns();

    // The row's values changed: the row is read again when next asked for
    // (alone, not with its block).
    void forgetRow(int row);
    // A row added at the end of the row set.
    void appendKey(qint64 key);
    // Removes a row from the row set; the rows after it move up.
    void removeRow(int row);

private:
    // The fields a block holds, and where each one stands in a block's rows.
    struct ColumnSet {
        std::vector<int> fields;
        std::vector<int> position;  // per field of the table, -1 when not read
    };
    // Consecutive rows of the row set, with the values of the columns of `columns`.
    struct Block {
        std::shared_ptr<const ColumnSet> columns;
        QVector<QVariant> values;  // row by row
        std::vector<char> stale;   // per row: changed since read, read again alone when asked for
    };

    void attach();
    void forgetColumns();
    void fetchBlock(int number);
    void fetchRow(Block& block, int row);

    Database& m_db;
    QString m_schema;
    QString m_fromSql;
    QStringList m_quotedNames;
    QVector<FieldKind> m_kinds;

    QVector<qint64> m_keys;
    QHash<int, Block> m_blocks;  // by block number: row / kBlockSize
    std::shared_ptr<const ColumnSet> m_columns;
    Statement m_blockStmt;  // reads a block with m_columns
    Statement m_rowStmt;    // reads one row with m_columns
    Statement m_keyStmt;    // reads the row keys
    QString m_keySql;
};

}  // namespace zav::db
