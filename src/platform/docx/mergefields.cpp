#include "mergefields.h"

#include "fieldformat.h"
#include "iffield.h"
#include "wordxml.h"

#include <cstring>
#include <optional>
#include <vector>

namespace zav::docx {

namespace {

using xml::is;

// What an empty value shows. LibreOffice hides a paragraph whose merge
// fields all show nothing, text around them included; Word does not. An
// invisible character keeps the paragraph in both.
constexpr char16_t kEmptyResult = 0x200B;

// Fields nested deeper than this inside other fields keep their result: a
// hostile template cannot make the evaluation of IF fields grow without end.
constexpr int kMaxNesting = 20;

// Shown text with the formatting it is shown in.
struct Segment {
    QString text;
    pugi::xml_node format;  // a w:rPr kept in Walk::m_keep, or empty
};

// A piece of a field instruction: the run that holds typed text, or a
// nested field.
struct Piece {
    QString text;
    pugi::xml_node run;
    int field = -1;  // index into Walk::m_fields
};

struct Field {
    bool simple = false;
    pugi::xml_node node;  // w:fldSimple
    pugi::xml_node beginRun, separateRun, endRun;
    QString instruction;
    std::vector<Piece> pieces;  // the instruction with its nested fields
    // Indices into Walk::m_items: a complex field's separate and end
    // characters, a simple field's element and the item after its content.
    size_t beginItem = 0, separateItem = 0, endItem = 0;
    bool separated = false;
    bool inInstruction = false;  // part of another field's instruction (IF)
    int depth = 0;               // fields around it
    size_t ordinal = 0;          // the story's fields counted at their beginning

    // What the fill computed.
    std::optional<std::vector<Segment>> content;  // the new result; nullopt: unchanged
    QString shown;                                 // what an enclosing instruction sees
    pugi::xml_node format;                         // the old result's formatting
    std::optional<MergeInstruction> merge;
    bool unknown = false;

    size_t position() const { return simple ? beginItem : endItem; }
    bool holds(size_t item) const
    {
        return simple ? beginItem < item && item < endItem : separated && separateItem < item && item < endItem;
    }
};

// What the walks of one story (its text boxes included) share: the fields
// counted in document order, and either the fields seen (a survey, which
// changes nothing) or the instructions that the fill reads in place of the
// document's.
struct StoryContext {
    size_t nextOrdinal = 0;
    std::vector<FieldSeen>* seen = nullptr;
    const std::vector<QString>* instructions = nullptr;
    std::vector<QString>* shown = nullptr;  // what each field shows after the fill
};

// One story's walk: every run child (and simple field) in document order
// (the items), and the fields completed, innermost first. Nothing changes
// until the walk is done: then every new result is computed from the
// untouched document, and only then are the old results replaced.
class Walk {
public:
    Walk(const MergeRow& row, MergeResult& result, StoryContext& context)
        : m_row(row), m_result(result), m_context(context)
    {
    }

    void story(pugi::xml_node root)
    {
        xml::isolateFieldChars(root);
        walk(root);
        if (m_context.seen)
            return;
        compute();
        apply();
    }

private:
    bool inInstruction() const { return !m_stack.empty() && !m_stack.back().separated; }

    void open(Field f)
    {
        f.inInstruction = inInstruction();
        f.depth = int(m_stack.size());
        f.ordinal = m_context.nextOrdinal++;
        m_stack.push_back(std::move(f));
    }

    void close()
    {
        if (std::vector<FieldSeen>* seen = m_context.seen) {
            const Field& f = m_stack.back();
            if (seen->size() <= f.ordinal)
                seen->resize(f.ordinal + 1);
            (*seen)[f.ordinal] = {f.instruction, oldText(f)};
        }
        m_fields.push_back(std::move(m_stack.back()));
        m_stack.pop_back();
        if (inInstruction())
            m_stack.back().pieces.push_back({QString(), {}, int(m_fields.size() - 1)});
    }

