#include "markers.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

// What markers standing in values may bring into a text, in characters, at
// any depth and whatever value they bring: enough for any real text, and a
// bound on the work and the memory of a value that brings back its own
// marker (once, twice, or through other values). The text's own markers bring
// their values uncounted.
constexpr qsizetype kMaxBroughtByValues = 100000;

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
// value of one name (shared by all its copies), with where its marks stand
// and, for every closing mark, the last opening mark before it (none when
// another closing mark comes first): the marker every occurrence of a name
// ending there begins with or holds last. Opening and closing marks share no
// character, so they never overlap each other.
struct Text {
    struct Tail {
        qsizetype open;
        NameKey key;  // of the name between it and its closing mark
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
        auto from = opens.cbegin();
        for (const qsizetype at : closes) {
            const auto behind = std::lower_bound(from, opens.cend(), at);
            if (behind != from)
                tails.push_back({*std::prev(behind), key(*std::prev(behind) + open.size(), at)});
            from = behind;
        }
    }

    NameKey key(qsizetype from, qsizetype to) const
    {
        return {to - from,
                addMod(prefix[size_t(to)], kHashModulus - mulMod(prefix[size_t(from)], powMod(to - from)))};
    }

    QString chars;
    std::vector<quint64> prefix;
    std::vector<qsizetype> opens;  // where the marks stand, by position
    std::vector<qsizetype> closes;
    std::vector<Tail> tails;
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
// for one marker, so that marks pair only within one source. Its pieces stay
// in the rest in the order of its characters.
struct Source {
    // Where its marks may still stand in the rest, by the position of their
    // first character, also those that came together across an emptied
    // value; checked when used, and dropped when gone.
    struct Marks {
        std::set<qsizetype> opens;
        std::set<qsizetype> closes;
    };

    Source(std::shared_ptr<const Text> t, qsizetype n) : text(std::move(t)), id(n) {}

