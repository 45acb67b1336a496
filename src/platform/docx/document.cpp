/*
 * Edits a Word package in memory and writes it back. Document opens the package and hands out
 * Table, Cell and Story views; each holds a raw pointer to the shared DocumentData, its part's
 * name and an XML node, so a view must not outlive its Document. The views edit WordprocessingML
 * directly: text, fonts, colours, row heights, column widths, and pictures sized to fit their
 * cell. DocumentData answers questions about the whole package, such as story parts and their
 * names, sections, text areas, styles and the next drawing id. Saving strips mail-merge settings
 * and image relationships that no attribute names, then writes the package.
 */
#include "document.h"

#include "fieldformat.h"
#include "layout.h"
#include "package.h"
#include "picture.h"
#include "platform/jpeg/jpeg.h"
#include "switchrecords.h"
#include "wordxml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace zav::docx {

using xml::is;

namespace {

constexpr int kDefaultTextWidth = 9638;  // A4 with 2 cm margins, in twips
constexpr int kDefaultCellMargin = 108;  // Word's 0.19 cm left and right
constexpr double kRowRules = 1;          // a row's borders, points

// True only for an internal relationship whose type URI ends in "/" plus `kind`, so "styles"
// matches a styles relationship while an external target never counts.
bool relIs(const Package::Relationship& rel, const char* kind)
{
    return rel.type.endsWith(u'/' + QLatin1String(kind)) && !rel.external;
}

// Points to twips, 20 per point, rounded to the nearest: 12.3 pt gives 246.
int twips(double points) { return int(std::lround(points * 20)); }

// A whole number; a measure with a unit ("2.5in") or anything else gives `fallback`.
int intAttr(const pugi::xml_node& n, const char* name, int fallback = 0)
{
    bool ok = false;
    const int v = QByteArray(n.attribute(name).value()).toInt(&ok);
    return ok ? v : fallback;
}

// A missing element is off. A present one is on when it has no w:val or any value other than "0",
// "false" or "off", as Word reads toggle elements such as w:titlePg.
bool onOff(const pugi::xml_node& n)
{
    if (!n)
        return false;
    const QString v = QString::fromUtf8(n.attribute("w:val").value());
    return v.isEmpty() || !(v == u"0" || v == u"false" || v == u"off");
}

// Creates a missing w:rPr as the run's first child, because run properties must come before the
// run's content.
pugi::xml_node runProps(pugi::xml_node r)
{
    pugi::xml_node rPr = r.child("w:rPr");
    return rPr ? rPr : r.prepend_child("w:rPr");
}

// As runProps: a missing w:pPr goes first in the paragraph, ahead of its runs.
pugi::xml_node paraProps(pugi::xml_node p)
{
    pugi::xml_node pPr = p.child("w:pPr");
    return pPr ? pPr : p.prepend_child("w:pPr");
}

// Every run's and paragraph mark's properties below `node` (Word's Range.Font).
template <typename Fn>
void forEachRunProps(pugi::xml_node node, Fn fn)
{
    // A descendant XPath, so runs inside hyperlinks, fields, content controls and nested tables
    // are reached as well.
    for (pugi::xpath_node r : node.select_nodes(".//w:r"))
        fn(runProps(r.node()));
    // The paragraph mark's own w:rPr is set too, so an empty paragraph, and text typed into it
    // later, take the same format.
    for (pugi::xpath_node p : node.select_nodes(".//w:p"))
        fn(xml::ensureChild(paraProps(p.node()), "w:rPr"));
}

void setFontSize(pugi::xml_node node, double points)
{
    // w:sz counts half-points, so 10.5 pt gives "21". w:szCs gets the same value so that
    // complex-script text matches.
    const QString half = QString::number(std::lround(points * 2));
    forEachRunProps(node, [&](pugi::xml_node rPr) {
        xml::setAttr(xml::ensureChild(rPr, "w:sz"), "w:val", half);
        xml::setAttr(xml::ensureChild(rPr, "w:szCs"), "w:val", half);
    });
}

void setFontName(pugi::xml_node node, const QString& name)
{
    forEachRunProps(node, [&](pugi::xml_node rPr) {
        pugi::xml_node f = xml::ensureChild(rPr, "w:rFonts");
        // Theme attributes are removed because a theme font left on w:rFonts would win over the
        // explicit names set below.
        for (const char* theme : {"w:asciiTheme", "w:hAnsiTheme", "w:cstheme"})
            f.remove_attribute(theme);
        for (const char* slot : {"w:ascii", "w:hAnsi", "w:cs"})
            xml::setAttr(f, slot, name);
    });
}

void setColor(pugi::xml_node node, const QString& rgb)
{
    forEachRunProps(node, [&](pugi::xml_node rPr) {
        pugi::xml_node c = xml::ensureChild(rPr, "w:color");
        // Theme colour attributes are removed in the same way, so the explicit RGB value in w:val
        // is the one shown.
        for (const char* theme : {"w:themeColor", "w:themeTint", "w:themeShade"})
            c.remove_attribute(theme);
        xml::setAttr(c, "w:val", rgb);
    });
}

// Children of `node` named `name`, also inside content controls and custom
// XML wrappers (rows of a table, cells of a row, tables of a body).
void collect(pugi::xml_node node, const char* name, std::vector<pugi::xml_node>& out)
{
    // The search does not go below a match: collecting "w:tbl" under a body returns its top-level
    // tables but not tables nested in their cells.
    for (pugi::xml_node c : node.children()) {
        if (is(c, name))
            out.push_back(c);
        else if (is(c, "w:sdt"))
            collect(c.child("w:sdtContent"), name, out);
        else if (is(c, "w:customXml"))
            collect(c, name, out);
    }
}

std::vector<pugi::xml_node> cellsOf(pugi::xml_node tr)
{
    std::vector<pugi::xml_node> out;
    collect(tr, "w:tc", out);
    return out;
}

// Keeps w:tcPr and the first paragraph's w:pPr. Removes everything else and leaves one empty
// paragraph carrying that w:pPr, so the cell's alignment and spacing survive the clearing.
void clearCell(pugi::xml_node tc)
{
    // The w:pPr is copied into a scratch document first, because removing the original paragraph
    // would invalidate the node.
    pugi::xml_document keep;
    pugi::xml_node pPr;
    if (pugi::xml_node first = tc.child("w:p"); first && first.child("w:pPr"))
        pPr = keep.append_copy(first.child("w:pPr"));
    for (pugi::xml_node c = tc.first_child(); c;) {
        // The sibling is fetched before removal, since a removed node no longer links to its
        // neighbours.
        pugi::xml_node next = c.next_sibling();
        if (!is(c, "w:tcPr"))
            tc.remove_child(c);
        c = next;
    }
    pugi::xml_node p = tc.append_child("w:p");
    if (pPr)
        p.append_copy(pPr);
}

// The cell's last paragraph; a cell ending in a nested table gets one.
pugi::xml_node lastParagraph(pugi::xml_node tc)
{
    pugi::xml_node last = tc.last_child();
    // Skips comments, processing instructions and other non-element nodes that may follow the last
    // block.
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    if (last && is(last, "w:p"))
        return last;
    return tc.append_child("w:p");
}

// Adds text to the cell's last paragraph. Each line break starts a new paragraph right after the
// current one, with a copy of its w:pPr. For "a\n\nb", "a" joins the existing last paragraph, then
// an empty paragraph follows, then one holding "b".
void appendToCell(pugi::xml_node tc, const QString& text)
{
    pugi::xml_node p = lastParagraph(tc);
    QString t = text;
    // "\r\n" is replaced first, so a CRLF makes one break and not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList paragraphs = t.split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            pugi::xml_node next = tc.insert_child_after("w:p", p);
            if (pugi::xml_node pPr = p.child("w:pPr"))
                next.append_copy(pPr);
            p = next;
        }
        // An empty piece adds no run and leaves its paragraph empty.
        if (paragraphs[i].isEmpty())
            continue;
        // The new run is given the paragraph mark's run properties, or a null node when the mark
        // has none.
        pugi::xml_node mark = p.child("w:pPr").child("w:rPr");
        xml::appendRunText(xml::newRun(p, {}, mark), paragraphs[i]);
    }
}

