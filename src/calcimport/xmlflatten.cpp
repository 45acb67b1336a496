/*
 * Turns an XML export's bytes into a flat list of name/value rows. toUtf8 first brings the bytes
 * to UTF-8, pugixml parses that buffer in place, and an iterative walk in document order gives
 * each element a numbered path from PathNames and collects rows whose names and values are views
 * into the parsed buffer. Only at the end are these views copied into QStrings, so the buffer, the
 * document and the PathNames must all live until then. Any failure returns a result that holds
 * only a German error message.
 */
#include "calcimport/xmlflatten.h"

#include "core/texthelpers.h"

#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zav::calcimport {

namespace {

using namespace std::string_view_literals;

bool startsWith(const QByteArray& bytes, std::string_view mark)
{
    // The string_view keeps its full length, so marks with embedded NUL bytes such as
    // "\xFF\xFE\0\0"sv compare all four bytes, where a C string would stop at the first NUL.
    return bytes.size() >= qsizetype(mark.size()) && std::memcmp(bytes.constData(), mark.data(), mark.size()) == 0;
}

// The encoding named in the XML declaration, in lower case; empty without one.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    // Without a closing "?>" the declaration is taken as empty, so no encoding is found.
    const qsizetype close = bytes.indexOf("?>");
    const QByteArray declaration = bytes.left(close < 0 ? 0 : close);
    qsizetype p = declaration.indexOf("encoding");
    if (p < 0)
        return {};
    // Skips the eight letters of "encoding"; blanks, '=' and a quote must follow before the name
    // itself.
    p += 8;
    auto skipBlanks = [&] {
        // strchr also matches the string's terminating NUL, so the second test keeps a NUL byte
        // from counting as a blank.
        while (p < declaration.size() && std::strchr(" \t\r\n", declaration.at(p)) && declaration.at(p) != '\0')
            ++p;
    };
    skipBlanks();
    if (p >= declaration.size() || declaration.at(p) != '=')
        return {};
    ++p;
    skipBlanks();
    if (p >= declaration.size() || (declaration.at(p) != '"' && declaration.at(p) != '\''))
        return {};
    // The name ends at the next quote of the same kind, so encoding='x' and encoding="x" both give
    // x.
    const qsizetype end = declaration.indexOf(declaration.at(p), p + 1);
    if (end < 0)
        return {};
    return declaration.mid(p + 1, end - p - 1).toLower();
}

// Byte for byte through a table made from the shared codec, as a 5 MB export
// is too large to go through a QString first.
QByteArray windows1252ToUtf8(const QByteArray& bytes)
{
    // Built once on first use: entry b holds the UTF-8 bytes of byte 0x80 + b, so byte 0xE4 is
    // looked up at index 0x64.
    static const std::array<QByteArray, 128> high = [] {
        std::array<QByteArray, 128> table;
        for (int b = 0; b < 128; ++b)
            table[size_t(b)] = core::FromWindows1252(QByteArray(1, char(0x80 + b))).toUtf8();
        return table;
    }();
    QByteArray out;
    // An eighth extra room for multi-byte characters; append grows the buffer further when a file
    // needs more.
    out.reserve(bytes.size() + bytes.size() / 8);
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* ascii = p;
        // ASCII runs are copied with a single append, as their bytes are the same in UTF-8.
        while (p < end && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out.append(ascii, p - ascii);
        if (p < end)
            out.append(high[static_cast<unsigned char>(*p++) - 0x80]);
    }
    return out;
}

QByteArray decodedToUtf8(QStringDecoder&& decoder, QByteArrayView bytes) { return QString(decoder.decode(bytes)).toUtf8(); }

