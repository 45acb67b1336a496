// The switches of merge fields recorded in the custom properties at each fill
// and used again for fields that lost them, as LibreOffice saves them.

#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "platform/docx/switchrecords.h"
#include "support/scratchfolder.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <sstream>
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

docx::MergeRow row(const QDate& date = QDate(2026, 3, 5))
{
    docx::MergeRow r;
    r.set("Datum", date);
    r.set("Betrag", 14815.5);
    r.set("Name", "Müller");
    r.set("Summe", 3.5);
    return r;
}

// A list as its lines, readable in a failure.
std::string lines(const QStringList& list) { return list.join(u'\n').toStdString(); }

// Fills the file's fields, saves it and gives what they show.
QStringList fill(const QString& file, const docx::MergeRow& values = row())
{
    docx::Document doc = docx::Document::open(file);
    doc.fillMergeFields(values);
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

// The paragraph of the first field of that name gone, as the office deletes
// it in Writer (the switches gone already).
QByteArray deleteFirst(QByteArray b, const QString& name)
{
    const QByteArray first = field("MERGEFIELD " + name).toUtf8();
    const qsizetype at = b.indexOf(first.left(first.indexOf("<w:r>")));
    const qsizetype end = b.indexOf("</w:p>", at) + 6;
    return b.remove(at, end - at);
}

// The file's custom properties without those `drop` names.
void dropProperties(const QString& file, const std::function<bool(const QString&)>& drop)
{
    zav::test::ZipEntries entries = zav::test::readZip(file);
    for (auto& [name, bytes] : entries)
        if (name == "docProps/custom.xml") {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
            for (pugi::xml_node p = doc.document_element().first_child(); p;) {
                pugi::xml_node next = p.next_sibling();
                if (drop(QString::fromUtf8(p.attribute("name").value())))
                    doc.document_element().remove_child(p);
                p = next;
            }
            std::ostringstream out;
            doc.save(out, "", pugi::format_raw);
            bytes = QByteArray::fromStdString(out.str());
        }
    zav::test::writeZip(file, entries);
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
        // One Datum less: the other is found by the result it shows, not
        // by its place.
        {"a field deleted", [](QByteArray b) { return deleteFirst(b, "Datum"); },
         {"body Betrag: 14.815,50 €", "body Datum: 5. März 2026", "body Name: MÜLLER", "body Name: Müller"}},
        // A field copied in Writer shows the same result as its original.
        {"a field copied",
         [](QByteArray b) {
             const QByteArray second = field("MERGEFIELD Datum").toUtf8();
             const qsizetype first = b.indexOf(second.left(second.indexOf("<w:r>")));
             const qsizetype at = b.indexOf(second.left(second.indexOf("<w:r>")), first + 1);
             const qsizetype end = b.indexOf("</w:p>", at) + 6;
             return b.insert(end, b.mid(at, end - at));
         },
         {"body Datum: 05.03.2026", "body Betrag: 14.815,50 €", "body Datum: 5. März 2026", "body Datum: 5. März 2026",
          "body Name: MÜLLER", "body Name: Müller"}},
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

// A field is given the switches of the record whose result it shows only
// where the result tells which: two fields of one result but other
// switches, and documents filled before results were recorded, go by place.
TEST(SwitchRecords, WhereTheResultDoesNotTellTheRecordThePlaceDecides)
{
    // Both dates read 15.12.2026 at the first fill; the second Betrag is
    // the only one left after the office's edit.
    const QStringList fields = {R"(MERGEFIELD Datum \@ "d.M.yyyy")", R"(MERGEFIELD Datum \@ "dd.MM.yyyy")",
                                R"(MERGEFIELD Betrag \# "#.##0,00 €")", R"(MERGEFIELD Betrag \# "0,00")"};
    struct Case {
        const char* what;
        bool digests;  // the document's records hold them
        QStringList shown;
    };
    const Case cases[] = {
        {"results recorded", true, {"body Datum: 5.3.2026", "body Datum: 05.03.2026", "body Betrag: 14815,50"}},
        {"filled before results were recorded", false,
         {"body Datum: 5.3.2026", "body Datum: 05.03.2026", "body Betrag: 14.815,50 €"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder dir;
        const QString file = dir.at("Dokument.docx");
        writeDocument(file, fields);
        ASSERT_EQ(lines(fill(file, row(QDate(2026, 12, 15)))),
                  lines({"body Datum: 15.12.2026", "body Datum: 15.12.2026", "body Betrag: 14.815,50 €",
                         "body Betrag: 14815,50"}));
        if (!c.digests)
            dropProperties(file, [](const QString& name) { return name.endsWith(" Ergebnis"); });
        editBody(file, [&](QByteArray b) { return deleteFirst(withoutSwitches(b), "Betrag"); });
        EXPECT_EQ(lines(fill(file)), lines(c.shown));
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
    // Beside each record the digest of its field's result: the same result, the same digest.
    QStringList digests;
    for (QString& n : names)
        if (n.section(u'=', 0, 0).endsWith(" Ergebnis")) {
            digests << n.section(u'=', 1);
            n = n.section(u'=', 0, 0) + "=<Ergebnis>";
        }
    EXPECT_EQ(lines(names), lines(QStringList{"Büro=Leipzig", R"(ZAV-Feld body Datum 1=\@ "dd.MM.yyyy" \* MERGEFORMAT)",
                                  "ZAV-Feld body Datum 1 Ergebnis=<Ergebnis>", R"(ZAV-Feld body Betrag 1=\# "#.##0,00 €")",
                                  "ZAV-Feld body Betrag 1 Ergebnis=<Ergebnis>", R"(ZAV-Feld body Datum 2=\@ "d. MMMM yyyy")",
                                  "ZAV-Feld body Datum 2 Ergebnis=<Ergebnis>", R"(ZAV-Feld body Name 1=\* Upper)",
                                  "ZAV-Feld body Name 1 Ergebnis=<Ergebnis>", "ZAV-Feld body Name 2=",
                                  "ZAV-Feld body Name 2 Ergebnis=<Ergebnis>"}));
    ASSERT_EQ(digests.size(), 5);
    for (const QString& d : digests)
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(d).hasMatch()) << d.toStdString();
    EXPECT_EQ(QSet<QString>(digests.begin(), digests.end()).size(), 5);
    EXPECT_EQ(lines(pids), lines({"7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"}));
    EXPECT_EQ(lines(zav::test::packageProblems(file)), "");

    // Without switches: no part is made.
    const QString none = dir.at("Ohne.docx");
    writeDocument(none, {"MERGEFIELD Name", "MERGEFIELD Summe"});
    EXPECT_EQ(lines(fill(none)), lines({"body Name: Müller", "body Summe: 3,5"}));
    EXPECT_FALSE(zav::test::zipEntries(none).contains("docProps/custom.xml"));

    // A new part: its relationship and content type; switches too long for
    // a property are not recorded, nor a digest whose name would be.
    const QString fresh = dir.at("Neu.docx");
    const QString longPicture = QString(R"(MERGEFIELD Name \b ")") + QString(260, u'x') + "\"";
    const QString longName = QString(235, u'y');  // "ZAV-Feld body " + name + " 1": 251 characters
    writeDocument(fresh, {kFields[0], longPicture, "MERGEFIELD " + longName + R"( \* Upper)"});
    fill(fresh);
    const QMap<QString, QString> recorded = properties(fresh);
    EXPECT_EQ(lines(recorded.keys()),
              lines({"ZAV-Feld body Datum 1", "ZAV-Feld body Datum 1 Ergebnis", "ZAV-Feld body " + longName + " 1"}));
    EXPECT_EQ(recorded.value("ZAV-Feld body Datum 1").toStdString(), R"(\@ "dd.MM.yyyy" \* MERGEFORMAT)");
    EXPECT_TRUE(zav::test::zipEntry(fresh, "_rels/.rels").contains("Target=\"docProps/custom.xml\""));
    EXPECT_TRUE(zav::test::zipEntry(fresh, "[Content_Types].xml").contains("/docProps/custom.xml"));
    EXPECT_EQ(lines(zav::test::packageProblems(fresh)), "");
}
