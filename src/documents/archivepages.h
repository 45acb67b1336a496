#pragma once

// The report's archive documents in a Word document: the pages of one
// document category (calculation printouts, valuations, ...) placed into the
// marker table named by the category, and the choice of categories the report
// generator updates (`WordUpdateFlags`, one '0'/'1' per entry of
// `DocumentCategories`, kept for the run).

#include <QString>
#include <QStringList>
#include <QVector>

namespace zav::core {
class Session;
}
namespace zav::docx {
class Document;
class Table;
}

namespace zav::documents {

// The message after a marker table was appended; captioned with the marker.
inline const QString kMarkerAppendedText =
    QStringLiteral("Marker wurde in der Word-Vorlage nicht gefunden, jedoch automatisch angelegt! ");

// The sizes of an appended archive table: row 2 exactly this high, column 1
// this wide (points), but never wider than the page's text area.
inline constexpr double kArchiveRowHeight = 500;
inline constexpr double kArchiveColumnWidth = 580;

// One picture to be placed: its bytes, the name messages use, and the
// caption that goes under it (photos only).
struct PlacedPicture {
    QByteArray bytes;
    QString name;
    QString caption;
};

// Drops the pictures that cannot be placed (empty, or neither a readable JPEG
// nor PNG header), each named in a message captioned `caption`.
QVector<PlacedPicture> PlaceablePictures(core::Session& session, QVector<PlacedPicture> pictures,
                                         const QString& caption);

// The pages of the current report's `category` (in `BildOrder`) into the
// marker table of the category, one page per row from row 2, the table grown
// to pages + 1 rows; pictures are embedded, never linked, each scaled to fit
// the page's text area. A missing table is appended at the document's end
// (row 2 of 500 points, column 580 or the text width when that is narrower)
// with the message kMarkerAppendedText captioned with the category. Unticks the photo
// step (`PicImport`) in every case. `TblBilderRW` stays filtered to the
// category's pages. Returns the number of pages placed. Throws DbError.
int InsertStoredDocumentImages(core::Session& session, docx::Document& document, const QString& category);

// The dialog that shows the categories with their ticks.
class DocumentChoiceAsker {
public:
    virtual ~DocumentChoiceAsker() = default;
    // Shows `categories` ticked as `ticks` says, under the sheet caption
    // `caption`; the user's ticks come back in `ticks` however the dialog was
    // left. True when it was left with "Weiter..".
    virtual bool ask(const QString& caption, const QStringList& categories, QVector<bool>& ticks) = 0;
};

inline const QString kDocumentChoiceCaption =
    QStringLiteral("Wählen Sie die Dokumente, die in der Worddatei aktualisiert werden sollen.");

// The category choice before a report document: stores the ticks in
// `WordUpdateFlags` in every case; true when "Weiter.." was pressed.
bool BBT_ConfigWordClick(core::Session& session, DocumentChoiceAsker& asker);

}  // namespace zav::documents
