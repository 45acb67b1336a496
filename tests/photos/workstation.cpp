// One workstation on a shared base folder, for the tests of two program
// instances working at the same time:
//   photos_workstation <ga.mdb> import <key> <file>...   "Bild Neu" with the duplicate check
//   photos_workstation <ga.mdb> cases <count>            "Vorgang Neu" <count> times
// Connects, prints "ready", waits for a line on standard input, then works
// and prints "done <n>" (photos imported, cases made).
#include "casefile/customers.h"
#include "core/session.h"
#include "photos/photoimport.h"
#include "platform/db/table.h"
#include "support/failingdialogs.h"
#include "support/helperprogram.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <iostream>
#include <stdexcept>

namespace {

// Every question is answered Yes; any other dialog is a failure.
class YesDialogs final : public zav::test::FailingDialogs {
public:
    zav::ui::Answer showMessage(const QString& text, const QString&, zav::ui::Buttons buttons, zav::ui::Icon) override
    {
        if (buttons == zav::ui::Buttons::YesNo)
            return zav::ui::Answer::Yes;
        fail(text);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::cerr << "usage: photos_workstation <ga.mdb> import <key> <file>... | cases <count>\n";
        return 2;
    }
    try {
        YesDialogs dialogs;
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        zav::test::ConnectAndWaitForGo(session, args[1]);
        int done = 0;
        if (args[2] == u"import") {
            done = zav::photos::ImportPhotoFiles(session, zav::photos::PhotoKind::Accident, args[3], args.mid(4), {},
                                                 true)
                       .imported;
        } else {
            zav::db::Table& customers = session.table(zav::db::kCustomers);
            if (!customers.isOpen())
                customers.open();
            customers.first();
            for (int i = 0; i < args[3].toInt(); ++i) {
                if (zav::casefile::NewCase(session))
                    ++done;
                QThread::msleep(20);  // a user does not make cases back to back
            }
        }
        std::cout << "done " << done << std::endl;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
