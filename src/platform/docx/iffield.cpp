#include "iffield.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

namespace zav::docx {

namespace {

bool isOpenQuote(QChar c) { return c == u'"' || c == u'\u201C' || c == u'\u201E'; }
bool isCloseQuote(QChar c) { return c == u'"' || c == u'\u201D' || c == u'\u201C'; }

// One character of the instruction with where it came from; a nested
// field's characters are literal, an empty nested result is one marker.
struct Unit {
    QChar ch;
    size_t piece;
    qsizetype pos;
    bool literal;
    bool empty;  // an empty nested result: starts an argument, adds nothing

    bool typed(QChar c) const { return !literal && !empty && ch == c; }
    bool typedSpace() const { return !literal && !empty && ch.isSpace(); }
};

struct Token {
    QString text;
    bool quoted = false;
    bool typed = true;  // the first character was typed, not a nested result
    std::vector<PieceSpan> spans;

    void add(const Unit& u)
    {
        if (u.empty)
            return;
        text += u.ch;
        if (!spans.empty() && spans.back().piece == u.piece && spans.back().from + spans.back().length == u.pos)
            ++spans.back().length;
        else
            spans.push_back({u.piece, u.pos, 1});
    }
};

std::optional<std::vector<Token>> tokenize(const std::vector<InstructionPiece>& pieces)
{
    std::vector<Unit> units;
    for (size_t p = 0; p < pieces.size(); ++p) {
        const InstructionPiece& piece = pieces[p];
        if (piece.nested && piece.text.isEmpty())
            units.push_back({QChar(), p, 0, true, true});
        for (qsizetype i = 0; i < piece.text.size(); ++i)
            units.push_back({piece.text[i], p, i, piece.nested, false});
    }
    std::vector<Token> tokens;
    const size_t n = units.size();
    size_t i = 0;
    while (i < n) {
        const Unit& u = units[i];
        if (u.typedSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.typed = !u.literal && !u.empty;
        if (t.typed && isOpenQuote(u.ch)) {
            t.quoted = true;
            ++i;
            while (i < n && !(!units[i].literal && !units[i].empty && isCloseQuote(units[i].ch))) {
                if (units[i].typed(u'\\') && i + 1 < n
                    && (units[i + 1].typed(u'\\') || (!units[i + 1].literal && isCloseQuote(units[i + 1].ch))))
                    ++i;
                t.add(units[i++]);
            }
            if (i >= n)
                return std::nullopt;  // a quote left open
            ++i;
        } else {
            while (i < n && !units[i].typedSpace() && !(!units[i].literal && !units[i].empty && isOpenQuote(units[i].ch)))
                t.add(units[i++]);
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// A number in German form ("1.234,5", "-3", "12,50"), or with a decimal
// point as a database writes it ("12500.00") where the point cannot group
// thousands.
std::optional<double> number(const QString& text)
{
    static const QRegularExpression german(QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?$"));
    static const QRegularExpression point(QStringLiteral("^[+-]?\\d+\\.\\d+$"));
    QString t = text.trimmed();
    if (german.match(t).hasMatch())
        t = t.remove(u'.').replace(u',', u'.');
    else if (!point.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// The limit Word sets on what a * and the rest of the pattern cover.
constexpr qsizetype kStarReach = 128;

}  // namespace

bool matchesIfPattern(const QString& text, const QString& pattern)
{
    auto same = [](QChar p, QChar c) { return p == u'?' || p == c; };
    const qsizetype star = pattern.indexOf(u'*');
    if (star < 0) {
        if (text.size() != pattern.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!same(pattern[i], text[i]))
                return false;
        return true;
    }
    if (text.size() < star)
        return false;
    for (qsizetype i = 0; i < star; ++i)
        if (!same(pattern[i], text[i]))
            return false;
    // From the first * on, each * reaches at most 128 characters less the
    // pattern after it; that bounds the text this can match, and the work.
    const QString p = pattern.mid(star);
    const QString t = text.mid(star);
    const qsizetype m = p.size();
    if (m - 1 > kStarReach)
        return false;
    const qsizetype stars = p.count(u'*');
    if (t.size() > stars * kStarReach + (m - stars))
        return false;
    const qsizetype n = t.size();
    // reach[i]: the pattern so far can cover the first i characters of t.
    std::vector<char> reach(size_t(n + 1), 0), next(size_t(n + 1), 0);
    reach[0] = 1;
    for (qsizetype j = 0; j < m; ++j) {
        const QChar c = p[j];
        std::fill(next.begin(), next.end(), 0);
        if (c == u'*') {
            const qsizetype span = kStarReach - (m - j - 1);
            if (span < 0)
                return false;
            qsizetype open = 0;  // reachable starts within the window [i - span, i]
            for (qsizetype i = 0; i <= n; ++i) {
                open += reach[size_t(i)];
                if (i - span - 1 >= 0)
                    open -= reach[size_t(i - span - 1)];
                next[size_t(i)] = open > 0;
            }
        } else {
            for (qsizetype i = 1; i <= n; ++i)
                next[size_t(i)] = reach[size_t(i - 1)] && same(c, t[i - 1]);
        }
        reach.swap(next);
    }
    return reach[size_t(n)] != 0;
}

std::optional<bool> compareIfOperands(const QString& left, const QString& op, const QString& right, bool rightQuoted)
{
    const bool equality = op == u"=" || op == u"<>";
    if (!equality && op != u"<" && op != u"<=" && op != u">" && op != u">=")
        return std::nullopt;
    if (equality && rightQuoted && (right.contains(u'*') || right.contains(u'?'))) {
        const bool match = matchesIfPattern(left, right);
        return op == u"=" ? match : !match;
    }
    int order = 0;
    const auto a = number(left);
    const auto b = number(right);
    if (a && b) {
        order = *a < *b ? -1 : (*a > *b ? 1 : 0);
    } else if (left == right) {
        order = 0;
    } else {
        QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        order = collator.compare(left, right);
        if (order == 0)  // different texts the alphabet puts side by side
            order = left < right ? -1 : 1;
    }
    if (op == u"=")
        return order == 0;
    if (op == u"<>")
        return order != 0;
    if (op == u"<")
        return order < 0;
    if (op == u"<=")
        return order <= 0;
    if (op == u">")
        return order > 0;
    return order >= 0;
}

std::optional<IfChoice> evaluateIf(const std::vector<InstructionPiece>& pieces)
{
    const auto tokens = tokenize(pieces);
    if (!tokens)
        return std::nullopt;
    std::vector<const Token*> args;
    IfChoice choice;
    for (size_t i = 0; i < tokens->size(); ++i) {
        const Token& t = (*tokens)[i];
        if (t.typed && !t.quoted && t.text.size() >= 2 && t.text.startsWith(u'\\')) {
            const QChar s = t.text[1];
            if (s == u'*' || s == u'#' || s == u'@') {
                QString value = t.text.mid(2);  // \*MERGEFORMAT
                if (value.isEmpty()) {
                    if (i + 1 >= tokens->size())
                        return std::nullopt;
                    value = (*tokens)[++i].text;
                }
                if (s == u'*' && value.compare(u"MERGEFORMAT", Qt::CaseInsensitive) == 0)
                    choice.mergeFormat = true;
            } else if (s != u'!' || t.text.size() != 2) {
                return std::nullopt;
            }
            continue;
        }
        args.push_back(&t);
    }
    if (args.size() < 5 || args.size() > 6 || !args[0]->typed || args[0]->quoted
        || args[0]->text.compare(u"IF", Qt::CaseInsensitive) != 0 || args[2]->quoted)
        return std::nullopt;
    const auto result = compareIfOperands(args[1]->text, args[2]->text, args[3]->text, args[3]->quoted);
    if (!result)
        return std::nullopt;
    choice.condition = *result;
    if (*result)
        choice.text = args[4]->spans;
    else if (args.size() == 6)
        choice.text = args[5]->spans;
    return choice;
}

}  // namespace zav::docx
