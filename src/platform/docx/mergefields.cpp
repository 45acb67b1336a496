#include "mergefields.h"

#include "fieldformat.h"
#include "wordxml.h"

#include <memory>
#include <vector>

namespace zav::docx {

namespace {

using xml::is;

struct Frame {
    pugi::xml_node beginRun, separateRun, endRun;
    QString instruction;
    size_t separateItem = 0, endItem = 0;  // indices into Walk::items
    bool separated = false;
    bool inInstruction = false;  // part of another field's instruction (IF)
};

// What an empty value shows. LibreOffice hides a paragraph whose merge
// fields all show nothing, text around them included; Word does not. An
// invisible character keeps the paragraph in both.
constexpr char16_t kEmptyResult = 0x200B;

// One story's walk: every run child in document order (the items), and the
// complex fields completed, innermost first.
class Walk {
public:
    Walk(const MergeRow& row, MergeResult& result) : m_row(row), m_result(result) {}

    void story(pugi::xml_node root)
    {
        xml::isolateFieldChars(root);
        walk(root);
        apply();
    }

private:
    void walk(pugi::xml_node node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (is(c, "w:del") || is(c, "w:moveFrom"))
                continue;  // deleted revisions take no part
            if (is(c, "w:txbxContent")) {
                Walk inner(m_row, m_result);
                inner.story(c);  // a text box is a story of its own
            } else if (is(c, "w:fldSimple")) {
                m_simple.push_back(c);
                walk(c);  // a text box in an old result still counts
            } else if (is(c, "w:r")) {
                run(c);
            } else {
                walk(c);
            }
        }
    }

