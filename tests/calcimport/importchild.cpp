// Imports one line-format export below "DAT-Export" of a program folder, for
// the tests of two program instances importing at once and of an import
// killed in its write:
//   calcimport_importchild <program folder> <path of ga.mdb> <export> [stop|aftercommit]
// Chooses the export's first case (a case without a report number, so the
// number comes from the counter), prints "ready", waits for a line on
// standard input and starts the import, agreeing to the report folder and
// declining the photos. A start stopped because another program took the
// number meanwhile is started again, as the user would. Prints the report
// number it got. With "stop" the fee step, which runs after the report row
// is written, prints "written" and waits to be killed; with "aftercommit"
// the customer filter, which runs after the commit and before the export is
// moved, prints "committed" and waits to be killed.
#include "platform/ui/dialogs.h"
#include "calcimport/lineimport.h"
#include "core/session.h"
#include "platform/base/error.h"
#include "platform/db/database.h"
#include "support/failingdialogs.h"
#include "support/helperprogram.h"

#include <QCoreApplication>
#include <QThread>

#include <iostream>
#include <string>

namespace {

using zav::ui::Answer;
using zav::ui::Buttons;

class AnsweringDialogs final : public zav::test::DefaultDialogs {
public:
    Answer showMessage(const QString& text, const QString&, Buttons buttons, zav::ui::Icon) override
    {
        last = text;
        std::cerr << "message: " << text.toStdString() << '\n';
        if (buttons == Buttons::YesNo)
            return text.startsWith(QStringLiteral("Wollen das neue Gutachten")) ? Answer::Yes : Answer::No;
        return Answer::Ok;
    }
    void showError(const QString& text) override { std::cerr << "error: " << text.toStdString() << '\n'; }

    QString last;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc < 4) {
        std::cerr << "usage: calcimport_importchild <program folder> <ga.mdb> <export> [stop|aftercommit]\n";
        return 2;
    }
    const bool stop = argc > 4 && std::string(argv[4]) == "stop";
    const bool afterCommit = argc > 4 && std::string(argv[4]) == "aftercommit";
    try {
        AnsweringDialogs dialogs;
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.AppDir = QString::fromLocal8Bit(argv[1]);
        session.BaseDir = session.AppDir;
        zav::test::ConnectToMainDb(session, QString::fromLocal8Bit(argv[2]));

        zav::calcimport::TransferHooks hooks;
        if (stop) {
            hooks.fee = [](zav::core::Session&) {
                std::cout << "written" << std::endl;
                QThread::sleep(60);
            };
        }
        if (afterCommit) {
            hooks.filterCustomer = [](zav::core::Session&) {
                std::cout << "committed" << std::endl;
                QThread::sleep(60);
            };
        }
        zav::calcimport::LineImport import(session, hooks);
        if (!import.open(false) || import.chooseExport(QString::fromLocal8Bit(argv[3])).isEmpty())
            throw std::runtime_error("export not found");
        zav::test::WaitForGo();
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!import.chooseCase(0))
                throw std::runtime_error("case not chosen");
            const auto outcome = import.start();
            if (outcome == zav::calcimport::TransferOutcome::Created) {
                std::cout << session.CurrentGutachtenNr.toStdString() << std::endl;
                return 0;
            }
            if (outcome != zav::calcimport::TransferOutcome::Refused
                || !dialogs.last.startsWith(QStringLiteral("Die Gutachtennummer")))
                throw std::runtime_error("import ended with " + std::to_string(int(outcome)));
        }
        throw std::runtime_error("no number after 20 starts");
    } catch (const zav::Error& e) {
        std::cerr << e.message().toStdString() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
}
