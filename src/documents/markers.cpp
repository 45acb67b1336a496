#include "markers.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

// What values that bring back a marker whose value they are part of (a value
// holding its own marker, or one that comes back through another) may bring
// into a text, in characters: enough for any real text; stops such a value,
// also one that brings its marker back twice (doubling with every round).
// Other values do not count, however long or however often they occur.
constexpr qsizetype kMaxRepeatedValues = 100000;

// Names are found again by a polynomial hash modulo 2^61 - 1 of their
// characters; a match is compared in full before it counts.
constexpr quint64 kHashModulus = (quint64(1) << 61) - 1;
constexpr quint64 kHashBase = 1000003;

quint64 mulMod(quint64 a, quint64 b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    quint64 r = quint64(product & kHashModulus) + quint64(product >> 61);
    while (r >= kHashModulus)
        r -= kHashModulus;
    return r;
}

quint64 addMod(quint64 a, quint64 b)
{
    const quint64 r = a + b;
    return r >= kHashModulus ? r - kHashModulus : r;
}

quint64 powMod(qsizetype exponent)
{
    quint64 result = 1;
    for (quint64 base = kHashBase; exponent > 0; exponent >>= 1, base = mulMod(base, base))
        if (exponent & 1)
            result = mulMod(result, base);
    return result;
}

struct NameKey {
    qsizetype length;
    quint64 hash;
    bool operator==(const NameKey&) const = default;
};

struct NameKeyHash {
    size_t operator()(const NameKey& k) const { return size_t(k.hash ^ (quint64(k.length) * 0x9E3779B97F4A7C15ull)); }
};

NameKey keyOf(QStringView name)
{
    quint64 hash = 0;
    for (const QChar c : name)
        hash = addMod(mulMod(hash, kHashBase), c.unicode());
    return {name.size(), hash};
}

// The key of a name made of two parts.
NameKey joined(NameKey first, NameKey second)
{
    return {first.length + second.length, addMod(mulMod(first.hash, powMod(second.length)), second.hash)};
}

// A text the rest's characters come from, read once: the text itself or the
// value of one name (shared by all its copies), with its marks and every
// marker it holds as it stands: an opening mark and the first closing mark
// behind it.
struct Text {
    struct Marker {
        qsizetype at;      // the opening mark
        qsizetype length;  // up to behind the closing mark
        NameKey key;
    };

    Text(const QString& text, const QString& open, const QString& close)
        : chars(text), prefix(size_t(text.size()) + 1, 0)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            prefix[size_t(i) + 1] = addMod(mulMod(prefix[size_t(i)], kHashBase), text[i].unicode());
        for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1))
            opens.push_back(at);
        for (qsizetype at = text.indexOf(close); at >= 0; at = text.indexOf(close, at + 1))
            closes.push_back(at);
        auto closing = closes.cbegin();
        for (const qsizetype at : opens) {
            const qsizetype nameStart = at + open.size();
            while (closing != closes.cend() && *closing < nameStart)
                ++closing;
            if (closing == closes.cend())
                break;
            markers.push_back({at, *closing + close.size() - at, key(nameStart, *closing)});
        }
    }

    bool holdsMarks() const { return !opens.empty() || !closes.empty(); }

    NameKey key(qsizetype from, qsizetype to) const
    {
        return {to - from,
                addMod(prefix[size_t(to)], kHashModulus - mulMod(prefix[size_t(from)], powMod(to - from)))};
    }

    QString chars;
    std::vector<quint64> prefix;
    std::vector<qsizetype> opens;   // where the marks stand, by position
    std::vector<qsizetype> closes;
    std::vector<Marker> markers;
};

struct Source;

// A run of characters of the rest, all from one source.
struct Piece {
    Source* source;
    qsizetype from;
    qsizetype to;
};
using Pieces = std::list<Piece>;

