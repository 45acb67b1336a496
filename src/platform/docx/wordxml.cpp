/*
 * Implements the shared WordprocessingML helpers: placing a new property child at its schema
 * position, writing text into a run as w:t, w:tab and w:br pieces, starting runs with a copy of
 * given run properties, splitting runs so each field character stands alone, and reading the text
 * a subtree shows. ensureChild depends on the order tables through orderFor and rank.
 * appendRunText passes its text through xmlSafe before splitting it. visibleText walks the tree
 * with TextWalk, which keeps a stack of open fields so instruction text is skipped. The functions
 * keep no state between calls and change only the nodes they are given.
 */
#include "wordxml.h"

#include <vector>

namespace zav::docx::xml {

namespace {

// Schema order of the property elements this layer writes; names not listed
// keep their place, new ones go before the first listed name that follows them.
const char* const kRPr[] = {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i",
                            "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow",
                            "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden",
                            "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight",
                            "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs",
                            "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath", "w:rPrChange", nullptr};
// Each table ends with nullptr so rank can walk it without a count.
const char* const kPPr[] = {"w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr",
                            "w:widowControl", "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs",
                            "w:suppressAutoHyphens", "w:kinsoku", "w:wordWrap", "w:overflowPunct",
                            "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi", "w:adjustRightInd",
                            "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:mirrorIndents",
                            "w:suppressOverlap", "w:jc", "w:textDirection", "w:textAlignment",
                            "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr",
                            "w:pPrChange", nullptr};
const char* const kTcPr[] = {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge", "w:vMerge", "w:tcBorders", "w:shd",
                             "w:noWrap", "w:tcMar", "w:textDirection", "w:tcFitText", "w:vAlign", "w:hideMark",
                             "w:headers", "w:cellIns", "w:cellDel", "w:cellMerge", "w:tcPrChange", nullptr};
const char* const kTblPr[] = {"w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize",
                              "w:tblStyleColBandSize", "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd",
                              "w:tblBorders", "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook",
                              "w:tblCaption", "w:tblDescription", "w:tblPrChange", nullptr};
const char* const kTrPr[] = {"w:cnfStyle", "w:divId", "w:gridBefore", "w:gridAfter", "w:wBefore", "w:wAfter",
                             "w:cantSplit", "w:trHeight", "w:tblHeader", "w:tblCellSpacing", "w:jc", "w:hidden",
                             "w:ins", "w:del", "w:trPrChange", nullptr};
const char* const kSectPr[] = {"w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type",
                               "w:pgSz", "w:pgMar", "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType",
                               "w:cols", "w:formProt", "w:vAlign", "w:noEndnote", "w:titlePg", "w:textDirection",
                               "w:bidi", "w:rtlGutter", "w:docGrid", "w:printerSettings", "w:sectPrChange",
                               nullptr};

// Any other parent gets nullptr, and ensureChild then just appends.
const char* const* orderFor(const pugi::xml_node& parent)
{
    if (is(parent, "w:rPr"))
        return kRPr;
    if (is(parent, "w:pPr"))
        return kPPr;
    if (is(parent, "w:tcPr"))
        return kTcPr;
    if (is(parent, "w:tblPr"))
        return kTblPr;
    if (is(parent, "w:trPr"))
        return kTrPr;
    if (is(parent, "w:sectPr"))
        return kSectPr;
    return nullptr;
}

// Linear search: the index of `name` in the table, or -1 when it is not listed. An unlisted child
// therefore never ranks above a new one and is passed over when ensureChild looks for its place.
int rank(const char* const* order, const char* name)
{
    for (int i = 0; order[i]; ++i)
        if (std::strcmp(order[i], name) == 0)
            return i;
    return -1;
}

// Only elements count, and a run's own w:rPr is not content, so whitespace text and properties
// never cause a split.
bool isContent(const pugi::xml_node& n) { return n.type() == pugi::node_element && !is(n, "w:rPr"); }

}  // namespace

pugi::xml_node ensureChild(pugi::xml_node parent, const char* name)
{
    if (pugi::xml_node existing = parent.child(name))
        return existing;
    const char* const* order = orderFor(parent);
    // Example: a w:rPr holding w:rStyle (rank 4) and w:color (22) gets w:b (6) in front of
    // w:color, the first child ranked above it. A name missing from the table, or a parent without
    // one, is appended.
    const int mine = order ? rank(order, name) : -1;
    if (mine >= 0)
        for (pugi::xml_node c : parent.children())
            if (rank(order, c.name()) > mine)
                return parent.insert_child_before(name, c);
    return parent.append_child(name);
}

// An existing attribute is overwritten, so the node never holds the name twice.
void setAttr(pugi::xml_node node, const char* name, const QString& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps chr 11 beside TAB, LF and CR, because appendRunText turns it into a w:br. Each
        // surrogate half is at least 0x20, so surrogate pairs pass whole.
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r' || u == 11) {
            // U+FFFE and U+FFFF are not XML characters.
            if (u != 0xFFFE && u != 0xFFFF)
                out += c;
        }
    }
    return out;
}

void appendRunText(pugi::xml_node run, const QString& text)
{
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        pugi::xml_node t = run.append_child("w:t");
        // Without xml:space="preserve", readers may drop a piece's leading or trailing spaces.
        // Inner spaces need no marking.
        if (piece.front().isSpace() || piece.back().isSpace())
            t.append_attribute("xml:space").set_value("preserve");
        t.text().set(piece.toUtf8().constData());
        piece.clear();
    };
    const QString safe = xmlSafe(text);
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const QChar c = safe[i];
        if (c == u'\t') {
            flush();
            run.append_child("w:tab");
        } else if (c == u'\r' || c == u'\n' || c.unicode() == 11) {
            flush();
            run.append_child("w:br");
            // CR LF counts as a single break: "a\r\nb" gives w:t "a", w:br, w:t "b", while
            // "a\n\rb" gives two breaks.
            if (c == u'\r' && i + 1 < safe.size() && safe[i + 1] == u'\n')
                ++i;
        } else {
            piece += c;
        }
    }
    flush();
}

