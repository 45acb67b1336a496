#pragma once

// Small operations on WordprocessingML elements shared by the merge fields,
// the tables and the pictures. Element names are matched with Word's prefixes
// (the package makes them standard when it parses a part).

#include <QString>

#include <pugixml.hpp>

#include <cstring>

namespace zav::docx::xml {

inline bool is(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// The child `name` of `parent`, created at its place in the schema's sequence
// when missing (Word refuses a document whose properties are out of order).
// Known parents: w:rPr, w:pPr, w:tcPr, w:tblPr, w:trPr, w:sectPr.
pugi::xml_node ensureChild(pugi::xml_node parent, const char* name);
void setAttr(pugi::xml_node node, const char* name, const QString& value);

// Text that XML 1.0 can hold: other control characters than TAB, LF and CR go.
QString xmlSafe(const QString& text);

// Appends to `run` the content for `text`: w:t pieces, TAB as w:tab, LF, CR
// and chr 11 as w:br.
void appendRunText(pugi::xml_node run, const QString& text);

// A new w:r before `before` (or appended to `parent` when `before` is empty),
// with a copy of `rPr` when given (revision marks of a paragraph mark dropped).
pugi::xml_node newRun(pugi::xml_node parent, pugi::xml_node before, pugi::xml_node rPr);

// Splits every run that holds a w:fldChar beside other content, so each
// fldChar stands alone in its run and text can go between them.
void isolateFieldChars(pugi::xml_node root);

// The text Word shows for the paragraphs below `node`: field results without
// their instructions, no deleted text, no text boxes; paragraphs joined by CR,
// TAB as TAB, a line break as chr 11.
QString visibleText(pugi::xml_node node);

// The nearest ancestor (or `node` itself) named `name`; empty when none.
pugi::xml_node ancestor(pugi::xml_node node, const char* name);

}  // namespace zav::docx::xml
