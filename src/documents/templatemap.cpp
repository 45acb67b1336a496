#include "templatemap.h"

#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/db/table.h"

#include <QDir>
#include <QFileInfo>

namespace zav::documents {

using core::Session;
using db::Filter;

QMap<QString, QString> GetWordTemplateMap(Session& session)
{
    db::Table& uni = session.system();
    core::SetFilterAndCount(uni, core::SystemKey(QStringLiteral("Word-Vorlage"), QStringLiteral("Word-Template")));
    QMap<QString, QString> map = core::DatasetToMap(uni, QStringLiteral("Label"), QStringLiteral("WertText"));
    core::ClearFilterAndCount(uni);
    map.remove(QString());
    return map;
}

QString TemplatePathCaption(Session& session, const QString& label)
{
    return QStringLiteral("Word-Vorlage: ")
           + core::GetSystemText(session.system(),
                                 Filter::eq(QStringLiteral("Feld"), QStringLiteral("Word-Vorlage"))
                                     && Filter::eq(QStringLiteral("Label"), label),
                                 QStringLiteral("WertText"));
}

void ShowChosenTemplate(Session& session, const QString& pathCaption, const QString& label)
{
    session.dialogs().message(QStringLiteral("Aktuell eingestellte Wordvorlage : ") + pathCaption, label);
}

std::optional<QString> FooterPicture(Session& session)
{
    const QString path = QDir(session.layout().templateFolder()).filePath(QStringLiteral("Fusszeile.jpg"));
    if (QFileInfo(path).isFile())
        return path;
    session.dialogs().message(QStringLiteral("Fusszeile.jpg nicht gefunden"), QStringLiteral("Fehler ..."));
    return std::nullopt;
}

}  // namespace zav::documents
