// Deletes a photo as "löschen" does, for the test of a delete killed or
// refused part-way:
//   photos_deletephoto <ga.mdb> <report> accident|repair <path> <busy wait ms>
// Shows the report's photos of that kind, deletes the photo's copies (with
// its record), prints "copies deleted", waits for a line, then deletes its
// original and prints "deleted". Each time a lock that another workstation
// holds keeps it waiting, it prints "waiting": the test kills it there, lets
// it go on to the next, or lets it give up after the busy wait.
#include "core/session.h"
#include "photos/photoset.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 5, "photos_deletephoto <ga.mdb> <report> accident|repair <path> <busy wait ms>",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList& args) {
            using zav::photos::PhotoKind;
            const PhotoKind kind = args[3] == u"repair" ? PhotoKind::Repair : PhotoKind::Accident;
            if (!session.table(zav::db::kReports).locate(QStringLiteral("GutachtenNr"), args[2]))
                throw std::runtime_error("no report " + args[2].toStdString());
            zav::photos::LoadPhotoSet(session, kind, false);
            // Only the notice may speak inside SQLite's wait.
            session.database().setBusyNotice([](bool waiting) {
                if (waiting)
                    std::cout << "waiting" << std::endl;
            });
            session.database().setBusyWaitMs(args[5].toInt());
            const QString key = zav::photos::PhotoKey(kind, args[2]);
            bool originalLeft = false;
            zav::photos::DeletePhotoCopies(session, kind, key, args[4], &originalLeft);
            std::cout << "copies deleted" << std::endl;
            std::string go;
            std::getline(std::cin, go);
            if (originalLeft)
                zav::photos::DeletePhotoOriginal(session, kind, key, args[4]);
            std::cout << "deleted" << std::endl;
        });
}
