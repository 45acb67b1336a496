#pragma once

// The start of a helper program that RunTwoAtOnce (twoprograms.h) runs.

#include "core/session.h"

#include <QFileInfo>
#include <QString>

#include <iostream>
#include <string>

namespace zav::test {

// Connects `session` to the main database `mainDb` (its folder as the
// database folder), prints "ready" and waits for the line that lets it go.
inline void ConnectAndWaitForGo(core::Session& session, const QString& mainDb)
{
    session.MainDbFile = mainDb;
    session.DbDir = QFileInfo(mainDb).absolutePath();
    session.GlobalPaths.PicDbDir = session.DbDir;
    session.ConnectDatabase();
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
}

}  // namespace zav::test
