// A second program with the base open: connects a session to the base of
// the given ga.mdb (and so holds its shared lock), prints "ready", and quits
// when a line comes on standard input.
//   app_holdbase <path of ga.mdb>
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(argc, argv, 1, "app_holdbase <ga.mdb>",
                                       [](zav::core::Session&, zav::test::HelperDialogs&, const QStringList&) {});
}
