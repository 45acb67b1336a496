#pragma once

// Markers in the texts users keep in the database (text blocks, mail texts):
// "<<name>>" stands for a value of the current report, the current customer or
// a company setting, "«Spalte»" for a column of one table's current row.
// Mails, PDF documents and the Word documents expand them through here.

#include <QString>

#include <functional>

namespace zav::db {
class Table;
}

namespace zav::core {
class Session;
}

namespace zav::documents {

// The rule both forms share, `valueOf` giving a name's value (it may throw):
// the first opening mark, the first closing mark behind it, the name between
// them; every occurrence of that marker from there on gets the value of that
// one lookup, and the search starts again where the marker stood, so that a
// marker a value holds is expanded in turn. A value stands apart:
// a mark in it never pairs with a mark outside it (text typed into a field
// does not change how the text around it is read), only a whole marker in it
// is expanded. The text's own markers bring their values in uncounted;
// every character that a marker standing in a value brings in (at any depth,
// whatever value it is) counts, and past 100,000 such characters the
// expansion stops and returns the text as it stands there.
// An opening mark of the text without a closing mark behind it ends the
// expansion there; one in a value is left as it is.
// The work grows with the text and with what values bring in, not with the
// text times the markers found: an occurrence waiting further on is reached
// through its name. Its marks stand in the text or in one value; its name
// may run through other values and across emptied ones, so with values that
// hold no mark (nor part of one at an end) the result is the rule's. One
// whose name runs through a
// value whose own markers were replaced meanwhile is expanded when the search
// gets to it.
QString ExpandMarkerText(const QString& text, const QString& open, const QString& close,
                         const std::function<QString(const QString&)>& valueOf);

// Replaces every "<<name>>" by the rule above: "uni.Key" gives `WertText` of
// the company setting `Key` (Typ 'Benutzer-Konfiguration-Firma'; empty
// without a row), "Kunden.X" column X of the current customer, "gafelder1.X"
// and a name without table (or beginning with ".") column X of the current
// report. Table names count with their letter case; columns do not. Values
// are rendered by GetFieldAccType. An unknown column throws DbError. Does not
// move the tables' current rows.
QString ExpandMarkers(core::Session& session, const QString& text);

// `WertText` of the company setting `key` (Typ 'Benutzer-Konfiguration-Firma'),
// as "<<uni.key>>" gives it; empty without a row.
QString CompanyValue(core::Session& session, const QString& key);

// The same for "«Spalte»" (U+00AB, U+00BB) with the columns of `table`'s current row.
QString ExpandMarkersFromDataset(core::Session& session, const QString& text, db::Table& table);

}  // namespace zav::documents
