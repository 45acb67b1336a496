// Adds text blocks to the standard profile of a database folder, for the test
// of two program instances adding blocks at the same time:
//   documents_addtextblocks <path of ga.mdb> <count>
// Connects, prints "ready", waits for a line on standard input, then adds
// <count> blocks and prints the name of each on its own line.
#include "platform/ui/dialogs.h"
#include "core/session.h"
#include "documents/textprofiles.h"
#include "support/helperprogram.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc != 3) {
        std::cerr << "usage: documents_addtextblocks <ga.mdb> <count>\n";
        return 2;
    }
    try {
        const int count = std::atoi(argv[2]);
        zav::test::ScriptedDialogs dialogs;
        for (int i = 0; i < count; ++i)
            dialogs.expectInput(QStringLiteral("Textbaustein Beschreibung  "),
                                QStringLiteral("Bitte geben Sie einen Bemerkung für den neuen Textbaustein ein:"),
                                QStringLiteral("Abschnitt"));
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        zav::test::ConnectToMainDb(session, QString::fromLocal8Bit(argv[1]));
        zav::documents::TextProfiles profiles(session);
        profiles.Show();
        zav::test::WaitForGo();
        // A short pause after each block leaves the other program its turn at the lock.
        for (int i = 0; i < count; ++i) {
            if (!profiles.NewTextBlock())
                throw std::runtime_error("block refused");
            std::cout << profiles.CurrentBlockName().toStdString() << '\n';
            QThread::usleep(2000);
        }
        std::cout.flush();
        if (dialogs.shown().size() != count)
            throw std::runtime_error("unexpected dialogs");
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