// Page width less the left and right margins, in twips, reading w:start and w:end when w:left and
// w:right are absent: 11906 − 1134 − 1134 gives 9638. A missing w:pgMar counts as zero margins; a
// missing w:pgSz or a result of zero or less gives the default.
int textWidthOf(pugi::xml_node sectPr)
{
    const pugi::xml_node size = sectPr.child("w:pgSz");
    const pugi::xml_node margin = sectPr.child("w:pgMar");
    if (!size)
        return kDefaultTextWidth;
    int width = intAttr(size, "w:w");
    width -= margin.attribute("w:left") ? intAttr(margin, "w:left") : intAttr(margin, "w:start");
    width -= margin.attribute("w:right") ? intAttr(margin, "w:right") : intAttr(margin, "w:end");
    return width > 0 ? width : kDefaultTextWidth;
}

// A new table of rows x columns across `width` twips with Word's default
// single borders; every cell holds one empty paragraph.
pugi::xml_node newTable(pugi::xml_node parent, pugi::xml_node before, int rows, int columns, int width)
{
    // Placed before `before` when it is given, otherwise appended. Rows and columns come from the
    // caller, and zero columns gives an empty grid with rows that have no cells.
    pugi::xml_node tbl = before ? parent.insert_child_before("w:tbl", before) : parent.append_child("w:tbl");
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w").set_value("0");
    tblW.append_attribute("w:type").set_value("auto");
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val").set_value("single");
        b.append_attribute("w:sz").set_value("4");
        b.append_attribute("w:space").set_value("0");
        b.append_attribute("w:color").set_value("auto");
    }
    pugi::xml_node look = tblPr.append_child("w:tblLook");
    look.append_attribute("w:val").set_value("04A0");
    // The width is split evenly and the remainder is dropped: 9638 / 3 gives 3212 per column and
    // loses 2 twips. std::max keeps zero columns from dividing by zero.
    const int colWidth = width / std::max(columns, 1);
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w").set_value(colWidth);
    for (int r = 0; r < rows; ++r) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (int c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcW = tc.append_child("w:tcPr").append_child("w:tcW");
            tcW.append_attribute("w:w").set_value(colWidth);
            tcW.append_attribute("w:type").set_value("dxa");
            tc.append_child("w:p");
        }
    }
    return tbl;
}

// Adds a namespace declaration to `root` only when an attribute of that name is absent. An
// existing declaration is left as it is, whatever its URI.
void ensureNamespace(pugi::xml_node root, const char* prefix, const char* uri)
{
    const std::string decl = std::string("xmlns:") + prefix;
    if (!root.attribute(decl.c_str()))
        root.append_attribute(decl.c_str()).set_value(uri);
}

}  // namespace

namespace detail {

// The state that Document owns and that every Table, Cell and Story view reaches through its m_doc
// pointer: the open package, the path used in messages and for save(), and the drawing id counter.
struct DocumentData {
    std::unique_ptr<Package> pkg;
    QString path;
    int nextDrawingId = 0;  // 0 until the parts were scanned

    QString mainPart() const { return pkg->mainPart(); }
    pugi::xml_node body() { return pkg->xml(mainPart()).document_element().child("w:body"); }

    // The main part and its headers, footers, footnotes, endnotes and comments.
    QStringList storyParts()
    {
        // The main part comes first, then related parts in relationship order, each kept only
        // once, internal and present in the package.
        QStringList parts{mainPart()};
        for (const auto& rel : pkg->relationships(mainPart()))
            for (const char* kind : {"header", "footer", "footnotes", "endnotes", "comments"})
                if (relIs(rel, kind) && pkg->has(rel.target) && !parts.contains(rel.target))
                    parts << rel.target;
        return parts;
    }

