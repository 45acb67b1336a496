#pragma once

#include "platform/base/error.h"
#include "platform/smtp/mimemessage.h"

#include <QString>

#include <functional>

namespace zav::smtp {

// How the connection is secured. Plain SMTP is not offered.
enum class TlsMode {
    StartTls,  // plain connect, then STARTTLS, which the server must offer (submission, 587)
    Implicit,  // TLS from the first byte (SMTPS, 465)
};

// 465 is SMTPS; every other port speaks STARTTLS.
TlsMode TlsModeForPort(int port);

// One mail account as the transport needs it.
struct SmtpAccount {
    QString host;
    int port = 587;
    TlsMode tls = TlsMode::StartTls;
    QString user;
    QString password;
};

// A failed send; the text says in German what went wrong, never the password.
// Where the server refused the message, the error also keeps the address it
// refused (a recipient or the sender; empty when it refused the message as a
// whole) and the server's answer, both named in the text.
class SmtpError : public zav::Error {
public:
    enum class Kind { Connect, Certificate, Tls, Login, Refused, Timeout, Other };
    SmtpError(Kind kind, const QString& message, QString refusedAddress = {}, QString serverReply = {})
        : Error(message), m_kind(kind), m_refusedAddress(std::move(refusedAddress)),
          m_serverReply(std::move(serverReply))
    {
    }
    Kind kind() const { return m_kind; }
    const QString& refusedAddress() const { return m_refusedAddress; }
    const QString& serverReply() const { return m_serverReply; }

private:
    Kind m_kind;
    QString m_refusedAddress;
    QString m_serverReply;
};

// Called on the calling thread while a message travels, with the share sent
// (0..100); must not throw.
using WhileSending = std::function<void(int percent)>;

// Sends one message over a connection of its own: connect, TLS, login,
// envelope, data, quit. Nothing is queued or retried.
class SmtpTransport {
public:
    virtual ~SmtpTransport() = default;
    // Throws SmtpError for every failure (MimeError for an unreadable attachment).
    virtual void send(const SmtpAccount& account, const MailMessage& message, const WhileSending& whileSending) = 0;
};

// The transport on libcurl. TLS is required in both modes, the server's
// certificate is checked against the system's CAs (or `caFile`) and its host
// name; a login is always made (a server that offers none gets no message),
// and a refused login is an error. The envelope
// gets From, every To and every Cc.
//
// The transfer runs on a thread of its own while the calling thread waits,
// calling `whileSending` about every 50 ms, so a window can stay painted.
class CurlSmtpTransport final : public SmtpTransport {
public:
    struct Options {
        QString caFile;                 // empty: the system's CAs; tests name their own CA
        int connectTimeoutSeconds = 30; // connect and TLS handshake
        int stallSeconds = 60;          // no byte moving for this long ends the transfer
        int timeoutSeconds = 600;       // the whole message
    };
    CurlSmtpTransport();
    explicit CurlSmtpTransport(Options options);

    void send(const SmtpAccount& account, const MailMessage& message, const WhileSending& whileSending) override;

private:
    Options m_options;
};

}  // namespace zav::smtp
