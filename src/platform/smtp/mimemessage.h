#pragma once

#include "platform/base/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zav::smtp {

// One mail as the transport sends it. Addresses are plain ("a@b.de"),
// checked by the caller with IsPlainMailAddress.
struct MailMessage {
    QString from;
    QStringList to;
    QStringList cc;  // shown in the header and taken into the envelope
    QString subject;
    QString body;             // plain text, any line ends
    QStringList attachments;  // paths of files, sent under their file names
};

// An attachment that cannot be read; the text names the file.
class MimeError : public zav::Error {
public:
    using Error::Error;
};

// `text` as the value of a header whose first `used` characters ("Subject: ")
// are taken. Printable ASCII stays as it is, folded before blanks (RFC 5322)
// so that no line passes 78 characters; other text, and text with a run of
// more than 78 characters without a blank, becomes RFC 2047 encoded words
// (UTF-8, base64) of at most 75 characters, one per line of at most 76.
QByteArray EncodeHeaderText(const QString& text, qsizetype used = 0);

// The address with its domain in ASCII (IDNA), as envelope and header need it.
QByteArray AsciiAddress(const QString& address);

// The whole message in RFC 5322/MIME form with CRLF line ends: From, To, Cc,
// Subject, Date, Message-ID; the body as UTF-8 text in base64; each
// attachment in base64 with its file name (RFC 2231 beyond ASCII), a ".txt"
// one as text/plain with the charset its bytes are in (UTF-8, UTF-16 with a
// byte order mark, else windows-1252). No
// `Sender` header and no `Bcc`. Throws MimeError for an unreadable attachment.
QByteArray BuildMimeMessage(const MailMessage& message, const QDateTime& date);

}  // namespace zav::smtp
