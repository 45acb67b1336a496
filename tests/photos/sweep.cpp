// The start's removal of deleted photos' originals through their records, for
// the test of an import on another workstation meanwhile:
//   photos_sweep <ga.mdb>
// Prints "waiting" when a lock that another workstation holds keeps it
// waiting, and "removed <n>" (the records done; -1 while a picture database is
// missing) at the end.
#include "core/session.h"
#include "photos/phototables.h"
#include "platform/db/database.h"
#include "support/helperprogram.h"

#include <iostream>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 1, "photos_sweep <ga.mdb>",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList&) {
            // Only the notice may speak inside SQLite's wait.
            session.database().setBusyNotice([](bool waiting) {
                if (waiting)
                    std::cout << "waiting" << std::endl;
            });
            const std::optional<int> removed = zav::photos::RemoveDeletedOriginals(session, std::nullopt, 250);
            std::cout << "removed " << removed.value_or(-1) << std::endl;
        });
}
