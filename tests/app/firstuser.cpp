// Runs the first-user step of the start-up on a database folder, for the test
// of two programs starting at once on an empty user list:
//   app_firstuser <path of ga.mdb> <name> <password>
// Connects and checks the user list; at the first question it prints "ready"
// and waits for a line on standard input, then answers every question as a
// user who wants to be the first user would. Prints "created" or "taken" as
// the step ends.
#include "app/login.h"
#include "core/session.h"
#include "support/failingdialogs.h"
#include "support/helperprogram.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <iostream>

namespace {

class FirstUserAnswers final : public zav::test::FailingDialogs {
public:
    FirstUserAnswers(QString name, QString password) : m_name(std::move(name)), m_password(std::move(password)) {}

    zav::ui::Answer showMessage(const QString& text, const QString&, zav::ui::Buttons, zav::ui::Icon) override
    {
        if (text.startsWith(QStringLiteral("Es ist kein Benutzer angelegt."))) {
            zav::test::WaitForGo();
            return zav::ui::Answer::Yes;
        }
        if (text.startsWith(QStringLiteral("Wollen Sie den Benutzer ")))
            return zav::ui::Answer::Yes;
        if (text.endsWith(QStringLiteral(" wurde erfolgreich angelegt !!")))
            std::cout << "created" << std::endl;
        else if (text.startsWith(QStringLiteral("An einem anderen Arbeitsplatz wurde inzwischen ein Benutzer")))
            std::cout << "taken" << std::endl;
        else
            fail(text);
        return zav::ui::Answer::Ok;
    }
    QString showInputBox(const QString&, const QString&, const QString&) override { return m_name; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool) override
    {
        return m_password;
    }

private:
    QString m_name;
    QString m_password;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zav::ui::Dialogs::setStrictLockCheck(true);
    if (argc != 4) {
        std::cerr << "usage: app_firstuser <ga.mdb> <name> <password>\n";
        return 2;
    }
    try {
        FirstUserAnswers dialogs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        zav::ui::NoProgress progress;
        zav::core::Session session(dialogs, progress);
        session.SetDatabaseFolder(QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath());
        session.ConnectDatabase();
        zav::app::CreateFirstUser(session);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    } catch (const zav::ui::SessionExit& e) {
        std::cerr << "program ended with " << e.code() << '\n';
        return 1;
    }
    return 0;
}