pugi::xml_node newRun(pugi::xml_node parent, pugi::xml_node before, pugi::xml_node rPr)
{
    pugi::xml_node run = before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    if (rPr) {
        // Revision marks are stripped from the copy so the new run is not shown as inserted,
        // deleted or moved.
        pugi::xml_node copy = run.append_copy(rPr);
        for (const char* mark : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
            while (pugi::xml_node m = copy.child(mark))
                copy.remove_child(m);
        // A copy left empty is removed again, so the run carries no bare w:rPr.
        if (!copy.first_child())
            run.remove_child(copy);
    }
    return run;
}

void isolateFieldChars(pugi::xml_node root)
{
    std::vector<pugi::xml_node> runs;
    for (pugi::xpath_node f : root.select_nodes(".//w:fldChar")) {
        pugi::xml_node run = f.node().parent();
        if (!is(run, "w:r"))
            continue;
        int content = 0;
        for (pugi::xml_node c : run.children())
            content += isContent(c);
        // select_nodes returns fldChars in document order, so two fldChars of the same run come
        // one after the other. Comparing with the last entry records each such run only once.
        if (content > 1 && (runs.empty() || runs.back() != run))
            runs.push_back(run);
    }
    // The runs are collected before any is split, so the tree is not changed while the XPath
    // results are still in use.
    for (pugi::xml_node run : runs) {
        pugi::xml_node parent = run.parent();
        pugi::xml_node rPr = run.child("w:rPr");
        // Each content child moves into its own run, inserted before the original, with the
        // original's attributes and w:rPr. Order is kept: a run holding begin fldChar, instrText
        // and separate fldChar becomes three runs. The emptied original is then removed.
        for (pugi::xml_node c = run.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (isContent(c)) {
                pugi::xml_node piece = parent.insert_child_before("w:r", run);
                for (pugi::xml_attribute a : run.attributes())
                    piece.append_attribute(a.name()).set_value(a.value());
                if (rPr)
                    piece.append_copy(rPr);
                piece.append_move(c);
            }
            c = next;
        }
        parent.remove_child(run);
    }
}

pugi::xml_node ancestor(pugi::xml_node node, const char* name)
{
    for (; node; node = node.parent())
        if (is(node, name))
            return node;
    return {};
}

namespace {

struct TextWalk {
    QString out;
    bool firstParagraph = true;
    // One entry per field still open, innermost last. Separate and end act on the innermost field.
    std::vector<bool> inInstruction;  // per open field: still before its separator

    // Text is hidden while any open field is still before its separator. A field nested in an
    // outer field's instruction therefore stays hidden even after its own separator.
    bool visible() const
    {
        for (bool b : inInstruction)
            if (b)
                return false;
        return true;
    }

    void walk(pugi::xml_node node)
    {
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element)
                continue;
            if (is(c, "w:p")) {
                // CR goes before every paragraph but the first, so the text neither starts nor
                // ends with one.
                if (!firstParagraph)
                    out += u'\r';
                firstParagraph = false;
                walk(c);
            } else if (is(c, "w:r")) {
                run(c);
            } else if (is(c, "w:del") || is(c, "w:moveFrom") || is(c, "mc:Fallback") || is(c, "w:txbxContent")
                       || is(c, "w:pPr") || is(c, "w:rPr") || is(c, "w:tcPr") || is(c, "w:tblPr")
                       || is(c, "w:trPr") || is(c, "w:tblGrid") || is(c, "w:sectPr") || is(c, "w:sdtPr")) {
                // Deleted and moved-from text, the fallback branch of alternate content, text
                // boxes and property elements are not shown text.
                continue;
            } else {
                walk(c);
            }
        }
    }

    void run(pugi::xml_node r)
    {
        for (pugi::xml_node c : r.children()) {
            // fldChar is handled before the visibility test so separators and ends inside hidden
            // instructions still update the stack. A separate or end with no open field is
            // ignored.
            if (is(c, "w:fldChar")) {
                const char* type = c.attribute("w:fldCharType").value();
                if (std::strcmp(type, "begin") == 0)
                    inInstruction.push_back(true);
                else if (std::strcmp(type, "separate") == 0 && !inInstruction.empty())
                    inInstruction.back() = false;
                else if (std::strcmp(type, "end") == 0 && !inInstruction.empty())
                    inInstruction.pop_back();
            } else if (!visible()) {
                continue;
            } else if (is(c, "w:t")) {
                out += QString::fromUtf8(c.text().get());
            } else if (is(c, "w:tab") || is(c, "w:ptab")) {
                out += u'\t';
            } else if (is(c, "w:br")) {
                // A page break gives chr 12, every other break type chr 11.
                out += std::strcmp(c.attribute("w:type").value(), "page") == 0 ? QChar(12) : QChar(11);
            } else if (is(c, "w:cr")) {
                out += QChar(11);
            } else if (is(c, "w:noBreakHyphen")) {
                out += u'-';
            }
        }
    }
};

}  // namespace

QString visibleText(pugi::xml_node node)
{
    TextWalk w;
    w.walk(node);
    return w.out;
}

}  // namespace zav::docx::xml
