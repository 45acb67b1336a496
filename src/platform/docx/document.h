#pragma once

// A Word document (.docx) opened from a file, filled and saved: what the
// document generators ask of Word. Order of use:
//   Document doc = Document::open(file);        // the template's copy
//   doc.fillMergeFields(row);                   // MERGEFIELDs everywhere
//   doc.tables()[i].cell(2, 1).setText(...);    // marker tables, pictures
//   doc.pageHeader(), doc.pageFooter();          // their first tables
//   doc.save();                                 // temporary file, then rename
// Tables, cells and stories are handles into the document: they stay valid
// while the document lives and their element is not deleted. Every failure
// throws DocxError with a German text that names the document's file.

#include "platform/docx/docxerror.h"
#include "platform/docx/mergefields.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace zav::docx {

namespace detail {
struct DocumentData;
}

// Word's Cell(row, column) of a table.
class Cell {
public:
    // Word's Cell.Range.Text: the shown text (field results, no deleted
    // revisions), paragraphs joined by CR, ending in CR and BEL (chr 7).
    QString text() const;
    // Empties the cell: one paragraph stays, with the first paragraph's
    // properties and paragraph-mark formatting.
    void clear();
    // Appends at the end of the cell: CR, LF or CRLF start a new paragraph,
    // TAB is a tab, chr 11 a line break. New runs take the paragraph mark's
    // formatting.
    void append(const QString& text);
    // clear() and append().
    void setText(const QString& text);

    // Every character and paragraph mark of the cell.
    void setFontSize(double points);
    void setFontName(const QString& name);
    void setColor(const QString& rgb);  // "FFFFFF"
    void setJustified();                // every paragraph justified

    // Embeds a JPEG or PNG as an inline picture at the end of the cell, at
    // the picture's own density, scaled down to fit the cell's width (and an
    // exact row height). The bytes are stored as they are, except a JPEG
    // whose EXIF orientation is not "normal": it is stored upright in its
    // pixels, re-encoded once, and sized as shown (a portrait photo is
    // portrait). `name` names the picture in messages. Throws when it is
    // neither JPEG nor PNG, or such a JPEG cannot be decoded.
    void addPicture(const QByteArray& bytes, const QString& name) { addPicture(bytes, name, 0); }
    // `rowLimit` above 0 (points) also scales it down so that its row, with
    // the cell's margins and the picture paragraph's spacing, is at most that
    // high; the paragraph's lines are made single for it, since an exact line
    // height would cut the picture and a multiple one add to it.
    void addPicture(const QByteArray& bytes, const QString& name, double rowLimit);
    // The same for a picture file.
    void addPicture(const QString& file);

    // The height (points) the cell's paragraphs need in print, with its top
    // and bottom margins and a border: an estimate from the document's styles
    // that errs on the high side (layout.h).
    double printedHeight() const;

private:
    friend class Table;
    Cell(detail::DocumentData* doc, QString part, pugi::xml_node tc) : m_doc(doc), m_part(std::move(part)), m_tc(tc) {}
    int margin(const char* side, const char* alt, int fallback) const;  // twips
    int verticalMargins() const;                                         // twips
    int contentWidth() const;  // the cell's width less its left and right margins, twips
    detail::DocumentData* m_doc;
    QString m_part;
    pugi::xml_node m_tc;
};

enum class HeightRule { Auto, AtLeast, Exact };

// A merge field as the document shows it: its story ("body", "header1",
// "footer1", ...), its name and its result.
struct MergeFieldShown {
    QString story;
    QString name;
    QString shown;
};