// The document as UTF-8; false with `encoding` set when its encoding is unknown.
bool toUtf8(const QByteArray& contents, QByteArray& utf8, QByteArray& encoding)
{
    using E = QStringConverter::Encoding;
    // Decodes everything after a byte order mark of markSize bytes; a mark-less UTF-16 file is
    // recognised by its leading "<?" and decoded from byte 0.
    const auto unicode = [&](E e, qsizetype markSize) {
        utf8 = decodedToUtf8(QStringDecoder(e, QStringConverter::Flag::Stateless),
                             QByteArrayView(contents).sliced(markSize));
        return true;
    };
    // A UTF-8 mark is only dropped; the rest is taken as UTF-8 whatever the declaration says.
    if (startsWith(contents, "\xEF\xBB\xBF"sv)) {
        utf8 = contents.sliced(3);
        return true;
    }
    // UTF-32LE is tested before UTF-16LE because its mark begins with the same two bytes.
    if (startsWith(contents, "\xFF\xFE\0\0"sv))
        return unicode(E::Utf32LE, 4);
    if (startsWith(contents, "\0\0\xFE\xFF"sv))
        return unicode(E::Utf32BE, 4);
    if (startsWith(contents, "\xFF\xFE"sv))
        return unicode(E::Utf16LE, 2);
    if (startsWith(contents, "\xFE\xFF"sv))
        return unicode(E::Utf16BE, 2);
    if (startsWith(contents, "<\0?\0"sv))
        return unicode(E::Utf16LE, 0);
    if (startsWith(contents, "\0<\0?"sv))
        return unicode(E::Utf16BE, 0);

    // Only files without a byte order mark get here; `encoding` is set even when the read fails,
    // so the caller can name it in its message.
    encoding = declaredEncoding(contents);
    static const QByteArrayList utf8Names{"", "utf-8", "utf8", "us-ascii", "ascii"};
    // Windows programs write Windows-1252 under the Latin-1 name; the two
    // differ only in characters Latin-1 keeps for control codes.
    static const QByteArrayList windowsNames{"iso-8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
                                             "windows-1252", "cp1252"};
    // A file without a declaration gives an empty name, which is in this list, so it passes
    // through unchanged.
    if (utf8Names.contains(encoding)) {
        utf8 = contents;
        return true;
    }
    if (windowsNames.contains(encoding)) {
        utf8 = windows1252ToUtf8(contents);
        return true;
    }
    // Any other name is looked up by Qt; a name Qt does not know leaves the decoder invalid and
    // makes the whole read fail.
    QStringDecoder decoder(encoding.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    utf8 = decodedToUtf8(std::move(decoder), contents);
    return true;
}

// Turns pugixml's parse status into the German phrase for the message; statuses not listed here
// become "nicht lesbar".
QString describe(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory:
        return QStringLiteral("nicht genügend Arbeitsspeicher");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("unbekanntes Tag");
    case pugi::status_bad_pi:
        return QStringLiteral("fehlerhafte Verarbeitungsanweisung");
    case pugi::status_bad_comment:
        return QStringLiteral("fehlerhafter Kommentar");
    case pugi::status_bad_cdata:
        return QStringLiteral("fehlerhafter CDATA-Abschnitt");
    case pugi::status_bad_doctype:
        return QStringLiteral("fehlerhafte Dokumenttyp-Angabe");
    case pugi::status_bad_pcdata:
        return QStringLiteral("fehlerhafter Text");
    case pugi::status_bad_start_element:
        return QStringLiteral("fehlerhaftes Start-Tag");
    case pugi::status_bad_attribute:
        return QStringLiteral("fehlerhaftes Attribut");
    case pugi::status_bad_end_element:
        return QStringLiteral("fehlerhaftes End-Tag");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("End-Tag passt nicht zum Start-Tag");
    case pugi::status_no_document_element:
        return QStringLiteral("kein Wurzelelement");
    default:
        return QStringLiteral("nicht lesbar");
    }
}

QString parseError(const QString& fileName, const QByteArray& utf8, ptrdiff_t offset, const QString& what)
{
    const qsizetype at = std::clamp<qsizetype>(offset, 0, utf8.size());
    const qsizetype line = 1 + std::count(utf8.constBegin(), utf8.constBegin() + at, '\n');
    return QStringLiteral("Die XML-Datei '%1' ist fehlerhaft: %2 in Zeile %3.").arg(fileName, what).arg(line);
}

// The distinct element paths of a document, each with its row name made
// once: a DAT3 export repeats the same few hundred paths thousands of times.
class PathNames {
public:
    static constexpr int kTop = -1;  // the parent of the document element

    // The path of element `name` below the path `parent`.
    int child(int parent, std::string_view name)
    {
        // try_emplace keeps the existing id for a repeated (parent, name) pair; a new id equals
        // the current size, so ids are indices into m_paths in first-seen order.
        const auto [it, added] = m_ids.try_emplace(Key{parent, name}, int(m_paths.size()));
        if (added) {
            QString path = (parent == kTop ? QString() : m_paths[size_t(parent)].path) + u'-'
                           + QString::fromUtf8(name.data(), qsizetype(name.size()));
            // The row name repeats the element's name once more: root a gives path "-a" and row
            // name "-a-a", its child b gives "-a-b" and "-a-b-b".
            QString rowName = path + u'-' + QString::fromUtf8(name.data(), qsizetype(name.size()));
            m_paths.push_back({parent, std::move(path), std::move(rowName)});
        }
        return it->second;
    }
    int parent(int path) const { return m_paths[size_t(path)].parent; }
    const QString& rowName(int path) const { return m_paths[size_t(path)].rowName; }

private:
    // Keys view names inside the parsed document, so a PathNames must not outlive the document it
    // was filled from.
    struct Key {
        int parent;
        std::string_view name;  // in the parsed document
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        // The XOR with the parent id makes the same name under different parents hash differently;
        // equality still compares both parts.
        size_t operator()(const Key& k) const { return std::hash<std::string_view>()(k.name) ^ size_t(k.parent); }
    };
    struct Path {
        int parent;
        QString path;
        QString rowName;
    };
    std::unordered_map<Key, int, KeyHash> m_ids;
    std::vector<Path> m_paths;
};

