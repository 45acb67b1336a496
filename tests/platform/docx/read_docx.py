"""Reads a .docx with python-docx, independently of the program's own layer,
and prints what a reader sees as JSON: the text of the body, its tables (also
inside content controls), headers and footers, text boxes, fields and pictures.
python-docx's API gives the document, sections, tables and inline pictures; its
element tree (xpath) gives what the API does not reach. For print it adds the
first section's text area, the width of each body table and an estimate of its
rows' heights and of the paragraphs above it that keep with it (see Layout)."""
import json
import math
import sys

from docx import Document
from lxml import etree

NS = {
    "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "wp": "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "pic": "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "mc": "http://schemas.openxmlformats.org/markup-compatibility/2006",
    "wps": "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
    "v": "urn:schemas-microsoft-com:vml",
}
W = "{%s}" % NS["w"]
MC = "{%s}" % NS["mc"]


def xp(el, expr):
    return etree._Element.xpath(el, expr, namespaces=NS)


class Text:
    """Shown text of an element: field results without instructions, no
    deleted text, no text boxes, no fallback branch; paragraphs joined by \\n,
    tabs as \\t, line breaks as \\v."""

    def __init__(self):
        self.parts = []
        self.fields = []  # open fields: True while in the instruction

    def visible(self):
        return not any(self.fields)

    def walk(self, el):
        for c in el:
            tag = c.tag if isinstance(c.tag, str) else ""
            if tag in (W + "del", W + "moveFrom", W + "txbxContent", MC + "Fallback", W + "instrText"):
                continue
            if tag == W + "fldChar":
                kind = c.get(W + "fldCharType")
                if kind == "begin":
                    self.fields.append(True)
                elif kind == "separate" and self.fields:
                    self.fields[-1] = False
                elif kind == "end" and self.fields:
                    self.fields.pop()
            elif tag in (W + "t", W + "tab", W + "br"):
                if self.visible():
                    self.parts.append({W + "tab": "\t", W + "br": "\v"}.get(tag, c.text or ""))
            elif tag == W + "p":
                if self.parts:
                    self.parts.append("\n")
                self.walk(c)
            else:
                self.walk(c)

    @staticmethod
    def of(el):
        t = Text()
        t.walk(el)
        return "".join(t.parts)


def fields(root):
    """Every field below root as {instr, result}, simple and complex."""
    out = []
    for f in xp(root, ".//w:fldSimple"):
        out.append({"instr": f.get(W + "instr").strip(), "result": Text.of(f)})
    stack = []
    for el in root.iter(W + "fldChar", W + "instrText", W + "t", W + "br", W + "tab"):
        if xp(el, "ancestor::w:del") or xp(el, "ancestor::w:fldSimple"):
            continue
        if el.tag == W + "fldChar":
            kind = el.get(W + "fldCharType")
            if kind == "begin":
                stack.append({"instr": "", "result": "", "sep": False})
            elif kind == "separate" and stack:
                stack[-1]["sep"] = True
            elif kind == "end" and stack:
                f = stack.pop()
                out.append({"instr": " ".join(f["instr"].split()), "result": f["result"]})
        elif stack:
            if el.tag == W + "instrText" and not stack[-1]["sep"]:
                stack[-1]["instr"] += el.text or ""
            elif stack[-1]["sep"] and el.tag != W + "instrText":
                stack[-1]["result"] += {W + "t": el.text or "", W + "br": "\v", W + "tab": "\t"}[el.tag]
    return out


def tables(root):
    """Top-level tables of a story, also inside block content controls."""
    found = xp(root, "./w:tbl | ./w:sdt/w:sdtContent/w:tbl")
    return [[[Text.of(tc) for tc in xp(tr, "./w:tc")] for tr in xp(tbl, "./w:tr")] for tbl in found]


def twips_pt(value):
    try:
        return int(value) / 20.0
    except (TypeError, ValueError):
        return 0.0