    // The names the switch records know the story parts by: "body",
    // headers and footers numbered in the order the sections first refer to
    // them ("header1", "footer1"; in a section the default one, then the
    // first page's, then the even pages'), notes and comments by their kind,
    // and a header or footer no section refers to by its part's name.
    QHash<QString, QString> storyNames()
    {
        // Each related part first gets its part name with spaces turned into underscores. Notes
        // and comments are then renamed to their kind, and headers and footers that sections refer
        // to are numbered. Example: section 1 refers to default header A and first-page header B,
        // and section 2 to A again and even-page header C; this gives A "header1", B "header2" and
        // C "header3".
        QHash<QString, QString> names{{mainPart(), QStringLiteral("body")}};
        QHash<QString, QString> byId;
        for (const auto& rel : pkg->relationships(mainPart()))
            for (const char* kind : {"header", "footer", "footnotes", "endnotes", "comments"})
                if (relIs(rel, kind)) {
                    byId.insert(rel.id, rel.target);
                    if (!names.contains(rel.target))
                        names.insert(rel.target, QString(rel.target).replace(u' ', u'_'));
                    if (std::strcmp(kind, "header") != 0 && std::strcmp(kind, "footer") != 0)
                        names.insert(rel.target, QString::fromLatin1(kind));
                }
        QSet<QString> numbered;
        int headers = 0, footers = 0;
        // Every w:sectPr in the body, in document order, including those inside paragraphs.
        for (pugi::xpath_node s : body().select_nodes(".//w:sectPr"))
            for (const char* kind : {"header", "footer"})
                for (const char* type : {"default", "first", "even"}) {
                    const std::string ref = std::string("w:") + kind + "Reference";
                    for (pugi::xml_node r : s.node().children(ref.c_str())) {
                        const char* t = r.attribute("w:type").value();
                        // A reference without w:type counts as the default one.
                        if (std::strcmp(*t ? t : "default", type) != 0)
                            continue;
                        const QString part = byId.value(QString::fromUtf8(r.attribute("r:id").value()));
                        // A part already numbered keeps the number it got from its first section.
                        if (part.isEmpty() || numbered.contains(part))
                            continue;
                        numbered.insert(part);
                        const bool header = std::strcmp(kind, "header") == 0;
                        names.insert(part, QString::fromLatin1(kind) + QString::number(header ? ++headers : ++footers));
                    }
                }
        return names;
    }

    // The first section's properties: those of the first paragraph that ends
    // a section, else the body's own (created when missing).
    pugi::xml_node firstSection()
    {
        pugi::xml_node b = body();
        for (pugi::xml_node c : b.children())
            if (is(c, "w:p"))
                if (pugi::xml_node s = c.child("w:pPr").child("w:sectPr"))
                    return s;
        pugi::xml_node s = b.child("w:sectPr");
        // A body with no section properties gets an empty w:sectPr appended, so callers always get
        // a node they can edit.
        return s ? s : b.append_child("w:sectPr");
    }

    int textWidth()
    {
        // Prefers the body's closing w:sectPr, which belongs to the last section, and uses the
        // first section when there is none. New tables take this width.
        pugi::xml_node s = body().child("w:sectPr");
        return textWidthOf(s ? s : firstSection());
    }

    // The section a block of the body belongs to: the next paragraph that ends
    // a section, else the body's last one. Blocks of other parts take the
    // body's last section.
    pugi::xml_node sectionOf(pugi::xml_node node)
    {
        pugi::xml_node b = body();
        // Climbs to the body's direct child. A node outside the body climbs past the root to null,
        // so the search below is skipped.
        while (node && node.parent() != b)
            node = node.parent();
        for (pugi::xml_node n = node ? node.next_sibling() : pugi::xml_node(); n; n = n.next_sibling())
            if (is(n, "w:p"))
                if (pugi::xml_node s = n.child("w:pPr").child("w:sectPr"))
                    return s;
        pugi::xml_node s = b.child("w:sectPr");
        return s ? s : firstSection();
    }

    // The section's text area, less what its tallest header and footer take
    // beyond their margins.
    QSizeF textAreaOf(pugi::xml_node sectPr)
    {
        const layout::Styles s = styles();
        const double width = layout::textArea(sectPr).width();
        // The height of the tallest part among the section's references of one kind (default,
        // first page, even pages), measured at the text width. Zero when there are none.
        auto tallest = [&](const char* refName) {
            double height = 0;
            for (pugi::xml_node ref : sectPr.children(refName)) {
                const QString rid = QString::fromUtf8(ref.attribute("r:id").value());
                for (const auto& rel : pkg->relationships(mainPart()))
                    if (rel.id == rid && !rel.external && pkg->has(rel.target))
                        height = std::max(height, layout::blocksHeight(s, pkg->xml(rel.target).document_element(), width));
            }
            return height;
        };
        return layout::textArea(sectPr, tallest("w:headerReference"), tallest("w:footerReference"));
    }

    layout::Styles styles()
    {
        // Uses the first internal styles relationship whose part exists. With none, Styles is
        // built on a null node.
        for (const auto& rel : pkg->relationships(mainPart()))
            if (relIs(rel, "styles") && pkg->has(rel.target))
                return layout::Styles(pkg->xml(rel.target).document_element());
        return layout::Styles(pugi::xml_node());
    }

    // On the first call, scans every story part for the highest wp:docPr id; later calls only
    // count up. With ids up to 7 already present this returns 8, then 9, so new pictures never
    // reuse an id from those parts. A document without drawings starts at 1.
    int drawingId()
    {
        if (nextDrawingId == 0) {
            int highest = 0;
            for (const QString& part : storyParts())
                for (pugi::xpath_node d : pkg->xml(part).select_nodes("//wp:docPr"))
                    highest = std::max(highest, d.node().attribute("id").as_int());
            nextDrawingId = highest + 1;
        }
        return nextDrawingId++;
    }

