// IF fields evaluated as Word evaluates them in a mail merge, and the \b and
// \f texts of merge fields. Documents are written here in a short notation
// (see runs()) and read back with python-docx.
#include "docxtestsupport.h"
#include "platform/docx/document.h"
#include "platform/docx/fieldformat.h"
#include "platform/docx/iffield.h"
#include "support/scratchfolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace docx = zav::docx;
using zav::test::Folder;

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Runs of WordprocessingML for a field notation: { begin, | separate,
// } end (also where no field is open), ~ a new run (Word splits instructions anywhere), § bold on/off,
// ¶ a new paragraph, [instr|result] a simple field. Text inside an open
// field before its separator is instruction text.
QString runs(const QString& code)
{
    QString out, piece;
    std::vector<bool> inInstruction;
    bool bold = false;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        const bool instr = !inInstruction.empty() && inInstruction.back();
        out += QStringLiteral("<w:r>%1<w:%2 xml:space=\"preserve\">%3</w:%2></w:r>")
                   .arg(bold ? "<w:rPr><w:b/></w:rPr>" : "", instr ? "instrText" : "t", escaped(piece));
        piece.clear();
    };
    auto fldChar = [&](const char* type) {
        flush();
        out += QStringLiteral("<w:r><w:fldChar w:fldCharType=\"%1\"/></w:r>").arg(type);
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'{') {
            fldChar("begin");
            inInstruction.push_back(true);
        } else if (c == u'|') {
            fldChar("separate");
            if (!inInstruction.empty())
                inInstruction.back() = false;
        } else if (c == u'}') {
            fldChar("end");
            if (!inInstruction.empty())
                inInstruction.pop_back();
        } else if (c == u'~') {
            flush();
        } else if (c == u'§') {
            flush();
            bold = !bold;
        } else if (c == u'¶') {
            flush();
            out += QStringLiteral("</w:p><w:p>");
        } else if (c == u'[') {
            flush();
            const qsizetype bar = code.indexOf(u'|', i);
            const qsizetype end = code.indexOf(u']', bar);
            out += QStringLiteral("<w:fldSimple w:instr=\"%1\"><w:r><w:t>%2</w:t></w:r></w:fldSimple>")
                       .arg(escaped(code.mid(i + 1, bar - i - 1)), escaped(code.mid(bar + 1, end - bar - 1)));
            i = end;
        } else {
            piece += c;
        }
    }
    flush();
    return out;
}

// The "plain" fixture with `paragraphs` as its body.
void writeDocument(const QString& file, const QStringList& paragraphs)
{
    QString body;
    for (const QString& p : paragraphs)
        body += QStringLiteral("<w:p>") + runs(p) + QStringLiteral("</w:p>");
    zav::test::zipFixture("plain", file, [&](const QString& part, const QByteArray& bytes) {
        if (part != "word/document.xml")
            return bytes;
        QByteArray b = bytes;
        return b.replace("<w:p><w:r><w:t>Zahlungserinnerung</w:t></w:r></w:p>", body.toUtf8());
    });
}

QStringList paragraphs(const QJsonObject& read)
{
    return read["body"]["text"].toString().split(u'\n');
}

// An instruction with nested results written as {…} for the evaluator alone.
std::vector<docx::InstructionPiece> pieces(const QString& code)
{
    std::vector<docx::InstructionPiece> out;
    static const QRegularExpression nested(QStringLiteral("\\{([^}]*)\\}"));
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : nested.globalMatch(code)) {
        out.push_back({code.mid(at, m.capturedStart() - at), false});
        out.push_back({m.captured(1), true});
        at = m.capturedEnd();
    }
    out.push_back({code.mid(at), false});
    return out;
}

QString chosen(const QString& code)
{
    const auto p = pieces(code);
    const auto choice = docx::evaluateIf(p);
    if (!choice)
        return QStringLiteral("<unverändert>");
    QString out;
    for (const docx::PieceSpan& s : choice->text)
        out += p[s.piece].text.mid(s.from, s.length);
    return out;
}

}  // namespace

