"""Reads a .docx with python-docx, independently of the program's own layer,
and prints what a reader sees as JSON: the text of the body, its tables (also
inside content controls), headers and footers, text boxes, fields and pictures.
python-docx's API gives the document, sections, tables and inline pictures; its
element tree (xpath) gives what the API does not reach."""
import json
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
