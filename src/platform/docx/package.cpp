/*
 * Reads a .docx archive into memory as named parts, lets the rest of the layer edit them, and
 * writes them back as a new archive. Package::read loads every zip entry's bytes into an Entry,
 * indexed case-insensitively through m_byName. It finds the main document through the package
 * relationships and refuses encrypted, old-format, Strict and malformed files with a DocxError
 * carrying a German message. A part is parsed only on its first xml() call, where its namespace
 * prefixes are normalized and its bytes dropped, so from then on the parsed tree is the part's
 * only content. Relationships and content types are read and edited as ordinary XML parts, and
 * write serializes the parsed parts, copies the raw bytes of the others and renames the finished
 * archive over its target.
 */
#include "package.h"

#include "docxerror.h"

#include "platform/base/ownfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace zav::docx {

namespace {

// The part that maps part names and extensions to content types; read refuses a package without
// it, and contentType, setContentType, ensureDefaultType, removePart and makePlainDocument all
// edit the Override and Default children of its root.
constexpr const char* kContentTypes = "[Content_Types].xml";
// Written as the default namespace of each relationship part that addRelationship creates.
constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// The transitional and strict relationship types that read accepts for the package's link to its
// main document.
constexpr const char* kOfficeDocument = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kOfficeDocumentStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
// The type makePlainDocument gives the main part, replacing whatever type it had before.
constexpr const char* kDocumentMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// Relationships to the parts of a macro-enabled file: the VBA project, its
// data and signatures, key bindings and toolbars (Office's macro format).
bool isMacroRelationship(const QString& type)
{
    // Only types under this schema root count; the kind is the last path segment, so
    // ".../vbaProject" gives "vbaProject", and every "vbaProjectSignature..." variant matches by
    // prefix.
    if (!type.startsWith(QLatin1String("http://schemas.microsoft.com/office/")))
        return false;
    const QString kind = type.mid(type.lastIndexOf(u'/') + 1);
    return kind == u"vbaProject" || kind == u"wordVbaData" || kind == u"keyMapCustomizations"
           || kind == u"attachedToolbars" || kind.startsWith(QLatin1String("vbaProjectSignature"));
}

// Content types of the same macro parts; makePlainDocument drops every Default or Override
// carrying one of them, whichever part or extension it names.
bool isMacroContentType(const QString& type)
{
    return type.startsWith(QLatin1String("application/vnd.ms-office.vbaProject"))
           || type == u"application/vnd.ms-word.vbaData+xml" || type == u"application/vnd.ms-word.keyMapCustomizations+xml"
           || type == u"application/vnd.ms-word.attachedToolbars";
}

// Message for an archive that libzip cannot open or read fully, or that lacks the content-types
// part.
QString damaged(const QString& path)
{
    return QStringLiteral("Die Datei '%1' ist beschädigt oder kein Word-Dokument (.docx).").arg(path);
}

// Name without its namespace prefix, so "Override" matches whether a part writes it unprefixed
// under a default namespace or with any prefix; a name without a colon comes back whole.
const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Key for m_byName and for comparing part names, so "Word/Document.xml" and "word/document.xml"
// name the same entry.
QString fold(const QString& part) { return part.toCaseFolded(); }

// The prefixes Word writes for the namespaces this layer looks at. A part
// that binds one of them to another prefix (or as the default namespace) is
// rewritten to Word's prefix, so the rest of the layer can match names as text.
struct KnownNs {
    const char* prefix;
    const char* uri;
};
// Only bindings declared on a part's root element are compared with these URIs; a binding whose
// URI matches none of them keeps its prefix.
constexpr KnownNs kKnown[] = {
    {"w", ns::w},
    {"r", ns::r},
    {"wp", ns::wp},
    {"a", ns::a},
    {"pic", ns::pic},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
};

// Markup compatibility names namespaces by their prefixes in attribute
// values: mc:Ignorable and mc:MustUnderstand ("w14 w15"), mc:Choice's
// Requires ("wps") and mc:ProcessContent ("w14:sdt"). They follow a renamed
// prefix, or they would name one that is no longer declared.
void renamePrefixList(pugi::xml_attribute at, const std::map<std::string, std::string>& map)
{
    // Tokens are split on spaces with empty ones dropped and rejoined with single spaces. With ns1
    // mapped to w14, "ns1 w15" becomes "w14 w15" and "ns1:sdt" becomes "w14:sdt"; unmapped tokens
    // pass unchanged.
    QStringList tokens = QString::fromUtf8(at.value()).split(u' ', Qt::SkipEmptyParts);
    for (QString& t : tokens) {
        const qsizetype colon = t.indexOf(u':');
        const std::string prefix = (colon < 0 ? t : t.left(colon)).toStdString();
        if (auto it = map.find(prefix); it != map.end())
            t = QString::fromStdString(it->second) + (colon < 0 ? QString() : t.mid(colon));
    }
    at.set_value(tokens.join(u' ').toUtf8().constData());
}

// Renames prefixes in the subtree of node. An unprefixed element gets defaultTo when the root's
// default namespace was a known one, and an element or attribute whose prefix is in map gets
// Word's prefix. Namespace declarations are left for normalizePrefixes to rename on the root.
void renameNode(pugi::xml_node node, const std::map<std::string, std::string>& map, bool hasDefault,
                const std::string& defaultTo)
{
    for (pugi::xml_node n = node; n;) {
        if (n.type() == pugi::node_element) {
            const std::string name = n.name();
            const auto colon = name.find(':');
            if (colon == std::string::npos) {
                if (hasDefault)
                    n.set_name((defaultTo + ':' + name).c_str());
            } else if (auto it = map.find(name.substr(0, colon)); it != map.end()) {
                n.set_name((it->second + name.substr(colon)).c_str());
            }
            for (pugi::xml_attribute at : n.attributes()) {
                const std::string an = at.name();
                const auto c = an.find(':');
                // Declarations are skipped here, and unprefixed attributes belong to no namespace,
                // so a default-namespace rename never touches them.
                if (c == std::string::npos || an.compare(0, 6, "xmlns:") == 0)
                    continue;
                if (auto it = map.find(an.substr(0, c)); it != map.end())
                    at.set_name((it->second + an.substr(c)).c_str());
            }
            for (const char* listed : {"mc:Ignorable", "mc:MustUnderstand", "mc:ProcessContent"})
                if (pugi::xml_attribute at = n.attribute(listed))
                    renamePrefixList(at, map);
            // Requires is unprefixed, so the attribute loop above cannot reach it. It is checked
            // by name on mc:Choice after that element's own name was renamed, so a renamed mc
            // prefix still matches.
            if (std::strcmp(n.name(), "mc:Choice") == 0)
                if (pugi::xml_attribute at = n.attribute("Requires"))
                    renamePrefixList(at, map);
        }
        // Depth-first walk without recursion: deep documents stay cheap.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // With no child, climb until an ancestor has a next sibling; reaching node itself ends the
        // walk, so siblings of node are never visited.
        while (n && n != node && !n.next_sibling())
            n = n.parent();
        if (!n || n == node)
            break;
        n = n.next_sibling();
    }
}

// Rewrites a part so every known namespace bound on its root uses Word's prefix. A root
// ns0:document declaring xmlns:ns0 with the w URI becomes w:document with xmlns:w. A root document
// with that URI as its default namespace becomes w:document, and its default declaration is
// removed.
void normalizePrefixes(pugi::xml_document& doc)
{
    pugi::xml_node root = doc.document_element();
    if (!root)
        return;
    std::map<std::string, std::string> map;  // prefix found -> Word's prefix
    bool hasDefault = false;
    std::string defaultTo;
    for (pugi::xml_attribute at : root.attributes()) {
        const std::string an = at.name();
        const bool isDefault = an == "xmlns";
        if (!isDefault && an.compare(0, 6, "xmlns:") != 0)
            continue;
        const std::string prefix = isDefault ? std::string() : an.substr(6);
        for (const KnownNs& k : kKnown) {
            // A binding already using Word's prefix, or one binding some other URI, needs nothing.
            if (std::strcmp(at.value(), k.uri) != 0 || prefix == k.prefix)
                continue;
            // Word's prefix must be free in this part.
            const std::string wanted = std::string("xmlns:") + k.prefix;
            // If Word's prefix is already declared on the root for a different URI, renaming would
            // merge two namespaces, so this binding keeps its prefix. If it is declared for the
            // same URI, the mapping stands.
            if (pugi::xml_attribute taken = root.attribute(wanted.c_str()); taken && std::strcmp(taken.value(), k.uri) != 0)
                continue;
            if (isDefault) {
                hasDefault = true;
                defaultTo = k.prefix;
            } else {
                map[prefix] = k.prefix;
            }
        }
    }
    // Nothing to rename: the tree stays exactly as parsed.
    if (map.empty() && !hasDefault)
        return;
    renameNode(root, map, hasDefault, defaultTo);
    // The root's declarations follow the renamed names; when the wanted declaration already
    // exists, which the check above allows only for the same URI, the old one is dropped instead
    // of renamed.
    for (const auto& [from, to] : map) {
        const std::string oldDecl = "xmlns:" + from;
        const std::string newDecl = "xmlns:" + to;
        pugi::xml_attribute decl = root.attribute(oldDecl.c_str());
        if (root.attribute(newDecl.c_str()))
            root.remove_attribute(decl);
        else
            decl.set_name(newDecl.c_str());
    }
    if (hasDefault) {
        // The default binding moves to a prefixed declaration and is then removed, since every
        // unprefixed element was given that prefix.
        pugi::xml_attribute decl = root.attribute("xmlns");
        const std::string newDecl = "xmlns:" + defaultTo;
        if (!root.attribute(newDecl.c_str()))
            root.append_attribute(newDecl.c_str()).set_value(decl.value());
        root.remove_attribute(decl);
    }
}

// parse_declaration keeps a part's own XML declaration as a node, which serialize then writes
// back. parse_ws_pcdata_single keeps whitespace-only text that is an element's only child, so a
// text element holding a single space keeps it.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Deeper than any document an office suite writes (tables in tables come to
// a few dozen levels); the layer walks elements recursively, so a file made
// to go deeper is refused instead of running out of stack.
constexpr int kMaxXmlDepth = 256;

// Tree walker that stops at the first node whose depth reaches kMaxXmlDepth and records that in
// tooDeep.
struct DepthCheck : pugi::xml_tree_walker {
    bool tooDeep = false;
    bool for_each(pugi::xml_node&) override
    {
        // Returning false ends the traversal early, so a too-deep file is not walked to its end.
        tooDeep = depth() >= kMaxXmlDepth;
        return !tooDeep;
    }
};

// Parses bytes into doc, or throws a DocxError naming the file and part, both for malformed XML
// and for nesting at or beyond kMaxXmlDepth.
void parseOrThrow(pugi::xml_document& doc, const QByteArray& bytes, const QString& path, const QString& part)
{
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseFlags);
    if (!result)
        throw DocxError(QStringLiteral("Die Datei '%1' enthält fehlerhaftes XML in '%2'.").arg(path, part));
    DepthCheck depth;
    doc.traverse(depth);
    if (depth.tooDeep)
        throw DocxError(QStringLiteral("Die Datei '%1' enthält zu tief verschachteltes XML in '%2'.").arg(path, part));
}