    std::shared_ptr<const Text> text;
    qsizetype id;
    // Its pieces still in the rest, by their start, and their characters.
    std::map<qsizetype, Pieces::iterator> pieces;
    qsizetype live = 0;
    // No closing mark follows an opening mark of it any more.
    bool closeless = false;
    std::unique_ptr<Marks> marks;  // made when a replacing in it first needs them
};

// A marker of a source waiting in the rest for its name, by the last opening
// mark before its closing mark: the name is what stands between them, and a
// longer name ending there holds that opening mark.
struct Waiting {
    Source* source;
    qsizetype open;
};

// A place in the rest: a piece and a position in its source's text.
struct Place {
    Pieces::iterator piece;
    qsizetype at;
};

// Where a step replaced a marker of `source` standing at `at`.
struct Spot {
    Source* source;
    qsizetype at;
    bool emptied;
    bool markAcross = false;  // a mark of its source stands across it, now that it is empty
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
        Source* own = addSource(std::make_shared<const Text>(text, open, close));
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
    Source* addSource(std::shared_ptr<const Text> text)
    {
        m_sources.emplace_back(std::move(text), qsizetype(m_sources.size()));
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
        for (const Text::Tail& tail : source->text->tails)
            m_waiting[tail.key].push_back({source, tail.open});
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

    // Moves `place` `count` characters back; false when the rest begins before.
    bool retreat(Place& place, qsizetype count) const
    {
        while (count > 0) {
            if (place.at == place.piece->from) {
                if (place.piece == m_rest.begin())
                    return false;
                --place.piece;
                place.at = place.piece->to;
            }
            const qsizetype step = std::min(count, place.at - place.piece->from);
            place.at -= step;
            count -= step;
        }
        return true;
    }

    // Whether `marker` stands at `place`, its marks of `source` and its name of any.
    bool markerAt(Place place, QStringView marker, const Source* source, qsizetype openSize,
                  qsizetype closeSize) const
    {
        for (qsizetype k = 0; k < marker.size(); ++k) {
            if (place.piece == m_rest.end() || place.piece->source->text->chars[place.at] != marker[k])
                return false;
            if ((k < openSize || k >= marker.size() - closeSize) && place.piece->source != source)
                return false;
            advance(place);
        }
        return true;
    }

    // Whether `mark` stands at `place` within `source`, across its adjacent pieces.
    bool markAt(Place place, QStringView mark, const Source* source) const
    {
        return markerAt(place, mark, source, mark.size(), 0);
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

    // The key of the characters from `at` up to `end`.
    NameKey keyBetween(Place at, Place end) const
    {
        NameKey key{0, 0};
        while (at.piece != end.piece) {
            key = joined(key, at.piece->source->text->key(at.at, at.piece->to));
            ++at.piece;
            at.at = at.piece->from;
        }
        return joined(key, end.piece->source->text->key(at.at, end.at));
    }

    // A new source for a copy of `value` put in for a marker of `parent`;
    // nullptr when the guard stops the expansion.
    Source* copyOf(const std::shared_ptr<const Text>& value, const Source* parent)
    {
        if (parent != &m_sources.front()) {
            m_brought += value->chars.size();
            if (m_brought > kMaxBroughtByValues)
                return nullptr;
        }
        return addSource(value);
    }

    // The place of character `at` of `source`, while it is still in the rest.
    std::optional<Place> placeOf(const Source* source, qsizetype at) const
    {
        const auto after = source->pieces.upper_bound(at);
        if (after == source->pieces.begin())
            return std::nullopt;
        const Pieces::iterator piece = std::prev(after)->second;
        if (at < piece->to)
            return Place{piece, at};
        return std::nullopt;
    }

    Source::Marks& marksOf(Source* source) const
    {
        if (!source->marks) {
            const Text& text = *source->text;
            source->marks = std::make_unique<Source::Marks>(
                Source::Marks{{text.opens.cbegin(), text.opens.cend()}, {text.closes.cbegin(), text.closes.cend()}});
        }
        return *source->marks;
    }

    bool markStands(const Source* source, qsizetype at, QStringView mark) const
    {
        const std::optional<Place> place = placeOf(source, at);
        return place && markAt(*place, mark, source);
    }

    // The first of `marks` of `source` from `from` on that still stands; the gone ones are dropped.
    std::optional<qsizetype> firstStanding(Source* source, std::set<qsizetype>& marks, qsizetype from,
                                           QStringView mark) const
    {
        for (auto it = marks.lower_bound(from); it != marks.end(); it = marks.erase(it))
            if (markStands(source, *it, mark))
                return *it;
        return std::nullopt;
    }

    // The last of `marks` of `source` before `before` that still stands.
    std::optional<qsizetype> lastStanding(Source* source, std::set<qsizetype>& marks, qsizetype before,
                                          QStringView mark) const
    {
        for (auto it = marks.lower_bound(before); it != marks.begin();) {
            --it;
            if (markStands(source, *it, mark))
                return *it;
            it = marks.erase(it);
        }
        return std::nullopt;
    }

    // Removes `length` characters of the rest from `start` on; returns where
    // the rest goes on behind them.
    Pieces::iterator cut(Place start, qsizetype length)
    {
        Source* first = start.piece->source;
        const qsizetype leftFrom = start.piece->from;
        Pieces::iterator piece = start.piece;
        qsizetype at = start.at;
        for (;;) {
            const qsizetype here = std::min(length, piece->to - at);
            length -= here;
            if (length == 0) {
                Source* last = piece->source;
                const qsizetype rightFrom = at + here;
                const qsizetype rightTo = piece->to;
                piece = removePiece(piece);
                insertPiece(piece, first, leftFrom, start.at);
                return insertPiece(piece, last, rightFrom, rightTo);
            }
            piece = removePiece(piece);
            at = piece->from;
        }
    }

    // The marker at the front of the rest (from `source`) and every
    // occurrence of it still waiting in the rest, from the front on, each
    // replaced by a copy of `value`; false when the guard stops. Occurrences
    // inside the copies put in here, and those that come together by the
    // replacing, wait for a later step, as they were not there before it.
    bool replaceEvery(Source* source, const QString& name, const std::shared_ptr<const Text>& value)
    {
        const QString marker = m_open + name + m_close;
        // Occurrences are listed by their last opening mark and the name behind it.
        const qsizetype last = marker.lastIndexOf(m_open, marker.size() - m_close.size() - m_open.size());
        const QStringView tail = QStringView(marker).sliced(last);
        const NameKey key = keyOf(tail.sliced(m_open.size(), tail.size() - m_open.size() - m_close.size()));
        std::vector<Waiting> waiting;
        if (const auto listed = m_waiting.find(key); listed != m_waiting.end()) {
            waiting = std::move(listed->second);
            m_waiting.erase(listed);
        }
        std::vector<Waiting> others;  // ending in the same way, but with another name
        auto stop = [&](size_t from) {
            others.insert(others.end(), waiting.begin() + qsizetype(from), waiting.end());
            putBack(key, others);
            return false;
        };
        Source* front = copyOf(value, source);
        if (!front)
            return stop(0);
        take(marker.size(), false);
        insertPiece(m_rest.begin(), front, 0, value->chars.size());
        registerMarkers(front);
        std::sort(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
            return a.source->id != b.source->id ? a.source->id < b.source->id : a.open < b.open;
        });
        std::vector<Spot> spots;
        for (size_t i = 0; i < waiting.size(); ++i) {
            const Waiting& w = waiting[i];
            const std::optional<Place> place = placeOf(w.source, w.open);
            if (!place || !markerAt(*place, tail, w.source, m_open.size(), m_close.size()))
                continue;  // taken, cut, or its name changed since it was listed
            Place start = *place;
            // One that comes together across a marker replaced in this step was not there before it.
            auto acrossSpot = [&] {
                return !spots.empty() && spots.back().source == w.source && start.at < spots.back().at;
            };
            if (last > 0
                && (!retreat(start, last) || !markerAt(start, marker, w.source, m_open.size(), m_close.size())
                    || acrossSpot())) {
                others.push_back(w);
                continue;
            }
            Source* copy = copyOf(value, w.source);
            if (!copy)
                return stop(i);
            insertPiece(cut(start, marker.size()), copy, 0, value->chars.size());
            registerMarkers(copy);
            spots.push_back({w.source, start.at, value->chars.isEmpty()});
        }
        putBack(key, others);
        for (Spot& spot : spots)
            if (spot.emptied)
                spot.markAcross = markJoint(spot);
        for (const Spot& spot : spots)
            relist(spot);
        return true;
    }

    void putBack(NameKey key, const std::vector<Waiting>& waiting)
    {
        if (waiting.empty())
            return;
        std::vector<Waiting>& list = m_waiting[key];
        list.insert(list.end(), waiting.begin(), waiting.end());
    }

    // Where an emptied value leaves two pieces of its marker's source next to
    // each other, the marks that stand across them now; whether there are any.
    bool markJoint(const Spot& spot)
    {
        Source* source = spot.source;
        const auto right = source->pieces.lower_bound(spot.at);
        if (right == source->pieces.end() || right == source->pieces.begin())
            return false;
        const Pieces::iterator left = std::prev(right)->second;
        if (std::next(left) != right->second)
            return false;
        source->closeless = false;
        bool across = false;
        Source::Marks& marks = marksOf(source);
        for (const auto& [mark, set] : {std::pair{QStringView(m_open), &marks.opens},
                                        std::pair{QStringView(m_close), &marks.closes}})
            for (qsizetype q = std::max(left->from, left->to - mark.size() + 1); q < left->to; ++q)
                if (markAt({left, q}, mark, source)) {
                    set->insert(q);
                    across = true;
                }
        return across;
    }

    // The marker of `spot`'s source that a replacing there leaves waiting
    // with a name of its own: its closing mark is the first behind the spot
    // (or across it), its opening mark the last before that one.
    void relist(const Spot& spot)
    {
        Source* source = spot.source;
        const auto right = source->pieces.lower_bound(spot.at);
        if (right == source->pieces.end())
            return;  // nothing of it behind the spot, so no closing mark
        if (!spot.markAcross) {
            // An opening mark before the first closing mark behind the spot:
            // the marker there keeps its opening mark and its name.
            const Text& text = *source->text;
            const Piece& behind = *right->second;
            const auto open = std::lower_bound(text.opens.cbegin(), text.opens.cend(), behind.from);
            const auto close = std::lower_bound(text.closes.cbegin(), text.closes.cend(), behind.from);
            if (open != text.opens.cend() && *open + m_open.size() <= behind.to
                && (close == text.closes.cend() || *close > *open))
                return;
        }
        Source::Marks& marks = marksOf(source);
        const qsizetype from =
            right == source->pieces.begin() ? spot.at : std::prev(right)->second->to - m_close.size() + 1;
        const std::optional<qsizetype> close = firstStanding(source, marks.closes, from, m_close);
        if (!close)
            return;
        const std::optional<qsizetype> open = lastStanding(source, marks.opens, *close, m_open);
        if (!open)
            return;
        const std::optional<qsizetype> before = lastStanding(source, marks.closes, *close, m_close);
        if (before && *before > *open)
            return;
        Place nameStart = *placeOf(source, *open);
        for (qsizetype k = 0; k < m_open.size(); ++k)
            advance(nameStart);
        m_waiting[keyBetween(nameStart, *placeOf(source, *close))].push_back({source, *open});
    }

    const QString m_open;
    const QString m_close;
    const std::function<QString(const QString&)>& m_valueOf;
    Pieces m_rest;
    std::deque<Source> m_sources;
    std::unordered_map<NameKey, std::vector<Waiting>, NameKeyHash> m_waiting;
    QHash<QString, std::shared_ptr<const Text>> m_values;
    QString m_result;
    qsizetype m_brought = 0;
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