    void walk(pugi::xml_node node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (is(c, "w:del") || is(c, "w:moveFrom"))
                continue;  // deleted revisions take no part
            if (is(c, "w:txbxContent")) {
                Walk inner(m_row, m_result, m_context);
                inner.story(c);  // a text box is a story of its own
            } else if (is(c, "w:fldSimple")) {
                simple(c);
            } else if (is(c, "w:r")) {
                run(c);
            } else {
                walk(c);
                // An instruction that goes on in the next paragraph ("…
                // {MERGEFIELD Zusatz}¶" in an IF) has a line break there.
                if (is(c, "w:p") && inInstruction())
                    m_stack.back().pieces.push_back({QStringLiteral("\n"), {}, -1});
            }
        }
    }

    void simple(pugi::xml_node c)
    {
        Field f;
        f.simple = true;
        f.node = c;
        f.instruction = QString::fromUtf8(c.attribute("w:instr").value());
        if (pugi::xpath_node r = c.select_node(".//w:r"))
            f.pieces.push_back({f.instruction, r.node(), -1});
        else
            f.pieces.push_back({f.instruction, {}, -1});
        f.separated = true;  // its content is its result
        f.beginItem = m_items.size();
        m_items.push_back(c);
        m_skipTo.push_back(0);
        const size_t level = m_stack.size();
        open(std::move(f));
        walk(c);  // a text box in an old result still counts
        while (m_stack.size() > level + 1)
            m_stack.pop_back();  // a complex field begun inside and never ended
        m_stack.back().endItem = m_items.size();
        m_skipTo[m_stack.back().beginItem] = m_items.size();
        close();
    }

