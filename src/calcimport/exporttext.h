#pragma once

// The bytes of a calculation export (SZF file, print text) as the readers scan
// them. The DAT program writes Windows-1252 text with CRLF or LF line breaks;
// a file with a byte order mark is read as the Unicode form the mark names.
//
// Every marker and key the readers look for is ASCII, and in Windows-1252 as
// in UTF-8 an ASCII byte always stands for that character, so the readers
// search the bytes and decode only the pieces they return.

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

namespace zav::calcimport {

class ExportBytes {
public:
    // `contents` without its byte order mark and cut at a Ctrl-Z, as a text
    // file of the Windows runtime ends there; UTF-16 and UTF-32 become UTF-8.
    explicit ExportBytes(const QByteArray& contents);

    std::string_view bytes() const { return {m_bytes.constData(), static_cast<size_t>(m_bytes.size())}; }
    bool isUnicode() const { return m_utf8; }
    // A piece of bytes() as text.
    QString decode(std::string_view piece) const;
    // What a file written from pieces of bytes() starts with so that it reads
    // back the same: the UTF-8 byte order mark for a Unicode export.
    QByteArray fileStart() const;

    // The lines of bytes(), split at line feeds with a carriage return before
    // a line feed dropped, leaving out every line that contains "//". A last
    // line break gives one more, empty, line. The views point into bytes().
    std::vector<std::string_view> linesWithoutComments() const;

private:
    QByteArray m_bytes;
    bool m_utf8 = false;
};

// The whole export as text with "\n" line breaks (CRLF and LF alike).
QString DecodeExportText(const QByteArray& contents);

// True when `text` contains `part` (byte compare).
inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

// The text after the first double quote of `line` up to (not including) its
// last one; to the end when the line has a single quote; empty without any.
std::string_view BetweenQuotes(std::string_view line);

}  // namespace zav::calcimport
