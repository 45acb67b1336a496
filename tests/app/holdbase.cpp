// A second program with the base open: connects a session to the base of
// the given ga.mdb (and so holds its shared lock), prints "ready", and quits
// when a line comes on standard input. With "later" it prints "ready" first
// and connects only when the line comes.
//   app_holdbase <path of ga.mdb> [later]
#include "support/helperprogram.h"

int main(int argc, char** argv)
{
    const bool later = argc > 2;
    return zav::test::RunHelperProgram(
        argc, argv, later ? 2 : 1, "app_holdbase <ga.mdb> [later]",
        [later](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList&) {
            if (later)
                session.ConnectDatabase();
        },
        !later);
}
