#pragma once

// Number indexes: for a text column in which the program looks for a report
// number anywhere (a booking's assignment, "Teilzahlung GA000012"), a table of
// the numbers found in each row's text (NumbersIn, unicodelike.h), which
// triggers of the schema keep on every write of the column, whoever writes.
// Looking for a text that starts with a number then reads the rows that hold
// the number, not every text (Filter::contains). The index holds every number
// of a text, not only those of existing reports: a report made or renumbered
// after its bookings finds them too.

#include "platform/db/tablenames.h"

#include <QString>

namespace zav::db {

class Database;

struct NumberIndex {
    const TableName* table;  // the table of the column
    const char* column;      // the text column
    const TableName* index;  // the table of its numbers: "Nummer" (text) and "ID" (the row's rowid)
};

inline constexpr NumberIndex kNumberIndexes[] = {
    {&kBookings, "GAZuordnung", &kBookingNumbers},
};

// The number index of `column` of `table` (unqualified; letter case ignored),
// nullptr for none.
const NumberIndex* numberIndexOf(const QString& table, const QString& column);

// Fills every number index of the main database of `db` anew from the rows
// of its table, in the caller's transaction; one the database lacks is left
// out. Throws DbError.
void refillNumberIndexes(Database& db);

}  // namespace zav::db
