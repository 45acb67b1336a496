// Word files as office suites save them besides a plain .docx: templates,
// macro-enabled files, another main part name, and the parts Word adds
// (building blocks, custom XML, newer namespaces, content controls in
// headers, attached template). A filled copy must be a .docx Word opens.
#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "support/scratchfolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace docx = zav::docx;
using zav::test::Folder;
using zav::test::ZipEntries;

namespace {

// The main part's content type of a plain .docx. setMainType swaps it for a template or macro
// type, and the test expects the filled copy to carry this exact string again. No other type used
// here contains "document.main+xml", so replacing it touches only the main part's override.
constexpr const char* kDocumentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
// Prefix of the standard relationship types; appended to names such as "glossaryDocument" or
// "attachedTemplate".
constexpr const char* kRelsBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Prefix of the relationship types for macro projects and key bindings. The saved main part's
// relationships must contain no type that starts with it.
constexpr const char* kMsRels = "http://schemas.microsoft.com/office/2006/relationships/";

// Gives the bytes of the named entry, appending an empty one when the name is missing. The
// reference points into the list, so each caller uses it before a later call could append and move
// the entries.
QByteArray& entry(ZipEntries& entries, const QString& name)
{
    // Only the first entry of a name is found.
    for (auto& e : entries)
        if (e.first == name)
            return e.second;
    // A part created here is empty. An addRelationship or addOverride on it finds no closing tag
    // and adds nothing.
    entries.append({name, QByteArray()});
    return entries.last().second;
}

// Puts the relationship in front of the closing tag of the relationships part. QByteArray::replace
// hits every occurrence, so the part must close exactly once. With external set, the target is a
// URL outside the package, as the attached template's file path is.
void addRelationship(QByteArray& rels, const QByteArray& id, const QByteArray& type, const QByteArray& target,
                     bool external = false)
{
    rels.replace("</Relationships>", "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\""
                                         + (external ? " TargetMode=\"External\"" : "") + "/></Relationships>");
}

// Adds a content type override in front of "</Types>", the same way addRelationship inserts a
// relationship.
void addOverride(QByteArray& types, const QByteArray& part, const QByteArray& type)
{
    types.replace("</Types>", "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/></Types>");
}

// A building block with a MERGEFIELD Kennzeichen of its own. The test expects it to stay
// uncounted, so 21 fields, and expects its part to come back byte for byte.
const QByteArray kGlossary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:glossaryDocument xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docParts>"
    "<w:docPart><w:docPartPr><w:name w:val=\"Kennzeichenzeile\"/><w:category><w:name w:val=\"Allgemein\"/>"
    "<w:gallery w:val=\"placeholder\"/></w:category><w:guid w:val=\"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\"/>"
    "</w:docPartPr><w:docPartBody><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
    "xml:space=\"preserve\"> MERGEFIELD Kennzeichen </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
    "</w:r><w:r><w:t>«Kennzeichen»</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:docPartBody>"
    "</w:docPart></w:docParts></w:glossaryDocument>";
// A custom XML item whose namespace is the one that kItemProps lists as its schema reference.
const QByteArray kCustomXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Gutachten xmlns=\"urn:zav:gutachten\"><Nr/></Gutachten>";
const QByteArray kItemProps =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<ds:datastoreItem "
    "ds:itemID=\"{6C0D9A62-3A36-4C43-8C2B-3D8A3B7A1E55}\" "
    "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"><ds:schemaRefs>"
    "<ds:schemaRef ds:uri=\"urn:zav:gutachten\"/></ds:schemaRefs></ds:datastoreItem>";

// The parts Word adds to the report fixture: building blocks with a merge
// field of their own, custom XML, the 2012 namespace in use and ignorable, a
// content control around a header's and a footer's table and around a field
// in the header, and an attached template beside the mail merge's data source.
void addOfficeParts(ZipEntries& e)
{
    // The glossary and the item properties get overrides; item1.xml gets none here.
    QByteArray& types = entry(e, "[Content_Types].xml");
    addOverride(types, "/word/glossary/document.xml",
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml");
    addOverride(types, "/customXml/itemProps1.xml", "application/vnd.openxmlformats-officedocument.customXmlProperties+xml");
    QByteArray& rels = entry(e, "word/_rels/document.xml.rels");
    addRelationship(rels, "rId30", QByteArray(kRelsBase) + "glossaryDocument", "glossary/document.xml");
    addRelationship(rels, "rId31", QByteArray(kRelsBase) + "customXml", "../customXml/item1.xml");
    entry(e, "word/glossary/document.xml") = kGlossary;
    entry(e, "customXml/item1.xml") = kCustomXml;
    entry(e, "customXml/itemProps1.xml") = kItemProps;
    // The item's own relationship to its properties part, so that part hangs on the item and not
    // on the main part.
    entry(e, "customXml/_rels/item1.xml.rels") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps\" "
        "Target=\"itemProps1.xml\"/></Relationships>";

    QByteArray& body = entry(e, "word/document.xml");
    // Declares the 2012 namespace and adds it to mc:Ignorable, then uses it inside the content
    // control with id -1002. The test's last check expects both to survive the fill.
    body.replace("mc:Ignorable=\"w14 wp14\"",
                 "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" mc:Ignorable=\"w14 wp14 w15\"");
    body.replace("<w:id w:val=\"-1002\"/>", "<w:id w:val=\"-1002\"/><w15:appearance w15:val=\"hidden\"/>");

    QByteArray& header = entry(e, "word/header1.xml");
    // Declarations go in front of xmlns:r=, so they land inside the root's start tag.
    header.replace("xmlns:r=", "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
                               "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                               "mc:Ignorable=\"w15\" xmlns:r=");
    // Wraps the header's table in a content control. The next replace closes the control at
    // "</w:tbl><w:p/>" and turns that empty paragraph into one holding a content control around a
    // MERGEFIELD Ort.
    header.replace("<w:tbl>", "<w:sdt><w:sdtPr><w:id w:val=\"-3001\"/><w15:color w:val=\"FF0000\"/></w:sdtPr>"
                              "<w:sdtContent><w:tbl>");
    header.replace("</w:tbl><w:p/>",
                   "</w:tbl></w:sdtContent></w:sdt><w:p><w:sdt><w:sdtPr><w:id w:val=\"-3002\"/><w:text/></w:sdtPr>"
                   "<w:sdtContent><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
                   " MERGEFIELD Ort </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>"
                   "«Ort»</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:sdtContent></w:sdt></w:p>");

    QByteArray& footer = entry(e, "word/footer2.xml");
    // The footer's table goes into a content control too. The test then requires
    // pageFooter().firstTable() to find it through the control.
    footer.replace("<w:tbl>", "<w:sdt><w:sdtPr><w:id w:val=\"-3003\"/></w:sdtPr><w:sdtContent><w:tbl>");
    footer.replace("</w:tbl>", "</w:tbl></w:sdtContent></w:sdt>");

    QByteArray& settings = entry(e, "word/settings.xml");
    settings.replace("xmlns:r=", "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
                                 "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                                 "mc:Ignorable=\"w15\" xmlns:r=");
    // The attached template refers to rId2 in the settings relationships, added at the end of this
    // function. It sits beside the mail merge element, which the test expects to be gone after
    // saving while the attached template stays.
    settings.replace("<w:mailMerge>", "<w:attachedTemplate r:id=\"rId2\"/><w:mailMerge>");
    settings.replace("</w:compat>", "<w:compatSetting w:name=\"overrideTableStyleFontSizeAndJustification\" "
                                    "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"1\"/></w:compat>"
                                    "<w15:chartTrackingRefBased/>");
    // An external target: a file URL, not a part in the package.
    addRelationship(entry(e, "word/_rels/settings.xml.rels"), "rId2", QByteArray(kRelsBase) + "attachedTemplate",
                    "file:///C:/Vorlagen/Gutachten.dotm", true);
}

// A macro project as Word stores it: the project, its data and signature
// hanging on it, and key bindings that call a macro.
void addMacros(ZipEntries& e)
{
    QByteArray& types = entry(e, "[Content_Types].xml");
    // Registers .bin files as a VBA project, in front of the xml default. The signature, also a
    // .bin, gets its own override below.
    types.replace("<Default Extension=\"xml\"",
                  "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/><Default Extension=\"xml\"");
    addOverride(types, "/word/vbaData.xml", "application/vnd.ms-word.vbaData+xml");
    addOverride(types, "/word/customizations.xml", "application/vnd.ms-word.keyMapCustomizations+xml");
    addOverride(types, "/word/vbaProjectSignature.bin", "application/vnd.ms-office.vbaProjectSignature");
    QByteArray& rels = entry(e, "word/_rels/document.xml.rels");
    addRelationship(rels, "rId20", QByteArray(kMsRels) + "vbaProject", "vbaProject.bin");
    addRelationship(rels, "rId21", QByteArray(kMsRels) + "keyMapCustomizations", "customizations.xml");
    // Eight given header bytes followed by 504 zero bytes, 512 in all. The test only checks that
    // this part is gone from the copy.
    entry(e, "word/vbaProject.bin") = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
    entry(e, "word/vbaProjectSignature.bin") = QByteArray(64, '\x30');
    // The project's own relationships hang the data and the signature on it. Dropping the project
    // must therefore drop these too.
    entry(e, "word/_rels/vbaProject.bin.rels") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\""
        + QByteArray(kMsRels) + "wordVbaData\" Target=\"vbaData.xml\"/><Relationship Id=\"rId2\" Type=\""
        + QByteArray(kMsRels) + "vbaProjectSignature\" Target=\"vbaProjectSignature.bin\"/></Relationships>";
    entry(e, "word/vbaData.xml") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<wne:vbaSuppData "
        "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"><wne:mcds><wne:mcd "
        "wne:macroName=\"PROJECT.NEWMACROS.AUSFUELLEN\" wne:name=\"Project.NewMacros.Ausfuellen\" wne:bEncrypt=\"00\" "
        "wne:cmg=\"56\"/></wne:mcds></wne:vbaSuppData>";
    // Binds a key to the macro named in vbaData.xml. Its type and part must both be gone from the
    // copy.
    entry(e, "word/customizations.xml") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<wne:tcg "
        "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"><wne:keymaps><wne:keymap "
        "wne:kcmPrimary=\"0441\"><wne:macro wne:macroName=\"PROJECT.NEWMACROS.AUSFUELLEN\"/></wne:keymap>"
        "</wne:keymaps></wne:tcg>";
}

// The main part under another name, as some generators write it.
void renameMainPart(ZipEntries& e)
{
    // Renames the main part and its relationships part, and rewrites the path in the package
    // relationships and in the content types. "word/glossary/document.xml" does not contain
    // "word/document.xml", so the glossary keeps its name.
    for (auto& [name, bytes] : e) {
        if (name == u"word/document.xml")
            name = "word/document2.xml";
        else if (name == u"word/_rels/document.xml.rels")
            name = "word/_rels/document2.xml.rels";
        else if (name == u"_rels/.rels" || name == u"[Content_Types].xml")
            bytes.replace("word/document.xml", "word/document2.xml");
    }
}

// Sound means an empty list of package problems; on a failure, the file name is printed.
void expectSound(const QString& file)
{
    EXPECT_EQ(zav::test::packageProblems(file), QStringList()) << file.toStdString();
}

// Called before renameMainPart, while the content types still hold the plain main part name.
void setMainType(ZipEntries& e, const QByteArray& type)
{
    QByteArray& types = entry(e, "[Content_Types].xml");
    types.replace(kDocumentType, type);
}

// One parameter: the template's file name, the main part's content type, and whether macro parts
// are added and the main part renamed.
struct Kind {
    const char* file;
    const char* mainType;
    bool macros;
    bool renamedMain;
};

// Lets gtest print a parameter as its file name.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.file; }

class TemplateKinds : public testing::TestWithParam<Kind> {};

}  // namespace

TEST_P(TemplateKinds, AFilledCopyIsAPlainDocxThatKeepsWordsParts)
{
    const Kind kind = GetParam();
    Folder dir;
    ZipEntries entries = zav::test::fixtureEntries("report");
    addOfficeParts(entries);
    setMainType(entries, kind.mainType);
    if (kind.macros)
        addMacros(entries);
    if (kind.renamedMain)
        renameMainPart(entries);
    const QString templ = dir.at(kind.file);
    zav::test::writeZip(templ, entries);
    // The path the checks below look for in the copy, following renamedMain.
    const QString main = kind.renamedMain ? "word/document2.xml" : "word/document.xml";
    // The copy is always a .docx, whatever kind the template is.
    const QString out = dir.at("GA000123.docx");

    docx::Document doc = docx::Document::open(templ);
    const docx::MergeResult result = doc.fillMergeFields(zav::test::reportRow());
    // Counts only the document's fields, including the one added in the header's content control.
    EXPECT_EQ(result.fields, 21);  // the building block's field is no field of the document
    EXPECT_EQ(result.unknown, QStringList{"Unbekannt"});
    ASSERT_TRUE(doc.pageFooter().firstTable().has_value());  // inside the content control
    EXPECT_EQ(doc.pageFooter().firstTable()->cell(1, 2).text(), "Bank\r\a");
    EXPECT_EQ(doc.tables().size(), 4u);
    doc.saveAs(out);

    // A .docx: the document's content type, no macro parts, relationships or types.
    expectSound(out);
    // The copy must declare the main part, under its own name, as a plain document.
    const QByteArray types = zav::test::zipEntry(out, "[Content_Types].xml");
    EXPECT_TRUE(types.contains("<Override PartName=\"/" + main.toUtf8() + "\" ContentType=\"" + kDocumentType + "\"/>"))
        << types.toStdString();
    for (const char* gone : {"template.main", "macroEnabled", "vbaProject", "vbaData", "keyMapCustomizations"})
        EXPECT_FALSE(types.contains(gone)) << gone;
    const QStringList parts = zav::test::zipEntries(out);
    for (const char* gone : {"word/vbaProject.bin", "word/_rels/vbaProject.bin.rels", "word/vbaData.xml",
                             "word/vbaProjectSignature.bin", "word/customizations.xml"})
        EXPECT_FALSE(parts.contains(gone)) << gone;
    // main.mid(5) drops "word/"; for example "word/document2.xml" gives
    // "word/_rels/document2.xml.rels".
    const QByteArray rels = zav::test::zipEntry(out, "word/_rels/" + main.mid(5) + ".rels");
    EXPECT_FALSE(rels.contains(kMsRels)) << rels.toStdString();
    EXPECT_TRUE(parts.contains(main));

    // Word's other parts as they were; settings without the data source only.
    for (const auto& [name, bytes] : entries) {
        const bool kept = name.startsWith("customXml/") || name.startsWith("word/glossary/") || name == u"word/styles.xml";
        if (kept && !name.endsWith(".rels")) {  // relationships are read, so written anew
            EXPECT_EQ(zav::test::zipEntry(out, name), bytes) << name.toStdString();
        }
    }
    pugi::xml_document settings;
    const QByteArray settingsBytes = zav::test::zipEntry(out, "word/settings.xml");
    ASSERT_TRUE(settings.load_buffer(settingsBytes.constData(), size_t(settingsBytes.size())));
    const pugi::xml_node s = settings.document_element();
    // The 2012 namespace stays ignorable in settings, and its element and the added compat setting
    // remain.
    EXPECT_STREQ(s.attribute("mc:Ignorable").value(), "w15");
    EXPECT_TRUE(s.child("w15:chartTrackingRefBased"));
    EXPECT_EQ(s.child("w:compat").select_nodes("w:compatSetting").size(), 2u);
    EXPECT_TRUE(s.child("w:attachedTemplate"));
    EXPECT_FALSE(s.child("w:mailMerge"));

    // The independent reader opens only a document; it sees the texts.
    const QJsonObject read = zav::test::readBack(out);
    EXPECT_TRUE(read["body"]["text"].toString().startsWith(zav::test::reportBody()))
        << read["body"]["text"].toString().toStdString();
    // Of the settings relationships, only the attached template is left.
    EXPECT_EQ(read["settingsRels"].toArray(), QJsonArray{"attachedTemplate"});
    EXPECT_EQ(read["header"]["tables"][0][0][1].toString(), "Kanzlei Muster, Hauptstr. 1, 50667  Köln");
    EXPECT_EQ(read["header"]["text"].toString(), "Logo\nKanzlei Muster, Hauptstr. 1, 50667  Köln\nKöln");
    const QByteArray body = zav::test::zipEntry(out, main);
    // The main part keeps the namespace list and the hidden appearance added by addOfficeParts.
    EXPECT_TRUE(body.contains("mc:Ignorable=\"w14 wp14 w15\"") && body.contains("<w15:appearance w15:val=\"hidden\"/>"));
}

INSTANTIATE_TEST_SUITE_P(
    Docx, TemplateKinds,
    testing::Values(
        Kind{"Vorlage.docx", kDocumentType, false, false},
        Kind{"Vorlage.dotx", "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml", false, false},
        Kind{"Vorlage.docm", "application/vnd.ms-word.document.macroEnabled.main+xml", true, false},
        Kind{"Vorlage.dotm", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml", true, false},
        Kind{"Vorlage2.docx", kDocumentType, false, true}),
    [](const testing::TestParamInfo<Kind>& info) {
        // Test names may hold only letters, digits and underscores, so "Vorlage.dotx" becomes
        // "Vorlage_dotx".
        return QString::fromLatin1(info.param.file).replace(u'.', u'_').toStdString();
    });

TEST(Docx, AFilledDocumentIsNotSavedUnderATemplateOrMacroName)
{
    Folder dir;
    const QString templ = dir.at("Vorlage.dotm");
    ZipEntries entries = zav::test::fixtureEntries("plain");
    setMainType(entries, "application/vnd.ms-word.template.macroEnabledTemplate.main+xml");
    zav::test::writeZip(templ, entries);
    const QByteArray before = dir.read("Vorlage.dotm");
    docx::Document doc = docx::Document::open(templ);
    // Includes the template's own name, so saving over the template is refused as well. The
    // upper-case "GA.DOTX" shows the suffix check ignores case.
    for (const char* name : {"Vorlage.dotm", "GA.DOTX", "GA.docm"}) {
        const QString path = dir.at(name);
        // The last dot-separated part, lowercased: "GA.DOTX" gives "dotx", as the message quotes
        // it.
        const QString suffix = QString::fromLatin1(name).section(u'.', -1).toLower();
        try {
            doc.saveAs(path);
            ADD_FAILURE() << "saved as " << name;
        } catch (const docx::DocxError& e) {
            EXPECT_EQ(e.message(), "Die Datei '" + path + "' kann nicht gespeichert werden: ein ausgefülltes Dokument wird "
                                   "als Word-Dokument (.docx) gespeichert, nicht als Vorlage oder mit Makros (." + suffix + ").");
        }
    }
    // A refused save leaves the template's bytes alone.
    EXPECT_EQ(dir.read("Vorlage.dotm"), before);  // the template is only read
    // A refused save also leaves no file behind.
    EXPECT_EQ(dir.entries(), QStringList{"Vorlage.dotm"});
}

TEST(Docx, FieldsInTrackedChangesFollowTheRevision)
{
    // Inserted and moved fields are filled; a deleted one keeps its old result.
    const QByteArray field = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">"
                             " MERGEFIELD Kennzeichen </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
                             "</w:r><w:r><w:t>«Kennzeichen»</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    QByteArray deleted = field;
    // The deleted copy uses delInstrText and delText, the element names for text inside w:del.
    deleted.replace("instrText", "delInstrText").replace("<w:t>", "<w:delText>").replace("</w:t>", "</w:delText>");
    // Shared change attributes that also close the start tag of w:ins, w:del and w:moveTo.
    const QByteArray mark = " w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\">";
    const QByteArray body = "<w:p><w:r><w:t xml:space=\"preserve\">Neu: </w:t></w:r><w:ins w:id=\"1\"" + mark + field
                            + "</w:ins></w:p><w:p><w:r><w:t xml:space=\"preserve\">Alt: </w:t></w:r><w:del w:id=\"2\"" + mark
                            + deleted + "</w:del></w:p><w:p><w:r><w:t xml:space=\"preserve\">Verschoben: </w:t></w:r>"
                            "<w:moveTo w:id=\"3\"" + mark + field + "</w:moveTo></w:p>";
    Folder dir;
    const QString file = dir.at("GA.docx");
    zav::test::zipFixture("plain", file, [&](const QString& part, const QByteArray& bytes) {
        // The three paragraphs go right after "<w:body>", in front of the fixture's own paragraph.
        return part == u"word/document.xml" ? QByteArray(bytes).replace("<w:body>", "<w:body>" + body) : bytes;
    });
    docx::Document doc = docx::Document::open(file);
    docx::MergeRow row;
    row.set("Kennzeichen", "K-AB 123");
    // Two fields: the inserted one and the moved one. The one inside w:del is not counted.
    EXPECT_EQ(doc.fillMergeFields(row).fields, 2);
    doc.save();
    expectSound(file);
    const QJsonObject read = zav::test::readBack(file);
    // The reader shows the deleted field as nothing after "Alt: ".
    EXPECT_EQ(read["body"]["text"].toString(), "Neu: K-AB 123\nAlt: \nVerschoben: K-AB 123\nZahlungserinnerung");
    const QByteArray saved = zav::test::zipEntry(file, "word/document.xml");
    EXPECT_TRUE(saved.contains("<w:delText>«Kennzeichen»</w:delText>"));
    // The inserted field keeps its w:ins wrapper and markup; only its result text changes.
    EXPECT_TRUE(saved.contains("<w:ins w:id=\"1\"" + mark + QByteArray(field).replace("«Kennzeichen»", "K-AB 123") + "</w:ins>"));
}
