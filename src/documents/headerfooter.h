#pragma once

// The page header and footer of a Word document: the company logo in the
// first cell of the header's table, the configured footer lines in the
// cells of the footer's 5 x 5 table. A repeated call puts the logo in again
// and rewrites the footer cells.

#include <QMap>
#include <QString>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Document;
}

namespace zav::documents {

// The footer lines: `System` rows `Fusszeile` of Typ 'Benutzer-Konfiguration-
// Word', from the cell number as text (empty when it has none) to the text; a
// later row with the same number wins. Ordered as text: 1, 10, 11, ..., 2.
// Leaves `uni` unfiltered.
QMap<QString, QString> GetWordFooterLines(core::Session& session);

// The footer cell (row, column) of a key of GetWordFooterLines: cell n lies in
// row (n - 1) / 5 + 1 and column (n - 1) % 5 + 1, both truncated toward zero;
// then a column above 5 and a row above 5 become 5, and a column or row below
// 1 becomes 5. An empty or non-numeric key counts as 0, giving (1, 5).
struct FooterCell {
    int row = 1;
    int column = 1;
    bool operator==(const FooterCell&) const = default;
};
FooterCell FooterCellOf(const QString& key);

// The logo: `WertMemo` of the setting `UserDocLogo` names a file in the
// program's template folder; without a name, "logo.jpg" of the database
// folder. It goes into cell (1, 1) of the header's first table, which is
// emptied first; a header that does not begin with a table gets a 1 x 1 table.
// A missing logo file is named in a message ("Logo-Datei nicht gefunden !!").
// The footer lines go into the footer's first table, which is then set to 7
// points throughout. A footer without a table, or cells the table lacks, are
// named in a message; everything else is still written.
void InsertLogoIntoHeader(core::Session& session, docx::Document& document);

}  // namespace zav::documents
