#include "markers.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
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

// The text still to be read, each character with the origin it came from:
// the text itself (0) or one value put in for one marker (its own number),
// so that marks pair only within one origin. Values are put in at the front,
// into the room the read part left, without copying the rest.
class Rest {
public:
    explicit Rest(const QString& text) : m_text(text.cbegin(), text.cend()), m_origin(size_t(text.size()), 0) {}

    qsizetype at() const { return m_at; }
    qsizetype size() const { return qsizetype(m_text.size()); }
    QStringView view() const { return QStringView(m_text.data(), size()); }
    int origin(qsizetype i) const { return m_origin[size_t(i)]; }
    void skipTo(qsizetype at) { m_at = at; }

    // Whether `mark` stands at `i` within one origin `of`.
    bool markAt(qsizetype i, QStringView mark, int of) const
    {
        if (i < 0 || i + mark.size() > size() || !view().sliced(i).startsWith(mark))
            return false;
        for (qsizetype k = 0; k < mark.size(); ++k)
            if (origin(i + k) != of)
                return false;
        return true;
    }

    // Replaces `length` characters at the front (from at()) by `value` as origin `id`.
    void replaceFront(qsizetype length, QStringView value, int id)
    {
        const qsizetype from = m_at + length;
        if (value.size() > from) {
            const size_t room = size_t(std::max(value.size(), size() - from));  // grows by doubling
            std::vector<QChar> text(room);
            std::vector<int> origin(room, 0);
            text.insert(text.end(), m_text.begin() + from, m_text.end());
            origin.insert(origin.end(), m_origin.begin() + from, m_origin.end());
            m_text = std::move(text);
            m_origin = std::move(origin);
            m_at = qsizetype(room) - value.size();
        } else {
            m_at = from - value.size();
        }
        std::copy(value.cbegin(), value.cend(), m_text.begin() + m_at);
        std::fill(m_origin.begin() + m_at, m_origin.begin() + m_at + value.size(), id);
    }

    // Rebuilds the rest from at() on from the given runs.
    void replaceAll(std::vector<QChar>&& text, std::vector<int>&& origin)
    {
        m_text = std::move(text);
        m_origin = std::move(origin);
        m_at = 0;
    }

private:
    std::vector<QChar> m_text;
    std::vector<int> m_origin;
    qsizetype m_at = 0;
};

// The first `mark` at or after `from` within origin `of`; -1 for none.
qsizetype findMark(const Rest& rest, QStringView mark, qsizetype from, int of)
{
    const QStringView text = rest.view();
    for (qsizetype i = text.indexOf(mark, from); i >= 0; i = text.indexOf(mark, i + 1))
        if (rest.markAt(i, mark, of))
            return i;
    return -1;
}

class Expansion {
public:
    Expansion(const QString& text, const QString& open, const QString& close,
              const std::function<QString(const QString&)>& valueOf)
        : m_rest(text), m_open(open), m_close(close), m_valueOf(valueOf)
    {
        m_within.emplace_back();  // the text itself lies within no marker
    }

    // Every search begins where the last marker stood: what lies before it
    // is final, as it holds no opening mark left to pair.
    QString run()
    {
        QString result;
        qsizetype from = m_rest.at();
        for (;;) {
            const qsizetype start = findAnyOpen(from);
            if (start < 0)
                break;
            const int origin = m_rest.origin(start);
            const qsizetype end = findMark(m_rest, m_close, start + m_open.size(), origin);
            if (end < 0) {
                // A value's opening mark never pairs outside it; the text's
                // own ends the expansion there.
                if (origin != 0) {
                    from = start + 1;
                    continue;
                }
                break;
            }
            result += m_rest.view().sliced(m_rest.at(), start - m_rest.at());
            m_rest.skipTo(start);
            const QString name = m_rest.view().sliced(start + m_open.size(), end - start - m_open.size()).toString();
            auto found = m_values.constFind(name);
            if (found == m_values.cend())
                found = m_values.insert(name, m_valueOf(name));
            if (!replaceEvery(name, *found))
                break;
            from = m_rest.at();
        }
        result += m_rest.view().sliced(m_rest.at());
        return result;
    }

private:
    qsizetype findAnyOpen(qsizetype from) const
    {
        const QStringView text = m_rest.view();
        for (qsizetype i = text.indexOf(m_open, from); i >= 0; i = text.indexOf(m_open, i + 1))
            if (m_rest.markAt(i, m_open, m_rest.origin(i)))
                return i;
        return -1;
    }

    // Each occurrence of the marker from the front on, left to right, as
    // long as its marks stand in one origin; false when the guard stops.
    bool replaceEvery(const QString& name, const QString& value)
    {
        const QString marker = m_open + name + m_close;
        const QStringView text = m_rest.view();
        const bool holdsMarks = value.contains(m_open) || value.contains(m_close);
        auto occurs = [&](qsizetype i) {
            const int origin = m_rest.origin(i);
            return m_rest.markAt(i, m_open, origin) && m_rest.markAt(i + marker.size() - m_close.size(), m_close, origin);
        };
        // One origin per occurrence: marks of two copies never pair either.
        auto originFor = [&](qsizetype i) -> std::optional<int> {
            if (!holdsMarks)
                return m_nextOrigin++;
            const QSet<QString>& within = m_within[size_t(m_rest.origin(i))];
            if (within.contains(name)) {
                m_repeated += value.size();
                if (m_repeated > kMaxRepeatedValues)
                    return std::nullopt;
            }
            QSet<QString> inner = within;
            inner.insert(name);
            m_within.resize(size_t(m_nextOrigin) + 1);
            m_within[size_t(m_nextOrigin)] = std::move(inner);
            return m_nextOrigin++;
        };
        qsizetype next = text.indexOf(marker, m_rest.at() + marker.size());
        while (next >= 0 && !occurs(next))
            next = text.indexOf(marker, next + 1);
        if (next < 0) {
            const std::optional<int> origin = originFor(m_rest.at());
            if (!origin)
                return false;
            m_rest.replaceFront(marker.size(), value, *origin);
            return true;
        }
        std::vector<QChar> out;
        std::vector<int> origins;
        out.reserve(size_t(text.size() - m_rest.at()));
        origins.reserve(out.capacity());
        qsizetype copied = m_rest.at();
        auto copyUpTo = [&](qsizetype to) {
            out.insert(out.end(), text.begin() + copied, text.begin() + to);
            for (qsizetype i = copied; i < to; ++i)
                origins.push_back(m_rest.origin(i));
            copied = to;
        };
        bool stopped = false;
        for (qsizetype i = m_rest.at(); i >= 0; i = text.indexOf(marker, i)) {
            if (!occurs(i)) {
                ++i;
                continue;
            }
            const std::optional<int> origin = originFor(i);
            if (!origin) {
                stopped = true;
                break;
            }
            copyUpTo(i);
            out.insert(out.end(), value.cbegin(), value.cend());
            origins.insert(origins.end(), size_t(value.size()), *origin);
            copied = i + marker.size();
            i = copied;
        }
        copyUpTo(text.size());
        m_rest.replaceAll(std::move(out), std::move(origins));
        return !stopped;
    }

    Rest m_rest;
    const QString m_open;
    const QString m_close;
    const std::function<QString(const QString&)>& m_valueOf;
    QHash<QString, QString> m_values;
    // For each origin that may hold markers: the names whose values it lies within.
    std::vector<QSet<QString>> m_within;
    int m_nextOrigin = 1;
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
