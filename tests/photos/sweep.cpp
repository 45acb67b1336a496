// The removal of deleted photos' originals through their records, for the
// tests of what another workstation does meanwhile:
//   photos_sweep <ga.mdb> budget
//     removes them with the budget of a quarter second on the window's
//     connection; prints "waiting" when a lock that another workstation holds
//     keeps it waiting, and "removed <n>" (the records done; -1 while a picture
//     database is missing) at the end.
//   photos_sweep <ga.mdb> background
//     lets the start's background removal take them while the window writes
//     to ga.mdb without a pause (each a write of its own, as a post is); prints
//     "window <writes> <failed>" once the removal has ended, and "removal ok"
//     or "removal failed: <text>".
#include "core/backgroundwork.h"
#include "core/session.h"
#include "photos/phototables.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/database.h"
#include "support/helperprogram.h"

#include <iostream>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 2, "photos_sweep <ga.mdb> budget|background",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList& args) {
            if (args[2] == u"background") {
                zav::photos::RemoveDeletedOriginalsInBackground(session);
                const zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
                int writes = 0;
                int failed = 0;
                while (removal && !removal->isDone()) {
                    try {
                        session.database().exec(
                            QStringLiteral("UPDATE System SET WertInteger = WertInteger WHERE Feld = 'DBPIC'"));
                    } catch (const zav::db::DbError&) {
                        ++failed;
                    }
                    ++writes;
                }
                std::cout << "window " << writes << ' ' << failed << std::endl;
                if (!removal || !removal->failure().isEmpty())
                    std::cout << "removal failed: "
                              << (removal ? removal->failure().toStdString() : std::string("not started")) << std::endl;
                else
                    std::cout << "removal ok" << std::endl;
                return;
            }
            // Only the notice may speak inside SQLite's wait.
            session.database().setBusyNotice([](bool waiting) {
                if (waiting)
                    std::cout << "waiting" << std::endl;
            });
            const std::optional<int> removed = zav::photos::RemoveDeletedOriginals(session, std::nullopt, 250);
            std::cout << "removed " << removed.value_or(-1) << std::endl;
        });
}
