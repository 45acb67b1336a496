/*
 * Joins the lines as UTF-8, each ending in CR LF, writes them whole into the named file in the
 * session's database folder, and shows a warning naming the path if the write fails.
 */
#include "billing/protocolfile.h"

#include "platform/base/ownfiles.h"
#include "core/session.h"
#include "platform/ui/dialogs.h"

#include <QDir>

namespace zav::billing {

void WriteBankProtocol(core::Session& session, const QString& name, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    const QString path = QDir(session.DbDir).filePath(name);
    if (!WriteFileWhole(path, bytes))
        session.dialogs().message(QStringLiteral("Das Protokoll %1 kann nicht geschrieben werden.").arg(path),
                                  QStringLiteral("Protokoll"), ui::Buttons::Ok, ui::Icon::Warning);
}

}  // namespace zav::billing