// Where the rest's characters come from: the text itself or one value put in
// for one marker, so that marks pair only within one source.
struct Source {
    std::shared_ptr<const Text> text;
    // The names whose values it lies within (kept where the value holds marks).
    QSet<QString> within;
    // Its pieces still in the rest, by their start, and their characters.
    std::map<qsizetype, Pieces::iterator> pieces;
    qsizetype live = 0;
    // No closing mark follows an opening mark of it any more.
    bool closeless = false;
};

// A marker of a source, waiting in the rest for its name: its opening mark
// and its characters, which may run over pieces its source has next to each
// other once an empty value between them is gone.
struct Waiting {
    Source* source;
    qsizetype at;
    qsizetype length;
};

// A place in the rest: a piece and a position in its source's text.
struct Place {
    Pieces::iterator piece;
    qsizetype at;
};

// The expansion keeps the rest of the text as pieces of sources and, for
// every name, the markers still waiting in it, so that replacing every later
// occurrence of a marker touches those occurrences only, not the text between.
class Expansion {
public:
    Expansion(const QString& text, const QString& open, const QString& close,
              const std::function<QString(const QString&)>& valueOf)
        : m_open(open), m_close(close), m_valueOf(valueOf)
    {
        Source* own = addSource(std::make_shared<const Text>(text, open, close), {});
        insertPiece(m_rest.end(), own, 0, text.size());
        registerMarkers(own);
    }

    // Every search begins where the last marker stood: what lies before it
    // is final, as it holds no opening mark left to pair.
    QString run()
    {
        const Source* own = &m_sources.front();
        for (;;) {
            const std::optional<Place> start = findAnyOpen();
            if (!start)
                break;
            Source* source = start->piece->source;
            const std::optional<Place> end = findClose(*start);
            if (!end) {
                // A value's opening mark never pairs outside it; the text's
                // own ends the expansion there.
                if (source != own) {
                    take(1, true);
                    continue;
                }
                break;
            }
            const QString name = nameBetween(*start, *end);
            auto found = m_values.constFind(name);
            if (found == m_values.cend())
                found = m_values.insert(name, std::make_shared<const Text>(m_valueOf(name), m_open, m_close));
            if (!replaceEvery(source, name, *found))
                break;
        }
        for (const Piece& piece : m_rest)
            m_result += QStringView(piece.source->text->chars).sliced(piece.from, piece.to - piece.from);
        return m_result;
    }

private:
    Source* addSource(std::shared_ptr<const Text> text, QSet<QString> within)
    {
        m_sources.push_back(Source{std::move(text), std::move(within), {}, 0, false});
        return &m_sources.back();
    }

    // Puts characters [from, to) of `source` before `before`; returns the new
    // piece, or `before` when there is nothing to put.
    Pieces::iterator insertPiece(Pieces::iterator before, Source* source, qsizetype from, qsizetype to)
    {
        if (from >= to)
            return before;
        const Pieces::iterator piece = m_rest.insert(before, Piece{source, from, to});
        source->pieces[from] = piece;
        source->live += to - from;
        return piece;
    }

    Pieces::iterator removePiece(Pieces::iterator piece)
    {
        piece->source->pieces.erase(piece->from);
        piece->source->live -= piece->to - piece->from;
        return m_rest.erase(piece);
    }

    void registerMarkers(Source* source)
    {
        for (const Text::Marker& marker : source->text->markers)
            m_waiting[marker.key].push_back({source, marker.at, marker.length});
    }

    // Takes `count` characters from the front of the rest, into the result or away.
    void take(qsizetype count, bool keep)
    {
        while (count > 0 && !m_rest.empty()) {
            const Pieces::iterator piece = m_rest.begin();
            const qsizetype length = std::min(count, piece->to - piece->from);
            if (keep)
                m_result += QStringView(piece->source->text->chars).sliced(piece->from, length);
            count -= length;
            if (length == piece->to - piece->from) {
                removePiece(piece);
            } else {
                Source* source = piece->source;
                source->pieces.erase(piece->from);
                piece->from += length;
                source->pieces[piece->from] = piece;
                source->live -= length;
            }
        }
    }

    void advance(Place& place) const
    {
        if (++place.at == place.piece->to && ++place.piece != m_rest.end())
            place.at = place.piece->from;
    }

