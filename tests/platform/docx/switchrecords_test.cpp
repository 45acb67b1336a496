// The switches of merge fields recorded in the custom properties at each fill
// and used again for fields that lost them, as LibreOffice saves them.

#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "platform/docx/switchrecords.h"
#include "support/scratchfolder.h"

#include <QDate>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <string>

namespace docx = zav::docx;
using zav::test::Folder;

namespace {

QString escaped(QString text)
{
    return text.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
}

// A paragraph with a simple field of that instruction.
QString field(const QString& instruction)
{
    return "<w:p><w:fldSimple w:instr=\" " + escaped(instruction) + " \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>";
}

// The "plain" fixture with a paragraph per field in place of its own; `more`
// may change the other parts.
void writeDocument(const QString& file, const QStringList& instructions,
                   const std::function<QByteArray(const QString&, const QByteArray&)>& more = {})
{
    QString body;
    for (const QString& i : instructions)
        body += field(i);
    zav::test::zipFixture("plain", file, [&](const QString& part, const QByteArray& bytes) {
        QByteArray out = bytes;
        if (part == "word/document.xml")
            out.replace("<w:p><w:r><w:t>Zahlungserinnerung</w:t></w:r></w:p>", body.toUtf8());
        return more ? more(part, out) : out;
    });
}

// The field instructions as LibreOffice writes them back: the name only.
QByteArray withoutSwitches(const QByteArray& xml)
{
    static const QRegularExpression instr(R"re(w:instr=" MERGEFIELD (\S+)[^"]*")re");
    return QString::fromUtf8(xml).replace(instr, R"(w:instr=" MERGEFIELD \1 ")").toUtf8();
}

// Edits the document's body XML in place.
void editBody(const QString& file, const std::function<QByteArray(QByteArray)>& edit)
{
    zav::test::ZipEntries entries = zav::test::readZip(file);
    for (auto& [name, bytes] : entries)
        if (name == "word/document.xml")
            bytes = edit(bytes);
    zav::test::writeZip(file, entries);
}

docx::MergeRow row()
{
    docx::MergeRow r;
    r.set("Datum", QDate(2026, 3, 5));
    r.set("Betrag", 14815.5);
    r.set("Name", "Müller");
    r.set("Summe", 3.5);
    return r;
}

// A list as its lines, readable in a failure.
std::string lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// Fills the file's fields, saves it and gives what they show.
QStringList fill(const QString& file)
{
    docx::Document doc = docx::Document::open(file);
    doc.fillMergeFields(row());
    doc.save();
    QStringList shown;
    for (const docx::MergeFieldShown& f : docx::Document::open(file).mergeFields())
        shown << f.story + " " + f.name + ": " + f.shown;
    return shown;
}

// The custom properties of a saved file: name -> text.
QMap<QString, QString> properties(const QString& file)
{
    QMap<QString, QString> out;
    const QByteArray bytes = zav::test::zipEntry(file, "docProps/custom.xml");
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        return out;
    for (pugi::xml_node p : doc.document_element().children("property"))
        out.insert(QString::fromUtf8(p.attribute("name").value()), QString::fromUtf8(p.first_child().text().get()));
    return out;
}

const QStringList kFields = {R"(MERGEFIELD Datum \@ "dd.MM.yyyy" \* MERGEFORMAT)", R"(MERGEFIELD Betrag \# "#.##0,00 €")",
                             R"(MERGEFIELD Datum \@ "d. MMMM yyyy")", R"(MERGEFIELD Name \* Upper)",
                             "MERGEFIELD Name"};

}  // namespace

// The document is filled, saved by "LibreOffice" (switches dropped), maybe
// changed, and filled again.
TEST(SwitchRecords, FieldsThatLostTheirSwitchesShowWhatTheyShowedBefore)
{
    struct Case {
        const char* what;
        std::function<QByteArray(QByteArray)> change;  // after the switches are gone
        QStringList shown;
    };
    const Case cases[] = {
        {"switches dropped", [](QByteArray b) { return b; },
         {"body Datum: 05.03.2026", "body Betrag: 14.815,50 €", "body Datum: 5. März 2026", "body Name: MÜLLER",
          "body Name: Müller"}},
        // One Datum less: their number changed, so both are the first one's.
        {"a field deleted",
         [](QByteArray b) {
             const QByteArray first = field("MERGEFIELD Datum").toUtf8();
             const qsizetype at = b.indexOf(first.left(first.indexOf("<w:r>")));
             const qsizetype end = b.indexOf("</w:p>", at) + 6;
             return b.remove(at, end - at);
         },
         {"body Betrag: 14.815,50 €", "body Datum: 05.03.2026", "body Name: MÜLLER", "body Name: Müller"}},
        // A field given switches again keeps them; one never recorded is filled as it stands.
        {"a picture changed, a field added",
         [](QByteArray b) {
             b.replace(R"(MERGEFIELD Betrag ")", R"(MERGEFIELD Betrag \# &quot;0,00&quot; ")");
             return b.replace("</w:body>", (field("MERGEFIELD Summe") + "</w:body>").toUtf8());
         },
         {"body Datum: 05.03.2026", "body Betrag: 14815,50", "body Datum: 5. März 2026", "body Name: MÜLLER",
          "body Name: Müller", "body Summe: 3,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const QString file = dir.at("Dokument.docx");
        writeDocument(file, kFields);
        ASSERT_EQ(lines(fill(file)), lines(cases[0].shown));
        editBody(file, [&](QByteArray b) { return c.change(withoutSwitches(b)); });
        const QStringList& expected = c.shown;
        ASSERT_EQ(lines(fill(file)), lines(expected));
        // Saved by LibreOffice once more: the records of this fill hold.
        editBody(file, withoutSwitches);
        EXPECT_EQ(lines(fill(file)), lines(expected));
        EXPECT_EQ(lines(zav::test::packageProblems(file)), "");
    }
}

// One text property per field of a name that has switches, merged into the
// office's own properties, which keep their ids and texts; a document
// without switches gets no properties part.
TEST(SwitchRecords, RecordsJoinTheOfficesOwnPropertiesAndReplaceOnlyTheirOwn)
{
    Folder dir;
    const QString file = dir.at("Dokument.docx");
    const QByteArray custom =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"7\" name=\"Büro\"><vt:lpwstr>Leipzig</vt:lpwstr>"
        "</property><property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"ZAV-Feld body Alt 1\">"
        "<vt:lpwstr>\\* Upper</vt:lpwstr></property></Properties>";
    writeDocument(file, kFields + QStringList{"MERGEFIELD Summe"}, [&](const QString& part, const QByteArray& bytes) {
        QByteArray out = bytes;
        if (part == "_rels/.rels")
            out.replace("</Relationships>",
                        "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/custom-properties\" Target=\"docProps/eigene.xml\"/></Relationships>");
        if (part == "[Content_Types].xml")
            out.replace("</Types>", "<Override PartName=\"/docProps/eigene.xml\" ContentType=\"application/"
                                    "vnd.openxmlformats-officedocument.custom-properties+xml\"/></Types>");
        return out;
    });
    zav::test::ZipEntries entries = zav::test::readZip(file);
    entries.append({"docProps/eigene.xml", custom});
    zav::test::writeZip(file, entries);

    fill(file);
    EXPECT_FALSE(zav::test::zipEntries(file).contains("docProps/custom.xml"));
    const QByteArray saved = zav::test::zipEntry(file, "docProps/eigene.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(saved.constData(), size_t(saved.size())));
    QStringList names;
    QStringList pids;
    for (pugi::xml_node p : doc.document_element().children("property")) {
        names << QString::fromUtf8(p.attribute("name").value()) + "=" + QString::fromUtf8(p.first_child().text().get());
        pids << p.attribute("pid").value();
    }
    EXPECT_EQ(lines(names), lines(QStringList{"Büro=Leipzig", R"(ZAV-Feld body Datum 1=\@ "dd.MM.yyyy" \* MERGEFORMAT)",
                                  R"(ZAV-Feld body Betrag 1=\# "#.##0,00 €")", R"(ZAV-Feld body Datum 2=\@ "d. MMMM yyyy")",
                                  R"(ZAV-Feld body Name 1=\* Upper)", "ZAV-Feld body Name 2="}));
    EXPECT_EQ(lines(pids), lines({"7", "8", "9", "10", "11", "12"}));
    EXPECT_EQ(lines(zav::test::packageProblems(file)), "");

    // Without switches: no part is made.
    const QString none = dir.at("Ohne.docx");
    writeDocument(none, {"MERGEFIELD Name", "MERGEFIELD Summe"});
    EXPECT_EQ(lines(fill(none)), lines({"body Name: Müller", "body Summe: 3,5"}));
    EXPECT_FALSE(zav::test::zipEntries(none).contains("docProps/custom.xml"));

    // A new part: its relationship and content type; switches too long for a property are not recorded.
    const QString fresh = dir.at("Neu.docx");
    const QString longPicture = QString(R"(MERGEFIELD Name \b ")") + QString(260, u'x') + "\"";
    writeDocument(fresh, {kFields[0], longPicture});
    fill(fresh);
    const QMap<QString, QString> recorded = properties(fresh);
    EXPECT_EQ(lines(recorded.keys()), "ZAV-Feld body Datum 1");
    EXPECT_EQ(recorded.value("ZAV-Feld body Datum 1").toStdString(), R"(\@ "dd.MM.yyyy" \* MERGEFORMAT)");
    EXPECT_TRUE(zav::test::zipEntry(fresh, "_rels/.rels").contains("Target=\"docProps/custom.xml\""));
    EXPECT_TRUE(zav::test::zipEntry(fresh, "[Content_Types].xml").contains("/docProps/custom.xml"));
    EXPECT_EQ(lines(zav::test::packageProblems(fresh)), "");
}
