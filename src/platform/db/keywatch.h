#pragma once

#include <QByteArray>
#include <QVector>

#include <memory>
#include <vector>

struct sqlite3;

namespace zav::db {

// The row keys a table component read of a whole table, and whether this
// connection has since inserted, deleted or renumbered a row at or below the
// highest of them. While it has not, and no other connection has committed,
// the table's keys are those plus the rows above the highest: a re-read after
// an import reads what is new, not the 100,000 rows stored before it.
struct KeyWatch {
    QByteArray table;           // as the table component names it; compared ignoring case
    QVector<qint64> keys;       // every key of the table, in any order
    bool sorted = false;        // `keys` ascending
    qint64 highest = 0;
    qint64 dataVersion = -1;    // the file's data_version when read
    quint64 generation = 0;     // KeyWatches::generation() when read
    quint64 attachments = 0;    // KeyWatches::attachments() when read
    bool armed = false;
    bool disturbed = false;
};

// The watches of one connection, told of its row changes by SQLite's update
// hook. The hook misses rows SQLite removes wholesale (a DELETE of every row,
// a REPLACE), but those only remove keys, and the row count shows that. An
// update tells only the row's new key: one not among the keys read is a row
// renumbered. Shared with the table components, which may outlive it.
class KeyWatches {
public:
    void install(sqlite3* handle);
    void add(KeyWatch* watch);
    void remove(KeyWatch* watch);
    // Changes whenever the connection opens again: the file's data_version
    // counts anew, and a table of the connection's own is gone.
    quint64 generation() const { return m_generation; }
    void newGeneration() { ++m_generation; }
    // Changes whenever the connection attaches or detaches a file: keys read
    // of an attached table may then be of another file.
    quint64 attachments() const { return m_attachments; }
    void newAttachments() { ++m_attachments; }

private:
    static void changed(void* self, int op, const char* database, const char* table, long long key);
    std::vector<KeyWatch*> m_watches;
    quint64 m_generation = 1;
    quint64 m_attachments = 1;
};

}  // namespace zav::db