    Story story(bool header);
};

}  // namespace detail

// ---- Cell ------------------------------------------------------------------

QString Cell::text() const { return xml::visibleText(m_tc) + QStringLiteral("\r\a"); }

// Leaves the cell with w:tcPr and one empty paragraph; see clearCell.
void Cell::clear() { clearCell(m_tc); }

void Cell::append(const QString& text) { appendToCell(m_tc, text); }

// The text replaces the content, so "a\nb" fills two paragraphs that keep the first paragraph's
// former w:pPr.
void Cell::setText(const QString& text)
{
    clearCell(m_tc);
    appendToCell(m_tc, text);
}

void Cell::setFontSize(double points) { docx::setFontSize(m_tc, points); }
void Cell::setFontName(const QString& name) { docx::setFontName(m_tc, name); }
void Cell::setColor(const QString& rgb) { docx::setColor(m_tc, rgb); }

// Sets "both" justification on every paragraph below the cell, including those in nested tables.
void Cell::setJustified()
{
    for (pugi::xpath_node p : m_tc.select_nodes(".//w:p"))
        xml::setAttr(xml::ensureChild(paraProps(p.node()), "w:jc"), "w:val", QStringLiteral("both"));
}

// Reads the whole file and throws DocxError when it cannot be opened. The file path serves as the
// picture's name in messages.
void Cell::addPicture(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw DocxError(QStringLiteral("Die Bilddatei '%1' kann nicht gelesen werden.").arg(file));
    addPicture(f.readAll(), file);
}

