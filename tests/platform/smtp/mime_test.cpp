/*
 * Tests the mail-building pieces: address checking, header encoding and folding, building a whole
 * MIME message from a MailMessage, and the SMTP transport's checks before it connects. The header
 * tests decode what EncodeHeaderText returns, compare it with the input, and check line lengths
 * after folding. subjectLines puts the encoded value behind "Subject: " and passes that prefix's
 * length, as in a real message. The message tests write attachments as files in a temporary folder
 * and search the built bytes for exact header and body text.
 */
#include "platform/smtp/mailaddress.h"
#include "platform/smtp/mimemessage.h"
#include "platform/smtp/smtptransport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace zav::smtp;

TEST(MailAddressTest, PlainAddressesOnly)
{
    for (const char* good : {"a@b.de", "vorname.nachname+gutachten@kanzlei-mueller.de", "o'brien@example.org",
                             "info@autohaus-müller.de", "x_y-z@sub.domain.example"})
        EXPECT_TRUE(IsPlainMailAddress(QString::fromUtf8(good))) << good;
    // Line breaks, a tab, angle brackets, a second address, quotes, a bracketed IP, a one-letter
    // top-level domain, and dots at an end or doubled are all refused.
    for (const char* bad : {"", "a@b", "a b@c.de", "a@@b.de", "a@b.de\r\n", "a@b.de\nBcc: c@d.de", "<a@b.de>",
                            "a@b.de,c@d.de", ".a@b.de", "a.@b.de", "a..b@c.de", "a@-b.de", "a@b-.de", "ä@b.de",
                            "\"a\"@b.de", "a@b.d", "@b.de", "a@b..de", "a@[127.0.0.1]", "a@b.de\t"})
        EXPECT_FALSE(IsPlainMailAddress(QString::fromUtf8(bad))) << bad;
}

TEST(MimeHeaderTest, PlainTextStaysEncodedWordsOtherwise)
{
    // Plain ASCII text comes back unchanged; anything else becomes a UTF-8 base64 encoded word.
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("Gutachten GA000042")), "Gutachten GA000042");
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("Schaden Müller")), "=?UTF-8?B?U2NoYWRlbiBNw7xsbGVy?=");
    // A line break in a subject cannot start a header of its own.
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("Betreff\r\nBcc: x@y.de")), "=?UTF-8?B?QmV0cmVmZg0KQmNjOiB4QHkuZGU=?=");
    // Text that already looks like an encoded word is encoded again, so a mail reader shows the
    // user's literal text instead of decoding it.
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("=?UTF-8?B?eA==?=")), "=?UTF-8?B?PT9VVEYtOD9CP2VBPT0/PQ==?=");
}

TEST(MimeHeaderTest, LongTextIsFoldedIntoShortWordsOnWholeCharacters)
{
    const QString subject = QStringLiteral("Zahlungserinnerung – Schadennummer 4711/0815, Überführung "
                                           "nach Düsseldorf, Größenänderung ÄÖÜäöüß € 🚗 Ende");
    const QByteArray encoded = EncodeHeaderText(subject);
    QString decoded;
    for (const QByteArray& line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        // An encoded word may hold at most 75 characters, so a long subject is split over several
        // words, one per line.
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // The base64 text lies between the 10-character prefix =?UTF-8?B? and the 2-character end
        // ?=.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Decoding and encoding again changes the bytes only when a UTF-8 sequence was split
        // between two words, such as the four bytes of the car emoji. Equality shows each word
        // ends on a whole character.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes);  // no character cut in two
        decoded += QString::fromUtf8(bytes);
    }
    EXPECT_EQ(decoded, subject);
}

// Header value lines as they go out after "Subject: ".
QList<QByteArray> subjectLines(const QString& subject)
{
    // 9 is the length of "Subject: ", the prefix placed in front of the first line here.
    return ("Subject: " + EncodeHeaderText(subject, 9)).split('\n');
}

