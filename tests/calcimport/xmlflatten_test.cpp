/*
 * Tests FlattenXmlForImpDatFelder, which turns XML export bytes into ordered name/value rows for
 * the ImpDatFelder scratch table, and DecodeXmlText, which returns the decoded document text. A
 * row name is the path of elements from the root, each prefixed by a dash, followed by the
 * element's name once more; text after a closed child gets a nameless row. Tables of small
 * documents pin down comments, CDATA, mixed content, whitespace, entities and encodings. Malformed
 * input, an unknown encoding, nesting beyond 256 levels or a DOCTYPE yields a German message
 * naming the file and line, and no rows.
 */
#include "calcimport/xmlflatten.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zav::calcimport;

// Lets gtest print QString values as quoted text in failure messages. It lives in the global
// namespace, where argument-dependent lookup finds it for QString.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace zav::calcimport {
// Declared in ImpDatRow's own namespace so gtest finds it and prints rows as {name = value}.
void PrintTo(const ImpDatRow& row, std::ostream* os)
{
    *os << '{' << row.name.toStdString() << " = " << row.value.toStdString() << '}';
}
}  // namespace zav::calcimport

namespace {

// Builds expected rows from UTF-8 literals, so non-ASCII characters in the tables compare as the
// intended text.
QList<ImpDatRow> rows(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QList<ImpDatRow> out;
    for (const auto& [name, value] : list)
        out.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    return out;
}

// Prepends the bytes FF FE, then copies the string's in-memory UTF-16 code units, so the bytes
// follow the host's byte order.
QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

}  // namespace

