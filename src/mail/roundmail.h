#pragma once

// The round mail "Happy New Year": a greeting to every customer of `Kunden`
// (its current order and filter) with a usable address who has had none,
// sent through the normal send step without any report: no report number in
// the log, no history event, "<<GutachtenNr>>" left empty.
//
// Order of a run: the start question; then customer by customer a greeting
// is prepared (and sent when the network is up) and "Weitersenden senden ?"
// asked, until the first Yes (No ends the run); after that Yes the greetings
// for all remaining customers are prepared at once in one transaction, then
// sent one by one with a pause between them, with progress, until cancelled.
// The run ends with a message counting the greetings sent and not sent (and
// naming a missing network).
//
// Greeted is only what was sent: a greeting not sent (no network, a failed
// send, cancelled) stays in the form as a draft, and a later run sends that
// draft instead of writing another, with the sender and the attachment this
// run gives a new greeting; a run after a complete one sends nothing.
// Before its send a greeting is marked in the form with the time, in its own
// transaction, so that of two workstations running at once only one sends
// it; a failed send takes the mark back. A greeting that went out but could
// not be stored keeps the mark, so no later run sends it again; the user is
// asked about it as the send step does, naming every address greeted in the
// run, and a No to storing it again ends the run.

#include "mail/mailsend.h"

#include <QString>
#include <QVector>

#include <functional>

namespace zav::core {
class Session;
}
namespace zav::smtp {
class SmtpTransport;
}

namespace zav::mail {

// Whether the computer has a network (LAN) connection.
class NetworkState {
public:
    virtual ~NetworkState() = default;
    virtual bool lanConnected() const = 0;
};

// The network interfaces of the system: connected when one that is not the
// loopback reports itself up.
class SystemNetworkState final : public NetworkState {
public:
    bool lanConnected() const override;
};

inline const QString kGreetingSubject = QStringLiteral("Gesunden Start ins neue Jahr");

struct RoundMailHooks {
    const NetworkState* network = nullptr;  // none: not connected
    // Waits `ms` milliseconds after a sent greeting (3000); the window stays painted.
    std::function<void(int ms)> pause;
    // Asked before each send of the bulk part; true stops sending (the rest stays drafted).
    std::function<bool()> cancelled;
};

// An address that can be greeted: not empty, with an "@" that is not its first character.
bool GreetableAddress(const QString& address);

struct RoundMailResult {
    int prepared = 0;  // greetings written in this run
    int resumed = 0;   // greetings an earlier run left unsent, taken up
    int sent = 0;      // greetings the server accepted
    int notSent = 0;   // greetings of this run left unsent
    QVector<SendRefusal> refused;  // what the server refused, with its answer
};

// The message that ends a run; it names each address the server refused with
// its answer (each pair once, the first ten).
QString RoundMailSummary(const RoundMailResult& result, bool networkMissing);

// `BBT_HappyNewYearClick`. Without a usable sender ("Postfach Gutachten") it
// says so once, after the start question, and prepares and sends nothing.
RoundMailResult RunRoundMail(core::Session& session, smtp::SmtpTransport& transport, const RoundMailHooks& hooks);

// A greeting to send: its form row, and whether an earlier run wrote it.
struct Greeting {
    qint64 id = 0;
    bool resumed = false;
};

// The greetings for the customers from `Kunden`'s current row to its end, in
// one transaction: a row written for each customer to greet, or the unsent
// one an earlier run left; leaves `Kunden` past its last row. In customer
// order. The step the benchmark measures.
QVector<Greeting> PrepareGreetings(core::Session& session);

}  // namespace zav::mail
