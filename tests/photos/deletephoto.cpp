// Deletes a photo as "löschen" does, for the test of a delete killed part-way:
//   photos_deletephoto <ga.mdb> <report> accident|repair <path>
// Shows the report's photos of that kind, deletes the photo (its record, its
// copies, then its original) and prints "deleted". Each time a lock that
// another workstation holds keeps it waiting, it prints "waiting": the test
// kills it there, or lets it go on to the next.
#include "core/session.h"
#include "photos/photoset.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/helperprogram.h"

#include <iostream>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 4, "photos_deletephoto <ga.mdb> <report> accident|repair <path>",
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
            zav::photos::DeletePhoto(session, kind, zav::photos::PhotoKey(kind, args[2]), args[4]);
            std::cout << "deleted" << std::endl;
        });
}
