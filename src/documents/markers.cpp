#include "markers.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "core/texthelpers.h"
#include "platform/db/table.h"

#include <functional>

namespace zav::documents {

using core::Session;
using db::Filter;

namespace {

// Enough for any real text; stops a value that brings back its own marker,
// and one that brings it back twice (which doubles the text each pass) once
// the text has grown past any real one.
constexpr int kMaxLookups = 1000;
constexpr qsizetype kMaxGrowth = 100000;

QString expand(const QString& text, const QString& open, const QString& close,
               const std::function<QString(const QString&)>& valueOf)
{
    QString result = text;
    const qsizetype maxSize = text.size() + kMaxGrowth;
    for (int lookups = 0; lookups < kMaxLookups && result.size() <= maxSize; ++lookups) {
        const qsizetype start = result.indexOf(open);
        if (start < 0)
            break;
        const qsizetype end = result.indexOf(close, start + open.size());
        if (end < 0)
            break;
        const QString name = result.mid(start + open.size(), end - start - open.size());
        result = core::ReplaceAll(result, open + name + close, valueOf(name));
    }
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
