#pragma once

// The field mapping `FieldMapping` (one row per report column, with the export
// key of each calculation kind that feeds it) and the import scratch table
// `ImpDatFelder` (the key/value pairs of the export read last): the rebuild,
// the update with missing columns, the assignment of a key to a report column
// and the search in the scratch table. The transfers read the mapping through
// MappedReportColumn, which admits only real columns of `gafelder1`.

#include "platform/db/tablenames.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zav::core {
class Session;
}

namespace zav::calcimport {

// Texts of the rebuild.
inline const QString kRebuildQuestion1 = QStringLiteral(
    "Achtung!!! Sie sind im Begriff die Zuordnungstabelle der DAT-Kalkulationsdaten zu löschen. Wenn Sie diese "
    "Zuordnung löschen, müssen Sie alle Gutachtenfelder wieder manuell zuordnen. Wolen Sie die Zuordnung wirklich "
    "löschen ??");
inline const QString kRebuildCaption1 = QStringLiteral("Zuordnung DAT-Kalkulation / Gutachtenfelder");
inline const QString kRebuildQuestion2 = QStringLiteral("Die Zuordnungstabelle wird gelöscht. Sind Sie sicher ???");
inline const QString kRebuildCaption2 = QStringLiteral("Zuordnung DAT-Kalkulation / Gutachtenfelder löschen ");
inline const QString kPasswordPrompt =
    QStringLiteral("Bitte geben Sie Ihr Passwort für die Durchführung dieser Aktion ein ! ");
inline const QString kWrongPassword =
    QStringLiteral("Ungültiges Passwort. Sie haben keinen Berechtigung zur Durchführung dieser Aktion");
inline const QString kWrongPasswordCaption = QStringLiteral("Kein Zugriff ");
inline const QString kUpdated = QStringLiteral("wurde aktualisiert");
inline const QString kCellHint = QStringLiteral("Bitte klicken Sie auf die Elemente der Spalte 'DAT_Zuordnung_Feld'");

// The column names of `gafelder1`, in table order.
QStringList ReportColumnNames(core::Session& session);

// The column of `gafelder1` that `feldName` (a stored `FeldName`) names, in
// the table's spelling; empty when the table has no such column. A mapping row
// is only ever used as an identifier after this check.
QString MappedReportColumn(core::Session& session, const QString& feldName);

// Rebuilds the mapping after the two questions and the password: every row
// deleted, then one row per column of `gafelder1` with every key empty, in one
// transaction. `isAdminPassword` checks the typed password (asked masked);
// Cancel or a wrong one gives the refusal and changes nothing. Returns true
// when rebuilt. The `FieldMapping` component is reopened afterwards.
bool RebuildFieldMapping(core::Session& session, const std::function<bool(const QString&)>& isAdminPassword);

// Adds a row for every column of `gafelder1` that no row names yet (names
// compared ignoring case, as the database compares them), with the message
// kUpdated under the column's name for each, in one transaction; never
// removes a row. Returns the names added.
QStringList UpdateFieldMapping(core::Session& session);

// The assignments: the current `FieldMapping` row takes the key of the current
// `ImpDatFelder` row (an empty key when the scratch table is empty). Nothing
// happens without a current mapping row.
void AssignDatKey(core::Session& session);   // DAT_Zuordnung_Feld := Feldname
void AssignAudKey(core::Session& session);   // AUD_Zuordnung_Feld := FeldnameAuda
void AssignSd3Key(core::Session& session);   // SDAT3_Zuordnung_Feld/_Wert := FeldnameSD3/FeldwertSD3

// The hint of a click into the DAT mapping grid: shown unless the clicked
// column is `DAT_Zuordnung_Feld`.
void MappingCellClicked(core::Session& session, const QString& field);

// Filters `ImpDatFelder` (or the grid's table `component` whose column was
// chosen) to the rows whose `column` contains `text` (matched literally,
// apostrophes and wildcards included); an empty text switches the filter off.
// Nothing happens for an empty column; a column the table lacks throws
// DbError. Returns true when the table is filtered afterwards.
bool FilterImpDatFelder(core::Session& session, const QString& column, const QString& text,
                        const db::TableName& component = db::kCalcImportFields);

}  // namespace zav::calcimport
