#include "calcimport/calcprogram.h"

#include "calcimport/lineimport.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/shell/shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace zav::calcimport {

using core::Session;

bool StartCalculationProgram(Session& session, shell::Desktop& desktop)
{
    QString command, memo;
    int integer = 0;
    const bool found = core::GetSystemEntryByFeld(session.system(), QStringLiteral("DAT-Pfad"), command, memo, integer);
    QStringList arguments = found ? QProcess::splitCommand(command.trimmed()) : QStringList();
    auto notPossible = [&] {
        session.dialogs().message(QString::fromUtf16(kNoCalcProgramMessage), QString());
        return false;
    };
    if (arguments.isEmpty())
        return notPossible();
    const QString first = arguments.takeFirst();
    const QFileInfo named(first);
    if (named.isFile() && !named.isExecutable() && arguments.isEmpty()) {
        shell::OpenFileWithShell(named.absoluteFilePath(), desktop, session.dialogs());
        return true;
    }
    const QString program =
        first.contains(u'/') ? (named.isFile() && named.isExecutable() ? named.absoluteFilePath() : QString())
                             : QStandardPaths::findExecutable(first);
    if (program.isEmpty())
        return notPossible();
    if (!shell::startProgram(desktop, program, arguments)) {
        session.dialogs().message(QStringLiteral("Das Programm %1 konnte nicht gestartet werden.").arg(program),
                                  QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
    return true;
}

QString SetDatExportPath(Session& session)
{
    QString start = ConfiguredExportRoot(session);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = session.AppDir;
    const QString chosen = session.dialogs().chooseFolder(QStringLiteral("DAT-Pfad suchen"), start);
    if (chosen.isEmpty())
        return session.GlobalPaths.DatExportDir;
    const QString feld = QString::fromUtf16(kExportRootFeld);
    const QString typ = QStringLiteral("UserConfig");
    core::UpsertSystemRow(session.system(), core::SystemKey(feld, typ),
                          {{QStringLiteral("Feld"), feld},
                           {QStringLiteral("Typ"), typ},
                           {QStringLiteral("WertMemo"), chosen}});
    session.GlobalPaths.DatExportDir = chosen;
    return chosen;
}

}  // namespace zav::calcimport
