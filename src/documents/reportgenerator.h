#pragma once

// The Word documents of the current report that the report generator makes:
// the expert report, the repair confirmation, the residual-value inquiry and
// a document from a freely chosen template. Each is made whole in memory
// (merge row, header and footer, text blocks, photo pages; for the report the
// calculation cell and the archive pages of the ticked categories), saved
// once and opened with the desktop. A failure in any step leaves no new file
// under the report's name, and the message names the step.

#include "documents/photopages.h"

#include <QString>

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::documents {

class DocumentChoiceAsker;

// The marker of the calculation cell, cell (2, 1) of its table.
inline const QString kCalculationCellMarker = QStringLiteral("SD2-Reparaturkalkulation");

// The company line of the templates' merge field `Feld1`: "Firma, Strasse
// Hausnummer, Postleitzahl  Ort" (two blanks before the place) from the
// company settings; a missing setting leaves its part empty, the separators
// stay.
QString CompanyAddressLine(core::Session& session);

// The title a document kind's messages bear ("Gutachten", ...).
QString ReportDocumentTitle(ReportDocumentKind kind);

// Makes the document `kind` of the current report: stores pending edits;
// forgets the document file when "neues Dok." is ticked; writes `Feld1`; for
// the report, asks the category choice through `asker` first (closed without
// "Weiter.." ends here, the ticks kept); finds or makes the document file;
// refills the merge row and writes the appraiser values into it in one
// transaction (an appraiser entry naming no column takes both back and ends
// here with a message), then copies the row to the print database; fills and
// saves the document and opens it. Progress shows on the session's progress
// bar. kDocumentMade, or kDocumentNotMade when nothing was made (cancelled,
// no template, or a failed step, told to the user; a copy made by this call
// is removed again). `asker` is used for the report only.
int CallWordGAClick(core::Session& session, shell::Desktop& desktop, DocumentChoiceAsker& asker,
                    ReportDocumentKind kind);

// The calculation cell of an opened document, where it has one and the
// calculation step is ticked: cell (2, 1) of "SD2-Reparaturkalkulation"
// emptied and set to Courier New 9 pt, justified (the table grows to two rows
// when it has one). True when the cell was prepared.
bool PrepareCalculationCell(core::Session& session, docx::Document& document);

}  // namespace zav::documents
