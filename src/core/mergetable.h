#pragma once

// The merge table `gaFelderDruck`: one row, a copy of the report (or offer)
// that a document is made from. Every document and the creation of cases and
// offers fill it through FillGaFelderDruck.

namespace zav::db {
class Table;
}

namespace zav::core {

class Session;

// Empties `gaFelderDruck` and copies into it exactly the current row of
// `source` (`gafelder1` when null), column by column name; then reopens the
// component `gaFelderDruck`. A source without a current row leaves the merge
// table empty. Both steps run in one transaction. Throws DbError.
void FillGaFelderDruck(Session& session, db::Table* source = nullptr);

}  // namespace zav::core
