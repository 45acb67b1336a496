#include "calcimport/exporttext.h"

#include "core/texthelpers.h"


#include <cstring>

namespace zav::calcimport {

ExportBytes::ExportBytes(const QByteArray& contents)
{
    m_bytes = core::Utf8AfterByteOrderMark(contents, m_marked);
    const qsizetype end = m_bytes.indexOf('\x1a');
    if (end >= 0)
        m_bytes.truncate(end);
}

QString ExportBytes::decode(std::string_view piece) const
{
    const QByteArrayView bytes(piece.data(), qsizetype(piece.size()));
    // Byte by byte without a mark, so a piece reads as it does inside the whole file.
    return m_marked ? core::FromUtf8OrWindows1252(bytes) : core::FromUnmarkedText(bytes);
}

QByteArray ExportBytes::fileStart() const { return m_marked ? QByteArray("\xEF\xBB\xBF") : QByteArray(); }

QByteArray ExportBytes::fileContents(std::string_view piece) const
{
    const QByteArray bytes(piece.data(), qsizetype(piece.size()));
    if (m_marked)
        return fileStart() + bytes;
    // Without a mark the piece is read by its own bytes, which may tell another encoding than the whole file's.
    const ExportBytes again(bytes);
    if (again.bytes() != piece || again.decode(again.bytes()) != decode(piece))
        return "\xEF\xBB\xBF" + decode(piece).toUtf8();
    return bytes;
}

namespace {

// The line that starts at `start`, kept or not.
ExportBytes::Line lineAt(std::string_view bytes, size_t start)
{
    ExportBytes::Line line;
    line.begin = start;
    const size_t feed = bytes.find('\n', start);
    if (feed == bytes.npos) {
        line.end = bytes.size();
    } else {
        line.end = feed > start && bytes[feed - 1] == '\r' ? feed - 1 : feed;
        line.next = feed + 1;
    }
    return line;
}

bool isComment(std::string_view bytes, const ExportBytes::Line& line)
{
    const char* const end = bytes.data() + line.end;
    for (const char* p = bytes.data() + line.begin; p < end;) {
        const auto* slash = static_cast<const char*>(std::memchr(p, '/', size_t(end - p)));
        if (!slash || slash + 1 == end)
            return false;
        if (slash[1] == '/')
            return true;
        p = slash + 1;
    }
    return false;
}

}  // namespace

ExportBytes::Line ExportBytes::keptLineFrom(size_t start) const
{
    const std::string_view all = bytes();
    while (start != std::string_view::npos && start <= all.size()) {
        const Line line = lineAt(all, start);
        if (!isComment(all, line))
            return line;
        start = line.next;
    }
    return {};
}

ExportBytes::Line ExportBytes::keptLineContaining(std::string_view part, size_t start) const
{
    const std::string_view all = bytes();
    while (start != std::string_view::npos && start <= all.size()) {
        const size_t hit = Find(all, part, start);
        if (hit == all.npos)
            return {};
        const size_t feed = hit == start ? all.npos : all.rfind('\n', hit - 1);
        const Line line = lineAt(all, feed == all.npos || feed < start ? start : feed + 1);
        if (!isComment(all, line))
            return line;
        start = line.next;
    }
    return {};
}

QString DecodeExportText(const QByteArray& contents)
{
    const ExportBytes source(contents);
    QString text = source.decode(source.bytes());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

size_t Find(std::string_view text, std::string_view part, size_t from)
{
    if (from > text.size())
        return text.npos;
    if (part.empty())
        return from;
    const void* hit = memmem(text.data() + from, text.size() - from, part.data(), part.size());
    return hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.npos;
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