// The words of an encoded header, decoded and joined (whitespace between encoded words is not text).
QString decodedWords(const QByteArray& header)
{
    QString decoded;
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray word = line.trimmed();
        // Anything that is not an encoded word comes back as a visible marker text, so the
        // comparison fails and shows the line that broke it.
        if (!word.startsWith("=?UTF-8?B?") || !word.endsWith("?="))
            return QStringLiteral("<not an encoded word: %1>").arg(QString::fromLatin1(word));
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    return decoded;
}

// A long plain subject is folded before its blanks: no line over 78
// characters, and unfolding gives the text back, blanks and all.
TEST(MimeHeaderTest, LongPlainTextIsFoldedBeforeBlanks)
{
    QString long1210;
    while (long1210.size() < 1210)
        long1210 += QStringLiteral("Schadennummer 4711/0815 Anspruchsteller Weiss ");
    // The repeated phrase is cut to exactly 1210 characters, so the subject may end mid-word.
    long1210.truncate(1210);
    const QString cases[] = {
        long1210,
        QStringLiteral("Kurz"),
        QStringLiteral("Zwei  Blanks   und ") + QString(70, u'x') + QStringLiteral("  Ende  "),
        QStringLiteral("   vorn Blanks ") + QString(78, u'y') + QStringLiteral(" und ") + QString(78, u'z'),
    };
    for (const QString& subject : cases) {
        const QList<QByteArray> lines = subjectLines(subject);
        QByteArray unfolded;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (i + 1 < lines.size()) {
                // Every line but the last ends in the CR of its CRLF, because the split at LF
                // leaves the CR attached.
                ASSERT_TRUE(line.endsWith('\r')) << subject.toStdString();
                line.chop(1);
            }
            // Longer only by one word of up to 78 characters, behind "Subject: " or the fold's blank.
            const bool oneWord = line.trimmed().indexOf(' ') < 0 && line.indexOf(' ') == (i == 0 ? 8 : 0);
            EXPECT_LE(line.size(), oneWord ? (i == 0 ? 9 + 78 : 1 + 78) : 78) << line.toStdString();
            if (i > 0) {
                EXPECT_TRUE(line.startsWith(' ')) << line.toStdString();
                EXPECT_FALSE(line.trimmed().isEmpty());
            }
            unfolded += line;
        }
        // Joining the lines without their CRLFs must give the header back exactly. Folds therefore
        // only add line breaks before existing blanks, and no blank is added or lost.
        EXPECT_EQ(unfolded, "Subject: " + subject.toLatin1());
    }
    // 1210 characters in lines of at most 78 need at least 16 lines.
    EXPECT_GT(subjectLines(long1210).size(), 15);
}

// A run of more than 78 characters cannot be folded: the subject goes as encoded words.
TEST(MimeHeaderTest, ARunLongerThanALineBecomesEncodedWords)
{
    // 79 characters is one more than a plain line can take, so even a single run goes as encoded
    // words.
    for (const QString& subject : {QString(79, u'a'), QStringLiteral("Akte ") + QString(300, u'b') + QStringLiteral(" Ende")}) {
        const QByteArray header = EncodeHeaderText(subject, 9);
        EXPECT_EQ(decodedWords(header), subject);
        const QList<QByteArray> lines = subjectLines(subject);
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_LE(lines[i].trimmed().size(), 76) << i;
    }
}

class MimeMessageTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(MimeMessageTest, HeadersPartsAndFileNames)
{
    MailMessage message;
    message.from = QStringLiteral("gutachten@sv-berger.example");
    message.to = {QStringLiteral("kunde@example.org")};
    message.cc = {QStringLiteral("buero@sv-berger.example"), QStringLiteral("info@autohaus-müller.de")};
    message.subject = QStringLiteral("Gutachten");
    message.body = QStringLiteral("Zeile 1\nZeile 2");
    message.attachments = {file(QStringLiteral("Gutachten GA000042.pdf"), "%PDF"),
                           file(QStringLiteral("Anlage Müller.jpg"), QByteArray("\xff\xd8\xff\x00", 4))};
    // The fixed time with an offset of one hour gives the Date header below, 09 Mar 2026 10:15:00
    // +0100.
    const QByteArray mime = BuildMimeMessage(message, QDateTime(QDate(2026, 3, 9), QTime(10, 15), QTimeZone(3600)));

