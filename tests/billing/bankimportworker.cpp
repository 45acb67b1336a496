// Runs the bank chain or the payment matching on a database folder, for the
// tests of two workstations doing it at the same time:
//   billing_bankimportworker <path of ga.mdb> <statement file> <runs>
//   billing_bankimportworker <path of ga.mdb> --match <runs>
// Connects, prints "ready", waits for a line on standard input, then reads,
// takes over and imports the file <runs> times, or runs the automatic payment
// matching <runs> times. Messages are answered OK.
#include "billing/bankimport.h"
#include "billing/paymentmatching.h"
#include "core/session.h"
#include "platform/ui/dialogs.h"
#include "support/failingdialogs.h"
#include "support/helperprogram.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc != 4) {
        std::cerr << "usage: billing_bankimportworker <ga.mdb> <file> <runs>\n";
        return 2;
    }
    try {
        zav::test::DefaultDialogs dialogs;
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        zav::test::ConnectAndWaitForGo(session, QString::fromLocal8Bit(argv[1]));
        const QString file = QString::fromLocal8Bit(argv[2]);
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            if (file == QLatin1String("--match")) {
                zav::billing::RunPaymentMatching(session);
                continue;
            }
            zav::billing::ReadBankStatement(session, {file});
            zav::billing::TakeOverStatementLines(session);
            zav::billing::ImportStatementBookings(session, 1);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
