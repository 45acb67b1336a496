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
// A greeting not sent stays in the form as a draft; a later run skips its
// address, so a run after a complete one sends nothing. A greeting that went
// out but could not be stored is asked about as the send step does, naming
// every address greeted in the run; a No to storing it again ends the run.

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
    int prepared = 0;  // greeting rows written
    int sent = 0;      // greetings the server accepted
};

// `BBT_HappyNewYearClick`.
RoundMailResult RunRoundMail(core::Session& session, smtp::SmtpTransport& transport, const RoundMailHooks& hooks);

// Writes the greetings for the customers from `Kunden`'s current row to its
// end in one transaction and leaves `Kunden` past its last row. Returns the
// IDs of the rows written, in order. The step the benchmark measures.
QVector<qint64> PrepareGreetings(core::Session& session);

}  // namespace zav::mail
