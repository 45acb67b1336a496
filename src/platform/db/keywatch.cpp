#include "keywatch.h"

#include <sqlite3.h>

#include <algorithm>

namespace zav::db {

void KeyWatches::install(sqlite3* handle)
{
    sqlite3_update_hook(handle, &KeyWatches::changed, this);
    newGeneration();
}

void KeyWatches::add(KeyWatch* watch)
{
    if (std::find(m_watches.begin(), m_watches.end(), watch) == m_watches.end())
        m_watches.push_back(watch);
}

void KeyWatches::remove(KeyWatch* watch)
{
    m_watches.erase(std::remove(m_watches.begin(), m_watches.end(), watch), m_watches.end());
}

void KeyWatches::changed(void* self, int op, const char*, const char* table, long long key)
{
    // By name alone, whatever file: a table of the connection's own shadows the stored one.
    for (KeyWatch* watch : static_cast<KeyWatches*>(self)->m_watches) {
        if (!watch->armed || watch->disturbed || key > watch->highest
            || sqlite3_stricmp(watch->table.constData(), table) != 0)
            continue;
        // A row inserted or deleted among the keys read; an update that gives
        // a row a key not among them (when they are in order to look it up).
        watch->disturbed = op != SQLITE_UPDATE || !watch->sorted
                           || !std::binary_search(watch->keys.cbegin(), watch->keys.cend(), key);
    }
}

}  // namespace zav::db