// Output sink that collects everything pugixml writes into one QByteArray.
struct XmlWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QByteArray serialize(const pugi::xml_document& doc)
{
    // A parsed declaration is a node of its own and is written with the rest.
    XmlWriter w;
    // Only a part without a declaration node gets the standard UTF-8 standalone declaration
    // prepended; format_no_declaration keeps pugixml from adding a second one.
    if (doc.first_child().type() != pugi::node_declaration)
        w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    // format_raw adds no indentation or line breaks, so the whitespace between elements stays as
    // parsed.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.out;
}

// An OLE compound file: an old .doc, or a .docx that Word or LibreOffice
// saved with a password (the package then travels encrypted inside one).
bool isCompoundFile(const QByteArray& head)
{
    // Only the first eight bytes are compared; read passes exactly that many.
    static const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    return head.startsWith(QByteArray(sig, 8));
}

// A compound file holding the stream "EncryptedPackage": its directory entry
// names it in UTF-16LE.
bool isEncryptedPackage(QFile& file)
{
    // The UTF-16LE form of an ASCII name is each byte followed by a zero byte; it is built once,
    // on first use.
    static const QByteArray name = [] {
        QByteArray utf16;
        for (const char c : QByteArrayView("EncryptedPackage"))
            utf16.append(c).append('\0');
        return utf16;
    }();
    // Rewinds and reads the whole file into memory to search it; read calls this only after the
    // first eight bytes matched the compound-file signature.
    file.seek(0);
    return file.readAll().contains(name);
}

}  // namespace

