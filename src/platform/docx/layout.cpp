#include "layout.h"

#include "wordxml.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace zav::docx::layout {

namespace {

constexpr double kLineFactor = 1.25;   // a single line, times the font size
constexpr double kCharFactor = 0.55;   // an average character's width, times the font size
constexpr double kAutoSpacing = 14;    // Word's "auto" spacing before or after, points
constexpr double kWordFontSize = 10;   // what Word uses when no style names a size

std::optional<double> number(const pugi::xml_node& n, const char* name)
{
    const pugi::xml_attribute a = n.attribute(name);
    if (!a)
        return std::nullopt;
    bool ok = false;
    const double v = QByteArray(a.value()).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

bool onOff(const pugi::xml_node& n, const char* name)
{
    const pugi::xml_attribute a = n.attribute(name);
    return a && (std::strcmp(a.value(), "1") == 0 || std::strcmp(a.value(), "true") == 0
                 || std::strcmp(a.value(), "on") == 0);
}

}  // namespace

QSizeF textArea(pugi::xml_node sectPr, double headerHeight, double footerHeight)
{
    const pugi::xml_node size = sectPr.child("w:pgSz");
    const pugi::xml_node margin = sectPr.child("w:pgMar");
    if (!size)
        return QSizeF(9638 / 20.0, 14570 / 20.0);
    auto twips = [](const pugi::xml_node& n, const char* name, const char* alt = nullptr) {
        std::optional<double> v = number(n, name);
        if (!v && alt)
            v = number(n, alt);
        return std::abs(v.value_or(0));
    };
    const double width = twips(size, "w:w") - twips(margin, "w:left", "w:start") - twips(margin, "w:right", "w:end")
                         - twips(margin, "w:gutter");
    const double top = std::max(twips(margin, "w:top"), twips(margin, "w:header") + headerHeight * 20);
    const double bottom = std::max(twips(margin, "w:bottom"), twips(margin, "w:footer") + footerHeight * 20);
    const double height = twips(size, "w:h") - top - bottom;
    return QSizeF(std::max(width, 0.0) / 20.0, std::max(height, 0.0) / 20.0);
}

pugi::xml_node Styles::style(const char* id) const
{
    for (pugi::xml_node s : m_styles.children("w:style"))
        if (std::strcmp(s.attribute("w:styleId").value(), id) == 0)
            return s;
    return {};
}

ParagraphFormat Styles::format(pugi::xml_node paragraph) const
{
    // Where a value is looked for, nearest first: the paragraph, its style and
    // the styles it is based on, the document's defaults.
    std::vector<pugi::xml_node> pPrs{paragraph.child("w:pPr")};
    std::vector<pugi::xml_node> rPrs;
    pugi::xml_node s;
    if (const char* id = paragraph.child("w:pPr").child("w:pStyle").attribute("w:val").value(); *id)
        s = style(id);
    if (!s)
        for (pugi::xml_node c : m_styles.children("w:style"))
            if (std::strcmp(c.attribute("w:type").value(), "paragraph") == 0 && onOff(c, "w:default")) {
                s = c;
                break;
            }
    for (int depth = 0; s && depth < 20; ++depth) {
        pPrs.push_back(s.child("w:pPr"));
        rPrs.push_back(s.child("w:rPr"));
        const char* base = s.child("w:basedOn").attribute("w:val").value();
        s = *base ? style(base) : pugi::xml_node();
    }
    const pugi::xml_node defaults = m_styles.child("w:docDefaults");
    pPrs.push_back(defaults.child("w:pPrDefault").child("w:pPr"));
    rPrs.push_back(defaults.child("w:rPrDefault").child("w:rPr"));

    ParagraphFormat f;
    auto spacing = [&](const char* name) -> std::optional<double> {
        for (const pugi::xml_node& pPr : pPrs)
            if (std::optional<double> v = number(pPr.child("w:spacing"), name))
                return v;
        return std::nullopt;
    };
    auto autoSpacing = [&](const char* name) {
        for (const pugi::xml_node& pPr : pPrs)
            if (pPr.child("w:spacing").attribute(name))
                return onOff(pPr.child("w:spacing"), name);
        return false;
    };
    f.before = autoSpacing("w:beforeAutospacing") ? kAutoSpacing : spacing("w:before").value_or(0) / 20;
    f.after = autoSpacing("w:afterAutospacing") ? kAutoSpacing : spacing("w:after").value_or(0) / 20;
    const char* rule = "auto";
    for (const pugi::xml_node& pPr : pPrs)
        if (pugi::xml_attribute a = pPr.child("w:spacing").attribute("w:lineRule")) {
            rule = a.value();
            break;
        }
    const double line = spacing("w:line").value_or(240);
    if (std::strcmp(rule, "exact") == 0 || std::strcmp(rule, "atLeast") == 0) {
        f.rule = rule[0] == 'e' ? ParagraphFormat::Rule::Exact : ParagraphFormat::Rule::AtLeast;
        f.line = line / 20;
    } else {
        f.line = line / 240;
    }

    // An element without w:val is on; the nearest one decides.
    for (const pugi::xml_node& pPr : pPrs)
        if (const pugi::xml_node keep = pPr.child("w:keepNext")) {
            f.keepNext = !keep.attribute("w:val") || onOff(keep, "w:val");
            break;
        }

    double styled = kWordFontSize;
    for (const pugi::xml_node& rPr : rPrs)
        if (std::optional<double> half = number(rPr.child("w:sz"), "w:val")) {
            styled = *half / 2;
            break;
        }
    f.fontSize = number(paragraph.child("w:pPr").child("w:rPr").child("w:sz"), "w:val").value_or(styled * 2) / 2;
    for (pugi::xpath_node r : paragraph.select_nodes(".//w:r"))
        f.fontSize = std::max(f.fontSize, number(r.node().child("w:rPr").child("w:sz"), "w:val").value_or(styled * 2) / 2);
    return f;
}

namespace {

double marginOf(pugi::xml_node tc, pugi::xml_node tbl, const char* side, const char* alt, double fallback)
{
    for (pugi::xml_node mar : {tc.child("w:tcPr").child("w:tcMar"), tbl.child("w:tblPr").child("w:tblCellMar")}) {
        pugi::xml_node m = mar.child(side) ? mar.child(side) : mar.child(alt);
        if (std::optional<double> v = number(m, "w:w"))
            return *v / 20;
    }
    return fallback;
}

double tableHeight(const Styles& styles, pugi::xml_node tbl, double width)
{
    double height = 0;
    for (pugi::xml_node tr : tbl.children("w:tr")) {
        std::vector<pugi::xml_node> cells;
        for (pugi::xml_node tc : tr.children("w:tc"))
            cells.push_back(tc);
        double row = 0;
        for (const pugi::xml_node& tc : cells) {
            const pugi::xml_node tcW = tc.child("w:tcPr").child("w:tcW");
            const bool dxa = !tcW.attribute("w:type") || std::strcmp(tcW.attribute("w:type").value(), "dxa") == 0;
            double cellWidth = dxa ? number(tcW, "w:w").value_or(0) / 20 : 0;
            if (cellWidth <= 0)
                cellWidth = width / double(std::max<size_t>(cells.size(), 1));
            cellWidth -= marginOf(tc, tbl, "w:left", "w:start", 5.4) + marginOf(tc, tbl, "w:right", "w:end", 5.4);
            row = std::max(row, marginOf(tc, tbl, "w:top", "w:top", 0) + marginOf(tc, tbl, "w:bottom", "w:bottom", 0)
                                    + blocksHeight(styles, tc, cellWidth));
        }
        const pugi::xml_node h = tr.child("w:trPr").child("w:trHeight");
        if (const std::optional<double> given = number(h, "w:val")) {
            if (std::strcmp(h.attribute("w:hRule").value(), "exact") == 0)
                row = *given / 20;
            else
                row = std::max(row, *given / 20);
        }
        height += row + 1;  // the row's rule
    }
    return height;
}

}  // namespace

double blocksHeight(const Styles& styles, pugi::xml_node container, double width)
{
    double height = 0;
    for (pugi::xml_node c : container.children()) {
        if (xml::is(c, "w:p")) {
            height += paragraphBlockHeight(styles, c, width);
        } else if (xml::is(c, "w:tbl")) {
            height += tableHeight(styles, c, width);
        } else if (xml::is(c, "w:sdt")) {
            height += blocksHeight(styles, c.child("w:sdtContent"), width);
        }
    }
    return height;
}

double paragraphBlockHeight(const Styles& styles, pugi::xml_node paragraph, double width)
{
    const ParagraphFormat f = styles.format(paragraph);
    double picture = 0;
    for (pugi::xpath_node e : paragraph.select_nodes(".//wp:inline/wp:extent"))
        picture = std::max(picture, e.node().attribute("cy").as_double() / 12700);
    const double h = paragraphHeight(f, xml::visibleText(paragraph), width);
    return picture > 0 ? std::max(h, f.before + f.after + picture + 0.3 * f.fontSize) : h;
}

double lineHeight(const ParagraphFormat& format)
{
    const double single = kLineFactor * format.fontSize;
    switch (format.rule) {
    case ParagraphFormat::Rule::Exact:
        return format.line;
    case ParagraphFormat::Rule::AtLeast:
        return std::max(format.line, single);
    case ParagraphFormat::Rule::Multiple:
        break;
    }
    return single * format.line;
}

double paragraphHeight(const ParagraphFormat& format, const QString& text, double width)
{
    QString lines = text;
    lines.replace(QChar(11), u'\n');
    int count = 0;
    for (const QString& line : lines.split(u'\n')) {
        const double needed = double(line.size()) * kCharFactor * format.fontSize;
        count += width > 0 ? std::max(1, int(std::ceil(needed / width))) : 1;
    }
    return format.before + format.after + count * lineHeight(format);
}

}  // namespace zav::docx::layout