    // The non-ASCII domain in Cc goes out in its ASCII punycode form, and the Cc list is folded
    // after the comma.
    EXPECT_TRUE(mime.startsWith("From: gutachten@sv-berger.example\r\nTo: kunde@example.org\r\n"
                                "Cc: buero@sv-berger.example,\r\n info@xn--autohaus-mller-psb.de\r\n"
                                "Subject: Gutachten\r\nDate: Mon, 09 Mar 2026 10:15:00 +0100\r\n"))
        << mime.left(300).toStdString();
    // Neither Sender nor Bcc may appear; the message sets no Bcc and no separate sender.
    EXPECT_FALSE(mime.contains("\r\nSender:"));
    EXPECT_FALSE(mime.contains("\r\nBcc:"));
    EXPECT_TRUE(mime.contains("\r\nMIME-Version: 1.0\r\n"));
    // The body's LF line breaks become CRLF before base64 encoding.
    EXPECT_TRUE(mime.contains("\r\n" + QByteArray("Zeile 1\r\nZeile 2").toBase64() + "\r\n"));
    EXPECT_TRUE(mime.contains("Content-Type: application/pdf; name=\"Gutachten GA000042.pdf\"\r\n"));
    EXPECT_TRUE(mime.contains("Content-Disposition: attachment; filename=\"Gutachten GA000042.pdf\"\r\n\r\n"
                              + QByteArray("%PDF").toBase64() + "\r\n"));
    // A non-ASCII file name goes out as percent-encoded UTF-8 in filename*, not as a quoted
    // filename.
    EXPECT_TRUE(mime.contains("Content-Disposition: attachment; filename*=UTF-8''Anlage%20M%C3%BCller.jpg\r\n"));
    // Every line is short, and none is a lone LF.
    const QList<QByteArray> lines = mime.split('\n');
    // The message ends in CRLF, so the last piece of the split is empty. Every other line must end
    // in CR and stay within 998 characters.
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 998);
        EXPECT_TRUE(lines[i].endsWith('\r')) << lines[i].toStdString();
    }
}

// Base64 in lines of 76 characters, as MIME carries a part.
QByteArray base64Lines(const QByteArray& data)
{
    QByteArray out;
    const QByteArray encoded = data.toBase64();
    // Each line holds at most 76 base64 characters plus CRLF, as the part bodies are matched
    // below.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// A text attachment names the charset its bytes are in; the Sender.txt the
// program installs is UTF-8, an office's own from Windows may be Windows-1252.
TEST_F(MimeMessageTest, ATextAttachmentNamesItsCharset)
{
    QFile installed(QStringLiteral(ZAV_INSTALLED_SENDER_TXT));
    // The shipped Sender.txt must be readable here, since its first case expects it to come out as
    // UTF-8.
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const struct {
        const char* what;
        QString name;
        QByteArray content;
        QByteArray type;
    } cases[] = {
        {"installed", "Sender.txt", installed.readAll(), "text/plain; charset=UTF-8; name=\"Sender.txt\""},
        {"UTF-8", "Sender.txt", "Kfz-Sachverst\xc3\xa4ndigenb\xc3\xbcro", "text/plain; charset=UTF-8; name=\"Sender.txt\""},
        {"ASCII", "Hinweis.TXT", "Absenderangaben", "text/plain; charset=UTF-8; name=\"Hinweis.TXT\""},
        {"Windows-1252", "Sender.txt", "Kfz-Sachverst\xe4ndigenb\xfcro\r\n",
         "text/plain; charset=windows-1252; name=\"Sender.txt\""},
        {"UTF-8 cut off", "Sender.txt", "Sachverst\xc3", "text/plain; charset=windows-1252; name=\"Sender.txt\""},
        {"UTF-16 with its mark", "Sender.txt", QByteArray("\xff\xfeS\0v\0", 6),
         "text/plain; charset=UTF-16; name=\"Sender.txt\""},
        {"not text", "Gutachten.pdf", "%PDF", "application/pdf; name=\"Gutachten.pdf\""},
    };
    // Valid UTF-8, pure ASCII included, gives charset UTF-8. Bytes that are not valid UTF-8, even
    // a UTF-8 sequence cut off at the end, give windows-1252. A UTF-16 byte order mark gives
    // UTF-16. A .pdf keeps its own type and no charset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        MailMessage message;
        message.from = QStringLiteral("a@b.de");
        message.to = {QStringLiteral("c@d.de")};
        message.attachments = {path};
        const QByteArray mime = BuildMimeMessage(message, QDateTime::currentDateTime());
        // The whole part is matched in one piece, headers in order and body in 76-character base64
        // lines. The bytes must therefore go out unchanged, whatever charset is named.
        EXPECT_TRUE(mime.contains("\r\nContent-Type: " + c.type + "\r\nContent-Transfer-Encoding: base64\r\n"
                                  "Content-Disposition: attachment; filename=\"" + c.name.toLatin1() + "\"\r\n\r\n"
                                  + base64Lines(c.content)))
            << mime.toStdString();
    }
}