// Checks the format, rotates a JPEG that has an EXIF orientation, stores the bytes as a new media
// part related to this cell's part, sizes the picture, and appends an inline drawing run to the
// cell's last paragraph. Each throw comes before the package is changed.
void Cell::addPicture(const QByteArray& given, const QString& name, double rowLimit)
{
    QByteArray bytes = given;
    std::optional<ImageInfo> info = readImageInfo(bytes);
    if (!info)
        throw DocxError(QStringLiteral("Das Bild '%1' ist weder ein JPEG- noch ein PNG-Bild und kann nicht in '%2' "
                                       "eingefügt werden.")
                            .arg(name, m_doc->path));
    if (info->format == ImageInfo::Format::Jpeg) {
        // A photo that only carries its EXIF orientation goes in upright in its
        // pixels, since Word and LibreOffice size and show the stored frame.
        try {
            const jpeg::HeaderInfo header = jpeg::readHeaderInfo(bytes);
            // An EXIF orientation of 1 means the pixels are stored as shown, so nothing is
            // re-encoded.
            if (header.orientation != 1) {
                bytes = jpeg::encode(jpeg::decode(bytes));
                const ImageInfo stored = *info;
                info->width = header.size.width();
                info->height = header.size.height();
                // When the turn swaps width and height, the horizontal and vertical resolutions
                // swap with them.
                if (header.swapsSides()) {
                    info->dpiX = stored.dpiY;
                    info->dpiY = stored.dpiX;
                }
            }
        } catch (const jpeg::JpegError& e) {
            throw DocxError(QStringLiteral("Das Bild '%1' kann nicht in '%2' eingefügt werden: %3")
                                .arg(name, m_doc->path, e.message()));
        }
    }
    Package& pkg = *m_doc->pkg;
    const bool jpeg = info->format == ImageInfo::Format::Jpeg;
    const QString media = pkg.freePartName(QStringLiteral("word/media/zav"), jpeg ? QStringLiteral(".jpeg") : QStringLiteral(".png"));
    pkg.addBinary(media, bytes, jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png"));
    const QString rid = pkg.addRelationship(m_part, QString::fromLatin1(ns::relsImage), media);

    // Size: the picture's own, scaled down to the room in the cell.
    double cx = info->width * 914400.0 / info->dpiX;
    // EMU, 914400 per inch: 1200 px at 300 dpi is 4 in, or 3657600 EMU.
    double cy = info->height * 914400.0 / info->dpiY;
    const pugi::xml_node tr = xml::ancestor(m_tc, "w:tr");
    const int width = contentWidth();
    double scale = 1;
    // contentWidth is in twips, at 635 EMU each; 9422 twips is 5982970 EMU, so the 4-inch picture
    // keeps scale 1. Because scale starts at 1, a picture is only ever shrunk.
    if (width > 0)
        scale = std::min(scale, width * 635.0 / cx);
    const pugi::xml_node height = tr.child("w:trPr").child("w:trHeight");
    // Only an exact row height caps the picture; an "atLeast" or auto row grows to fit it.
    if (height && std::strcmp(height.attribute("w:hRule").value(), "exact") == 0 && intAttr(height, "w:val") > 0)
        scale = std::min(scale, intAttr(height, "w:val") * 635.0 / cy);
    if (rowLimit > 0) {
        // An exact line height would cut the picture and a multiple one add to it.
        pugi::xml_node p = lastParagraph(m_tc);
        // The spacing is set before format() reads the paragraph, so the measured format already
        // has the single spacing.
        pugi::xml_node spacing = xml::ensureChild(paraProps(p), "w:spacing");
        xml::setAttr(spacing, "w:line", QStringLiteral("240"));
        xml::setAttr(spacing, "w:lineRule", QStringLiteral("auto"));
        const layout::ParagraphFormat f = m_doc->styles().format(p);
        // Below the picture's baseline the paragraph's font still reaches down.
        const double room = rowLimit - f.before - f.after - 0.3 * f.fontSize - verticalMargins() / 20.0 - kRowRules;
        scale = std::min(scale, std::max(room, 1.0) * 12700.0 / cy);
    }
    // Rounded once, so wp:extent and a:ext carry the same size.
    const long long ex = std::llround(cx * scale), ey = std::llround(cy * scale);

    // The root element of the cell's part. The inline drawing uses the wp and r prefixes without
    // declaring them, while a and pic are declared on their own elements below.
    pugi::xml_node root = m_tc.root().find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    ensureNamespace(root, "wp", ns::wp);
    ensureNamespace(root, "r", ns::r);
    // One id and label serve both wp:docPr and pic:cNvPr.
    const int id = m_doc->drawingId();
    const QByteArray label = "Bild " + QByteArray::number(id);

    pugi::xml_node run = lastParagraph(m_tc).append_child("w:r");
    // w:noProof keeps spelling and grammar checks off the picture's run.
    run.append_child("w:rPr").append_child("w:noProof");
    pugi::xml_node inl = run.append_child("w:drawing").append_child("wp:inline");
    for (const char* d : {"distT", "distB", "distL", "distR"})
        inl.append_attribute(d).set_value("0");
    pugi::xml_node extent = inl.append_child("wp:extent");
    extent.append_attribute("cx").set_value(ex);
    extent.append_attribute("cy").set_value(ey);
    pugi::xml_node effect = inl.append_child("wp:effectExtent");
    for (const char* side : {"l", "t", "r", "b"})
        effect.append_attribute(side).set_value("0");
    pugi::xml_node docPr = inl.append_child("wp:docPr");
    docPr.append_attribute("id").set_value(id);
    docPr.append_attribute("name").set_value(label.constData());
    pugi::xml_node locks = inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
    locks.append_attribute("xmlns:a").set_value(ns::a);
    locks.append_attribute("noChangeAspect").set_value("1");
    pugi::xml_node graphic = inl.append_child("a:graphic");
    graphic.append_attribute("xmlns:a").set_value(ns::a);
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri").set_value(ns::pic);
    pugi::xml_node pic = data.append_child("pic:pic");
    pic.append_attribute("xmlns:pic").set_value(ns::pic);
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
    cNvPr.append_attribute("id").set_value(id);
    cNvPr.append_attribute("name").set_value(label.constData());
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    // r:embed names the relationship just added. While this attribute stays, write() keeps that
    // image relationship.
    fill.append_child("a:blip").append_attribute("r:embed").set_value(rid.toUtf8().constData());
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node spPr = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = spPr.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x").set_value("0");
    off.append_attribute("y").set_value("0");
    pugi::xml_node ext = xfrm.append_child("a:ext");
    ext.append_attribute("cx").set_value(ex);
    ext.append_attribute("cy").set_value(ey);
    pugi::xml_node geom = spPr.append_child("a:prstGeom");
    geom.append_attribute("prst").set_value("rect");
    geom.append_child("a:avLst");
}

// Looks in the cell's w:tcMar first, then in the table's w:tblCellMar. Within each, the `side`
// element wins over `alt`. The value is in twips; the fallback applies only when neither has
// either element.
int Cell::margin(const char* side, const char* alt, int fallback) const
{
    const pugi::xml_node tbl = xml::ancestor(m_tc, "w:tbl");
    for (pugi::xml_node mar : {m_tc.child("w:tcPr").child("w:tcMar"), tbl.child("w:tblPr").child("w:tblCellMar")}) {
        pugi::xml_node m = mar.child(side) ? mar.child(side) : mar.child(alt);
        if (m)
            return intAttr(m, "w:w");
    }
    return fallback;
}

// Top plus bottom margin in twips, zero when neither is set.
int Cell::verticalMargins() const { return margin("w:top", "w:top", 0) + margin("w:bottom", "w:bottom", 0); }

// The width for content, in twips. It takes the cell's w:tcW when that is in twips or has no type,
// otherwise the grid columns the cell spans, otherwise the document's text width; the left and
// right margins (108 each by default) are then subtracted.
int Cell::contentWidth() const
{
    const pugi::xml_node tr = xml::ancestor(m_tc, "w:tr");
    const pugi::xml_node tbl = xml::ancestor(tr, "w:tbl");
    int width = 0;
    const pugi::xml_node tcW = m_tc.child("w:tcPr").child("w:tcW");
    const QString tcType = QString::fromUtf8(tcW.attribute("w:type").value());
    if (tcW && (tcType.isEmpty() || tcType == u"dxa"))
        width = intAttr(tcW, "w:w");
    if (width <= 0) {  // from the grid
        // Grid position: the row's w:gridBefore plus the spans of earlier cells. With gridBefore 1
        // and a first cell spanning 2, the second cell starts at grid index 3.
        int gridIndex = intAttr(tr.child("w:trPr").child("w:gridBefore"), "w:val");
        int span = 1;
        for (pugi::xml_node tc : cellsOf(tr)) {
            // The span is read before the break, so the target cell's own span is the one used
            // below.
            span = std::max(1, intAttr(tc.child("w:tcPr").child("w:gridSpan"), "w:val", 1));
            if (tc == m_tc)
                break;
            gridIndex += span;
        }
        int i = 0;
        for (pugi::xml_node col : tbl.child("w:tblGrid").children("w:gridCol")) {
            if (i >= gridIndex && i < gridIndex + span)
                width += intAttr(col, "w:w");
            ++i;
        }
    }
    if (width <= 0)
        width = m_doc->textWidth();
    return width - margin("w:left", "w:start", kDefaultCellMargin) - margin("w:right", "w:end", kDefaultCellMargin);
}

double Cell::printedHeight() const
{
    // In points: margins in twips / 20, plus the row's rules, plus the content measured at the
    // cell's width.
    return verticalMargins() / 20.0 + kRowRules + layout::blocksHeight(m_doc->styles(), m_tc, contentWidth() / 20.0);
}

// ---- Table -----------------------------------------------------------------

std::vector<pugi::xml_node> Table::rows() const
{
    std::vector<pugi::xml_node> out;
    collect(m_tbl, "w:tr", out);
    return out;
}

int Table::rowCount() const { return int(rows().size()); }

// Rows count from 1, and an out-of-range row gives 0. Cells are counted, not grid columns, so a
// merged cell counts once.
int Table::columnCount(int row) const
{
    const auto r = rows();
    return row >= 1 && row <= int(r.size()) ? int(cellsOf(r[size_t(row - 1)]).size()) : 0;
}

// Row and column count from 1. An out-of-range pair throws DocxError naming the path and the row
// count.
Cell Table::cell(int row, int column) const
{
    const auto r = rows();
    if (row >= 1 && row <= int(r.size())) {
        const auto cells = cellsOf(r[size_t(row - 1)]);
        if (column >= 1 && column <= int(cells.size()))
            return Cell(m_doc, m_part, cells[size_t(column - 1)]);
    }
    throw DocxError(QStringLiteral("Die Tabelle in '%1' hat keine Zelle in Zeile %2, Spalte %3 (die Tabelle hat %4 "
                                   "Zeilen).")
                        .arg(m_doc->path)
                        .arg(row)
                        .arg(column)
                        .arg(r.size()));
}

// Copies the last row right after itself, with its row and cell properties, then empties every
// cell. A table without rows is left as it is.
void Table::addRow()
{
    const auto r = rows();
    if (r.empty())
        return;
    pugi::xml_node last = r.back();
    pugi::xml_node copy = last.parent().insert_copy_after(last, last);
    // Word's ids of a row must stay unique.
    for (const char* id : {"w14:paraId", "w14:textId"})
        copy.remove_attribute(id);
    // Revision marks are removed so that the copy is not shown as a tracked insertion, deletion or
    // property change.
    for (const char* mark : {"w:ins", "w:del", "w:trPrChange"})
        while (pugi::xml_node m = copy.child("w:trPr").child(mark))
            copy.child("w:trPr").remove_child(m);
    // clearCell also rebuilds each paragraph, so paragraph ids from the copied row do not repeat
    // either.
    for (pugi::xml_node tc : cellsOf(copy))
        clearCell(tc);
}

void Table::deleteRow(int row)
{
    const auto r = rows();
    if (row < 1 || row > int(r.size()))
        throw DocxError(QStringLiteral("Die Tabelle in '%1' hat keine Zeile %2 (die Tabelle hat %3 Zeilen).")
                            .arg(m_doc->path)
                            .arg(row)
                            .arg(r.size()));
    // Each row is removed from its own parent, which may be a content control rather than the
    // table.
    if (r.size() > 1) {
        pugi::xml_node tr = r[size_t(row - 1)];
        tr.parent().remove_child(tr);
        return;
    }
    // A table without rows is no table: it goes, as in Word; a cell keeps its
    // closing paragraph.
    pugi::xml_node parent = m_tbl.parent();
    parent.remove_child(m_tbl);
    if (is(parent, "w:tc") && !parent.child("w:p"))
        parent.append_child("w:p");
}

// Returns the row's w:trPr, creating it when missing. It goes after any w:tblPrEx and before the
// cells, where the schema expects it.
pugi::xml_node Table::rowProps(int row) const
{
    const auto r = rows();
    if (row < 1 || row > int(r.size()))
        throw DocxError(QStringLiteral("Die Tabelle in '%1' hat keine Zeile %2 (die Tabelle hat %3 Zeilen).")
                            .arg(m_doc->path)
                            .arg(row)
                            .arg(r.size()));
    pugi::xml_node tr = r[size_t(row - 1)];
    pugi::xml_node trPr = tr.child("w:trPr");
    if (!trPr) {
        pugi::xml_node before = tr.child("w:tblPrEx") ? tr.child("w:tblPrEx").next_sibling() : tr.first_child();
        trPr = before ? tr.insert_child_before("w:trPr", before) : tr.append_child("w:trPr");
    }
    return trPr;
}

// w:cantSplit keeps the row on one page, and w:keepNext on every paragraph in its cells ties it to
// the next row. Removing w:val makes both plainly on.
void Table::keepRowWithNext(int row)
{
    pugi::xml_node trPr = rowProps(row);
    xml::ensureChild(trPr, "w:cantSplit").remove_attribute("w:val");
    for (pugi::xml_node tc : cellsOf(trPr.parent()))
        for (pugi::xpath_node p : tc.select_nodes(".//w:p"))
            xml::ensureChild(paraProps(p.node()), "w:keepNext").remove_attribute("w:val");
}

// The text area of the section that holds the table, less its tallest header and footer.
QSizeF Table::textArea() const { return m_doc->textAreaOf(m_doc->sectionOf(m_tbl)); }

// Adds up the heights of the keep-with-next paragraphs that directly precede the table, which must
// fit on the table's page with it. The sum stops at a table, a content control, a section break or
// a paragraph without keepNext.
double Table::keptAboveHeight() const
{
    const layout::Styles styles = m_doc->styles();
    const double width = textArea().width();
    double height = 0;
    for (pugi::xml_node n = m_tbl.previous_sibling(); n; n = n.previous_sibling()) {
        if (!is(n, "w:p")) {
            // Tables and content controls are not measured, so the sum ends there.
            if (is(n, "w:tbl") || is(n, "w:sdt"))
                break;
            continue;  // bookmarks, permissions and the like take no room
        }
        // A paragraph ending a section ends the pages before the table's.
        if (n.child("w:pPr").child("w:sectPr") || !styles.format(n).keepNext)
            break;
        height += layout::paragraphBlockHeight(styles, n, width);
    }
    return height;
}

void Table::setRowHeight(int row, double points, HeightRule rule)
{
    pugi::xml_node trPr = rowProps(row);
    pugi::xml_node h = xml::ensureChild(trPr, "w:trHeight");
    // 20 pt gives "400" twips.
    xml::setAttr(h, "w:val", QString::number(twips(points)));
    xml::setAttr(h, "w:hRule", rule == HeightRule::Exact ? QStringLiteral("exact")
                               : rule == HeightRule::AtLeast ? QStringLiteral("atLeast")
                                                             : QStringLiteral("auto"));
}

// Sets the grid column and the w:tcW of the column-th cell in each row, both counting from 1.
// Cells are counted and not grid columns, so merged cells can put the two apart. Rows with fewer
// cells are skipped.
void Table::setColumnWidth(int column, double points)
{
    const QString w = QString::number(twips(points));
    pugi::xml_node grid = m_tbl.child("w:tblGrid");
    int i = 1, total = 0;
    for (pugi::xml_node col : grid.children("w:gridCol")) {
        if (i++ == column)
            xml::setAttr(col, "w:w", w);
        // Added after the set, so the total already includes the new width.
        total += intAttr(col, "w:w");
    }
    for (pugi::xml_node tr : rows()) {
        const auto cells = cellsOf(tr);
        if (column < 1 || column > int(cells.size()))
            continue;
        pugi::xml_node tc = cells[size_t(column - 1)];
        pugi::xml_node tcPr = tc.child("w:tcPr");
        if (!tcPr)
            tcPr = tc.prepend_child("w:tcPr");
        pugi::xml_node tcW = xml::ensureChild(tcPr, "w:tcW");
        xml::setAttr(tcW, "w:w", w);
        xml::setAttr(tcW, "w:type", QStringLiteral("dxa"));
    }
    pugi::xml_node tblW = m_tbl.child("w:tblPr").child("w:tblW");
    // Only a table width in twips follows the new total; an auto width stays auto.
    if (tblW && std::strcmp(tblW.attribute("w:type").value(), "dxa") == 0)
        xml::setAttr(tblW, "w:w", QString::number(total));
}

void Table::setFontSize(double points) { docx::setFontSize(m_tbl, points); }
void Table::setFontName(const QString& name) { docx::setFontName(m_tbl, name); }
void Table::setColor(const QString& rgb) { docx::setColor(m_tbl, rgb); }

// ---- Story -----------------------------------------------------------------

std::optional<Table> Story::firstTable() const
{
    // Only the part's first element block counts: a table, or a block content control whose
    // content starts with a table. Any other first block gives nullopt.
    pugi::xml_node root = m_doc->pkg->xml(m_part).document_element();
    for (pugi::xml_node c : root.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (is(c, "w:tbl"))
            return Table(m_doc, m_part, c);
        if (is(c, "w:sdt")) {  // a block content control around the first block
            std::vector<pugi::xml_node> tbls;
            collect(c.child("w:sdtContent"), "w:tbl", tbls);
            pugi::xml_node first = c.child("w:sdtContent").find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
            if (!tbls.empty() && tbls.front() == first)
                return Table(m_doc, m_part, first);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Table Story::insertTable(int rows, int columns)
{
    pugi::xml_node root = m_doc->pkg->xml(m_part).document_element();
    pugi::xml_node first = root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    // The new table goes before the first element of the part's root, with the document's text
    // width.
    return Table(m_doc, m_part, newTable(root, first, rows, columns, m_doc->textWidth()));
}

Story detail::DocumentData::story(bool header)
{
    // Uses the first section. With w:titlePg on, the first-page reference is returned or created,
    // and the default one is left alone. Without it, a reference with no w:type counts as default.
    // When several match, the last one wins.
    pugi::xml_node sect = firstSection();
    const char* refName = header ? "w:headerReference" : "w:footerReference";
    const char* kind = onOff(sect.child("w:titlePg")) ? "first" : "default";
    QString rid;
    for (pugi::xml_node ref : sect.children(refName))
        if (std::strcmp(ref.attribute("w:type").value(), kind) == 0
            || (std::strcmp(kind, "default") == 0 && !ref.attribute("w:type")))
            rid = QString::fromUtf8(ref.attribute("r:id").value());
    if (!rid.isEmpty())
        for (const auto& rel : pkg->relationships(mainPart()))
            if (rel.id == rid && !rel.external && pkg->has(rel.target))
                return Story(this, rel.target);

    // None yet: a part with one empty paragraph and its reference.
    const QString stem = header ? QStringLiteral("word/header") : QStringLiteral("word/footer");
    // The new part holds one empty paragraph, and its root declares the w and r namespaces.
    const QString part = pkg->freePartName(stem, QStringLiteral(".xml"));
    const char* tag = header ? "w:hdr" : "w:ftr";
    const QByteArray text = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<") + tag
                            + " xmlns:w=\"" + ns::w + "\" xmlns:r=\"" + ns::r + "\"><w:p/></" + tag + ">";
    pkg->createXml(part, text,
                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.")
                       + (header ? QStringLiteral("header+xml") : QStringLiteral("footer+xml")));
    const QString newId = pkg->addRelationship(mainPart(), QString::fromLatin1(header ? ns::relsHeader : ns::relsFooter), part);
    // Removes one reference of this type, which pointed at no usable part, before the new one is
    // added.
    for (pugi::xml_node ref : sect.children(refName))
        if (std::strcmp(ref.attribute("w:type").value(), kind) == 0) {
            sect.remove_child(ref);
            break;
        }
    // The new r:id attribute needs the r prefix declared on the main part's root.
    ensureNamespace(pkg->xml(mainPart()).document_element(), "r", ns::r);
    // References come first in a section, headers before footers.
    pugi::xml_node before = sect.first_child();
    if (!header)
        while (before && is(before, "w:headerReference"))
            before = before.next_sibling();
    pugi::xml_node ref = before ? sect.insert_child_before(refName, before) : sect.append_child(refName);
    ref.append_attribute("w:type").set_value(kind);
    ref.append_attribute("r:id").set_value(newId.toUtf8().constData());
    return Story(this, part);
}

// ---- Document --------------------------------------------------------------

Document::Document(std::unique_ptr<detail::DocumentData> data) : m_data(std::move(data)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Reads the package, calls makePlainDocument on it and keeps the path for messages and for save().
Document Document::open(const QString& path)
{
    auto data = std::make_unique<detail::DocumentData>();
    data->pkg = Package::read(path);
    data->pkg->makePlainDocument();
    data->path = path;
    return Document(std::move(data));
}

QString Document::path() const { return m_data->path; }

// For each story part, asks the switch records for that part's instructions by its name and
// surveyed fields, fills the fields, and reports back what was shown. The records are written
// once, after all parts. Every story part has a name, since storyNames follows the same
// relationship kinds as storyParts.
MergeResult Document::fillMergeFields(const MergeRow& row)
{
    MergeResult result;
    SwitchRecords records(*m_data->pkg);
    const QHash<QString, QString> names = m_data->storyNames();
    for (const QString& part : m_data->storyParts()) {
        pugi::xml_node root = m_data->pkg->xml(part).document_element();
        const std::vector<QString> instructions = records.instructions(names.value(part), surveyFields(root));
        std::vector<QString> shown;
        docx::fillMergeFields(root, row, result, &instructions, &shown);
        records.filled(shown);
    }
    records.write();
    return result;
}

// Lists each merge field in every story part, with the part's name, the field's name and its shown
// text. Fields whose instruction does not parse as a merge field are skipped.
std::vector<MergeFieldShown> Document::mergeFields()
{
    std::vector<MergeFieldShown> out;
    const QHash<QString, QString> names = m_data->storyNames();
    for (const QString& part : m_data->storyParts())
        for (const FieldSeen& f : surveyFields(m_data->pkg->xml(part).document_element()))
            if (auto in = parseMergeInstruction(f.instruction))
                out.push_back({names.value(part), in->name, f.shown});
    return out;
}

// The body's tables in document order, including those in content controls and custom XML, but not
// tables nested in cells.
std::vector<Table> Document::tables()
{
    std::vector<pugi::xml_node> found;
    collect(m_data->body(), "w:tbl", found);
    std::vector<Table> out;
    out.reserve(found.size());
    for (pugi::xml_node t : found)
        out.push_back(Table(m_data.get(), m_data->mainPart(), t));
    return out;
}

// The first section's header, or a new one when it has none; see DocumentData::story.
Story Document::pageHeader() { return m_data->story(true); }
Story Document::pageFooter() { return m_data->story(false); }

// Before the body's section properties, appends a paragraph holding `marker` in white and then a
// two-row, one-column table. The table's first cell holds the marker and an empty paragraph, also
// in white. The second row gets the exact height when one is given, and the column gets the width.
Table Document::appendMarkerTable(const QString& marker, double rowHeight, double columnWidth)
{
    pugi::xml_node body = m_data->body();
    pugi::xml_node end = body.child("w:sectPr");
    const QString white = QStringLiteral("FFFFFF");

    pugi::xml_node p = end ? body.insert_child_before("w:p", end) : body.append_child("w:p");
    pugi::xml_node r = p.append_child("w:r");
    xml::setAttr(r.append_child("w:rPr").append_child("w:color"), "w:val", white);
    xml::appendRunText(r, marker);
    // The paragraph mark is made white as well, so the whole marker paragraph matches.
    xml::setAttr(xml::ensureChild(xml::ensureChild(paraProps(p), "w:rPr"), "w:color"), "w:val", white);

    pugi::xml_node tbl = newTable(body, end, 2, 1, m_data->textWidth());
    // A paragraph follows the table, so the body ends in a paragraph and not in the table.
    if (end)
        body.insert_child_before("w:p", end);
    else
        body.append_child("w:p");
    Table table(m_data.get(), m_data->mainPart(), tbl);
    Cell first = table.cell(1, 1);
    first.setText(marker + u'\n');
    first.setColor(white);
    if (rowHeight > 0)
        table.setRowHeight(2, rowHeight, HeightRule::Exact);
    if (columnWidth > 0)
        table.setColumnWidth(1, columnWidth);
    return table;
}

void Document::save() { saveAs(m_data->path); }

// Passes true for `replace` to Package::write; saveAsNew passes false.
void Document::saveAs(const QString& path) { write(path, true); }

void Document::saveAsNew(const QString& path) { write(path, false); }

void Document::write(const QString& path, bool replace)
{
    // Word refuses a file whose name promises a template or macros that the
    // package does not hold.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // This check comes before any change, so a refused name leaves the package untouched.
    if (suffix == u"dotx" || suffix == u"dotm" || suffix == u"docm")
        throw DocxError(QStringLiteral("Die Datei '%1' kann nicht gespeichert werden: ein ausgefülltes Dokument wird als "
                                       "Word-Dokument (.docx) gespeichert, nicht als Vorlage oder mit Makros (.%2).")
                            .arg(path, suffix));
    Package& pkg = *m_data->pkg;
    // No mail merge: the data source Word would ask for is not there.
    for (const auto& rel : pkg.relationships(m_data->mainPart())) {
        if (!relIs(rel, "settings") || !pkg.has(rel.target))
            continue;
        pugi::xml_node settings = pkg.xml(rel.target).document_element();
        if (pugi::xml_node merge = settings.child("w:mailMerge")) {
            QStringList ids;
            // The relationships named by r:id attributes inside w:mailMerge are removed together
            // with the element.
            for (pugi::xpath_node a : merge.select_nodes(".//@r:id"))
                ids << QString::fromUtf8(a.attribute().value());
            settings.remove_child(merge);
            pkg.removeRelationships(rel.target, ids);
        }
    }
    // Pictures that a cleared cell or a refill left behind are dropped.
    for (const QString& part : m_data->storyParts()) {
        QSet<QString> used;
        // An image relationship counts as used when any attribute in its part has its id as the
        // value.
        for (pugi::xpath_node a : pkg.xml(part).select_nodes("//@*"))
            used.insert(QString::fromUtf8(a.attribute().value()));
        QStringList unused;
        for (const auto& rel : pkg.relationships(part))
            if (relIs(rel, "image") && !used.contains(rel.id))
                unused << rel.id;
        pkg.removeRelationships(part, unused);
    }
    // Runs after the relationship removals above.
    pkg.dropUnreferencedMedia();
    pkg.write(path, replace);
}

}  // namespace zav::docx
