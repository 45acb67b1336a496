// One workstation's round mail on a database folder, for the test of two
// workstations starting it at the same time:
//   mail_roundmail_workstation <path of ga.mdb>
// Connects, prints "ready", waits for a line on standard input, then runs the
// round mail (Yes to both questions, network up, no pause) through a
// transport that takes every message; prints "sent <address>" for each
// message and last the summary it closed with.
#include "core/mailsecrets.h"
#include "mail/roundmail.h"
#include "platform/smtp/smtptransport.h"
#include "support/fakesecretstore.h"
#include "support/helperprogram.h"

namespace {

class PrintingTransport final : public zav::smtp::SmtpTransport {
public:
    void send(const zav::smtp::SmtpAccount&, const zav::smtp::MailMessage& message,
              const zav::smtp::WhileSending&) override
    {
        std::cout << "sent " << message.to.join(QLatin1Char(',')).toStdString() << std::endl;
    }
};

struct Up final : zav::mail::NetworkState {
    bool lanConnected() const override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    return zav::test::RunHelperProgram(
        argc, argv, 1, "mail_roundmail_workstation <ga.mdb>",
        [](zav::core::Session& session, zav::test::HelperDialogs& dialogs, const QStringList&) {
            zav::test::FakeSecretStore store;
            session.secrets.store = &store;
            zav::core::StoreMailPassword(session, QStringLiteral("EmailPW1"), QStringLiteral("geheim"));
            QString summary;
            dialogs.answer = [&](const QString& text) -> std::optional<zav::ui::Answer> {
                if (text == QStringLiteral("Wollen Sie Weihnachtsglückwünsche an alle Kunden senden ?")
                    || text == QStringLiteral("Weitersenden senden ?"))
                    return zav::ui::Answer::Yes;
                if (text.startsWith(QStringLiteral("Neujahrsgrüße versendet: "))) {
                    summary = text;
                    return zav::ui::Answer::Ok;
                }
                return std::nullopt;
            };
            PrintingTransport transport;
            Up up;
            zav::mail::RoundMailHooks hooks;
            hooks.network = &up;
            zav::mail::RunRoundMail(session, transport, hooks);
            std::cout << summary.toStdString() << std::endl;
        });
}
