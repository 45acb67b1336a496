"""Reads a .docx with python-docx and prints, as JSON, which text of its body
is hidden (Word's "hidden" font attribute, w:vanish, on the run, its character
style or its paragraph's style) and which is shown: the shown text of the body
and, per top-level table, per row and cell, the whole text and the shown text
and the number of pictures; per table whether it prints a border, and per row
whether the row is hidden (w:hidden)."""
import json
import sys

from docx import Document
from docx.text.paragraph import Paragraph
from docx.text.run import Run

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def style_hidden(style):
    while style is not None:
        if style.font.hidden is not None:
            return style.font.hidden
        style = style.base_style
    return None


def hidden(run, paragraph):
    if run.font.hidden is not None:
        return run.font.hidden
    for value in (style_hidden(run.style), style_hidden(paragraph.style)):
        if value is not None:
            return value
    return False


def texts(element, parent):
    """(whole, shown) text of the runs below element, outside deleted text."""
    whole, shown = [], []
    for p in element.iter(W + "p"):
        paragraph = Paragraph(p, parent)
        for r in p.iter(W + "r"):
            if any(a.tag == W + "del" for a in r.iterancestors()):
                continue
            run = Run(r, paragraph)
            whole.append(run.text)
            if not hidden(run, paragraph):
                shown.append(run.text)
        whole.append("\n")
        shown.append("\n")
    return "".join(whole), "".join(shown)


def lines(borders):
    """Whether a w:tblBorders or w:tcBorders element draws any line."""
    if borders is None:
        return False
    return any(b.get(W + "val") not in (None, "nil", "none") for b in borders)


def bordered(table, doc):
    """Whether the table prints a border: its own, its style's or a cell's."""
    tbl_pr = table._tbl.tblPr
    if tbl_pr is not None and tbl_pr.find(W + "tblBorders") is not None:
        return lines(tbl_pr.find(W + "tblBorders"))
    style_id = None
    if tbl_pr is not None and tbl_pr.find(W + "tblStyle") is not None:
        style_id = tbl_pr.find(W + "tblStyle").get(W + "val")
    for style in doc.styles.element.iter(W + "style"):
        if style.get(W + "type") != "table":
            continue
        if style.get(W + "styleId") == style_id or (style_id is None and style.get(W + "default") == "1"):
            if lines(style.find(W + "tblPr/" + W + "tblBorders")):
                return True
    return any(lines(tc.find(W + "tcPr/" + W + "tcBorders")) for tc in table._tbl.iter(W + "tc"))


def main(path):
    doc = Document(path)
    body = doc.element.body
    tables, borders, hidden_rows = [], [], []
    for table in doc.tables:
        rows, row_hidden = [], []
        for tr in table._tbl.tr_lst:
            cells = []
            for tc in tr.tc_lst:
                whole, shown = texts(tc, doc)
                pictures = len(list(tc.iter(W + "drawing"))) + len(list(tc.iter(W + "pict")))
                cells.append({"text": whole, "shown": shown, "pictures": pictures})
            rows.append(cells)
            row_hidden.append(tr.find(W + "trPr/" + W + "hidden") is not None)
        tables.append(rows)
        borders.append(bordered(table, doc))
        hidden_rows.append(row_hidden)
    whole, shown = texts(body, doc)
    print(json.dumps({"text": whole, "shown": shown, "tables": tables, "bordered": borders,
                      "hiddenRows": hidden_rows}, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
