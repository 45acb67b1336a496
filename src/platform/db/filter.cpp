/*
 * Turns structured row conditions into SQL text with `?` placeholders plus the values to bind, and
 * into a readable text. Every Filter holds a shared pointer to an immutable tree of nodes; the
 * combining operators build new junction nodes over the operands' existing subtrees without
 * copying them, so one subtree may sit in several filters. toSqlNode walks the tree depth first,
 * left before right, and appends each bound value at the moment it writes that value's
 * placeholder, which keeps `values` in the same order as the `?` marks. describeNode follows the
 * same walk but writes literals, and sameNode compares two trees node by node.
 */
#include "filter.h"

#include "platform/db/database.h"
#include "platform/db/unicodelike.h"

namespace zav::db {

namespace {

// One condition or one junction; a Not without operand stands for "no row".
struct NodeData {
    // For a leaf this is the comparison or match; for And, Or and Not it is the junction, and
    // column, value and match stay unused.
    Filter::Op op;
    QString column;
    QVariant value;
    Filter::Match match = Filter::Match::Anywhere;
    // Set only on junctions: And and Or use both, Not uses left alone.
    std::shared_ptr<const NodeData> left;
    std::shared_ptr<const NodeData> right;
    bool byIndex = false;  // contains(): asked through an index of the column
};

using NodePtr = std::shared_ptr<const NodeData>;

// Escapes the LIKE wildcards and the escape character itself with a backslash, to pair with ESCAPE
// '\' in the SQL, then adds `%` on each open side; for example "50%_" with StartsWith gives
// "50\%\_%", and with Whole gives "50\%\_".
QString likePattern(const QString& text, Filter::Match where)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    const bool open_start = where == Filter::Match::Anywhere || where == Filter::Match::EndsWith;
    const bool open_end = where == Filter::Match::Anywhere || where == Filter::Match::StartsWith;
    return (open_start ? QStringLiteral("%") : QString()) + escaped + (open_end ? QStringLiteral("%") : QString());
}

// Only the six ordering and equality ops have an SQL operator here; callers pass it nothing else.
const char* comparison(Filter::Op op)
{
    switch (op) {
    case Filter::Op::Eq: return " = ";
    case Filter::Op::Ne: return " <> ";
    case Filter::Op::Lt: return " < ";
    case Filter::Op::Le: return " <= ";
    case Filter::Op::Gt: return " > ";
    case Filter::Op::Ge: return " >= ";
    default: return nullptr;
    }
}

// Text is quoted with its single quotes doubled, as in SQL literals; any other stored value is
// written as its plain text form.
QString literal(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    const QVariant stored = storedValue(value);
    if (stored.typeId() == QMetaType::QString) {
        QString text = stored.toString();
        text.replace(u'\'', QStringLiteral("''"));
        return u'\'' + text + u'\'';
    }
    return stored.toString();
}

// The least text above every text that starts with `prefix` (in code point
// order, which is UTF-8 byte order): the prefix with its last code point raised
// by one. Empty when there is none.
QString prefixUpperBound(const QString& prefix)
{
    QList<uint> cps = prefix.toUcs4();
    // An empty prefix, or one ending in the highest code point, has no such bound; the caller then
    // falls back to a LIKE.
    if (cps.isEmpty() || cps.last() >= 0x10FFFF)
        return {};
    uint& last = cps.last();
    // For example "ga12" gives "ga13", so the range ["ga12", "ga13") holds every folded text that
    // starts with "ga12".
    last = last == 0xD7FF ? 0xE000 : last + 1;  // no surrogates in stored text
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

using ColumnSql = std::function<QString(const QString&)>;

// `column` quotes and checks each name, `from` enables the re-read of the table for contains(),
// and `numberIndex` maps a column to its number index; each placeholder's value is appended to
// `values` as it is written.
QString toSqlNode(const NodeData& n, const ColumnSql& column, QVariantList& values, const QString& from,
                  const ColumnSql& numberIndex)
{
    switch (n.op) {
    case Filter::Op::And:
    case Filter::Op::Or: {
        // Left is converted before right, so the left operand's values precede the right
        // operand's, as its placeholders do.
        const QString l = toSqlNode(*n.left, column, values, from, numberIndex);
        const QString r = toSqlNode(*n.right, column, values, from, numberIndex);
        return u'(' + l + (n.op == Filter::Op::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + r + u')';
    }
    case Filter::Op::Not:
        // The negation of an empty filter, which would match every row, matches none.
        if (!n.left)
            return QStringLiteral("0");
        return QStringLiteral("(NOT ") + toSqlNode(*n.left, column, values, from, numberIndex) + u')';
    case Filter::Op::IsNull:
        return column(n.column) + QStringLiteral(" IS NULL");
    case Filter::Op::NotNull:
        return column(n.column) + QStringLiteral(" IS NOT NULL");
    case Filter::Op::Like:
        if (n.match == Filter::Match::StartsWith) {
            // A prefix is a range of folded values, which an index on the fold
            // function serves; the LIKE below would read every row.
            const QString low = foldCase(n.value.toString());
            // Every text starts with the empty prefix, so only NULL is left out.
            if (low.isEmpty())
                return column(n.column) + QStringLiteral(" IS NOT NULL");
            const QString high = prefixUpperBound(low);
            // Binds two values, the folded prefix and its bound, for the two placeholders of the
            // range.
            if (!high.isEmpty()) {
                const QString folded = QLatin1String(kFoldFunction) + u'(' + column(n.column) + u')';
                values << low << high;
                return u'(' + folded + QStringLiteral(" >= ? AND ") + folded + QStringLiteral(" < ?)");
            }
        }
        // Only contains() sets byIndex, always with Anywhere, so a StartsWith whose range had no
        // bound never reaches this branch.
        if (n.byIndex && !from.isEmpty()) {
            // A text that starts with a number is held only by the rows whose
            // number index has a number beginning with it: those few rows are
            // read, and the LIKE keeps the ones that hold the whole text.
            const QString number = numberIndex ? LeadingNumber(n.value.toString()) : QString();
            const QString index = number.isEmpty() ? QString() : numberIndex(n.column);
            if (!index.isEmpty()) {
                // Three values for three placeholders, in order: the number's low bound, its upper
                // bound, and the LIKE pattern of the whole text.
                values << number << prefixUpperBound(number) << likePattern(n.value.toString(), n.match);
                return QStringLiteral("(rowid IN (SELECT \"ID\" FROM ") + index
                       + QStringLiteral(" WHERE \"Nummer\" >= ? AND \"Nummer\" < ?) AND ") + column(n.column)
                       + QStringLiteral(" LIKE ? ESCAPE '\\')");
            }
            values << likePattern(n.value.toString(), n.match);
            // Only the column is read: SQLite takes the smallest index that holds it.
            return QStringLiteral("rowid IN (SELECT rowid FROM ") + from + QStringLiteral(" WHERE ")
                   + column(n.column) + QStringLiteral(" LIKE ? ESCAPE '\\')");
        }
        values << likePattern(n.value.toString(), n.match);
        return column(n.column) + QStringLiteral(" LIKE ? ESCAPE '\\'");
    default:
        break;
    }
    // Comparison leaves reach this point; And, Or, Not, IsNull, NotNull and Like have all returned
    // above.
    const QString col = column(n.column);
    if (n.value.isNull()) {
        // A comparison with NULL matches nothing in SQL; equality with "no value" means IS NULL.
        if (n.op == Filter::Op::Eq)
            return col + QStringLiteral(" IS NULL");
        if (n.op == Filter::Op::Ne)
            return col + QStringLiteral(" IS NOT NULL");
    }
    // No value is bound for the IS NULL and IS NOT NULL forms above, since they have no
    // placeholder.
    values << storedValue(n.value);
    // A boolean without a value counts as false.
    if (n.value.typeId() == QMetaType::Bool)
        return QStringLiteral("coalesce(") + col + QStringLiteral(", 0)") + QLatin1String(comparison(n.op)) + u'?';
    return col + QLatin1String(comparison(n.op)) + u'?';
}

// Written for people: the column name as given and values inlined, so this text is not for
// execution.
QString describeNode(const NodeData& n)
{
    switch (n.op) {
    case Filter::Op::And:
    case Filter::Op::Or:
        return u'(' + describeNode(*n.left) + (n.op == Filter::Op::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "))
               + describeNode(*n.right) + u')';
    case Filter::Op::Not:
        if (!n.left)
            return QStringLiteral("NOT (alle)");
        return QStringLiteral("NOT ") + describeNode(*n.left);
    case Filter::Op::IsNull:
        return n.column + QStringLiteral(" IS NULL");
    case Filter::Op::NotNull:
        return n.column + QStringLiteral(" IS NOT NULL");
    case Filter::Op::Like:
        // Shows the pattern as toSql would bind it, escapes and `%` included.
        return n.column + QStringLiteral(" LIKE ") + literal(likePattern(n.value.toString(), n.match));
    default:
        return n.column + QLatin1String(comparison(n.op)) + literal(n.value);
    }
}

// The same pointer, or both null, is equal; otherwise the trees must match field by field and down
// both branches.
bool sameNode(const NodePtr& a, const NodePtr& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Column names compare without regard to case; the values must also share their type, so two
    // values that QVariant finds equal across types still count as different.
    return a->op == b->op && a->column.compare(b->column, Qt::CaseInsensitive) == 0 && a->value == b->value
           && a->value.typeId() == b->value.typeId() && a->match == b->match && a->byIndex == b->byIndex
           && sameNode(a->left, b->left)
           && sameNode(a->right, b->right);
}

}  // namespace

// The private node type behind Filter's pointer; its constructor always starts byIndex false.
struct Filter::Node : NodeData {
    Node(Op op, const QString& column, const QVariant& value = {}, Match match = Match::Anywhere,
         NodePtr left = nullptr, NodePtr right = nullptr)
        : NodeData{op, column, value, match, std::move(left), std::move(right), false}
    {
    }
};

// Defines the six static comparison factories, each a leaf holding its column and value.
#define ZAV_FILTER_LEAF(name, op)                                              \
    Filter Filter::name(const QString& column, const QVariant& value)          \
    {                                                                          \
        return Filter(std::make_shared<const Node>(Op::op, column, value)); \
    }
ZAV_FILTER_LEAF(eq, Eq)
ZAV_FILTER_LEAF(ne, Ne)
ZAV_FILTER_LEAF(lt, Lt)
ZAV_FILTER_LEAF(le, Le)
ZAV_FILTER_LEAF(gt, Gt)
ZAV_FILTER_LEAF(ge, Ge)
#undef ZAV_FILTER_LEAF

Filter Filter::like(const QString& column, const QString& text, Match where)
{
    return Filter(std::make_shared<const Node>(Op::Like, column, text, where));
}

Filter Filter::contains(const QString& column, const QString& text)
{
    // Made as a mutable node so byIndex can be set, then handed to Filter as const.
    auto node = std::make_shared<Node>(Op::Like, column, text, Match::Anywhere);
    node->byIndex = true;
    return Filter(std::move(node));
}

Filter Filter::isNull(const QString& column)
{
    return Filter(std::make_shared<const Node>(Op::IsNull, column));
}

Filter Filter::notNull(const QString& column)
{
    return Filter(std::make_shared<const Node>(Op::NotNull, column));
}

// An empty side is "every row": it drops out of AND, and makes OR match everything.
Filter Filter::operator&&(const Filter& other) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return Filter(std::make_shared<const Node>(Op::And, QString(), QVariant(), Match::Anywhere, m_node, other.m_node));
}

Filter Filter::operator||(const Filter& other) const
{
    // An empty side matches every row, so the whole OR does too, and the result is the empty
    // filter.
    if (isEmpty() || other.isEmpty())
        return Filter();
    return Filter(std::make_shared<const Node>(Op::Or, QString(), QVariant(), Match::Anywhere, m_node, other.m_node));
}

Filter Filter::operator!() const
{
    // Applied to an empty filter this gives a Not without operand, which toSql turns into "no
    // row".
    return Filter(std::make_shared<const Node>(Op::Not, QString(), QVariant(), Match::Anywhere, m_node));
}

QString Filter::toSql(const std::function<QString(const QString&)>& column, QVariantList& values,
                      const QString& from, const std::function<QString(const QString&)>& numberIndex) const
{
    return m_node ? toSqlNode(*m_node, column, values, from, numberIndex) : QString();
}

bool Filter::prefixMatch(QString& column, QString& text) const
{
    // Only a filter whose top node is the prefix match counts; the same match inside an AND does
    // not.
    if (!m_node || m_node->op != Op::Like || m_node->match != Match::StartsWith)
        return false;
    column = m_node->column;
    text = m_node->value.toString();
    return true;
}

QString Filter::describe() const
{
    return m_node ? describeNode(*m_node) : QString();
}

bool Filter::operator==(const Filter& other) const
{
    return sameNode(m_node, other.m_node);
}

}  // namespace zav::db
