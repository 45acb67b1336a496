#pragma once

// The .docx file as an Office Open XML package: its parts (ZIP entries),
// their content types and relationships. XML parts are parsed on first use
// and written back as they stand; parts never parsed are written back byte
// for byte. Pictures are stored as they come, without re-encoding.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <vector>

namespace zav::docx {

// Namespace URIs of the parts this layer edits, by the prefixes Word writes.
namespace ns {
inline constexpr const char* w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr const char* a = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* pic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr const char* relsImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
inline constexpr const char* relsHeader = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
inline constexpr const char* relsFooter = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
}  // namespace ns

class Package {
public:
    // Reads the whole package into memory; the file is not kept open and never
    // written. Throws DocxError for a missing, empty, legacy .doc, damaged,
    // Strict Open XML or non-Word file, each with its own message naming `path`.
    static std::unique_ptr<Package> read(const QString& path);

    QString path() const { return m_path; }
    // The main document part, e.g. "word/document.xml" (no leading slash).
    QString mainPart() const { return m_mainPart; }
    // The content type of a part: its override, else its extension's default.
    QString contentType(const QString& part);

    // Makes a template (.dotx, .dotm) or macro-enabled document (.docm) a
    // plain document (.docx): the main part takes the document's content
    // type, and the macro project with the parts that hang on it (macro data,
    // signatures, key bindings, toolbars) leaves the package with its
    // relationships and content types. Word opens a .docx only with that
    // content type and without macros.
    void makePlainDocument();

    bool has(const QString& part) const;
    // The part's XML, parsed on first use (Word's namespace prefixes made
    // standard). Throws DocxError when the part is missing or no well-formed XML.
    pugi::xml_document& xml(const QString& part);
    // Creates (or replaces) an XML part from text, with its content type.
    pugi::xml_document& createXml(const QString& part, const QByteArray& text, const QString& contentType);
    // Adds a binary part (a picture); the bytes are shared, not copied.
    void addBinary(const QString& part, const QByteArray& bytes, const QString& contentType);
    // A part name not used yet: `stem` + number + `suffix`, e.g. word/media/image7.jpeg.
    QString freePartName(const QString& stem, const QString& suffix) const;
    // All part names in package order.
    QStringList partNames() const;

    // Relationships of `part` (its "_rels/<name>.rels" part, created when missing).
    struct Relationship {
        QString id, type, target;  // target resolved to a part name unless external
        bool external = false;
    };
    std::vector<Relationship> relationships(const QString& part);
    QString addRelationship(const QString& part, const QString& type, const QString& targetPart);
    // Removes the relationships of `part` whose id is in `ids`.
    void removeRelationships(const QString& part, const QStringList& ids);

    // Removes pictures under word/media/ that no relationship points to any more.
    void dropUnreferencedMedia();

    // Writes the package to `path` through a temporary file of the program's
    // own (platform/base/ownfiles.h) in the same folder that is then renamed
    // onto it, so a failure or a kill leaves the old file intact; leftovers
    // of killed writers in the folder are removed first. Without `replace` an
    // existing file at `path` is never replaced (DocxError "… existiert
    // bereits."). Parts go in Word's order: [Content_Types].xml, _rels/.rels,
    // the main document, the rest of word/, then the others. Throws DocxError
    // naming `path`.
    void write(const QString& path, bool replace = true);

private:
    Package() = default;
    struct Entry {
        QString name;
        QByteArray bytes;                          // as read, or a picture as added
        std::unique_ptr<pugi::xml_document> xml;  // parsed: written from here
        bool store = false;                        // written without compression
    };
    Entry* find(const QString& part);
    const Entry* find(const QString& part) const;
    Entry& addEntry(const QString& part);
    void removePart(const QString& part);
    void setContentType(const QString& part, const QString& contentType);
    void ensureDefaultType(const QString& extension, const QString& contentType);
    QString relsPartOf(const QString& part) const;
    std::vector<Entry*> wordOrder() const;

    QString m_path;
    QString m_mainPart;
    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QString, Entry*> m_byName;  // case-folded part name
};

// The part name that `target` of a relationship in `sourcePart` points to.
QString resolvePartName(const QString& sourcePart, const QString& target);
// `part` as a target relative to the folder of `sourcePart`.
QString relativeTarget(const QString& sourcePart, const QString& part);

}  // namespace zav::docx
