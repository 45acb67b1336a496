// A second program that repairs the base: connects a session to the base of
// the given ga.mdb (and so holds its shared lock), prints "ready", and when
// a line comes on standard input repairs the database from that session, as
// the tools tab does, and prints "repaired". A test kills it during the
// repair, or lets it run as another user account.
//   app_repairbase <path of ga.mdb>
#include "app/dbrepair.h"
#include "support/helperprogram.h"

#include <iostream>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(argc, argv, 1, "app_repairbase <ga.mdb>",
                                       [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList&) {
                                           zav::app::RebuildMainDatabase(session);
                                           std::cout << "repaired" << std::endl;
                                       });
}
