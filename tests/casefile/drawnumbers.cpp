// Draws report numbers on a database folder, for the test of two program
// instances drawing at the same time:
//   casefile_drawnumbers <path of ga.mdb> <count>
// Connects, prints "ready", waits for a line on standard input, then draws
// <count> numbers and prints each on its own line. Drawing shows no dialog;
// one that comes anyway is a failure.
#include "casefile/reportnumbers.h"
#include "support/helperprogram.h"

#include <QThread>

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 2, "casefile_drawnumbers <ga.mdb> <count>",
        [](zav::core::Session& session, zav::test::HelperDialogs&, const QStringList& args) {
            // A short pause after each draw leaves the other program its turn at
            // the lock, so the draws of the two interleave.
            for (int i = 0; i < args[2].toInt(); ++i) {
                std::cout << zav::casefile::DrawReportNumber(session) << '\n';
                QThread::usleep(2000);
            }
        });
}
