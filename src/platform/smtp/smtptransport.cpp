#include "smtptransport.h"

#include "platform/smtp/mailaddress.h"

#include <QDateTime>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace zav::smtp {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The envelope command last sent, whose answer a refusal is.
enum class Envelope { None, MailFrom, RcptTo, Data };

// What a server's answer may put into a message: this much of it.
constexpr size_t kReplyKept = 300;

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
    std::atomic<int> percent{0};
    bool loginOffered = false;  // the server's EHLO answer named AUTH
    bool loginSent = false;     // an AUTH command went out on this connection
    bool refusedNoLogin = false;
    Envelope command = Envelope::None;
    std::string commandAddress;  // of MAIL FROM or RCPT TO
    std::string reply;           // the server's answer to the last command
    bool replyComplete = false;  // its last line came
    bool closing = false;        // QUIT or RSET went out
};

bool startsWith(const char* data, size_t size, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

// Keeps which envelope command went out last, with its address, and the
// server's answer to it, so that a refusal can name both. Of every other
// command (the login among them) nothing is kept; the farewell after a
// refusal (QUIT, RSET) leaves what was kept.
void noteEnvelope(Upload& upload, curl_infotype type, const char* data, size_t size)
{
    if (type == CURLINFO_HEADER_OUT) {
        if (startsWith(data, size, "QUIT") || startsWith(data, size, "RSET")) {
            upload.closing = true;
            return;
        }
        upload.closing = false;
        upload.reply.clear();
        upload.replyComplete = false;
        upload.commandAddress.clear();
        upload.command = startsWith(data, size, "MAIL FROM:") ? Envelope::MailFrom
                         : startsWith(data, size, "RCPT TO:") ? Envelope::RcptTo
                         : startsWith(data, size, "DATA")     ? Envelope::Data
                                                              : Envelope::None;
        if (upload.command == Envelope::MailFrom || upload.command == Envelope::RcptTo) {
            const char* open = static_cast<const char*>(std::memchr(data, '<', size));
            const char* close = open ? static_cast<const char*>(std::memchr(open, '>', size - size_t(open - data)))
                                     : nullptr;
            if (open && close)
                upload.commandAddress.assign(open + 1, close);
        }
        return;
    }
    if (type != CURLINFO_HEADER_IN || upload.command == Envelope::None || upload.closing)
        return;
    // A new answer (after DATA's "354", the one to the message) replaces the
    // last; the lines of one answer ("550-…", "550 …") are joined by blanks,
    // as many characters as fit.
    if (upload.replyComplete) {
        upload.reply.clear();
        upload.replyComplete = false;
    }
    if (!upload.reply.empty() && upload.reply.size() < kReplyKept)
        upload.reply += ' ';
    for (size_t i = 0; i < size && upload.reply.size() < kReplyKept; ++i) {
        if (data[i] != '\r' && data[i] != '\n')
            upload.reply += data[i];
    }
    upload.replyComplete = size < 4 || data[3] != '-';
}

// libcurl goes on without a login when the server offers none; the message
// text is only handed out after an AUTH command went out (and succeeded, or
// curl would have stopped). Sees the command's first bytes only, keeps nothing
// of any but the envelope's.
int watchCommands(CURL*, curl_infotype type, char* data, size_t size, void* user) noexcept
{
    auto* upload = static_cast<Upload*>(user);
    noteEnvelope(*upload, type, data, size);
    if (type == CURLINFO_HEADER_OUT && size >= 5 && std::memcmp(data, "AUTH ", 5) == 0)
        upload->loginSent = true;
    // "250-AUTH PLAIN LOGIN": AUTH with at least one mechanism.
    if (type == CURLINFO_HEADER_IN && size >= 10 && std::memcmp(data, "250", 3) == 0
        && std::memcmp(data + 4, "AUTH ", 5) == 0) {
        for (size_t i = 9; i < size; ++i) {
            if (data[i] > ' ')
                upload->loginOffered = true;
        }
    }
    return 0;
}

// libcurl's read callback: hands out the message text. Never throws.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) noexcept
{
    auto* upload = static_cast<Upload*>(user);
    if (!upload->loginSent) {
        upload->refusedNoLogin = true;
        return CURL_READFUNC_ABORT;
    }
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(upload->data.size() - upload->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += static_cast<qsizetype>(n);
    return n;
}

int uploadProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) noexcept
{
    auto* upload = static_cast<Upload*>(user);
    if (ultotal > 0)
        upload->percent = static_cast<int>(ulnow * 100 / ultotal);
    return 0;
}

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QByteArray& item) { list = curl_slist_append(list, item.constData()); }
};