TEST(IfField, InstructionsAsWordReadsThem)
{
    struct Case {
        const char* instruction;
        const char* shown;
    } cases[] = {
        // texts: capitals count, the alphabet orders
        {R"( IF {Frau} = "Frau" "Sehr geehrte Frau" "Sehr geehrter Herr" )", "Sehr geehrte Frau"},
        {R"( IF {Herr} = "Frau" "Sehr geehrte Frau" "Sehr geehrter Herr" )", "Sehr geehrter Herr"},
        {R"( IF {frau} = "Frau" "ja" "nein" )", "nein"},
        {R"( IF {Köln} <> "Köln" "auswärts" "vor Ort" )", "vor Ort"},
        {R"( IF {Müller} < "Mz" "vorn" "hinten" )", "vorn"},
        {R"( IF {Bauer} >= "Baum" "hinten" "vorn" )", "vorn"},
        // numbers in German form compare as numbers
        {R"( IF {9} < 10 "kleiner" "größer" )", "kleiner"},
        {R"( IF {1.234,50} > "999,99" "über" "unter" )", "über"},
        {R"( IF {12,50} = 12,5 "gleich" "ungleich" )", "gleich"},
        {R"( IF {-3} <= 0 "negativ" "positiv" )", "negativ"},
        {R"( IF {9500.00} > 10000 "über" "unter" )", "unter"},
        {R"( IF {1.234} = 1234 "gleich" "ungleich" )", "gleich"},
        {R"( IF {12 €} > 9 "größer" "kleiner" )", "kleiner"},  // "12 €" is text: "1" before "9"
        // empty values, and a value with spaces, stay one argument
        {R"( IF {} = "" "leer" "gefüllt" )", "leer"},
        {R"( IF {} <> "" "Fax: {}" "" )", ""},
        {R"( IF {Müller & Söhne GmbH} = "Müller & Söhne GmbH" "Firma" "Person" )", "Firma"},
        // wildcards: only on the right, quoted, with = and <>
        {R"( IF {GA000123} = "GA*" "Gutachten" "anderes" )", "Gutachten"},
        {R"( IF {K-AB 123} = "K-??*" "Köln" "anders" )", "Köln"},
        {R"( IF {K-AB 123} <> "B-*" "nicht Berlin" "Berlin" )", "nicht Berlin"},
        {R"( IF {GA*} = GA* "wörtlich" "Muster" )", "wörtlich"},
        {R"( IF {GA000123} = GA* "Muster" "wörtlich" )", "wörtlich"},
        {R"( IF "GA*" = {GA000123} "Muster" "wörtlich" )", "wörtlich"},
        {R"( IF {GA000123} > "GA*" "größer" "nicht" )", "größer"},
        // unquoted operands and texts, quotes inside, the false text left out
        {R"( IF {Ja} = Ja Totalschaden Reparaturschaden )", "Totalschaden"},
        {R"( IF {Ja} = "Ja" "Der \"Totalschaden\"" "" )", "Der \"Totalschaden\""},
        {R"( IF {Ja} = "Ja" „Totalschaden“ "" )", "Totalschaden"},
        {R"( IF {Nein} = "Ja" "Totalschaden" )", ""},
        {R"( IF {Ja} = "Ja" "mit {Erika} {Mustermann}" "ohne" \* MERGEFORMAT )", "mit Erika Mustermann"},
        {R"(IF {2}="2" "a" "b")", "<unverändert>"},  // the operator needs its spaces
        // malformed: the result stays
        {R"( IF {Ja} == "Ja" "a" "b" )", "<unverändert>"},
        {R"( IF {Ja} = "Ja "a" "b" )", "<unverändert>"},
        {R"( IF {Ja} = "Ja" )", "<unverändert>"},
        {R"( IF {Ja} = "Ja" "a" "b" "c" )", "<unverändert>"},
        {R"( IF {Ja} = "Ja" "a" "b" \* )", "<unverändert>"},
        {R"( IF )", "<unverändert>"},
        {R"( MERGEFIELD Ja )", "<unverändert>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        EXPECT_EQ(chosen(QString::fromUtf8(c.instruction)), QString::fromUtf8(c.shown));
    }
}