// Turns a relationship target into a part name from the package root. From "word/document.xml",
// the target "media/image1.png" gives "word/media/image1.png" and "../customXml/item1.xml" gives
// "customXml/item1.xml". An absolute target such as "/word/styles.xml" just loses its leading
// slash.
QString resolvePartName(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    const int slash = sourcePart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    QString cleaned = QDir::cleanPath(folder + target);
    // Steps above the package root are dropped: "../../x.xml" from "word/document.xml" cleans to
    // "../x.xml" and ends as "x.xml".
    while (cleaned.startsWith(QStringLiteral("../")))
        cleaned = cleaned.mid(3);
    return cleaned;
}

// Inverse of resolvePartName, used for writing a target. A part inside sourcePart's folder gets a
// relative target, anything else an absolute one: from "word/document.xml",
// "word/media/image1.png" gives "media/image1.png" and "customXml/item1.xml" gives
// "/customXml/item1.xml".
QString relativeTarget(const QString& sourcePart, const QString& part)
{
    if (sourcePart.isEmpty())
        return part;  // the package's own relationships start at its root
    const int slash = sourcePart.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    if (!folder.isEmpty() && part.startsWith(folder))
        return part.mid(folder.size());
    return u'/' + part;
}

// Loads a file as a package or throws a DocxError. The file is first probed with QFile so that an
// encrypted or old-format compound file gets its own message. Then libzip reads every entry fully
// into memory, and the main part is found and checked before the package is returned.
std::unique_ptr<Package> Package::read(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DocxError(QStringLiteral("Die Datei '%1' wurde nicht gefunden.").arg(path));
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw DocxError(QStringLiteral("Die Datei '%1' kann nicht gelesen werden.").arg(path));
    if (file.size() == 0)
        throw DocxError(QStringLiteral("Die Datei '%1' ist leer.").arg(path));
    // The encrypted check runs first because an encrypted package is itself a compound file and
    // would otherwise be reported as an old .doc.
    if (isCompoundFile(file.read(8)) && isEncryptedPackage(file))
        throw DocxError(QStringLiteral("Die Datei '%1' ist kennwortgeschützt und kann nicht gelesen werden. Bitte "
                                       "öffnen Sie sie in Word oder LibreOffice, entfernen Sie das Kennwort und "
                                       "speichern Sie sie erneut.")
                            .arg(path));
    // Rewind: the first read, and isEncryptedPackage when it ran, moved the position.
    file.seek(0);
    if (isCompoundFile(file.read(8)))
        throw DocxError(QStringLiteral("Die Datei '%1' ist ein Word-Dokument im alten Format (.doc). Bitte öffnen Sie "
                                       "sie in Word oder LibreOffice und speichern Sie sie als Word-Dokument (.docx).")
                            .arg(path));
    file.close();

    int error = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks, so a file that is no zip or an
    // inconsistent one fails here as damaged.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip)
        throw DocxError(damaged(path));
    std::unique_ptr<Package> pkg(new Package);
    pkg->m_path = path;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(zip);
            throw DocxError(damaged(path));
        }
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(u'/'))
            continue;  // folder entries are no parts
        // The buffer is sized from the entry's stated size; a failed open or a read returning any
        // other count refuses the whole file.
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const zip_int64_t got = f ? zip_fread(f, bytes.data(), st.size) : -1;
        if (f)
            zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            zip_discard(zip);
            throw DocxError(damaged(path));
        }
        // addEntry matches names ignoring case, so a later entry whose name differs only in case
        // reuses the earlier Entry and replaces its bytes.
        Entry& e = pkg->addEntry(name);
        e.bytes = std::move(bytes);
        // An entry read as stored is written back uncompressed; when the method is unknown, the
        // entry is deflated on write.
        e.store = st.valid & ZIP_STAT_COMP_METHOD ? st.comp_method == ZIP_CM_STORE : false;
    }
    zip_discard(zip);

    if (!pkg->has(QString::fromLatin1(kContentTypes)))
        throw DocxError(damaged(path));
    // The main document is the package's officeDocument relationship; a
    // package without one may still hold the usual part.
    if (pkg->has(QStringLiteral("_rels/.rels"))) {
        // Targets are resolved from the package root, and the first internal officeDocument
        // relationship of either type whose target exists wins.
        for (const Relationship& rel : pkg->relationships(QString()))
            if (!rel.external && (rel.type == QLatin1String(kOfficeDocument) || rel.type == QLatin1String(kOfficeDocumentStrict))
                && pkg->has(rel.target)) {
                pkg->m_mainPart = rel.target;
                break;
            }
    }
    if (pkg->m_mainPart.isEmpty() && pkg->has(QStringLiteral("word/document.xml")))
        pkg->m_mainPart = QStringLiteral("word/document.xml");
    if (pkg->m_mainPart.isEmpty())
        throw DocxError(QStringLiteral("Die Datei '%1' enthält kein Word-Dokument (word/document.xml fehlt).").arg(path));
    // xml() also normalizes prefixes here, so a main part that bound the main namespace to another
    // prefix, or as the default, already reads as w:document below; parse errors throw from this
    // call.
    pugi::xml_node root = pkg->xml(pkg->m_mainPart).document_element();
    // Word's "Strict Open XML" names everything in other namespaces; what
    // this layer would add there in the usual ones Word could not read.
    const std::string rootName = root.name();
    const auto colon = rootName.find(':');
    // The namespace is looked up through the root's own prefix: "xmlns:x" for a root named
    // "x:document", plain "xmlns" for an unprefixed one. Only the URI's leading part is compared,
    // so any Strict namespace matches, and a missing declaration reads as empty and passes.
    const std::string decl = colon == std::string::npos ? "xmlns" : "xmlns:" + rootName.substr(0, colon);
    if (std::strncmp(root.attribute(decl.c_str()).value(), "http://purl.oclc.org/ooxml/", 27) == 0)
        throw DocxError(QStringLiteral("Die Datei '%1' ist im Format \"Strict Open XML\" gespeichert. Bitte öffnen Sie "
                                       "sie in Word oder LibreOffice und speichern Sie sie als Word-Dokument (.docx).")
                            .arg(path));
    // After normalization the root must be w:document with a w:body child; otherwise the same
    // message as a missing document part.
    if (std::strcmp(root.name(), "w:document") != 0 || !root.child("w:body"))
        throw DocxError(QStringLiteral("Die Datei '%1' enthält kein Word-Dokument (word/document.xml fehlt).").arg(path));
    return pkg;
}