    void run(pugi::xml_node r)
    {
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || is(c, "w:rPr"))
                continue;
            if (is(c, "w:fldChar")) {
                const char* type = c.attribute("w:fldCharType").value();
                if (std::strcmp(type, "begin") == 0) {
                    const bool nested = !m_stack.empty() && !m_stack.back().separated;
                    m_stack.push_back({});
                    m_stack.back().beginRun = r;
                    m_stack.back().inInstruction = nested;
                } else if (std::strcmp(type, "separate") == 0 && !m_stack.empty()) {
                    m_stack.back().separateRun = r;
                    m_stack.back().separateItem = m_items.size();
                    m_stack.back().separated = true;
                } else if (std::strcmp(type, "end") == 0 && !m_stack.empty()) {
                    Frame f = m_stack.back();
                    m_stack.pop_back();
                    f.endRun = r;
                    f.endItem = m_items.size();
                    m_done.push_back(f);
                }
                m_items.push_back(c);
                continue;
            }
            if (is(c, "w:instrText") && !m_stack.empty() && !m_stack.back().separated)
                m_stack.back().instruction += QString::fromUtf8(c.text().get());
            m_items.push_back(c);
            // Text boxes inside a drawing or a VML shape, both branches of
            // mc:AlternateContent.
            std::vector<pugi::xml_node> boxes;
            findBoxes(c, boxes);
            for (pugi::xml_node box : boxes) {
                Walk inner(m_row, m_result);
                inner.story(box);
            }
        }
    }

    // The outermost text boxes below `node`.
    static void findBoxes(pugi::xml_node node, std::vector<pugi::xml_node>& out)
    {
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element)
                continue;
            if (is(c, "w:txbxContent"))
                out.push_back(c);
            else
                findBoxes(c, out);
        }
    }

    // The shown result; an empty one is kEmptyResult unless the field is part
    // of another field's instruction, where Word compares it as it is.
    QString valueFor(const MergeInstruction& in, bool inInstruction)
    {
        ++m_result.fields;
        QString value;
        if (const QVariant* v = m_row.find(in.name))
            value = formatMergeValue(*v, in);
        else if (!m_result.unknown.contains(in.name, Qt::CaseInsensitive))
            m_result.unknown << in.name;
        return value.isEmpty() && !inInstruction ? QString(QChar(kEmptyResult)) : value;
    }

    void apply()
    {
        // Fields are completed innermost first; a MERGEFIELD inside another
        // MERGEFIELD's result goes with that result.
        std::vector<const Frame*> merges;
        std::vector<MergeInstruction> instructions;
        for (const Frame& f : m_done) {
            auto in = parseMergeInstruction(f.instruction);
            if (!in)
                continue;
            merges.push_back(&f);
            instructions.push_back(*in);
        }
        std::vector<bool> skip(merges.size(), false);
        for (size_t i = 0; i < merges.size(); ++i)
            for (size_t j = 0; j < merges.size(); ++j)
                if (i != j && merges[j]->separated && merges[i]->endItem < merges[j]->endItem
                    && merges[i]->endItem > merges[j]->separateItem)
                    skip[i] = true;
        for (size_t i = 0; i < merges.size(); ++i)
            if (!skip[i])
                replaceResult(*merges[i], valueFor(instructions[i], merges[i]->inInstruction));
        for (pugi::xml_node s : m_simple)
            if (auto in = parseMergeInstruction(QString::fromUtf8(s.attribute("w:instr").value())))
                replaceSimple(s, valueFor(*in, false));
    }

    void replaceResult(const Frame& f, const QString& value)
    {
        pugi::xml_node format = f.beginRun.child("w:rPr");
        pugi::xml_node separate = f.separateRun;
        if (f.separated) {
            for (size_t k = f.separateItem + 1; k < f.endItem; ++k)
                if (is(m_items[k], "w:t")) {
                    if (pugi::xml_node rPr = m_items[k].parent().child("w:rPr"))
                        format = rPr;
                    break;
                }
            // Keep the formatting source alive while the old result goes.
            pugi::xml_document keep;
            if (format)
                format = keep.append_copy(format);
            for (size_t k = f.separateItem + 1; k < f.endItem; ++k) {
                pugi::xml_node item = m_items[k];
                pugi::xml_node parent = item.parent();
                parent.remove_child(item);
                if (is(parent, "w:r") && !hasContent(parent))
                    parent.parent().remove_child(parent);
            }
            joinParagraphs(separate, f.endRun);
            if (!value.isEmpty())
                insertValue(separate, format, value);
            return;
        }
        // A field without a result yet gets its separator and result.
        pugi::xml_node sep = xml::newRun(f.endRun.parent(), f.endRun, format);
        sep.append_child("w:fldChar").append_attribute("w:fldCharType").set_value("separate");
        if (!value.isEmpty())
            insertValue(sep, format, value);
    }

    static bool hasContent(pugi::xml_node run)
    {
        for (pugi::xml_node c : run.children())
            if (c.type() == pugi::node_element && !is(c, "w:rPr"))
                return true;
        return false;
    }

    static void insertValue(pugi::xml_node after, pugi::xml_node format, const QString& value)
    {
        pugi::xml_node next = after.next_sibling();
        pugi::xml_node run = xml::newRun(after.parent(), next, format);
        xml::appendRunText(run, value);
    }

    // A result that ran over several paragraphs (a memo merged by Word) is
    // one paragraph again once its text is gone.
    static void joinParagraphs(pugi::xml_node separateRun, pugi::xml_node endRun)
    {
        pugi::xml_node first = xml::ancestor(separateRun, "w:p");
        pugi::xml_node last = xml::ancestor(endRun, "w:p");
        if (!first || !last || first == last || first.parent() != last.parent())
            return;
        bool ordered = false;
        for (pugi::xml_node n = first.next_sibling(); n; n = n.next_sibling())
            if (n == last) {
                ordered = true;
                break;
            }
        if (!ordered)
            return;
        pugi::xml_node from = endRun;
        while (from.parent() != last)
            from = from.parent();
        for (pugi::xml_node n = from; n;) {
            pugi::xml_node next = n.next_sibling();
            first.append_move(n);
            n = next;
        }
        pugi::xml_node container = first.parent();
        for (pugi::xml_node n = first.next_sibling(); n;) {
            pugi::xml_node next = n.next_sibling();
            const bool end = n == last;
            container.remove_child(n);
            if (end)
                break;
            n = next;
        }
    }

    static void replaceSimple(pugi::xml_node field, const QString& value)
    {
        pugi::xml_document keep;
        pugi::xml_node format;
        if (pugi::xpath_node r = field.select_node(".//w:r/w:rPr"))
            format = keep.append_copy(r.node());
        for (pugi::xml_node c = field.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (!is(c, "w:fldData"))
                field.remove_child(c);
            c = next;
        }
        if (!value.isEmpty())
            xml::appendRunText(xml::newRun(field, {}, format), value);
    }

    const MergeRow& m_row;
    MergeResult& m_result;
    std::vector<pugi::xml_node> m_items;
    std::vector<Frame> m_stack;
    std::vector<Frame> m_done;
    std::vector<pugi::xml_node> m_simple;
};

}  // namespace

void fillMergeFields(pugi::xml_node root, const MergeRow& row, MergeResult& result)
{
    Walk walk(row, result);
    walk.story(root);
}

}  // namespace zav::docx