TEST(IfField, PatternsReachAsFarAsWordAllows)
{
    EXPECT_TRUE(docx::matchesIfPattern("", "*"));
    EXPECT_TRUE(docx::matchesIfPattern("Gutachten", "G*t*n"));
    EXPECT_FALSE(docx::matchesIfPattern("Gutachten", "G*a?n"));
    EXPECT_TRUE(docx::matchesIfPattern("Gutachten", "?utachte?"));
    EXPECT_FALSE(docx::matchesIfPattern("Gutachten", "?utachte"));
    // What a * matches plus the pattern after it: at most 128 characters.
    const QString tail(127, u'x');
    EXPECT_TRUE(docx::matchesIfPattern("A" + tail + "!", "A*!"));
    EXPECT_FALSE(docx::matchesIfPattern("A" + tail + "x!", "A*!"));
    EXPECT_FALSE(docx::matchesIfPattern("Ab", "A*" + QString(128, u'?')));
    // A long text against a pattern of many stars stays quick.
    EXPECT_FALSE(docx::matchesIfPattern(QString(100000, u'a'), QString(60, u'*') + "b"));
    EXPECT_FALSE(docx::matchesIfPattern(QString(7000, u'a') + "c", QString(64, u'*') + "b"));
}

TEST(IfField, IfFieldsInADocumentShowTheChosenTextAndStayFields)
{
    struct Case {
        const char* code;
        QList<QPair<const char*, QVariant>> row;
        const char* shown;
    } cases[] = {
        // as Word writes it: the IF's instruction over several runs, a nested merge field
        {"Anrede: { IF ~{ MERGEFIELD ~Anrede |«Anrede»}~ = \"Fr~au\" \"Sehr geehrte Frau\" ~\"Sehr geehrter Herr\" |Sehr geehrter Herr}",
         {{"Anrede", "Frau"}}, "Anrede: Sehr geehrte Frau"},
        {"{ IF { MERGEFIELD Anrede |«Anrede»} = \"Frau\" \"Sehr geehrte Frau\" \"Sehr geehrter Herr\" |Sehr geehrte Frau}",
         {{"Anrede", "Herr"}}, "Sehr geehrter Herr"},
        // numbers as the merge row holds them
        {"{ IF { MERGEFIELD Restwert |0} > 1000 \"hoch\" \"niedrig\" |}", {{"Restwert", 1234.5}}, "hoch"},
        {"{ IF { MERGEFIELD Restwert \\# \"#.##0,00\" |0} > 999,5 \"hoch\" \"niedrig\" |}", {{"Restwert", 999.49}}, "niedrig"},
        // an empty or missing value
        {"Titel: { IF { MERGEFIELD Titel |«Titel»} <> \"\" \"{ MERGEFIELD Titel |«Titel»} \" \"\" |Dr. }Müller",
         {{"Titel", ""}}, "Titel: Müller"},
        {"Titel: { IF { MERGEFIELD Titel |«Titel»} <> \"\" \"{ MERGEFIELD Titel |«Titel»} \" \"\" |Dr. }Müller",
         {{"Titel", "Dr."}}, "Titel: Dr. Müller"},
        {"{ IF { MERGEFIELD Fehlt |x} = \"\" \"fehlt\" \"da\" |}", {}, "fehlt"},
        // wildcards
        {"{ IF { MERGEFIELD Kennzeichen |} = \"K-*\" \"Köln\" \"auswärts\" |}", {{"Kennzeichen", "K-AB 123"}}, "Köln"},
        // merge fields in the chosen text, and an IF inside an IF
        {"{ IF { MERGEFIELD Anrede |} = \"Frau\" \"Sehr geehrte Frau { MERGEFIELD Name |«Name»},\" \"Sehr geehrter Herr "
         "{ MERGEFIELD Name |«Name»},\" |Sehr geehrte Damen und Herren,}",
         {{"Anrede", "Herr"}, {"Name", "Schmidt"}}, "Sehr geehrter Herr Schmidt,"},
        {"{ IF { MERGEFIELD Totalschaden |} = \"Ja\" \"{ IF { MERGEFIELD Restwert |} > 0 \"Restwert { MERGEFIELD Restwert "
         "\\# \"#.##0,00 €\" |}\" \"kein Restwert\" |}\" \"Reparatur\" |alt}",
         {{"Totalschaden", "Ja"}, {"Restwert", 2500.0}}, "Restwert 2.500,00 €"},
        // a simple field in a complex IF's instruction, and a simple IF
        {"{ IF [ MERGEFIELD Anrede |«Anrede»] = \"Frau\" \"Frau\" \"Herr\" |alt}", {{"Anrede", "Frau"}}, "Frau"},
        {"[ IF 1 = 2 \"wahr\" \"falsch\" |alt]", {}, "falsch"},
        // malformed or unknown: the result stays as it was
        {"{ IF { MERGEFIELD Anrede |} = \"Frau |Sehr geehrte Damen und Herren}", {{"Anrede", "Frau"}},
         "Sehr geehrte Damen und Herren"},
        {"{ IF { MERGEFIELD Anrede |} Frau \"a\" \"b\" |alt}", {{"Anrede", "Frau"}}, "alt"},
        {"{ IF { MERGEFIELD Anrede |}}", {{"Anrede", "Frau"}}, ""},
        {"{ PAGE |1}", {}, "1"},
        {"{ IF  \"\" \"\"|Sehr geehrter Herr}", {}, "Sehr geehrter Herr"},  // as LibreOffice writes an IF
        // a field without a result yet gets one
        {"{ IF { MERGEFIELD Anrede |} = \"Frau\" \"Sehr geehrte Frau\" \"Sehr geehrter Herr\" }", {{"Anrede", "Frau"}},
         "Sehr geehrte Frau"},
    };
    Folder dir;
    QStringList body;
    docx::MergeRow row;
    int n = 0;
    for (const Case& c : cases) {
        // Each case's fields get names of their own, so one fill does all.
        const QString suffix = QStringLiteral("_%1").arg(++n);
        body << QString::fromUtf8(c.code).replace(QRegularExpression(QStringLiteral("(MERGEFIELD ~?\\w+)")),
                                                  QStringLiteral("\\1") + suffix);
        for (const auto& [name, value] : c.row)
            row.set(QString::fromUtf8(name) + suffix, value);
    }
    const QString file = dir.at("Anschreiben.docx");
    writeDocument(file, body);
    docx::Document doc = docx::Document::open(file);
    const docx::MergeResult result = doc.fillMergeFields(row);
    doc.save();
    EXPECT_EQ(zav::test::packageProblems(file), QStringList());
    EXPECT_EQ(result.unknown, QStringList{"Fehlt_7"});

    const QJsonObject read = zav::test::readBack(file);
    const QStringList shown = paragraphs(read);
    ASSERT_EQ(shown.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].code);
        EXPECT_EQ(QString(shown[qsizetype(i)]).remove(QChar(0x200B)), QString::fromUtf8(cases[i].shown));
    }
    // Still fields, instructions as they were.
    QStringList instructions;
    for (const QJsonValue f : read["body"]["fields"].toArray())
        instructions << f["instr"].toString();
    EXPECT_TRUE(instructions.contains("IF = \"Frau\" \"Sehr geehrte Frau\" \"Sehr geehrter Herr\"")) << instructions.join("\n").toStdString();
    EXPECT_TRUE(instructions.contains("MERGEFIELD Anrede_1"));
    EXPECT_TRUE(instructions.contains("IF 1 = 2 \"wahr\" \"falsch\""));
}