    // Whether `mark` stands at `place` within `source`, across its adjacent pieces.
    bool markAt(Place place, QStringView mark, const Source* source) const
    {
        for (const QChar c : mark) {
            if (place.piece == m_rest.end() || place.piece->source != source
                || source->text->chars[place.at] != c)
                return false;
            advance(place);
        }
        return true;
    }

    // Whether `length` characters from `place` on are all of `source`.
    bool runAt(Place place, qsizetype length, const Source* source) const
    {
        for (qsizetype k = 0; k < length; ++k) {
            if (place.piece == m_rest.end() || place.piece->source != source)
                return false;
            advance(place);
        }
        return true;
    }

    // The first place of `mark` within `piece`'s source from `from` on, in this
    // piece or beginning in it; nullopt when none.
    std::optional<Place> markInPiece(Pieces::iterator piece, qsizetype from, QStringView mark) const
    {
        const QStringView chars = QStringView(piece->source->text->chars).first(piece->to);
        const qsizetype at = chars.indexOf(mark, from);
        if (at >= 0)
            return Place{piece, at};
        for (qsizetype i = std::max(from, piece->to - mark.size() + 1); i < piece->to; ++i)
            if (markAt({piece, i}, mark, piece->source))
                return Place{piece, i};
        return std::nullopt;
    }

    // The first opening mark of the rest; what stands before it goes to the result.
    std::optional<Place> findAnyOpen()
    {
        while (!m_rest.empty()) {
            const Pieces::iterator piece = m_rest.begin();
            if (const std::optional<Place> open = markInPiece(piece, piece->from, m_open)) {
                take(open->at - piece->from, true);
                return Place{m_rest.begin(), m_rest.begin()->from};
            }
            take(piece->to - piece->from, true);
        }
        return std::nullopt;
    }

    // The first closing mark of the opening mark's source behind it.
    std::optional<Place> findClose(Place open)
    {
        Source* source = open.piece->source;
        if (source->closeless)
            return std::nullopt;
        // The rest begins at the opening mark, so every character of its source still there lies behind it.
        qsizetype unseen = source->live - m_open.size();
        Place from = open;
        for (qsizetype k = 0; k < m_open.size(); ++k)
            advance(from);
        for (Pieces::iterator piece = from.piece; piece != m_rest.end() && unseen > 0; ++piece) {
            if (piece->source != source)
                continue;
            const qsizetype start = piece == from.piece ? from.at : piece->from;
            if (const std::optional<Place> close = markInPiece(piece, start, m_close))
                return close;
            unseen -= piece->to - start;
        }
        source->closeless = true;
        return std::nullopt;
    }

    QString nameBetween(Place open, Place close) const
    {
        QString name;
        Place at = open;
        for (qsizetype k = 0; k < m_open.size(); ++k)
            advance(at);
        while (at.piece != close.piece) {
            name += QStringView(at.piece->source->text->chars).sliced(at.at, at.piece->to - at.at);
            ++at.piece;
            at.at = at.piece->from;
        }
        name += QStringView(at.piece->source->text->chars).sliced(at.at, close.at - at.at);
        return name;
    }

    // A new source for a copy of `value` put in for `name` where `parent`
    // held it; nullptr when the guard stops the expansion.
    Source* copyOf(const std::shared_ptr<const Text>& value, const QString& name, const Source* parent)
    {
        if (!value->holdsMarks())
            return addSource(value, {});
        QSet<QString> within = parent->within;
        if (within.contains(name)) {
            m_repeated += value->chars.size();
            if (m_repeated > kMaxRepeatedValues)
                return nullptr;
        } else {
            within.insert(name);
        }
        return addSource(value, std::move(within));
    }

    // The place of a waiting marker's opening mark, while its source still has it in the rest.
    std::optional<Place> placeOf(const Waiting& w) const
    {
        const auto& pieces = w.source->pieces;
        const auto after = pieces.upper_bound(w.at);
        if (after == pieces.begin())
            return std::nullopt;
        const Pieces::iterator piece = std::prev(after)->second;
        if (w.at < piece->to)
            return Place{piece, w.at};
        return std::nullopt;
    }

