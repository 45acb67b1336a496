// Debian's SQLite has the pre-update hook; its header declares it only on request.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "keywatch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace zav::db {

void KeyWatches::install(sqlite3* handle)
{
    sqlite3_preupdate_hook(handle, &KeyWatches::changed, this);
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

void KeyWatches::changed(void* self, sqlite3*, int op, const char*, const char* table, long long oldKey,
                         long long newKey)
{
    // By name alone, whatever file: a table of the connection's own shadows the stored one.
    for (KeyWatch* watch : static_cast<KeyWatches*>(self)->m_watches) {
        if (!watch->armed || watch->disturbed || sqlite3_stricmp(watch->table.constData(), table) != 0)
            continue;
        switch (op) {
        case SQLITE_INSERT:
            watch->disturbed = newKey <= watch->highest;
            break;
        case SQLITE_DELETE:
            watch->disturbed = oldKey <= watch->highest;
            break;
        default:  // an update moves a row only when it changes its key
            watch->disturbed = oldKey != newKey && std::min(oldKey, newKey) <= watch->highest;
            break;
        }
    }
}

}  // namespace zav::db
