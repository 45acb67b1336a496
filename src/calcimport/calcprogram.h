#pragma once

// The external calculation program: starting it, and the folder its exports
// are written to (the export root the line-format import lists).

#include <QString>

namespace zav::core {
class Session;
}
namespace zav::shell {
class Desktop;
}

namespace zav::calcimport {

inline constexpr char16_t kNoCalcProgramMessage[] =
    u"DAT-Aufruf nicht möglich. Prüfen Sie unter Konfiguration den DAT-Pfad oder wenden Sie sich an den Administrator";

// "DAT SD2": starts the command line of the `System` row "DAT-Pfad"
// (`WertText`): a program and its arguments, an argument with blanks in
// double quotes, never run through a shell ("wine /opt/dat/autostrt.exe"). A
// program named without a folder is searched on the PATH; a single document
// that is no program is opened with the desktop. Without the row, with an
// empty value, or when the program is not on this machine, the message
// kNoCalcProgramMessage (empty caption). True when started.
bool StartCalculationProgram(core::Session& session, shell::Desktop& desktop);

// "DAT-Pfad suchen": a folder dialog at the export root as configured (the
// program's folder when that is not set or gone). OK stores the chosen
// folder in "DAT_Imp_Path" (`WertMemo`, `Typ` "UserConfig"; the row is made
// when missing) and makes it `DatExportDir`; Cancel changes nothing.
// Returns `DatExportDir` as it is afterwards, for the label that shows it.
QString SetDatExportPath(core::Session& session);

}  // namespace zav::calcimport