TEST(IfField, ALaterFillEvaluatesAgain)
{
    Folder dir;
    const QString file = dir.at("Brief.docx");
    writeDocument(file, {"{ IF { MERGEFIELD Anrede |} = \"Frau\" \"Sehr geehrte Frau { MERGEFIELD Name |}\" "
                         "\"Sehr geehrter Herr { MERGEFIELD Name |}\" |}"});
    for (const auto& [anrede, name, shown] : {std::tuple{"Frau", "Meier", "Sehr geehrte Frau Meier"},
                                              std::tuple{"Herr", "Schulz", "Sehr geehrter Herr Schulz"}}) {
        docx::MergeRow row;
        row.set("Anrede", anrede);
        row.set("Name", name);
        docx::Document doc = docx::Document::open(file);
        EXPECT_EQ(doc.fillMergeFields(row).fields, 3);
        doc.save();
        EXPECT_EQ(paragraphs(zav::test::readBack(file)), QStringList{shown});
    }
}

TEST(IfField, TheResultIsFormattedAsTheChosenTextInTheInstruction)
{
    Folder dir;
    const QString file = dir.at("Brief.docx");
    writeDocument(file, {"{ IF { MERGEFIELD Anrede |} = \"Frau\" \"Sehr geehrte §Frau§ { MERGEFIELD Name |§«Name»§}\" \"Herr\" |alt}",
                         "{ IF { MERGEFIELD Anrede |} = \"Frau\" \"§Sehr geehrte§ Frau\" \"Herr\" \\* MERGEFORMAT |alt}",
                         "{ IF { MERGEFIELD Anrede |} = \"Frau\" \"Sehr geehrte §Frau§\" \"Herr\" \\* MERGEFORMAT |§alt§}"});
    docx::Document doc = docx::Document::open(file);
    docx::MergeRow row;
    row.set("Anrede", "Frau");
    row.set("Name", "Meier");
    doc.fillMergeFields(row);
    doc.save();
    EXPECT_EQ(paragraphs(zav::test::readBack(file)),
              QStringList({"Sehr geehrte Frau Meier", "Sehr geehrte Frau", "Sehr geehrte Frau"}));

    // Each paragraph's shown runs after the IF's separator: text, bold.
    pugi::xml_document xml;
    const QByteArray bytes = zav::test::zipEntry(file, "word/document.xml");
    ASSERT_TRUE(xml.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata_single));
    QStringList shownRuns;
    for (pugi::xpath_node p : xml.select_nodes("//w:p")) {
        QStringList line;
        bool result = false;
        int depth = 0;
        for (pugi::xml_node r : p.node().children("w:r")) {
            const char* type = r.child("w:fldChar").attribute("w:fldCharType").value();
            if (std::strcmp(type, "begin") == 0)
                ++depth;
            else if (std::strcmp(type, "end") == 0)
                --depth;
            else if (std::strcmp(type, "separate") == 0 && depth == 1)
                result = true;
            else if (result && depth == 1 && r.child("w:t"))
                line << QString::fromUtf8(r.child("w:t").text().get()) + (r.child("w:rPr").child("w:b") ? "=fett" : "");
        }
        shownRuns << line.join(u'/');
    }
    EXPECT_EQ(shownRuns, QStringList({"Sehr geehrte /Frau=fett/ /Meier=fett", "Sehr geehrte Frau", "Sehr geehrte Frau=fett"}));
}

