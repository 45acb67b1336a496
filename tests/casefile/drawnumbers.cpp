// Draws report numbers on a database folder, for the test of two program
// instances drawing at the same time:
//   casefile_drawnumbers <path of ga.mdb> <count>
// Connects, prints "ready", waits for a line on standard input, then draws
// <count> numbers and prints each on its own line.
#include "casefile/reportnumbers.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/failingdialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: casefile_drawnumbers <ga.mdb> <count>\n";
        return 2;
    }
    try {
        // Drawing shows no dialog; one that comes anyway is a failure.
        zav::test::FailingDialogs dialogs;
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.MainDbFile = QString::fromLocal8Bit(argv[1]);
        session.DbDir = QFileInfo(session.MainDbFile).absolutePath();
        session.GlobalPaths.PicDbDir = session.DbDir;
        session.ConnectDatabase();
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        const int count = std::atoi(argv[2]);
        // A short pause after each draw leaves the other program its turn at
        // the lock, so the draws of the two interleave.
        for (int i = 0; i < count; ++i) {
            std::cout << zav::casefile::DrawReportNumber(session) << '\n';
            QThread::usleep(2000);
        }
        std::cout.flush();
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
