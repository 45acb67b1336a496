#pragma once

#include "core/session.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QVector>
#include <gtest/gtest.h>

namespace zav::test {

// A session on a fresh base folder: BaseDir and AppDir are the temporary
// base, the database folder is its branch, and ending the program records the
// code in `exitCodes` instead. Not yet connected, since many tests seed the
// database first: ConnectDatabase() when ready.
class SessionFixture : public ::testing::Test {
protected:
    SessionFixture()
    {
        session.BaseDir = base.root();
        session.AppDir = base.root();
        session.SetDatabaseFolder(base.dbDir());
        session.exitHook = [this](int code) { exitCodes << code; };
    }

    TempBase base;
    ScriptedDialogs dialogs;
    RecordingProgress progress;
    core::Session session{dialogs, progress};
    QVector<int> exitCodes;
};

// A user row written straight into a main database, as the first-user dialog
// or the admin page would leave it: name, ID, level and password.
void AddUser(const QString& mainDb, const QString& name, int id, int level, const QString& password);

}  // namespace zav::test