TEST(IfField, HostileTemplatesLeaveTheDocumentWhole)
{
    Folder dir;
    const QString file = dir.at("Tief.docx");
    // 300 IF fields nested in each other's instructions, fields never ended,
    // ends without a beginning, and an instruction across paragraphs.
    QString deep = "{ MERGEFIELD Anrede |}";
    for (int i = 0; i < 300; ++i)
        deep = QStringLiteral("{ IF %1 = \"Frau\" \"Frau\" \"Herr\" |alt}").arg(deep);
    writeDocument(file, {deep, "}}|{ IF { MERGEFIELD Anrede |} = \"Frau\" \"offen\" \"zu\" |alt", "Ende",
                         "{ IF { MERGEFIELD Zusatz |} <> \"\" \"{ MERGEFIELD Zusatz |}¶\" \"\" |alt}Weiter"});
    docx::Document doc = docx::Document::open(file);
    docx::MergeRow row;
    row.set("Anrede", "Frau");
    row.set("Zusatz", "c/o Meier");
    EXPECT_NO_THROW(doc.fillMergeFields(row));
    doc.save();
    EXPECT_EQ(zav::test::packageProblems(file), QStringList());
    const QStringList shown = paragraphs(zav::test::readBack(file));
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[1], "alt");  // a field never ended is left alone
    // IF fields 20 deep and more keep their result "alt"; the one above them
    // compares "alt" with "Frau", and so on up.
    EXPECT_EQ(shown[0], "Herr");
    EXPECT_EQ(shown[2], "Ende");
    EXPECT_EQ(shown[4], "c/o Meier\vWeiter");  // the paragraph in the instruction shows as a line break
}

