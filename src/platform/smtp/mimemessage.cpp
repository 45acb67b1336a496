#include "mimemessage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace zav::smtp {

namespace {

const QByteArray kCrlf("\r\n");
// RFC 5322: a header line should not be longer than 78 characters.
constexpr qsizetype kMaxHeaderLine = 78;

bool isPlainHeaderText(const QString& text)
{
    if (text.contains(QStringLiteral("=?")))
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Plain header text folded before blanks so that no line passes
// kMaxHeaderLine characters (`used` of the first line are taken by the
// header's name); unfolding (dropping each CRLF) gives the text back.
QByteArray foldPlainHeader(const QByteArray& text, qsizetype used)
{
    QByteArray out;
    qsizetype line = used;
    for (qsizetype i = 0; i < text.size();) {
        // One piece: the blanks before a word and the word.
        qsizetype end = i;
        while (end < text.size() && text[end] == ' ')
            ++end;
        const bool onlyBlanks = end == text.size();
        while (end < text.size() && text[end] != ' ')
            ++end;
        // Blanks that end the text stay with the last word: a line of blanks alone is not allowed.
        qsizetype rest = end;
        while (rest < text.size() && text[rest] == ' ')
            ++rest;
        if (rest == text.size())
            end = rest;
        const qsizetype length = end - i;
        if (i > 0 && text[i] == ' ' && !onlyBlanks && line + length > kMaxHeaderLine) {
            out += kCrlf;
            line = 0;
        }
        out += text.mid(i, length);
        line += length;
        i = end;
    }
    return out;
}

// Base64 in lines of 76 characters, each ended by CRLF.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += kCrlf;
    }
    return out;
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& b : raw)
        b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

QByteArray addressList(const QStringList& addresses)
{
    QByteArray out;
    for (const QString& address : addresses) {
        if (!out.isEmpty())
            out += ",\r\n ";
        out += AsciiAddress(address);
    }
    return out;
}

QByteArray contentType(const QString& fileName)
{
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("zip"), "application/zip"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    };
    return types.value(QFileInfo(fileName).suffix().toLower(), "application/octet-stream");
}

// The charset of a text attachment, as its bytes say: UTF-16 with its byte
// order mark, UTF-8 where every byte sequence is valid UTF-8 (plain ASCII
// too), else Windows-1252, in which the office's Windows programs wrote
// their German texts.
QByteArray textCharset(const QByteArray& data)
{
    if (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff"))
        return "UTF-16";
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(data);  // decodes only when taken as text
    Q_UNUSED(decoded);
    return utf8.hasError() ? "windows-1252" : "UTF-8";
}

// The file name parameters of one part: a quoted name when it is plain ASCII,
// else the RFC 2231 form (and an encoded `name` for older readers).
void fileNameParameters(const QString& name, QByteArray& typeParam, QByteArray& dispositionParam)
{
    bool plain = isPlainHeaderText(name);
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            plain = false;
    }
    if (plain) {
        typeParam = "; name=\"" + name.toLatin1() + '"';
        dispositionParam = "; filename=\"" + name.toLatin1() + '"';
        return;
    }
    typeParam = "; name=\"" + EncodeHeaderText(name).replace("\r\n ", " ") + '"';
    dispositionParam = "; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

// "Mon, 09 Mar 2026 10:15:00 +0100": English names whatever the user's locale.
QByteArray rfc5322Date(const QDateTime& date)
{
    const int offset = date.offsetFromUtc() / 60;
    const int absolute = offset < 0 ? -offset : offset;
    return QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1()
           + (offset < 0 ? '-' : '+') + QByteArray::number(absolute / 60).rightJustified(2, '0')
           + QByteArray::number(absolute % 60).rightJustified(2, '0');
}

QByteArray bodyBytes(const QString& body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

}  // namespace

QByteArray EncodeHeaderText(const QString& text, qsizetype used)
{
    if (isPlainHeaderText(text)) {
        qsizetype longestRun = 0;
        for (const QString& run : text.split(QLatin1Char(' ')))
            longestRun = std::max(longestRun, run.size());
        if (longestRun <= kMaxHeaderLine)
            return foldPlainHeader(text.toLatin1(), used);
    }
    // An encoded word is at most 75 characters and its line at most 76; 45
    // bytes of UTF-8 make 60 base64 characters, with "=?UTF-8?B?" and "?=" 72.
    // The first word shares its line with the header's name. Words end on whole characters.
    constexpr qsizetype kMaxBytes = 45;
    qsizetype room = std::clamp<qsizetype>((64 - used) / 4 * 3, 3, kMaxBytes);
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
        room = kMaxBytes;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (!chunk.isEmpty() && chunk.size() + bytes.size() > room)
            flush();
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        flush();
    return out;
}

QByteArray AsciiAddress(const QString& address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return address.toLatin1();
    return address.left(at).toLatin1() + '@' + QUrl::toAce(address.mid(at + 1));
}

QByteArray BuildMimeMessage(const MailMessage& message, const QDateTime& date)
{
    QByteArray out;
    out += "From: " + AsciiAddress(message.from) + kCrlf;
    if (!message.to.isEmpty())
        out += "To: " + addressList(message.to) + kCrlf;
    if (!message.cc.isEmpty())
        out += "Cc: " + addressList(message.cc) + kCrlf;
    out += "Subject: " + EncodeHeaderText(message.subject, 9) + kCrlf;
    out += "Date: " + rfc5322Date(date) + kCrlf;
    const QByteArray fromDomain = AsciiAddress(message.from).mid(AsciiAddress(message.from).indexOf('@') + 1);
    out += "Message-ID: <" + randomHex(16) + '@' + (fromDomain.isEmpty() ? QByteArray("localhost") : fromDomain)
           + '>' + kCrlf;
    out += "MIME-Version: 1.0" + kCrlf;

    const QByteArray textHeaders =
        "Content-Type: text/plain; charset=UTF-8" + kCrlf + "Content-Transfer-Encoding: base64" + kCrlf;
    if (message.attachments.isEmpty()) {
        out += textHeaders + kCrlf + base64Lines(bodyBytes(message.body));
        return out;
    }

    // "=_" never occurs in base64, so the boundary cannot occur in a part.
    const QByteArray boundary = "=_zav_" + randomHex(12);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrlf + kCrlf;
    out += "This is a multi-part message in MIME format." + kCrlf;
    out += "--" + boundary + kCrlf + textHeaders + kCrlf + base64Lines(bodyBytes(message.body));
    for (const QString& path : message.attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw MimeError(QStringLiteral("Die Datei %1 für den Anhang kann nicht gelesen werden: %2")
                                .arg(path, file.errorString()));
        const QByteArray data = file.readAll();
        const QString name = QFileInfo(path).fileName();
        QByteArray typeParam, dispositionParam;
        fileNameParameters(name, typeParam, dispositionParam);
        out += "--" + boundary + kCrlf;
        QByteArray type = contentType(name);
        if (type == "text/plain")
            type += "; charset=" + textCharset(data);
        out += "Content-Type: " + type + typeParam + kCrlf;
        out += "Content-Transfer-Encoding: base64" + kCrlf;
        out += "Content-Disposition: attachment" + dispositionParam + kCrlf + kCrlf;
        out += base64Lines(data);
    }
    out += "--" + boundary + "--" + kCrlf;
    return out;
}

}  // namespace zav::smtp