class Layout:
    """Printed heights of table rows as a reader estimates them from the
    styles python-docx resolves: a text line 1.2 times its font size, an
    inline picture its extent, each paragraph's spacing before and after, the
    cells' top and bottom margins; and the width of a table's grid."""

    def __init__(self, doc):
        self.doc = doc
        root = doc.styles.element
        self.default_size = 10.0
        size = xp(root, "./w:docDefaults/w:rPrDefault/w:rPr/w:sz/@w:val")
        if size:
            self.default_size = int(size[0]) / 2.0
        self.default_spacing = (xp(root, "./w:docDefaults/w:pPrDefault/w:pPr/w:spacing") or [None])[0]

    def font_size(self, paragraph):
        sizes = [r.font.size.pt for r in paragraph.runs if r.font.size is not None]
        style = paragraph.style
        while style is not None and style.font.size is None:
            style = style.base_style
        base = style.font.size.pt if style is not None else self.default_size
        return max(sizes + [base])

    def spacing(self, paragraph, name):
        value = getattr(paragraph.paragraph_format, name)
        style = paragraph.style
        while value is None and style is not None:
            value = getattr(style.paragraph_format, name)
            style = style.base_style
        if value is None and self.default_spacing is not None:
            attr = {"space_before": "before", "space_after": "after"}[name]
            return twips_pt(self.default_spacing.get(W + attr))
        return value.pt if value is not None else 0.0

    def paragraph_height(self, p_el, parent, width):
        """A line per 0.5 font sizes of characters across `width` points."""
        from docx.text.paragraph import Paragraph
        paragraph = Paragraph(p_el, parent)
        size = self.font_size(paragraph)
        lines = max(1, math.ceil(len(paragraph.text) * 0.5 * size / width)) if width > 0 else 1
        line = 1.2 * size * lines
        for extent in xp(p_el, ".//wp:inline/wp:extent"):
            line = max(line, int(extent.get("cy")) / 12700.0 + 0.2 * size)
        return self.spacing(paragraph, "space_before") + self.spacing(paragraph, "space_after") + line

    def rows(self, tbl, parent):
        out = []
        for tr in xp(tbl, "./w:tr"):
            tc = xp(tr, "./w:tc")[0]
            margins = 0.0
            for side in ("top", "bottom"):
                found = xp(tc, "./w:tcPr/w:tcMar/w:%s/@w:w" % side) or xp(tbl, "./w:tblPr/w:tblCellMar/w:%s/@w:w" % side)
                margins += twips_pt(found[0]) if found else 0.0
            paragraphs = xp(tc, "./w:p")
            width = twips_pt((xp(tc, "./w:tcPr/w:tcW/@w:w") or [0])[0]) or self.width(tbl)
            width -= 2 * 108 / 20.0  # Word's cell margins left and right
            out.append({
                "height": margins + sum(self.paragraph_height(p, parent, width) for p in paragraphs),
                "keepNext": all(xp(p, "./w:pPr/w:keepNext") for p in xp(tr, "./w:tc/w:p")),
                "cantSplit": bool(xp(tr, "./w:trPr/w:cantSplit")),
            })
        return out

    def keeps_with_next(self, paragraph):
        value = paragraph.paragraph_format.keep_with_next
        style = paragraph.style
        while value is None and style is not None:
            value = style.paragraph_format.keep_with_next
            style = style.base_style
        return bool(value)

    def kept_above(self, tbl, parent, width):
        """The height of the paragraphs just above a table that keep with the
        next (a heading): they go to the page of the table's first row."""
        from docx.text.paragraph import Paragraph
        height = 0.0
        el = tbl.getprevious()
        while el is not None:
            if el.tag in (W + "tbl", W + "sdt"):
                break
            if el.tag == W + "p":
                if xp(el, "./w:pPr/w:sectPr") or not self.keeps_with_next(Paragraph(el, parent)):
                    break
                height += self.paragraph_height(el, parent, width)
            el = el.getprevious()
        return height

    def width(self, tbl):
        return sum(twips_pt(w) for w in xp(tbl, "./w:tblGrid/w:gridCol/@w:w"))


def pictures(part):
    out = []
    for blip in xp(part.element, ".//pic:pic"):
        rid = xp(blip, "./pic:blipFill/a:blip/@r:embed")[0]
        ext = xp(blip, "./pic:spPr/a:xfrm/a:ext")[0]
        extent = xp(blip, "ancestor::wp:inline/wp:extent")[0]
        docpr = xp(blip, "ancestor::wp:inline/wp:docPr")[0]
        image = part.related_parts[rid]
        out.append({
            "contentType": image.content_type,
            "bytes": len(image.blob),
            "cx": int(extent.get("cx")), "cy": int(extent.get("cy")),
            "extMatches": ext.get("cx") == extent.get("cx") and ext.get("cy") == extent.get("cy"),
            "id": int(docpr.get("id")),
        })
    return out


def story(part):
    root = part.element
    blocks = xp(root, "./w:body")[0] if root.tag == W + "document" else root
    return {
        "text": Text.of(root),
        "tables": tables(blocks),
        "fields": fields(root),
        "textboxes": [Text.of(t) for t in xp(root, ".//w:txbxContent")],
        "pictures": pictures(part),
    }


def main(path):
    doc = Document(path)
    section = doc.sections[0]
    out = {"body": story(doc.part)}
    layout = Layout(doc)
    body = xp(doc.part.element, "./w:body")[0]
    found = xp(body, "./w:tbl | ./w:sdt/w:sdtContent/w:tbl")
    out["body"]["tableRows"] = [layout.rows(t, doc._body) for t in found]
    out["body"]["tableWidths"] = [layout.width(t) for t in found]
    def pt(*lengths):
        return sum(int(v or 0) for v in lengths) / 12700.0
    out["textArea"] = {
        "width": pt(section.page_width) - pt(section.left_margin, section.right_margin, section.gutter),
        "height": pt(section.page_height) - pt(section.top_margin, section.bottom_margin),
    }
    out["body"]["tableKeptAbove"] = [layout.kept_above(t, doc._body, out["textArea"]["width"]) for t in found]
    out["body"]["apiTables"] = len(doc.tables)
    out["body"]["apiParagraphs"] = [p.text for p in doc.paragraphs]
    out["inlineShapes"] = [{"cx": s.width, "cy": s.height} for s in doc.inline_shapes]
    out["differentFirstPage"] = section.different_first_page_header_footer
    for name in ("header", "footer", "first_page_header", "first_page_footer"):
        hf = getattr(section, name)
        key = "".join(w.capitalize() if i else w for i, w in enumerate(name.split("_")))
        out[key] = None if hf.is_linked_to_previous else story(hf.part)
    settings_part = doc.part._settings_part
    out["mailMerge"] = bool(xp(settings_part.element, "./w:mailMerge"))
    out["settingsRels"] = sorted(r.reltype.rsplit("/", 1)[-1] for r in settings_part.rels.values())
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