// A table (w:tbl). Rows and columns count from 1, as in Word.
class Table {
public:
    int rowCount() const;
    int columnCount(int row) const;  // cells in that row; 0 for a missing row
    // Throws DocxError when the table has no such cell.
    Cell cell(int row, int column) const;
    // Word's Rows.Add(): a row like the last one at the end, each of its
    // cells holding one empty paragraph.
    void addRow();
    // Word's Rows.Item(row).Delete(); the last row takes the table with it.
    void deleteRow(int row);
    void setRowHeight(int row, double points, HeightRule rule = HeightRule::Exact);
    // Word's Columns.Item(column).Width: the grid column and each row's cell.
    void setColumnWidth(int column, double points);
    // Word's "keep with next" for a row: the row is not split across pages and
    // stays on the page of the row after it.
    void keepRowWithNext(int row);
    // The text area of the pages the table is printed on: its section's page
    // less the margins, points.
    QSizeF textArea() const;
    // The height (points) the paragraphs just above the table take that keep
    // with the next, as a heading does: they are printed on the page of the
    // table's first row. An estimate that errs on the high side (layout.h);
    // 0 when the block above keeps nothing with the table.
    double keptAboveHeight() const;

    // Every cell of the table (Word's Table.Range.Font).
    void setFontSize(double points);
    void setFontName(const QString& name);
    void setColor(const QString& rgb);

    bool operator==(const Table& other) const { return m_tbl == other.m_tbl; }

private:
    friend class Document;
    friend class Story;
    Table(detail::DocumentData* doc, QString part, pugi::xml_node tbl) : m_doc(doc), m_part(std::move(part)), m_tbl(tbl) {}
    std::vector<pugi::xml_node> rows() const;
    pugi::xml_node rowProps(int row) const;  // the row's w:trPr, made when missing
    detail::DocumentData* m_doc;
    QString m_part;
    pugi::xml_node m_tbl;
};

// A page header or footer of the document.
class Story {
public:
    QString partName() const { return m_part; }
    // Word's Selection.Tables at the story's start: the first block when it is
    // a table.
    std::optional<Table> firstTable() const;
    // Word's Tables.Add at the story's start: a rows x columns table as its
    // first block, across the text width.
    Table insertTable(int rows, int columns);

private:
    friend class Document;
    friend struct detail::DocumentData;
    Story(detail::DocumentData* doc, QString part) : m_doc(doc), m_part(std::move(part)) {}
    detail::DocumentData* m_doc;
    QString m_part;
};

class Document {
public:
    // Opens a Word file (.docx, or a template .dotx/.dotm or macro-enabled
    // .docm, which become a plain document without macros); the file itself
    // is only read. Throws DocxError for a missing or empty file, a legacy
    // .doc, a damaged package, one saved as Strict Open XML or one without a
    // main document.
    static Document open(const QString& path);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    QString path() const;

    // Fills every MERGEFIELD of the body, the headers, footers, footnotes and
    // endnotes and their text boxes from `row`. A field without switches
    // that had them at an earlier fill (LibreOffice drops them when it saves)
    // is filled with those (switchrecords.h); each fill records them anew.
    MergeResult fillMergeFields(const MergeRow& row);

    // Every MERGEFIELD with the result it shows, story by story (in the order
    // fillMergeFields takes them), in document order.
    std::vector<MergeFieldShown> mergeFields();

    // Word's Document.Tables: the body's top-level tables in document order,
    // including those inside block content controls.
    std::vector<Table> tables();

    // The first section's page header (footer): the first-page one when the
    // section has a different first page, else the default one. A missing
    // one is created with its reference, as Word does when it is opened.
    Story pageHeader();
    Story pageFooter();

    // At the end of the body: a white paragraph `marker`, a 2 x 1 table whose
    // cell (1, 1) holds `marker` and an empty paragraph in white, and an
    // empty paragraph after it. A height or width above 0 makes row 2 that
    // exact height and column 1 that width (points).
    Table appendMarkerTable(const QString& marker, double rowHeight = 0, double columnWidth = 0);

    // Writes the document to its own file, or to `path`, without w:mailMerge
    // in its settings (Word would look for the data source). A temporary file
    // is renamed onto the target, so a failure leaves the old file intact.
    // The file is always a .docx: a name ending in .dotx, .dotm or .docm
    // throws, since Word refuses a file whose name and content differ.
    // saveAsNew never replaces a file: one at `path` throws DocxError.
    void save();
    void saveAs(const QString& path);
    void saveAsNew(const QString& path);

private:
    explicit Document(std::unique_ptr<detail::DocumentData> data);
    void write(const QString& path, bool replace);
    std::unique_ptr<detail::DocumentData> m_data;
};

}  // namespace zav::docx