TEST(IfField, MergeFieldTextsBeforeAndAfterOnlyWithAValue)
{
    struct Case {
        QVariant value;
        const char* shown;
    } cases[] = {
        {"Meier", "Name: (Herr Meier)."},
        {"", "Name: ."},
        {QVariant(), "Name: ."},
        {1234.5, "Name: (Herr 1234,5)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Folder dir;
        const QString file = dir.at("Brief.docx");
        writeDocument(file, {"Name: { MERGEFIELD  Name \\b \"(Herr \" \\f~ \")\" \\* MERGEFORMAT |«Name»}."});
        docx::Document doc = docx::Document::open(file);
        docx::MergeRow row;
        if (c.value.isValid())
            row.set("Name", c.value);
        doc.fillMergeFields(row);
        doc.save();
        EXPECT_EQ(paragraphs(zav::test::readBack(file))[0].remove(QChar(0x200B)), QString::fromUtf8(c.shown));
    }
    const auto in = docx::parseMergeInstruction(R"( MERGEFIELD Ort \b"in " \F ", " \* MERGEFORMAT )");
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(docx::formatMergeValue("Köln", *in), "in Köln, ");
    EXPECT_EQ(docx::formatMergeValue("", *in), "");
}

TEST(IfField, AFileNestedDeeperThanAnyOfficeSuiteWritesIsRefused)
{
    Folder dir;
    const QString file = dir.at("Tief.docx");
    QByteArray open, close;
    for (int i = 0; i < 100000; ++i) {
        open += "<w:sdt><w:sdtContent>";
        close += "</w:sdtContent></w:sdt>";
    }
    zav::test::zipFixture("plain", file, [&](const QString& part, const QByteArray& bytes) {
        if (part != "word/document.xml")
            return bytes;
        QByteArray b = bytes;
        return b.replace("<w:p><w:r><w:t>Zahlungserinnerung</w:t></w:r></w:p>", open + "<w:p/>" + close);
    });
    try {
        docx::Document doc = docx::Document::open(file);
        doc.fillMergeFields(docx::MergeRow());
        ADD_FAILURE() << "a document 200000 elements deep was filled";
    } catch (const docx::DocxError& error) {
        EXPECT_EQ(error.message(), "Die Datei '" + file + "' enthält zu tief verschachteltes XML in 'word/document.xml'.");
    }
}