struct Easy {
    CURL* h = curl_easy_init();
    ~Easy() { curl_easy_cleanup(h); }
};

bool isPlainHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\@?#[]%'\"<>").contains(c))
            return false;
    }
    return true;
}

// A refusal of the envelope or the message, named with the address refused
// and the server's answer; nullopt when the server answered nothing to them.
std::optional<SmtpError> refusalFor(const Upload& upload, const SmtpAccount& account)
{
    // Only a refusal counts: an answer of class 4 or 5.
    if (upload.command == Envelope::None || upload.reply.empty() || (upload.reply[0] != '4' && upload.reply[0] != '5'))
        return std::nullopt;
    const QString server = account.host + QLatin1Char(':') + QString::number(account.port);
    // The answer is the server's own text: shown with its control characters as "?".
    const QString reply = PrintableAddress(QString::fromUtf8(upload.reply.data(), qsizetype(upload.reply.size())))
                              .trimmed();
    const QString address = PrintableAddress(QString::fromUtf8(upload.commandAddress.data(),
                                                               qsizetype(upload.commandAddress.size())));
    using K = SmtpError::Kind;
    switch (upload.command) {
    case Envelope::MailFrom:
        return SmtpError(K::Refused,
                         QStringLiteral("Der Mailserver %1 hat den Absender %2 nicht angenommen (%3).")
                             .arg(server, address, reply),
                         address, reply);
    case Envelope::RcptTo:
        return SmtpError(K::Refused,
                         QStringLiteral("Der Mailserver %1 hat die Nachricht an %2 nicht angenommen (%3).")
                             .arg(server, address, reply),
                         address, reply);
    default:
        return SmtpError(K::Refused,
                         QStringLiteral("Der Mailserver %1 hat die Nachricht nicht angenommen (%2).").arg(server, reply),
                         QString(), reply);
    }
}

SmtpError errorFor(CURLcode code, const char* detail, const SmtpAccount& account)
{
    const QString server = account.host + QLatin1Char(':') + QString::number(account.port);
    const QString more = detail && *detail ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
    using K = SmtpError::Kind;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return {K::Connect, QStringLiteral("Der Mailserver %1 wurde nicht gefunden.").arg(account.host)};
    case CURLE_COULDNT_CONNECT:
        return {K::Connect, QStringLiteral("Keine Verbindung zum Mailserver %1 (%2).").arg(server, more)};
    case CURLE_OPERATION_TIMEDOUT:
        return {K::Timeout, QStringLiteral("Der Mailserver %1 antwortet nicht (Zeitüberschreitung).").arg(server)};
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
    case CURLE_SSL_CACERT:
#endif
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return {K::Certificate,
                QStringLiteral("Das Zertifikat des Mailservers %1 ist nicht vertrauenswürdig oder gehört nicht zu "
                               "diesem Namen; es wurde nichts gesendet (%2).")
                    .arg(account.host, more)};
    case CURLE_USE_SSL_FAILED:
        return {K::Tls, QStringLiteral("Der Mailserver %1 bietet keine verschlüsselte Verbindung (STARTTLS) an; "
                                       "unverschlüsselt wird nicht gesendet.")
                            .arg(server)};
    case CURLE_SSL_CONNECT_ERROR:
        return {K::Tls,
                QStringLiteral("Die verschlüsselte Verbindung zum Mailserver %1 kam nicht zustande (%2).").arg(server, more)};
    case CURLE_LOGIN_DENIED:
        return {K::Login, QStringLiteral("Der Mailserver %1 hat die Anmeldung abgelehnt. Bitte prüfen Sie "
                                         "Benutzernamen und Passwort unter Email-Account.")
                              .arg(account.host)};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_QUOTE_ERROR:
        return {K::Refused, QStringLiteral("Der Mailserver %1 hat die Nachricht nicht angenommen (%2).").arg(server, more)};
    default:
        return {K::Other, QStringLiteral("Die Nachricht konnte nicht an %1 gesendet werden (%2).").arg(server, more)};
    }
}

}  // namespace

