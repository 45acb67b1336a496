#pragma once

// The choices of the line-format import panel and its start: an export below
// the export root, one case of its SZF file, the report it goes to; then the
// report folder, the transfer and the export's way into the report folder.
// The folder layout is described in README.md.
//
// Order of use: open(), chooseExport(), chooseCase(), start(). Each step sets
// the `GlobalPaths` members the later steps and the transfer read.

#include "calcimport/transfer.h"

#include <QString>
#include <QStringList>

namespace zav::core {
class Session;
}

namespace zav::calcimport {

inline constexpr char16_t kNoExportRootMessage[] =
    u" Legen Sie unter Menupunkt -> Konfiguration -> DAT einen gültigen DAT-Export-Pfad an.";
inline constexpr char16_t kNoExportRootCaption[] = u"DAT-Export-Pfad für die Kalkulationsdatei ist ungültig.";

// The `System` rows of the line-format import.
inline constexpr char16_t kExportRootFeld[] = u"DAT_Imp_Path";  // WertMemo; Typ "UserConfig"
inline constexpr char16_t kSzfExtensionFeld[] = u"DAT_SZF_EXTENSION";
inline constexpr char16_t kCalcExtensionFeld[] = u"DAT_CALC_EXTENSION";
inline constexpr char16_t kCalcExtension1Feld[] = u"DAT_CALC_EXTENSION1";

// True for a report number as report folders carry it: "GA" and six digits, nothing else.
bool IsGaFolderName(const QString& text);

// `FillFolderCombo`'s list: the sub-folders of `folder` whose names contain
// `filter` (all when it is empty), sorted by name; empty for a missing folder.
QStringList SubfolderNames(const QString& folder, const QString& filter = {});

// The export root as configured: `WertMemo` of "DAT_Imp_Path"; a relative
// path counts from the program's folder. Empty when the row is missing or empty.
QString ConfiguredExportRoot(core::Session& session);

// Finishes what imports ended between their commit and the export's way
// into the report folder left: each export recorded with its report is moved
// (or copied) into the report's folder now, and its record removed (also
// when the report folder is gone). A record whose export could not be brought
// (after a message) stays. Returns how many stay. Run when the import opens
// and at start-up.
int FinishPendingExportMoves(core::Session& session);

// The export folders whose way into their report folder is recorded and not
// finished: their export was imported, and the import's list leaves them out.
QStringList PendingExportFolders(core::Session& session);

class LineImport {
public:
    LineImport(core::Session& session, TransferHooks hooks);

    // The exports below the root, which becomes `DatExportDir`: the root
    // configured, or with `manual` the folder the user picks (starting in the
    // program's folder), without those imported already whose way into the
    // report folder is still pending (FinishPendingExportMoves runs first).
    // Without a root: the message kNoExportRootMessage and false.
    bool open(bool manual);
    const QStringList& exports() const { return m_exports; }

    // Sets the paths of export `name` and lists the names of its cases (the
    // SZF file's cases, in file order). Without the "DAT_SZF_EXTENSION" row
    // only `ImportFolder` is set and the list is empty.
    QStringList chooseExport(const QString& name);

    // Chooses case `index` of the list: a case named by a report number goes
    // to that report; a case named otherwise to the next free number, which
    // the transfer draws from the counter in its write. A name that
    // begins with "GA" but is no report number ("GA12/../x") is refused with
    // a message (false).
    bool chooseCase(int index);
    int drawnNumber() const { return m_drawn; }

    // Reads and converts the chosen case (refused before any question),
    // asks for a missing report folder, transfers the case (a new report, or
    // the one the export names after the question; the folder is made in the
    // transfer's write) and, after a transfer that wrote the report, brings
    // the export into the report folder: a single-case export is moved; a
    // multi-case export is copied, and moved once each of its cases has a report.
    // Works on this import's own choice, whatever another import panel set since.
    TransferOutcome start();

private:
    bool everyOtherCaseImported() const;

    core::Session& m_session;
    TransferHooks m_hooks;
    QStringList m_exports;
    QStringList m_cases;
    int m_case = -1;
    int m_drawn = 0;  // the number a case without a report number goes to; 0 for none
    // What this import chose, as it set it into `GlobalPaths`: the DAT3
    // import, open beside it, sets the same members, so start() takes its own.
    QString m_root, m_folder, m_szfFile, m_szfFileName, m_calcTextFile, m_number;
};

}  // namespace zav::calcimport