    void run(pugi::xml_node r)
    {
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || is(c, "w:rPr"))
                continue;
            const bool complexTop = !m_stack.empty() && !m_stack.back().simple;
            if (is(c, "w:fldChar")) {
                const char* type = c.attribute("w:fldCharType").value();
                if (std::strcmp(type, "begin") == 0) {
                    Field f;
                    f.beginRun = r;
                    f.beginItem = m_items.size();
                    open(std::move(f));
                } else if (std::strcmp(type, "separate") == 0 && complexTop) {
                    m_stack.back().separateRun = r;
                    m_stack.back().separateItem = m_items.size();
                    m_stack.back().separated = true;
                } else if (std::strcmp(type, "end") == 0 && complexTop) {
                    m_stack.back().endRun = r;
                    m_stack.back().endItem = m_items.size();
                    m_items.push_back(c);
                    m_skipTo.push_back(0);
                    close();
                    continue;
                }
                m_items.push_back(c);
                m_skipTo.push_back(0);
                continue;
            }
            if (is(c, "w:instrText") && inInstruction()) {
                const QString text = QString::fromUtf8(c.text().get());
                m_stack.back().instruction += text;
                m_stack.back().pieces.push_back({text, r, -1});
            }
            m_items.push_back(c);
            m_skipTo.push_back(0);
            // Text boxes inside a drawing or a VML shape, both branches of
            // mc:AlternateContent.
            std::vector<pugi::xml_node> boxes;
            findBoxes(c, boxes);
            for (pugi::xml_node box : boxes) {
                Walk inner(m_row, m_result, m_context);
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

    pugi::xml_node keep(pugi::xml_node rPr)
    {
        return rPr ? m_keep.append_copy(rPr) : pugi::xml_node();
    }

    // The formatting of the old result's first character, else of the
    // field's start; for a simple field, of its first run.
    pugi::xml_node oldFormat(const Field& f)
    {
        if (f.simple) {
            if (pugi::xpath_node r = f.node.select_node(".//w:r/w:rPr"))
                return keep(r.node());
            return {};
        }
        if (f.separated)
            for (size_t k = f.separateItem + 1; k < f.endItem; ++k)
                if (is(m_items[k], "w:t"))
                    return keep(m_items[k].parent().child("w:rPr"));
        return keep(f.beginRun.child("w:rPr"));
    }

    // The old result's text, nested instructions left out.
    QString oldText(const Field& f) const
    {
        if (f.simple)
            return xml::visibleText(f.node);
        if (!f.separated)
            return QString();
        QString out;
        int depth = 0;
        for (size_t k = f.separateItem + 1; k < f.endItem; ++k) {
            pugi::xml_node item = m_items[k];
            if (is(item, "w:fldChar")) {
                const char* type = item.attribute("w:fldCharType").value();
                if (std::strcmp(type, "begin") == 0)
                    ++depth;
                else if (std::strcmp(type, "end") == 0 && depth > 0)
                    --depth;
            } else if (is(item, "w:fldSimple")) {
                out += xml::visibleText(item);
                k = m_skipTo[k] - 1;
            } else if (is(item, "w:t") && depth == 0) {
                out += QString::fromUtf8(item.text().get());
            } else if ((is(item, "w:tab") || is(item, "w:ptab")) && depth == 0) {
                out += u'\t';
            } else if ((is(item, "w:br") || is(item, "w:cr")) && depth == 0) {
                out += u'\n';
            }
        }
        return out;
    }

    // Every field's new result, innermost first, so an IF sees what the
    // fields in its instruction show now.
    void compute()
    {
        for (Field& f : m_fields) {
            f.format = oldFormat(f);
            const std::vector<QString>* given = m_context.instructions;
            const QString& instruction =
                given && f.ordinal < given->size() ? (*given)[f.ordinal] : f.instruction;
            if (auto in = parseMergeInstruction(instruction)) {
                f.merge = in;
                QString value;
                if (const QVariant* v = m_row.find(in->name))
                    value = formatMergeValue(*v, *in);
                else
                    f.unknown = true;
                f.shown = value;
                // Inside another field's instruction an empty value stays
                // empty: Word compares it as it is.
                if (value.isEmpty() && !f.inInstruction)
                    value = QChar(kEmptyResult);
                f.content = std::vector<Segment>{{value, f.format}};
            } else if (isIf(f) && f.depth < kMaxNesting) {
                evaluate(f);
            }
            if (!f.content)
                f.shown = oldText(f);
            if (std::vector<QString>* shown = m_context.shown) {
                if (shown->size() <= f.ordinal)
                    shown->resize(f.ordinal + 1);
                QString& text = (*shown)[f.ordinal];
                text.clear();
                if (f.content)
                    for (const Segment& s : *f.content)
                        text += s.text;
                else
                    text = f.shown;
            }
        }
    }

    static bool isIf(const Field& f)
    {
        return f.instruction.trimmed().section(u' ', 0, 0).compare(u"IF", Qt::CaseInsensitive) == 0;
    }

    void evaluate(Field& f)
    {
        std::vector<InstructionPiece> pieces;
        pieces.reserve(f.pieces.size());
        for (const Piece& p : f.pieces)
            pieces.push_back(p.field >= 0 ? InstructionPiece{m_fields[size_t(p.field)].shown, true}
                                          : InstructionPiece{p.text, false});
        const auto choice = evaluateIf(pieces);
        if (!choice)
            return;  // not as Word reads an IF: its result stays
        std::vector<Segment> segments;
        for (const PieceSpan& span : choice->text) {
            const Piece& p = f.pieces[span.piece];
            if (p.field < 0) {
                segments.push_back({p.text.mid(span.from, span.length), keep(p.run.child("w:rPr"))});
                continue;
            }
            const Field& nested = m_fields[size_t(p.field)];
            if (nested.content && !nested.merge)
                segments.insert(segments.end(), nested.content->begin(), nested.content->end());
            else
                segments.push_back({nested.shown, nested.format});
        }
        QString shown;
        for (const Segment& s : segments)
            shown += s.text;
        f.shown = shown;
        // \* MERGEFORMAT: the old result's formatting over the whole new one.
        f.content = choice->mergeFormat ? std::vector<Segment>{{shown, f.format}} : std::move(segments);
    }

    void apply()
    {
        // A field inside the old result of a field that gets a new one goes
        // with that result. Results nest or lie apart, so one count per item
        // says whether it lies inside any.
        std::vector<int> inside(m_items.size() + 1, 0);
        for (const Field& f : m_fields)
            if (f.content && (f.simple || f.separated)) {
                const size_t from = (f.simple ? f.beginItem : f.separateItem) + 1;
                if (from < f.endItem) {
                    ++inside[from];
                    --inside[f.endItem];
                }
            }
        for (size_t k = 1; k < inside.size(); ++k)
            inside[k] += inside[k - 1];
        for (const Field& f : m_fields) {
            if (!f.content || inside[f.position()] > 0)
                continue;
            if (f.merge) {
                ++m_result.fields;
                if (f.unknown && !m_result.unknown.contains(f.merge->name, Qt::CaseInsensitive))
                    m_result.unknown << f.merge->name;
            }
            if (f.simple)
                replaceSimple(f.node, *f.content);
            else
                replaceResult(f, *f.content);
        }
    }

    void replaceResult(const Field& f, const std::vector<Segment>& content)
    {
        if (f.separated) {
            for (size_t k = f.separateItem + 1; k < f.endItem; ++k) {
                pugi::xml_node item = m_items[k];
                if (m_skipTo[k] > k)
                    k = m_skipTo[k] - 1;  // a simple field goes with its content
                pugi::xml_node parent = item.parent();
                parent.remove_child(item);
                if (is(parent, "w:r") && !hasContent(parent))
                    parent.parent().remove_child(parent);
            }
            joinParagraphs(f.separateRun, f.endRun);
            insertSegments(f.separateRun, content);
            return;
        }
        // A field without a result yet gets its separator and result.
        pugi::xml_node sep = xml::newRun(f.endRun.parent(), f.endRun, f.format);
        sep.append_child("w:fldChar").append_attribute("w:fldCharType").set_value("separate");
        insertSegments(sep, content);
    }

    static bool hasContent(pugi::xml_node run)
    {
        for (pugi::xml_node c : run.children())
            if (c.type() == pugi::node_element && !is(c, "w:rPr"))
                return true;
        return false;
    }

    static void insertSegments(pugi::xml_node after, const std::vector<Segment>& content)
    {
        for (const Segment& segment : content) {
            if (segment.text.isEmpty())
                continue;
            pugi::xml_node run = xml::newRun(after.parent(), after.next_sibling(), segment.format);
            xml::appendRunText(run, segment.text);
            after = run;
        }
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

    static void replaceSimple(pugi::xml_node field, const std::vector<Segment>& content)
    {
        for (pugi::xml_node c = field.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (!is(c, "w:fldData"))
                field.remove_child(c);
            c = next;
        }
        for (const Segment& segment : content)
            if (!segment.text.isEmpty())
                xml::appendRunText(xml::newRun(field, {}, segment.format), segment.text);
    }

    const MergeRow& m_row;
    MergeResult& m_result;
    StoryContext& m_context;
    std::vector<pugi::xml_node> m_items;
    std::vector<size_t> m_skipTo;  // per item: for a simple field, the item after its content
    std::vector<Field> m_stack;    // fields open at this point of the walk
    std::vector<Field> m_fields;   // completed, innermost first
    pugi::xml_document m_keep;     // formatting copied before the old results go
};

}  // namespace

void fillMergeFields(pugi::xml_node root, const MergeRow& row, MergeResult& result,
                     const std::vector<QString>* instructions, std::vector<QString>* shown)
{
    StoryContext context;
    context.instructions = instructions;
    context.shown = shown;
    Walk walk(row, result, context);
    walk.story(root);
}

std::vector<FieldSeen> surveyFields(pugi::xml_node root)
{
    std::vector<FieldSeen> seen;
    StoryContext context;
    context.seen = &seen;
    const MergeRow row;
    MergeResult result;
    Walk walk(row, result, context);
    walk.story(root);
    return seen;
}

}  // namespace zav::docx
