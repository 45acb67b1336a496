#include "calcimport/exporttext.h"

#include "app/texthelpers.h"

#include <QStringDecoder>

#include <cstring>

namespace zav::calcimport {

namespace {

bool startsWith(const QByteArray& bytes, std::string_view mark)
{
    return bytes.size() >= qsizetype(mark.size()) && std::memcmp(bytes.constData(), mark.data(), mark.size()) == 0;
}

QByteArray unicodeToUtf8(const QByteArray& bytes, qsizetype markSize, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(markSize));
    return text.toUtf8();
}

}  // namespace

ExportBytes::ExportBytes(const QByteArray& contents)
{
    using namespace std::string_view_literals;
    if (startsWith(contents, "\xEF\xBB\xBF"sv)) {
        m_bytes = contents.sliced(3);
        m_utf8 = true;
    } else if (startsWith(contents, "\xFF\xFE\0\0"sv)) {
        m_bytes = unicodeToUtf8(contents, 4, QStringConverter::Utf32LE);
        m_utf8 = true;
    } else if (startsWith(contents, "\0\0\xFE\xFF"sv)) {
        m_bytes = unicodeToUtf8(contents, 4, QStringConverter::Utf32BE);
        m_utf8 = true;
    } else if (startsWith(contents, "\xFF\xFE"sv)) {
        m_bytes = unicodeToUtf8(contents, 2, QStringConverter::Utf16LE);
        m_utf8 = true;
    } else if (startsWith(contents, "\xFE\xFF"sv)) {
        m_bytes = unicodeToUtf8(contents, 2, QStringConverter::Utf16BE);
        m_utf8 = true;
    } else {
        m_bytes = contents;
    }
    const qsizetype end = m_bytes.indexOf('\x1a');
    if (end >= 0)
        m_bytes.truncate(end);
}

QString ExportBytes::decode(std::string_view piece) const
{
    if (m_utf8)
        return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
    return app::FromWindows1252(QByteArray(piece.data(), qsizetype(piece.size())));
}

QByteArray ExportBytes::fileStart() const { return m_utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray(); }

std::vector<std::string_view> ExportBytes::linesWithoutComments() const
{
    std::vector<std::string_view> lines;
    const char* p = m_bytes.constData();
    const char* const end = p + m_bytes.size();
    for (;;) {
        const auto* feed = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = feed ? feed : end;
        if (feed && lineEnd > p && lineEnd[-1] == '\r')
            --lineEnd;
        const std::string_view line(p, size_t(lineEnd - p));
        if (!Contains(line, "//"))
            lines.push_back(line);
        if (!feed)
            break;
        p = feed + 1;
    }
    return lines;
}

QString DecodeExportText(const QByteArray& contents)
{
    const ExportBytes source(contents);
    QString text = source.decode(source.bytes());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string_view BetweenQuotes(std::string_view line)
{
    const size_t first = line.find('"');
    if (first == line.npos)
        return {};
    const size_t last = line.rfind('"');
    if (last == first)
        return line.substr(first + 1);
    return line.substr(first + 1, last - first - 1);
}

}  // namespace zav::calcimport