TEST(XmlFlatten, ElementPathsNameTheRowsOfTheTexts)
{
    // In a path such as "-E1-A-A", the segments "-E1-A" lead from the root to the element and the
    // last "-A" repeats its name. An element that holds only children gets no row of its own.
    struct Case {
        const char* what;
        QByteArray xml;
        QList<ImpDatRow> expected;
    } cases[] = {
        {"a bare document element", "<E1/>", rows({{"-E1-E1", ""}})},
        {"a child with a prefix", "<E1><ns2:Description>GA000042</ns2:Description></E1>",
         rows({{"-E1-ns2:Description-ns2:Description", "GA000042"}})},
        {"a container takes its first child's name",
         "<Dossier><Vehicle><Engine><Power>85</Power></Engine><Color>rot</Color></Vehicle></Dossier>",
         rows({{"-Dossier-Vehicle-Engine-Power-Power", "85"}, {"-Dossier-Vehicle-Color-Color", "rot"}})},
        {"text before the first child keeps the container's row", "<E1>t<A>v</A></E1>",
         rows({{"-E1-E1", "t"}, {"-E1-A-A", "v"}})},
        {"a repeated element", "<E1><P>1</P><P>2</P></E1>", rows({{"-E1-P-P", "1"}, {"-E1-P-P", "2"}})},
        {"CDATA and comments write nothing", "<E1><!-- Kommentar --><A><![CDATA[<x>]]></A><B>v<!--c--></B></E1>",
         rows({{"-E1-B-B", "v"}})},
        {"mixed content: text after a child gets a nameless row", "<E1><A>v</A>Rest</E1>",
         rows({{"-E1-A-A", "v"}, {"", "Rest"}})},
        {"mixed content: text after an empty child lands in its row", "<E1><A/>Rest</E1>",
         rows({{"-E1-A-A", "Rest"}})},
        {"text split by a comment", "<E1><A>a<!--c-->b</A></E1>", rows({{"-E1-A-A", "a"}, {"", "b"}})},
        {"attributes, declaration and processing instructions are not read",
         "<?xml version=\"1.0\"?>\n<?style x?>\n<E1 a=\"1\"><A b=\"2\">v</A></E1>", rows({{"-E1-A-A", "v"}})},
        {"whitespace between elements is dropped, inside text kept", "<E1>\r\n  <A> v w </A>\r\n</E1>\r\n",
         rows({{"-E1-A-A", " v w "}})},
        {"entities and character references", "<E1>&lt;&amp;&#228;&#x20AC;</E1>", rows({{"-E1-E1", "<&ä€"}})},
        {"a value longer than 255 characters stays whole", "<E1>" + QByteArray(300, 'x') + "</E1>",
         rows({{"-E1-E1", QByteArray(300, 'x').constData()}})},
        {"Latin-1 declared, read as Windows-1252",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><E1>Stra\xdf\x65 \x80</E1>", rows({{"-E1-E1", "Straße €"}})},
        {"UTF-8 declared with byte order mark",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?><E1>Stra\xC3\x9F\x65</E1>", rows({{"-E1-E1", "Straße"}})},
        {"UTF-16 with byte order mark",
         utf16le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><E1><Ä>ü</Ä></E1>")),
         rows({{"-E1-Ä-Ä", "ü"}})},
    };
    for (const Case& c : cases) {
        // Every case uses the file name "export.xml", which would show up in an error message.
        const XmlFlattening result = FlattenXmlForImpDatFelder(c.xml, QStringLiteral("export.xml"));
        // A successful flattening leaves the error empty.
        EXPECT_EQ(result.error, QString()) << c.what;
        EXPECT_EQ(result.rows, c.expected) << c.what;
    }
}

TEST(XmlFlatten, AFileThatDoesNotParseIsNamedWithItsLine)
{
    // Each message names the file and the line where reading stopped, in German.
    struct Case {
        const char* what;
        QByteArray xml;
        const char* error;
    } cases[] = {
        {"end tag of another element", "<E1>\n<A>\n</B>\n</E1>",
         "Die XML-Datei 'export.xml' ist fehlerhaft: End-Tag passt nicht zum Start-Tag in Zeile 3."},
        {"unclosed element", "<E1>\r\n<A>x</A>\r\n",
         "Die XML-Datei 'export.xml' ist fehlerhaft: End-Tag passt nicht zum Start-Tag in Zeile 2."},
        {"empty file", "", "Die XML-Datei 'export.xml' ist fehlerhaft: kein Wurzelelement in Zeile 1."},
        {"two document elements", "<E1/>\n<E2/>",
         "Die XML-Datei 'export.xml' ist fehlerhaft: ein zweites Wurzelelement in Zeile 2."},
        {"broken attribute", "<E1>\n<A b=1/></E1>",
         "Die XML-Datei 'export.xml' ist fehlerhaft: fehlerhaftes Attribut in Zeile 2."},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-unbekannt\"?><E1/>",
         "Die XML-Datei 'export.xml' hat eine unbekannte Zeichenkodierung 'x-unbekannt'."},
    };
    for (const Case& c : cases) {
        const XmlFlattening result = FlattenXmlForImpDatFelder(c.xml, QStringLiteral("export.xml"));
        EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << c.what;
        // A failed parse returns no rows at all, not the rows read before the error.
        EXPECT_TRUE(result.rows.isEmpty()) << c.what;
    }
}

TEST(XmlFlatten, ADat3ExportInEitherEncodingGivesTheSameRows)
{
    const QList<ImpDatRow> expected = rows({
        {"-ns2:Dossier-ns2:Description-ns2:Description", "GA000042"},
        {"-ns2:Dossier-Vehicle-Manufacturer-Manufacturer", "Volkswagen"},
        {"-ns2:Dossier-Vehicle-Power-Power", "85"},
        {"-ns2:Dossier-Vehicle-Color-Color", "Tornadorot"},
        {"-ns2:Dossier-RepairCalculation-Positions-Position-Description-Description", "Kotflügel vorn links"},
        {"-ns2:Dossier-RepairCalculation-Positions-Position-Price-Price", "123.45"},
        // The description is CDATA only: its row stays open and the price names it.
        {"-ns2:Dossier-RepairCalculation-Positions-Position-Price-Price", "456.78"},
        {"-ns2:Dossier-RepairCalculation-Summary-Summary", "Summe"},
        {"-ns2:Dossier-RepairCalculation-Summary-Net-Net", "543.45"},
        {"", "brutto"},
    });
    // The two data files hold the same export in different encodings and must give identical rows.
    for (const char* name : {"dat3.xml", "dat3-utf8.xml"}) {
        QFile file(QStringLiteral(ZAV_TEST_DATA_DIR "/calcimport/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // The file's path is passed as the name used in messages.
        const XmlFlattening result = FlattenXmlForImpDatFelder(file.readAll(), file.fileName());
        EXPECT_TRUE(result.ok()) << name;
        EXPECT_EQ(result.rows, expected) << name;
    }
}

TEST(XmlFlatten, ADocumentTypeOrNestingDeeperThan256LevelsIsRefused)
{
    // The depth is counted in elements; text in the deepest allowed one is fine.
    const auto nested = [](int levels) {
        QByteArray open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<e>";
            close += "</e>";
        }
        return open + "x" + close;
    };
    const XmlFlattening deepest = FlattenXmlForImpDatFelder(nested(256), QStringLiteral("a.xml"));
    ASSERT_TRUE(deepest.ok()) << deepest.error.toStdString();
    ASSERT_EQ(deepest.rows.size(), 1);
    // Counts 257 "-e" segments: 256 for the path plus the repeated element name.
    EXPECT_EQ(deepest.rows[0].name.count(QStringLiteral("-e")), 257);
    EXPECT_EQ(deepest.rows[0].value, "x");

    // 20,000 levels end at once with the message, not in memory and time growing with the square of the depth.
    for (int levels : {257, 20000}) {
        EXPECT_EQ(FlattenXmlForImpDatFelder(nested(levels), QStringLiteral("a.xml")).error,
                  QStringLiteral("Die XML-Datei 'a.xml' ist fehlerhaft: mehr als 256 verschachtelte Ebenen in Zeile 1."))
            << levels;
    }

    // Entities declared in a document type would come through as their literal names.
    const QByteArray withEntities = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"b\">]>\n<r><n>&a;</n></r>";
    const XmlFlattening refused = FlattenXmlForImpDatFelder(withEntities, QStringLiteral("a.xml"));
    EXPECT_EQ(refused.error, QStringLiteral("Die XML-Datei 'a.xml' ist fehlerhaft: eine Dokumenttyp-Angabe (DOCTYPE), "
                                            "die nicht gelesen wird in Zeile 2."));
    EXPECT_TRUE(refused.rows.isEmpty());
}

TEST(XmlFlatten, TheTextIsDecodedAsTheReaderDecodesIt)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Tür GA000123</r>");
    // A UTF-16 document with byte order mark decodes back to exactly the original string, without
    // the mark.
    EXPECT_EQ(DecodeXmlText(utf16le(text)), text);
    // The declared ISO-8859-1 byte comes back as "ü", and the declaration stays in the returned
    // text.
    EXPECT_EQ(DecodeXmlText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>T\xfcr</r>"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Tür</r>"));
}
