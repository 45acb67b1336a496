"""Reads a .docx with python-docx and prints, as JSON, which text of its body
is hidden (Word's "hidden" font attribute, w:vanish, on the run, its character
style or its paragraph's style) and which is shown: the shown text of the body
and, per top-level table, per row and cell, the whole text and the shown text."""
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


def main(path):
    doc = Document(path)
    body = doc.element.body
    tables = []
    for table in doc.tables:
        rows = []
        for tr in table._tbl.tr_lst:
            cells = []
            for tc in tr.tc_lst:
                whole, shown = texts(tc, doc)
                cells.append({"text": whole, "shown": shown})
            rows.append(cells)
        tables.append(rows)
    whole, shown = texts(body, doc)
    print(json.dumps({"text": whole, "shown": shown, "tables": tables}, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
