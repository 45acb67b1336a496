// The loadable SQLite extension `zav_fold`: the program's fold function for
// other SQLite clients, which cannot check or write a database whose search
// indexes are built on it without it, and `zav_numbers`, without which they
// cannot write a booking's assignment (its triggers keep the number index).
// In the sqlite3 shell:
//   .load /path/to/ZAV/zav_fold
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/foldfunction.h"
#include "platform/db/unicodelike.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_zavfold_init(sqlite3* db, char** error,
                                                                           const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    (void)error;
    // Deterministic, as the program registers them: SQLite refuses a function
    // in an index expression otherwise.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    const int rc = sqlite3_create_function_v2(db, zav::db::kFoldFunction, 1, flags, nullptr, zav::db::foldFunction,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // The triggers that keep the bookings' number index call it.
    return sqlite3_create_function_v2(db, "zav_numbers", 1, flags, nullptr, zav::db::numbersFunction, nullptr, nullptr,
                                      nullptr);
}