TlsMode TlsModeForPort(int port)
{
    return port == 465 ? TlsMode::Implicit : TlsMode::StartTls;
}

CurlSmtpTransport::CurlSmtpTransport() : CurlSmtpTransport(Options()) {}

CurlSmtpTransport::CurlSmtpTransport(Options options) : m_options(std::move(options))
{
    initCurlOnce();
}

void CurlSmtpTransport::send(const SmtpAccount& account, const MailMessage& message,
                             const WhileSending& whileSending)
{
    using K = SmtpError::Kind;
    if (!isPlainHost(account.host) || account.port <= 0 || account.port > 65535)
        throw SmtpError(K::Connect, QStringLiteral("Der Mailserver \"%1\" mit Port %2 ist keine gültige Angabe.")
                                        .arg(PrintableAddress(account.host))
                                        .arg(account.port));
    if (account.user.isEmpty() || account.password.isEmpty())
        throw SmtpError(K::Login, QStringLiteral("Für den Mailserver %1 fehlen Benutzername oder Passwort.")
                                      .arg(account.host));
    for (const QStringList& list : {QStringList{message.from}, message.to, message.cc}) {
        for (const QString& address : list) {
            if (!IsPlainMailAddress(address))
                throw SmtpError(K::Refused, QStringLiteral("Die Email-Adresse \"%1\" ist ungültig.")
                                                .arg(PrintableAddress(address)));
        }
    }
    if (message.to.isEmpty() && message.cc.isEmpty())
        throw SmtpError(K::Refused, QStringLiteral("Die Nachricht hat keinen Empfänger."));

    Upload upload;
    upload.data = BuildMimeMessage(message, QDateTime::currentDateTime());
    upload.reply.reserve(kReplyKept + 1);  // the callback that fills it must not fail

    Easy easy;
    if (!easy.h)
        throw SmtpError(K::Other, QStringLiteral("Die Mail-Bibliothek (libcurl) ließ sich nicht starten."));
    CURL* h = easy.h;
    const QByteArray url = (account.tls == TlsMode::Implicit ? "smtps://" : "smtp://")
                           + QUrl::toAce(account.host) + ':' + QByteArray::number(account.port);
    const std::string user = account.user.toStdString();
    const std::string password = account.password.toStdString();
    const QByteArray from = '<' + AsciiAddress(message.from) + '>';
    SList recipients;
    for (const QStringList& list : {message.to, message.cc}) {
        for (const QString& address : list)
            recipients.add('<' + AsciiAddress(address) + '>');
    }
    const QByteArray caFile = m_options.caFile.toLocal8Bit();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.list);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, uploadProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &upload);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_options.connectTimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_options.timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_options.stallSeconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // The protocol lines go to watchCommands only, never to the terminal.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, watchCommands);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &upload);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    // The transfer runs beside; this thread waits and reports, so the window stays painted.
    std::future<CURLcode> done = std::async(std::launch::async, [h] { return curl_easy_perform(h); });
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (whileSending)
            whileSending(upload.percent.load());
    }
    const CURLcode code = done.get();
    if (upload.refusedNoLogin || (code == CURLE_LOGIN_DENIED && !upload.loginOffered))
        throw SmtpError(K::Login, QStringLiteral("Der Mailserver %1 bietet keine Anmeldung an; ohne Anmeldung wird "
                                                 "nicht gesendet.")
                                      .arg(account.host));
    if (code == CURLE_SEND_ERROR || code == CURLE_WEIRD_SERVER_REPLY) {
        if (std::optional<SmtpError> refusal = refusalFor(upload, account))
            throw *refusal;
    }
    if (code != CURLE_OK)
        throw errorFor(code, errorBuffer, account);
    if (whileSending)
        whileSending(100);
}

}  // namespace zav::smtp
