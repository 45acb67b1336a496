#pragma once

// The bytes of a calculation export (SZF file, print text) as the readers scan
// them. The DAT program writes Windows-1252 text with CRLF or LF line breaks;
// a file with a byte order mark is read as the Unicode form the mark names,
// one without a mark byte by byte (core::FromUnmarkedText: the UTF-8 of
// letters German text uses as UTF-8, every other byte as Windows-1252), as the
// bank files are.
//
// Every marker and key the readers look for is ASCII, and in Windows-1252 as
// in UTF-8 an ASCII byte always stands for that character, so the readers
// search the bytes and decode only the pieces they return.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace zav::calcimport {

class ExportBytes {
public:
    // `contents` without its byte order mark and cut at a Ctrl-Z, as a text
    // file of the Windows runtime ends there; UTF-16 and UTF-32 become UTF-8.
    explicit ExportBytes(const QByteArray& contents);

    std::string_view bytes() const { return {m_bytes.constData(), static_cast<size_t>(m_bytes.size())}; }
    // A piece of bytes() as text.
    QString decode(std::string_view piece) const;
    // What a file written from pieces of bytes() starts with so that it reads
    // back the same: the UTF-8 byte order mark for an export that had a mark.
    QByteArray fileStart() const;
    // A file's contents made of `piece` (bytes in this export's encoding) that
    // read back as the same text: the piece after fileStart(), or, when an
    // unmarked piece on its own would read otherwise (bytes that look like a
    // byte order mark, Windows-1252 bytes that are valid UTF-8), the piece in
    // UTF-8 with its mark.
    QByteArray fileContents(std::string_view piece) const;

    // The lines of bytes() are split at line feeds, with a carriage return
    // before a line feed dropped; a last line break gives one more, empty,
    // line. Lines that contain "//" anywhere are dropped: the readers walk
    // the kept lines only.
    struct Line {
        size_t begin = std::string_view::npos;  // npos: no such line
        size_t end = 0;                         // behind the text, before "\r\n" or "\n"
        size_t next = std::string_view::npos;   // where the following line starts; npos after the last
        bool exists() const { return begin != std::string_view::npos; }
    };
    std::string_view text(const Line& line) const { return bytes().substr(line.begin, line.end - line.begin); }
    // The first kept line that starts at or after `start`, which must be the
    // start of a line (npos gives no line).
    Line keptLineFrom(size_t start) const;
    // The kept line after `line`.
    Line keptLineAfter(const Line& line) const { return keptLineFrom(line.next); }
    // The first kept line that starts at or after the line start `start` and
    // contains `part`.
    Line keptLineContaining(std::string_view part, size_t start) const;

private:
    QByteArray m_bytes;
    bool m_marked = false;  // the file began with a byte order mark
};

// The whole export as text with "\n" line breaks (CRLF and LF alike).
QString DecodeExportText(const QByteArray& contents);

// The first position at or after `from` where `part` starts in `text`; npos
// when there is none. memmem, which skips through text far faster than a
// search for the first character in key-dense export lines.
size_t Find(std::string_view text, std::string_view part, size_t from = 0);
inline bool Contains(std::string_view text, std::string_view part) { return Find(text, part) != text.npos; }

// The text after the first double quote of `line` up to (not including) its
// last one; to the end when the line has a single quote; empty without any.
std::string_view BetweenQuotes(std::string_view line);

}  // namespace zav::calcimport
