#pragma once

// The Word document of a template label for the current report: the letters
// that are no report (the statement on a claim, the postal reminders, the
// lawyer's order). Made from the template the label's setting names, filled
// in memory (merge row, header and footer, text blocks, photos, calculation,
// statement, invoice items), saved once at the end and opened with the
// desktop. A document is either made whole or not at all: a failure in any
// step leaves no new file under the report's name.

#include "casefile/settlementhistory.h"

#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Document;
}
namespace zav::shell {
class Desktop;
}

namespace zav::documents {

// The marker tables the letters fill besides text blocks and invoice items.
inline const QString kPhotoMarker = QStringLiteral("Lichtbilder");
inline const QString kCalculationMarker = QStringLiteral("Reparaturkalkulation");
inline const QString kStatementMarker = QStringLiteral("Stellungnahme");

// The results of CallWordClick.
inline constexpr int kDocumentMade = 1;
inline constexpr int kDocumentNotMade = -1;

// The pieces of a calculation text, split at each CR FF pair (a page break
// of the printout); every piece kept, an empty text giving one empty piece.
QStringList CalculationPieces(const QString& calculation);

// Fills the letter's own tables of an opened document: the accident photos
// of the current report's photo set (picture in row 2 + 2k, its caption in
// row 3 + 2k) while the photo step is ticked, where the document has
// "Lichtbilder" (without it, the step is unticked); the pieces of the
// report's `Kalkulation` from row 2 of "Reparaturkalkulation" in Courier New
// 9 pt, justified, while the calculation step is ticked; `statement` into row
// 3 of "Stellungnahme". Each table grows to what it receives. Throws DbError
// or DocxError.
void FillLetterTables(core::Session& session, docx::Document& document, const QString& statement);

// The document of `templateLabel` for the current report, with `statement` as
// the statement text: saves pending edits, makes the document file
// (ChooseAutoTemplate; the template checked to open first), writes the
// appraiser entries into the merge row and copies it to the print database,
// fills everything, saves and opens the file with the desktop. kDocumentMade,
// or kDocumentNotMade when the user cancelled or a step failed (told to the
// user; a copy made by this call is removed again).
int CallWordClick(core::Session& session, shell::Desktop& desktop, const QString& statement,
                  const QString& templateLabel);

// The statement letter of the status page ("Export") through CallWordClick.
class StatementLetterMaker final : public casefile::StatementDocumentMaker {
public:
    explicit StatementLetterMaker(shell::Desktop& desktop) : m_desktop(desktop) {}
    int CallWordClick(core::Session& session, const QString& text, const QString& templateLabel) override
    {
        return documents::CallWordClick(session, m_desktop, text, templateLabel);
    }

private:
    shell::Desktop& m_desktop;
};

}  // namespace zav::documents
