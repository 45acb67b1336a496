#pragma once

// The choices of the DAT3 import panel and its start: an export folder below
// the export root, the XML file in it, whose first `ns2:Description` names
// the report; then the checks, the report folder, the copy of the export,
// its photos and calculation pages, the transfer and the dates. The manual
// load runs only the transfer and the dates.
//
// Order of use: open(), chooseFolder(), chooseFile(), start(). The report
// number becomes part of folder names and photo keys, so the start refuses
// anything but "GA" and six digits, and a number other than the one the
// mapping gives the transfer; then nothing is copied or imported.

#include "calcimport/transfer.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zav::core {
class Session;
}

namespace zav::calcimport {

// The `System` rows of the DAT3 import (all `WertText`).
inline constexpr char16_t kSd3RootFeld[] = u"SD3_Export_Pfad";
inline constexpr char16_t kSd3FolderFeld[] = u"SD3_Export_Folder";
inline constexpr char16_t kSd3FileFeld[] = u"SD3_Export_FileName";

inline constexpr char16_t kSd3NoExportLine1[] = u"Keine XML-Importdatei vorhanden im Verzeichnis ";
inline constexpr char16_t kSd3NoExportLine3[] = u"Suchen Sie manuell eine XML-Datei !";

// The messages of a refused start ("%1" the file's number, "%2" the mapped one).
inline constexpr char16_t kSd3BadNumberMessage[] =
    u"Die XML-Datei nennt keine gültige Gutachtennummer (GA und sechs Ziffern): \"%1\". Es wird nichts importiert.";
inline constexpr char16_t kSd3NumberMismatchMessage[] =
    u"Die Gutachtennummer der XML-Datei (%1) und die zugeordnete Gutachtennummer (%2) stimmen nicht überein. Es "
    u"wird nichts importiert.";

// What the start does with the export's copy in the report folder: its
// photos and its calculation PDF pages, for the report number.
struct Sd3ImportSteps {
    std::function<void(const QString& folder, const QString& number)> photos;
    std::function<void(const QString& folder, const QString& number)> calculationPages;
};

// The files below `folder` whose full path contains `text` (all when empty):
// depth-first, entries by name; links are neither listed nor followed.
QStringList FindFilesRecursive(const QString& folder, const QString& text);

// Copies the files and folders of `source` into `target` (made when
// missing), replacing files of the same name. Links are skipped, neither
// followed nor copied, so nothing from outside the export comes along.
// Returns an error text, empty on success.
QString CopyExportFolder(const QString& source, const QString& target);

class Sd3Import {
public:
    Sd3Import(core::Session& session, TransferHooks hooks, Sd3ImportSteps steps);

    // The export root from "SD3_Export_Pfad" (becomes `DatExportDir`) and its
    // export folders whose names contain "SD3_Export_Folder" (none without
    // that row). False without a root row.
    bool open();
    const QStringList& folders() const { return m_folders; }

    // The files of export folder `name` whose path contains
    // "SD3_Export_FileName"; `ImportFolder` := the folder's full path. Without
    // that row nothing is listed and `ImportFolder` keeps its value.
    QStringList chooseFolder(const QString& name);

    // Reads the report number of a listed file (the text of its first
    // `ns2:Description`) into `ImportGaNr` and `Sd3ReportNr` and returns it.
    QString chooseFile(const QString& path);

    // Reads, maps and converts the chosen file (a value no column can hold,
    // a DOCTYPE or too deep a nesting refuse it before any question and
    // change nothing), checks the number, finds or makes the report
    // folder, copies the export there, runs the steps on the copy, transfers
    // (a new report, or the existing one after the question) and tidies the
    // dates of the imported report. Refused after a message when the number
    // is no report number, the mapping gives none or another, or the export
    // folder cannot be read (before anything is made). Works on this import's
    // own choice, whatever another import panel set since.
    TransferOutcome start();

    // The manual load: the file chosen in a dialog, only transfer and dates.
    TransferOutcome loadManually();

private:
    core::Session& m_session;
    TransferHooks m_hooks;
    Sd3ImportSteps m_steps;
    QStringList m_folders;
    QStringList m_files;
    QString m_file;
    // What this import chose, as it set it into `GlobalPaths`: the line-format
    // import, open beside it, sets the same members, so start() takes its own.
    QString m_root, m_folder, m_number;
};

}  // namespace zav::calcimport