// Looks up a part's type. An Override whose PartName equals "/" plus the part, ignoring case,
// wins. Otherwise a Default for the text after the last dot is used, also compared ignoring case,
// so "word/media/image1.PNG" finds a "png" Default. Returns an empty string when neither exists.
QString Package::contentType(const QString& part)
{
    const pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    const QString partName = u'/' + part;
    for (pugi::xml_node o : types.children())
        if (std::strcmp(localName(o), "Override") == 0
            && QString::fromUtf8(o.attribute("PartName").value()).compare(partName, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(o.attribute("ContentType").value());
    const QString extension = part.mid(part.lastIndexOf(u'.') + 1);
    for (pugi::xml_node d : types.children())
        if (std::strcmp(localName(d), "Default") == 0
            && QString::fromUtf8(d.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(d.attribute("ContentType").value());
    return QString();
}

// Turns a macro-enabled package into a plain one. The main part gets the plain document type and
// loses its macro relationships, and the parts those reach, directly or through further
// relationships, are deleted together with their own relationship parts.
void Package::makePlainDocument()
{
    // setContentType always writes an Override, so the type is only touched when it differs,
    // whichever entry gave the current one.
    if (contentType(m_mainPart) != QLatin1String(kDocumentMain))
        setContentType(m_mainPart, QString::fromLatin1(kDocumentMain));

    // The macro parts and everything that hangs on them.
    QStringList drop, ids;
    // Every macro relationship id is removed, external ones included, but only internal targets
    // are dropped; the main part is never a candidate.
    for (const Relationship& rel : relationships(m_mainPart))
        if (isMacroRelationship(rel.type)) {
            ids << rel.id;
            if (!rel.external && rel.target != m_mainPart && !drop.contains(rel.target, Qt::CaseInsensitive))
                drop << rel.target;
        }
    // drop grows while it is walked, so this index loop follows relationships breadth-first until
    // no new part appears; the case-insensitive contains check stops cycles.
    for (qsizetype i = 0; i < drop.size(); ++i)
        for (const Relationship& rel : relationships(drop[i]))
            if (!rel.external && rel.target != m_mainPart && !drop.contains(rel.target, Qt::CaseInsensitive))
                drop << rel.target;
    removeRelationships(m_mainPart, ids);
    // Each dropped part's relationship part goes with it; removePart ignores names that are
    // absent.
    for (const QString& part : std::as_const(drop)) {
        removePart(relsPartOf(part));
        removePart(part);
    }
    // Any Default or Override carrying a macro content type goes, even one naming a part that was
    // not dropped. The next sibling is taken before removal, since remove_child destroys d.
    pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    for (pugi::xml_node d = types.first_child(); d;) {
        const pugi::xml_node next = d.next_sibling();
        if (isMacroContentType(QString::fromUtf8(d.attribute("ContentType").value())))
            types.remove_child(d);
        d = next;
    }
}

// Removes a part and its Override, if it has one. A Default for its extension stays, as Defaults
// are kept per extension. Nothing happens for an unknown name.
void Package::removePart(const QString& part)
{
    Entry* e = find(part);
    if (!e)
        return;
    pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    for (pugi::xml_node o : types.children())
        if (std::strcmp(localName(o), "Override") == 0
            && QString::fromUtf8(o.attribute("PartName").value()).compare(u'/' + e->name, Qt::CaseInsensitive) == 0) {
            types.remove_child(o);
            break;
        }
    m_byName.remove(fold(e->name));
    // The index key is removed first, since erasing destroys the Entry that e points to; the entry
    // is found by address among the owning unique_ptrs.
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(), [e](const auto& p) { return p.get() == e; }));
}

// Both lookups go through the folded name and return nullptr for an unknown part.
Package::Entry* Package::find(const QString& part) { return m_byName.value(fold(part), nullptr); }
const Package::Entry* Package::find(const QString& part) const { return m_byName.value(fold(part), nullptr); }

// Returns the entry for part, creating an empty one at the end of m_entries when none matches
// ignoring case; an existing entry keeps its original spelling of the name.
Package::Entry& Package::addEntry(const QString& part)
{
    if (Entry* e = find(part))
        return *e;
    m_entries.push_back(std::make_unique<Entry>());
    Entry& e = *m_entries.back();
    e.name = part;
    m_byName.insert(fold(part), &e);
    return e;
}

bool Package::has(const QString& part) const { return find(part) != nullptr; }

// Names in m_entries order: archive order for the parts read, then the parts added.
QStringList Package::partNames() const
{
    QStringList names;
    for (const auto& e : m_entries)
        names << e->name;
    return names;
}

// Parses a part on first access and caches the tree; the raw bytes are cleared afterwards, so
// write takes this part's content from the tree. Throws if the part is missing, malformed or too
// deep. Entries are held by unique_ptr, so the reference survives other parts being added, but not
// this part being removed or replaced.
pugi::xml_document& Package::xml(const QString& part)
{
    Entry* e = find(part);
    if (!e)
        throw DocxError(QStringLiteral("Die Datei '%1' ist beschädigt: der Teil '%2' fehlt.").arg(m_path, part));
    if (!e->xml) {
        auto doc = std::make_unique<pugi::xml_document>();
        parseOrThrow(*doc, e->bytes, m_path, part);
        normalizePrefixes(*doc);
        e->xml = std::move(doc);
        e->bytes.clear();
    }
    return *e->xml;
}

// Adds or replaces a part with XML text and returns its parsed tree; an existing part of the same
// name, ignoring case, loses its old tree. An empty contentType leaves the content types
// untouched.
pugi::xml_document& Package::createXml(const QString& part, const QByteArray& text, const QString& contentType)
{
    Entry& e = addEntry(part);
    e.bytes = text;
    e.xml.reset();
    if (!contentType.isEmpty())
        setContentType(part, contentType);
    return xml(part);
}

// Adds or replaces a binary part. Its type is registered only as a Default for its extension, and
// an existing Default for that extension is left as it is.
void Package::addBinary(const QString& part, const QByteArray& bytes, const QString& contentType)
{
    Entry& e = addEntry(part);
    e.bytes = bytes;
    e.xml.reset();
    e.store = true;  // JPEG and PNG are compressed already
    const int dot = part.lastIndexOf(u'.');
    ensureDefaultType(part.mid(dot + 1), contentType);
}

// First name stem plus n plus suffix, for n counting from 1, that no part has, ignoring case: with
// image1.png and image2.png present, "word/media/image" and ".png" give "word/media/image3.png".
QString Package::freePartName(const QString& stem, const QString& suffix) const
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n) + suffix;
        if (!has(name))
            return name;
    }
}

