#pragma once

// How much room a document's text takes in print, for sizing pictures so that
// they fit a page: the text area of a section, and the height of paragraphs as
// the document's styles format them. Word lays text out with each font's own
// metrics; these estimates err on the high side (a line 1.25 times the font
// size, a character 0.55 of it wide), so what is sized by them fits.

#include <QSizeF>
#include <QString>

#include <pugixml.hpp>

namespace zav::docx::layout {

// The page of a section (w:sectPr) less its margins, in points; A4 with 2 cm
// margins for a section that names no page size. A header or footer taller
// than its margin pushes the text back, as in Word: `headerHeight` and
// `footerHeight` are their blocks' heights (points).
QSizeF textArea(pugi::xml_node sectPr, double headerHeight = 0, double footerHeight = 0);

// What decides a paragraph's height, resolved through its style chain to the
// document's defaults.
struct ParagraphFormat {
    double fontSize = 10;  // the largest of its runs and its mark, points
    double before = 0;     // spacing, points
    double after = 0;
    enum class Rule { Multiple, Exact, AtLeast } rule = Rule::Multiple;
    double line = 1;  // Multiple: lines; Exact and AtLeast: points
    bool keepNext = false;  // printed on the page of the block after it
};

// The paragraph styles and defaults of a styles part (w:styles, may be empty).
class Styles {
public:
    explicit Styles(pugi::xml_node styles) : m_styles(styles) {}
    ParagraphFormat format(pugi::xml_node paragraph) const;

private:
    pugi::xml_node style(const char* id) const;
    pugi::xml_node m_styles;
};

// The height the blocks below `container` (a cell, a header, a footer) take
// in a column `width` points wide: paragraphs with their inline pictures, and
// tables row by row, each row as high as its highest cell.
double blocksHeight(const Styles& styles, pugi::xml_node container, double width);

// The height a paragraph (w:p) takes in a column `width` points wide, its
// inline pictures included.
double paragraphBlockHeight(const Styles& styles, pugi::xml_node paragraph, double width);

// One line of text in that format, points.
double lineHeight(const ParagraphFormat& format);
// The height a paragraph of `text` takes in a column `width` points wide: its
// spacing and its lines, long text wrapped.
double paragraphHeight(const ParagraphFormat& format, const QString& text, double width);

}  // namespace zav::docx::layout