TEST_F(MimeMessageTest, UnreadableAttachmentIsNamed)
{
    MailMessage message;
    message.from = QStringLiteral("a@b.de");
    message.to = {QStringLiteral("c@d.de")};
    message.attachments = {dir.filePath(QStringLiteral("fehlt.pdf"))};
    try {
        BuildMimeMessage(message, QDateTime::currentDateTime());
        FAIL() << "no error";
    } catch (const MimeError& e) {
        // The message starts with the full path of the file that could not be read.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datei ") + dir.filePath(QStringLiteral("fehlt.pdf"))
                                           + QStringLiteral(" für den Anhang kann nicht gelesen werden")));
    }
}

// These are refused before any connection is tried.
TEST(CurlTransportTest, BadHostOrAddressIsRefusedBeforeConnecting)
{
    CurlSmtpTransport transport;
    // The host name carries CR and LF followed by an SMTP command.
    SmtpAccount account{QStringLiteral("smtp.example.org\r\nRSET"), 587, TlsMode::StartTls, "u", "p"};
    MailMessage message{QStringLiteral("a@b.de"), {QStringLiteral("c@d.de")}, {}, "s", "b", {}};
    try {
        transport.send(account, message, {});
        FAIL() << "no error";
    } catch (const SmtpError& e) {
        EXPECT_EQ(e.kind(), SmtpError::Kind::Connect);
        // The CR and LF appear as question marks in the message, so the control characters never
        // reach the text the user reads.
        EXPECT_EQ(e.message(), "Der Mailserver \"smtp.example.org??RSET\" mit Port 587 ist keine gültige Angabe.");
    }
    account.host = QStringLiteral("smtp.example.org");
    // This recipient would add a second RCPT TO line. It is refused as Refused, not as a Connect
    // error, after the host itself passed the check.
    message.to = {QStringLiteral("c@d.de>\r\nRCPT TO:<e@f.de")};
    try {
        transport.send(account, message, {});
        FAIL() << "no error";
    } catch (const SmtpError& e) {
        EXPECT_EQ(e.kind(), SmtpError::Kind::Refused);
    }
}

TEST(CurlTransportTest, PortGivesTlsMode)
{
    // Port 465 gives TLS from the start; 587 and 25 give STARTTLS.
    EXPECT_EQ(TlsModeForPort(465), TlsMode::Implicit);
    EXPECT_EQ(TlsModeForPort(587), TlsMode::StartTls);
    EXPECT_EQ(TlsModeForPort(25), TlsMode::StartTls);
}

}  // namespace
