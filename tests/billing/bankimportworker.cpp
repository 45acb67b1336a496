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
#include "support/helperprogram.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

namespace {

class OkDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer showMessage(const QString&, const QString&, zav::ui::Buttons, zav::ui::Icon) override
    {
        return zav::ui::Answer::Ok;
    }
    QString showInputBox(const QString&, const QString&, const QString& d) override { return d; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool) override { return {}; }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int) override { return {}; }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { throw std::runtime_error(text.toStdString()); }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc != 4) {
        std::cerr << "usage: billing_bankimportworker <ga.mdb> <file> <runs>\n";
        return 2;
    }
    try {
        OkDialogs dialogs;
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