    // Removes `length` characters of one source from `place` on; returns
    // where the rest goes on behind them.
    Pieces::iterator cut(Place place, qsizetype length)
    {
        Source* source = place.piece->source;
        const qsizetype leftFrom = place.piece->from;
        Pieces::iterator piece = place.piece;
        qsizetype at = place.at;
        qsizetype rightFrom = 0;
        qsizetype rightTo = 0;
        for (;;) {
            const qsizetype here = std::min(length, piece->to - at);
            length -= here;
            if (length == 0) {
                rightFrom = at + here;
                rightTo = piece->to;
            }
            piece = removePiece(piece);
            if (length == 0)
                break;
            at = piece->from;
        }
        insertPiece(piece, source, leftFrom, place.at);
        return insertPiece(piece, source, rightFrom, rightTo);
    }

    // The marker at the front of the rest (from `source`) and every
    // occurrence of it still waiting in the rest, each replaced by a copy of
    // `value`; false when the guard stops. Occurrences inside the copies put
    // in here wait for a later step, as they were not there before it.
    bool replaceEvery(Source* source, const QString& name, const std::shared_ptr<const Text>& value)
    {
        const QString marker = m_open + name + m_close;
        std::vector<Waiting> waiting;
        const auto listed = m_waiting.find(keyOf(name));
        if (listed != m_waiting.end()) {
            waiting = std::move(listed->second);
            m_waiting.erase(listed);
        }
        std::vector<Waiting> others;  // other names of the same key, still whole
        auto stop = [&](size_t from) {
            others.insert(others.end(), waiting.begin() + qsizetype(from), waiting.end());
            putBack(name, others);
            return false;
        };
        Source* front = copyOf(value, name, source);
        if (!front)
            return stop(0);
        take(marker.size(), false);
        insertPiece(m_rest.begin(), front, 0, value->chars.size());
        registerMarkers(front);
        // Where an empty value leaves two pieces of one source next to each other.
        std::vector<std::pair<Source*, qsizetype>> joints;
        for (size_t i = 0; i < waiting.size(); ++i) {
            const Waiting& w = waiting[i];
            const std::optional<Place> place = placeOf(w);
            if (!place)
                continue;  // taken or cut by an earlier step
            if (!markAt(*place, marker, w.source)) {
                if (runAt(*place, w.length, w.source))
                    others.push_back(w);
                continue;
            }
            Source* copy = copyOf(value, name, w.source);
            if (!copy)
                return stop(i);
            const Pieces::iterator behind = insertPiece(cut(*place, w.length), copy, 0, value->chars.size());
            registerMarkers(copy);
            if (value->chars.isEmpty() && behind != m_rest.end())
                joints.emplace_back(behind->source, behind->from);
        }
        putBack(name, others);
        for (const auto& [source, from] : joints)
            join(source, from);
        return true;
    }

    void putBack(const QString& name, const std::vector<Waiting>& waiting)
    {
        if (waiting.empty())
            return;
        std::vector<Waiting>& list = m_waiting[keyOf(name)];
        list.insert(list.end(), waiting.begin(), waiting.end());
    }

