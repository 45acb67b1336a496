// Test entry of logic tests: a QGuiApplication on the offscreen platform, so
// images and fonts work but no widget can be made.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/db/database.h"
#include "platform/ui/dialogs.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A dialog under a database transaction ends the test program (dialogs.h).
    zav::ui::Dialogs::setStrictLockCheck(true);
    // A write transaction begun beside an open read fails the test (database.h).
    zav::db::Database::setStrictWriteBegin(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
