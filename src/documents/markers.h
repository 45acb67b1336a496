#pragma once

// Markers in the texts users keep in the database (text blocks, mail texts):
// "<<name>>" stands for a value of the current report, the current customer or
// a company setting, "«Spalte»" for a column of one table's current row.
// Mails, PDF documents and the Word documents expand them through here.

#include <QString>

namespace zav::db {
class Table;
}

namespace zav::core {
class Session;
}

namespace zav::documents {

// Replaces every "<<name>>": "uni.Key" gives `WertText` of the company setting
// `Key` (Typ 'Benutzer-Konfiguration-Firma'; empty without a row), "Kunden.X"
// column X of the current customer, "gafelder1.X" and a name without table
// (or beginning with ".") column X of the current report. Table names count
// with their letter case; columns do not. Values are rendered by
// GetFieldAccType. Each name is looked up once, and every occurrence of its
// marker gets that value; a value that holds a marker is expanded in turn.
// Once such values have brought in 100,000 characters (a value holding its
// own marker), the expansion stops and returns the text as it stands there;
// plain values and the number of markers a text holds do not count. An
// unknown column throws DbError; an opening "<<" without ">>" ends the
// expansion there. Does not move the tables' current rows.
QString ExpandMarkers(core::Session& session, const QString& text);

// `WertText` of the company setting `key` (Typ 'Benutzer-Konfiguration-Firma'),
// as "<<uni.key>>" gives it; empty without a row.
QString CompanyValue(core::Session& session, const QString& key);

// The same for "«Spalte»" (U+00AB, U+00BB) with the columns of `table`'s current row.
QString ExpandMarkersFromDataset(core::Session& session, const QString& text, db::Table& table);

}  // namespace zav::documents