// Sets a part's type through an Override: updates the first one whose PartName matches ignoring
// case, otherwise appends a new one after the existing children.
void Package::setContentType(const QString& part, const QString& contentType)
{
    pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    const QString partName = u'/' + part;
    for (pugi::xml_node o : types.children())
        if (std::strcmp(localName(o), "Override") == 0
            && QString::fromUtf8(o.attribute("PartName").value()).compare(partName, Qt::CaseInsensitive) == 0) {
            o.attribute("ContentType").set_value(contentType.toUtf8().constData());
            return;
        }
    pugi::xml_node o = types.append_child("Override");
    o.append_attribute("PartName").set_value(partName.toUtf8().constData());
    o.append_attribute("ContentType").set_value(contentType.toUtf8().constData());
}

// Adds a Default for an extension unless one exists ignoring case; an existing Default keeps its
// type even when it differs from contentType.
void Package::ensureDefaultType(const QString& extension, const QString& contentType)
{
    pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    for (pugi::xml_node d : types.children())
        if (std::strcmp(localName(d), "Default") == 0
            && QString::fromUtf8(d.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
            return;
    // Defaults come before overrides, as Word writes them.
    pugi::xml_node first = types.first_child();
    pugi::xml_node d = first ? types.insert_child_before("Default", first) : types.append_child("Default");
    d.append_attribute("Extension").set_value(extension.toUtf8().constData());
    d.append_attribute("ContentType").set_value(contentType.toUtf8().constData());
}

// Name of a part's relationship part: "word/document.xml" gives "word/_rels/document.xml.rels",
// "styles.xml" gives "_rels/styles.xml.rels", and the empty name gives the package's own
// "_rels/.rels".
QString Package::relsPartOf(const QString& part) const
{
    if (part.isEmpty())
        return QStringLiteral("_rels/.rels");
    const int slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Relationships of a part in document order, or none when it has no relationship part. Internal
// targets are resolved to part names. External ones, whose TargetMode is External ignoring case,
// keep the target as written. Only elements whose local name is Relationship count.
std::vector<Package::Relationship> Package::relationships(const QString& part)
{
    std::vector<Relationship> out;
    const QString rels = relsPartOf(part);
    if (!has(rels))
        return out;
    for (pugi::xml_node r : xml(rels).document_element().children()) {
        if (std::strcmp(localName(r), "Relationship") != 0)
            continue;
        Relationship rel;
        rel.id = QString::fromUtf8(r.attribute("Id").value());
        rel.type = QString::fromUtf8(r.attribute("Type").value());
        rel.external = QString::fromUtf8(r.attribute("TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        const QString target = QString::fromUtf8(r.attribute("Target").value());
        rel.target = rel.external ? target : resolvePartName(part, target);
        out.push_back(rel);
    }
    return out;
}

// Appends a relationship from part to targetPart and returns its new id, creating the relationship
// part first when needed.
QString Package::addRelationship(const QString& part, const QString& type, const QString& targetPart)
{
    const QString rels = relsPartOf(part);
    if (!has(rels)) {
        // Relationship parts take their type from the extension, as Word writes it.
        createXml(rels,
                  QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"")
                      + kRelsNs + "\"/>",
                  QString());
        ensureDefaultType(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    }
    pugi::xml_node root = xml(rels).document_element();
    // The new id is one above the highest numeric rId and is stepped on while taken: with rId2 and
    // rId10 present it becomes rId11.
    int highest = 0;
    QSet<QString> ids;
    for (pugi::xml_node r : root.children()) {
        const QString id = QString::fromUtf8(r.attribute("Id").value());
        ids.insert(id);
        if (id.startsWith(QStringLiteral("rId")))
            highest = std::max(highest, id.mid(3).toInt());
    }
    QString id;
    do
        id = QStringLiteral("rId") + QString::number(++highest);
    while (ids.contains(id));
    pugi::xml_node r = root.append_child("Relationship");
    r.append_attribute("Id").set_value(id.toUtf8().constData());
    r.append_attribute("Type").set_value(type.toUtf8().constData());
    // The target is written relative to part where possible, so resolvePartName reads it back as
    // targetPart.
    r.append_attribute("Target").set_value(relativeTarget(part, targetPart).toUtf8().constData());
    return id;
}

// Removes every relationship whose Id is in ids; does nothing when ids is empty or the part has no
// relationship part. The target parts stay.
void Package::removeRelationships(const QString& part, const QStringList& ids)
{
    const QString rels = relsPartOf(part);
    if (ids.isEmpty() || !has(rels))
        return;
    pugi::xml_node root = xml(rels).document_element();
    for (pugi::xml_node r = root.first_child(); r;) {
        pugi::xml_node next = r.next_sibling();
        if (ids.contains(QString::fromUtf8(r.attribute("Id").value())))
            root.remove_child(r);
        r = next;
    }
}

// Deletes parts under word/media/ that no internal relationship of any relationship part targets,
// together with their Override entries.
void Package::dropUnreferencedMedia()
{
    QSet<QString> referenced;
    for (const auto& e : m_entries) {
        // Each relationship part is mapped back to its source: "word/_rels/document.xml.rels"
        // gives "word/document.xml", and "_rels/.rels" gives the empty name of the package itself.
        const QString& rels = e->name;
        if (!rels.endsWith(QStringLiteral(".rels")))
            continue;
        const int folderEnd = rels.lastIndexOf(QStringLiteral("_rels/"));
        if (folderEnd < 0)
            continue;
        const QString file = rels.mid(folderEnd + 6);
        const QString source = rels.left(folderEnd) + file.left(file.size() - 5);
        for (const Relationship& rel : relationships(source))
            if (!rel.external)
                referenced.insert(fold(rel.target));
    }
    pugi::xml_node types = xml(QString::fromLatin1(kContentTypes)).document_element();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const QString name = (*it)->name;
        // Both the folder test and the reference lookup ignore case, as part names do everywhere
        // else in the package.
        if (!name.startsWith(QStringLiteral("word/media/"), Qt::CaseInsensitive) || referenced.contains(fold(name))) {
            ++it;
            continue;
        }
        for (pugi::xml_node o : types.children())
            if (std::strcmp(localName(o), "Override") == 0
                && QString::fromUtf8(o.attribute("PartName").value()).compare(u'/' + name, Qt::CaseInsensitive) == 0) {
                types.remove_child(o);
                break;
            }
        m_byName.remove(fold(name));
        // erase returns the following iterator, so the walk goes on without skipping an entry.
        it = m_entries.erase(it);
    }
}

std::vector<Package::Entry*> Package::wordOrder() const
{
    // Word's order: the content types, the package's relationships, the main
    // document, the rest of word/, then the others, each group as read. Tools
    // that tell a Word file by its first entries (file(1), which xdg-open asks
    // outside GNOME and KDE) look for word/ there; in Writer's order the
    // document properties come first and push it out of their sight.
    auto rank = [this](const Entry& e) {
        if (e.name == QLatin1String(kContentTypes))
            return 0;
        if (e.name == QLatin1String("_rels/.rels"))
            return 1;
        if (fold(e.name) == fold(m_mainPart))
            return 2;
        return e.name.startsWith(QLatin1String("word/"), Qt::CaseInsensitive) ? 3 : 4;
    };
    std::vector<Entry*> order;
    order.reserve(m_entries.size());
    for (const auto& e : m_entries)
        order.push_back(e.get());
    std::stable_sort(order.begin(), order.end(), [&](const Entry* a, const Entry* b) { return rank(*a) < rank(*b); });
    return order;
}

// Writes the package to path. When replace is false, an existing file or symbolic link at path
// makes it throw instead.
void Package::write(const QString& path, bool replace)
{
    const QFileInfo target(path);
    const QString failed = QStringLiteral("Die Datei '%1' konnte nicht gespeichert werden").arg(path);
    if (target.isDir())
        throw DocxError(failed + QStringLiteral(": an dieser Stelle liegt ein Verzeichnis."));
    // isSymLink also catches a link whose target is missing, which exists() reports as absent.
    if (!replace && (target.exists() || target.isSymLink()))
        throw DocxError(failed + QStringLiteral(": die Datei existiert bereits."));
    // Written in a work folder of its own beside the target: the archive
    // library writes a file of its own there and renames it over its target.
    // What a killed writer left in the folder goes first; a live one's stays.
    const OwnTempFolder work(target.fileName(), target.absolutePath());
    if (!work.isValid())
        throw DocxError(failed + QStringLiteral(": der Arbeitsordner \"%1\" kann nicht angelegt werden.")
                                     .arg(QDir::toNativeSeparators(work.path())));
    // The archive is built under the target's own file name inside the work folder and only
    // renamed to path once it is complete.
    const QString temp = QDir(work.path()).filePath(target.fileName());

    // The serialized XML must live until zip_close has read it.
    std::vector<QByteArray> buffers;
    // One buffer per entry at most, reserved up front so push_back never reallocates the vector
    // while libzip holds pointers into earlier buffers.
    buffers.reserve(m_entries.size());
    int error = 0;
    // ZIP_EXCL makes libzip refuse a file that already exists at temp instead of opening it.
    zip_t* zip = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw DocxError(failed + QStringLiteral(": ") + why);
    }
    // Discards the unfinished archive and its temporary file before throwing; used for every
    // libzip failure once the archive is open.
    auto fail = [&](const QString& why) {
        zip_discard(zip);
        QFile::remove(temp);
        throw DocxError(failed + QStringLiteral(": ") + why);
    };
    for (Entry* e : wordOrder()) {
        // Parsed parts are serialized fresh; unparsed ones go out as the bytes they were read or
        // added with.
        const QByteArray* data = &e->bytes;
        if (e->xml) {
            buffers.push_back(serialize(*e->xml));
            data = &buffers.back();
        }
        // The last argument 0 tells libzip not to free the data; the bytes are read from buffers
        // or from the entries only at zip_close.
        zip_source_t* src = zip_source_buffer(zip, data->constData(), zip_uint64_t(data->size()), 0);
        if (!src)
            fail(QString::fromLocal8Bit(zip_strerror(zip)));
        const zip_int64_t idx = zip_file_add(zip, e->name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // A source that zip_file_add did not take still belongs to the caller and is freed
            // here.
            zip_source_free(src);
            fail(QString::fromLocal8Bit(zip_strerror(zip)));
        }
        // The store flag set by read and addBinary keeps those entries uncompressed; all others
        // are deflated.
        zip_set_file_compression(zip, zip_uint64_t(idx), e->store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // Data is read and compressed only during this call, which is why buffers and entries must
    // stay alive until it returns.
    if (zip_close(zip) != 0)
        fail(QString::fromLocal8Bit(zip_strerror(zip)));
    // RenameIntoPlace returns zero on success or an errno value; EEXIST gets the same message as
    // an existing file above.
    if (const int cause = RenameIntoPlace(temp, path, replace); cause != 0) {
        if (cause == EEXIST)
            throw DocxError(failed + QStringLiteral(": die Datei existiert bereits."));
        throw DocxError(failed + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause)));
    }
}

}  // namespace zav::docx