// A row while walking.
struct Row {
    int path = PathNames::kTop;  // kTop: no name
    // Points into the parsed buffer; empty until a text fills it.
    std::string_view value;
};

}  // namespace

QString DecodeXmlText(const QByteArray& contents)
{
    QByteArray utf8;
    QByteArray encoding;
    // The encoding name is discarded; an unknown encoding gives an empty string.
    return toUtf8(contents, utf8, encoding) ? QString::fromUtf8(utf8) : QString();
}

XmlFlattening FlattenXmlForImpDatFelder(const QByteArray& contents, const QString& fileName)
{
    XmlFlattening result;
    QByteArray utf8;
    QByteArray encoding;
    if (!toUtf8(contents, utf8, encoding)) {
        result.error = QStringLiteral("Die XML-Datei '%1' hat eine unbekannte Zeichenkodierung '%2'.")
                           .arg(fileName, QString::fromLatin1(encoding));
        return result;
    }

    // Parsed in place, so the error path converts once more to count lines.
    // The document type is parsed only to be seen and refused: its entities
    // would otherwise come through as literal "&name;" texts.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        utf8.data(), size_t(utf8.size()), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    const auto error = [&](ptrdiff_t offset, const QString& what) {
        toUtf8(contents, utf8, encoding);
        result.error = parseError(fileName, utf8, offset, what);
        return result;
    };
    if (!parsed)
        return error(parsed.offset, describe(parsed.status));
    // Every top-level node is checked, so a DOCTYPE is refused wherever pugixml placed it among
    // them.
    for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            return error(n.offset_debug(), QStringLiteral("eine Dokumenttyp-Angabe (DOCTYPE), die nicht gelesen wird"));
    }
    const pugi::xml_node root = document.document_element();
    // Only elements after the root are refused; other nodes after it pass.
    for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            return error(n.offset_debug(), QStringLiteral("ein zweites Wurzelelement"));
    }

    std::vector<Row> rows;
    constexpr size_t kNoRow = size_t(-1);
    // The index of the row still waiting for its text, or kNoRow; an index and not a reference,
    // because emplace_back may move the vector.
    size_t open = kNoRow;
    // An element without text leaves its row open, so the next element renames that row: in
    // <a><b/><c>x</c></a> the single row gets c's name and the value x.
    const auto openRow = [&]() -> Row& {
        if (open == kNoRow) {
            rows.emplace_back();
            open = rows.size() - 1;
        }
        return rows[open];
    };

    PathNames paths;
    int path = PathNames::kTop;
    // depth counts each descent, even into text, and each climb undoes one; only an element child
    // reaching kMaxXmlDepth is refused, so text at that level is still read.
    int depth = 0;  // of `node` below the document element
    pugi::xml_node node = root;
    // Iterative, so that deep nesting cannot exhaust the stack; and no deeper
    // than an export goes, since every level makes a longer name.
    for (bool more = true; more;) {
        if (node.type() == pugi::node_element) {
            // At this point path is the path of node's parent, so this yields node's own path,
            // which then stays current while its children are walked.
            path = paths.child(path, node.name());
            openRow().path = path;
            if (const pugi::xml_node child = node.first_child()) {
                if (++depth >= kMaxXmlDepth && child.type() == pugi::node_element)
                    return error(child.offset_debug(),
                                 QStringLiteral("mehr als %1 verschachtelte Ebenen").arg(kMaxXmlDepth));
                node = child;
                continue;
            }
            // A childless element hands back its parent's path, keeping path that of the next
            // node's parent.
            path = paths.parent(path);
        } else if (node.type() == pugi::node_pcdata) {
            // Under parse_default pugixml makes no node for whitespace-only text, so such text
            // neither fills nor closes a row.
            openRow().value = node.value();
            open = kNoRow;
        }
        // Next in document order: a sibling, or the sibling of an ancestor.
        more = false;
        while (node != root) {
            if (const pugi::xml_node sibling = node.next_sibling()) {
                node = sibling;
                more = true;
                break;
            }
            // Climbing to the parent leaves that level, so path and depth are undone once;
            // reaching the root ends the walk.
            node = node.parent();
            path = paths.parent(path);
            --depth;
        }
    }

    result.rows.reserve(qsizetype(rows.size()));
    for (const Row& row : rows) {
        // Names and values are copied out only here, while the document and PathNames still hold
        // the bytes the views point to.
        result.rows.append({row.path == PathNames::kTop ? QString() : paths.rowName(row.path),
                            QString::fromUtf8(row.value.data(), qsizetype(row.value.size()))});
    }
    return result;
}

}  // namespace zav::calcimport
