#pragma once

// Text blocks of the standard text profile in a Word document's marker
// tables: a table whose cell (1, 1) holds "Textbaustein" + N receives block N
// in cell (2, 1). The profile and its blocks are read with queries of their
// own, so the text pages' table components keep their filter and row.

#include <QString>
#include <QVector>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Document;
}

namespace zav::documents {

// The `ID` of the standard text profile (the first with `Standard_Profile`
// yes, in table order), -1 when there is none.
int GetStandardProfileId(core::Session& session);

// One row of `Texte_GA`, as the documents use it.
struct TextBlock {
    QString name;
    QString text;
    QString beschreibung;
};

// The active blocks (`Aktiv` yes) of a profile, in table order.
QVector<TextBlock> ActiveTextBlocks(core::Session& session, int profileId);

// The number of a block: the digits right after the first "Textbaustein" of
// its name ("Textbaustein3 Schaden" gives 3, "Textbaustein07" 7); 0 when the
// name has none ("Textbaustein 3", "Textbaustein0", "TextbausteinA").
int TextBlockNumber(const QString& name);

// True when a marker cell's text holds `key` with no digit right after it,
// so that "Textbaustein1" does not take the table of "Textbaustein12" but
// does take "Vorbemerkung Textbaustein1". An empty key matches every cell.
bool MarkerCellMatches(const QString& cellText, const QString& key);

// The 1-based index of the first table of the document body (in document
// order) whose cell (1, 1) matches `key`; 0 when none does.
int FindWordTableByTitle(docx::Document& document, const QString& key);

// Writes `block` into cell (2, 1) of the table of "Textbaustein" + number:
// `Beschreibung`, two line feeds, `text`, two line feeds, markers expanded
// (ExpandMarkers, then «» over the report) unless `text` is empty. The cell is
// emptied first; a table of one row gets its second row. False, with a
// message, when the document has no such table.
bool InsertTextBlockIntoMarkerTable(core::Session& session, docx::Document& document, int number,
                                    const TextBlock& block);

// Every active numbered block of the standard profile into its table. A block
// without a table gets one appended at the end of the document under its
// whole name, with the message "Marker wurde in der Word-Vorlage nicht
// gefunden, jedoch automatisch angelegt! " captioned with the name. A number
// written with a leading zero ("Textbaustein07") cannot be told from another
// block's marker: such a block is skipped with a message.
void FillTextBlockMarkers(core::Session& session, docx::Document& document);

}  // namespace zav::documents
