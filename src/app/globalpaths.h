#pragma once

#include <QString>

namespace zav::app {

// The program's paths and the current import selections (`GlobalPaths`).
// Folders are kept without a closing separator.
struct GlobalPaths {
    QString PrintDir;    // <base>/Druck
    QString ReportsDir;  // <base>/GA
    QString PicDbDir;    // the database folder
};

}  // namespace zav::app