    // The piece of `source` beginning at `from`, when the piece before it is
    // of the same source now: the marks on either side may meet, and markers
    // may stand across the joint. The ones that begin with the last opening
    // mark before it (one with no closing mark between) or with a mark
    // across it wait like the others; one beginning further before it would
    // hold an opening mark in its name.
    void join(Source* source, qsizetype from)
    {
        const auto found = source->pieces.find(from);
        if (found == source->pieces.end() || found->second == m_rest.begin())
            return;
        const Pieces::iterator right = found->second;
        const Pieces::iterator left = std::prev(right);
        if (left->source != source)
            return;
        source->closeless = false;
        const Text& text = *source->text;
        const qsizetype a = left->to;
        const qsizetype b = right->from;
        // The first closing mark of the right piece from `at` on, wholly in it.
        auto closeInRight = [&](qsizetype at) -> std::optional<qsizetype> {
            const auto c = std::lower_bound(text.closes.cbegin(), text.closes.cend(), at);
            if (c != text.closes.cend() && *c + m_close.size() <= right->to)
                return *c;
            return std::nullopt;
        };
        // Opening marks across the joint: their names lie in the right piece.
        for (qsizetype q = std::max(left->from, a - m_open.size() + 1); q < a; ++q) {
            if (!markAt({left, q}, m_open, source))
                continue;
            const qsizetype nameStart = b + (q + m_open.size() - a);
            if (const std::optional<qsizetype> c = closeInRight(nameStart))
                m_waiting[text.key(nameStart, *c)].push_back({source, q, (a - q) + (*c + m_close.size() - b)});
        }
        // The last opening mark wholly in the left piece, when no closing mark stands between it and the joint.
        const auto lastOpen = std::upper_bound(text.opens.cbegin(), text.opens.cend(), a - m_open.size());
        if (lastOpen == text.opens.cbegin() || *std::prev(lastOpen) < left->from)
            return;
        const qsizetype q = *std::prev(lastOpen);
        const qsizetype nameStart = q + m_open.size();
        const auto closeAfter = std::lower_bound(text.closes.cbegin(), text.closes.cend(), nameStart);
        if (closeAfter != text.closes.cend() && *closeAfter + m_close.size() <= a)
            return;
        for (qsizetype i = std::max(nameStart, a - m_close.size() + 1); i < a; ++i) {
            if (markAt({left, i}, m_close, source)) {
                m_waiting[text.key(nameStart, i)].push_back({source, q, i + m_close.size() - q});
                return;
            }
        }
        if (const std::optional<qsizetype> c = closeInRight(b))
            m_waiting[joined(text.key(nameStart, a), text.key(b, *c))].push_back(
                {source, q, (a - q) + (*c + m_close.size() - b)});
    }

    const QString m_open;
    const QString m_close;
    const std::function<QString(const QString&)>& m_valueOf;
    Pieces m_rest;
    std::deque<Source> m_sources;
    std::unordered_map<NameKey, std::vector<Waiting>, NameKeyHash> m_waiting;
    QHash<QString, std::shared_ptr<const Text>> m_values;
    QString m_result;
    qsizetype m_repeated = 0;
};

}  // namespace

QString ExpandMarkerText(const QString& text, const QString& open, const QString& close,
                         const std::function<QString(const QString&)>& valueOf)
{
    if (text.isEmpty())
        return text;
    return Expansion(text, open, close, valueOf).run();
}

QString ExpandMarkers(Session& session, const QString& text)
{
    return ExpandMarkerText(text, QStringLiteral("<<"), QStringLiteral(">>"), [&session](const QString& name) {
        const qsizetype dot = name.indexOf(u'.');
        const QString table = dot > 0 ? name.left(dot) : QString();
        const QString field = dot > 0 ? name.mid(dot + 1) : name;
        if (table == db::kSystem.component())
            return CompanyValue(session, field);
        if (table == db::kCustomers.component())
            return core::GetFieldAccType(session, session.table(db::kCustomers), field);
        if (table == db::kReports.component())
            return core::GetFieldAccType(session, session.table(db::kReports), field);
        return core::GetFieldAccType(session, session.table(db::kReports), name);
    });
}

QString CompanyValue(Session& session, const QString& key)
{
    return core::GetSystemText(session.system(),
                               Filter::eq(QStringLiteral("Feld"), key)
                                   && Filter::eq(QStringLiteral("Typ"), QStringLiteral("Benutzer-Konfiguration-Firma")),
                               QStringLiteral("WertText"));
}

QString ExpandMarkersFromDataset(Session& session, const QString& text, db::Table& table)
{
    return ExpandMarkerText(text, QString(QChar(0xAB)), QString(QChar(0xBB)),
                  [&](const QString& name) { return core::GetFieldAccType(session, table, name); });
}

}  // namespace zav::documents
