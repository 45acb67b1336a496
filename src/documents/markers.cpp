#include "markers.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

// What values that hold a marker again may bring into a text, in characters:
// enough for any real text; stops a value that brings back its own marker, and
// one that brings it back twice (which doubles the markers with every round).
// Plain values and the text's own markers do not count, however many.
constexpr qsizetype kMaxMarkerValues = 100000;

// The text still to be read, from `at` on. A value that holds a marker is put
// in front of it, into the room the read part left, so that it is read in
// turn without copying the rest of the text.
class Unread {
public:
    explicit Unread(const QString& text) : m_text(text) {}

    qsizetype at() const { return m_at; }
    const QString& text() const { return m_text; }
    void skipTo(qsizetype at) { m_at = at; }

    // Puts `value` in front of the text from `from` on and reads on at its start.
    void putBefore(qsizetype from, const QString& value)
    {
        if (value.size() > from) {
            const qsizetype rest = m_text.size() - from;
            const qsizetype room = std::max(value.size(), rest);  // grows by doubling
            QString grown(room + rest, QChar());
            std::copy(m_text.cbegin() + from, m_text.cend(), grown.begin() + room);
            m_text = std::move(grown);
            from = room;
        }
        m_at = from - value.size();
        std::copy(value.cbegin(), value.cend(), m_text.begin() + m_at);
    }

private:
    QString m_text;
    qsizetype m_at = 0;
};

// The first `mark` in `text` from `from` on, -1 for none. Not through
// QString::indexOf, whose set-up for each search costs a text with thousands
// of markers more than the searches themselves.
qsizetype find(QStringView text, QStringView mark, qsizetype from)
{
    for (qsizetype at = text.indexOf(mark.front(), from); at >= 0; at = text.indexOf(mark.front(), at + 1)) {
        if (text.sliced(at).startsWith(mark))
            return at;
    }
    return -1;
}

// Reads the text once from left to right, looking each name up once. A value
// that holds an opening mark (or ends with its first half, which the text
// after it may complete) is read again in turn, as if the search started
// over at the beginning; any other value goes straight into the result.
QString expand(const QString& text, const QString& open, const QString& close,
               const std::function<QString(const QString&)>& valueOf)
{
    const QStringView openStart = QStringView(open).first(open.size() - 1);
    QHash<QString, QString> values;
    QString result;
    Unread unread(text);
    qsizetype markerValues = 0;
    for (;;) {
        const QString& rest = unread.text();
        const qsizetype start = find(rest, open, unread.at());
        const qsizetype end = start < 0 ? -1 : find(rest, close, start + open.size());
        if (end < 0)
            break;
        result += QStringView(rest).sliced(unread.at(), start - unread.at());
        const QString name = rest.sliced(start + open.size(), end - start - open.size());
        auto found = values.constFind(name);
        if (found == values.cend())
            found = values.insert(name, valueOf(name));
        const QString& value = *found;
        const qsizetype after = end + close.size();
        if (!value.contains(open) && (openStart.isEmpty() || !value.endsWith(openStart))) {
            result += value;
            unread.skipTo(after);
            continue;
        }
        markerValues += value.size();
        if (markerValues > kMaxMarkerValues) {
            unread.skipTo(start);
            break;
        }
        unread.putBefore(after, value);
    }
    result += QStringView(unread.text()).sliced(unread.at());
    return result;
}

}  // namespace

QString ExpandMarkers(Session& session, const QString& text)
{
    return expand(text, QStringLiteral("<<"), QStringLiteral(">>"), [&session](const QString& name) {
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
    return expand(text, QString(QChar(0xAB)), QString(QChar(0xBB)),
                  [&](const QString& name) { return core::GetFieldAccType(session, table, name); });
}

}  // namespace zav::documents
