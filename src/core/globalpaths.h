#pragma once

#include <QString>

namespace zav::core {

// The program's paths and the current import selections (`GlobalPaths`, of
// the record type `PATHObj`): carried from the routine that sets a member to
// the routines that read it. Members start empty, are overwritten by their
// setters and never cleared in between. Folders and files are Qt paths ("/"),
// folders without a closing separator.
struct GlobalPaths {
    QString PrintDir;           // <base>/Druck; set by every database connect
    QString ReportsDir;         // <base>/GA; set by every database connect
    QString CurrentCaseFolder;  // folder of the current report, empty when none was found
    QString PicDbDir;           // the database folder of the chosen branch and year
    QString DatExportDir;       // root folder of the calculation exports
    QString ImportFolder;       // the export folder chosen in a calculation import panel
    QString SzfFile;            // path of the chosen SZF export file
    QString ImportGaNr;         // report number chosen or drawn for an import
    QString ImportGaSelection;  // the DAT import panel's report choice at its last selection
    QString SzfFileName;        // export name + SZF extension: the name in the report folder
    QString CalcTextFile;       // path of the chosen calculation text file
    QString Sd3XmlFile;         // path of the chosen DAT3 XML file
    QString Sd3ReportNr;        // report number read from the chosen DAT3 file
};

using PATHObj = GlobalPaths;

}  // namespace zav::core
