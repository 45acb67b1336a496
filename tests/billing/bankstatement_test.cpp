// The readers of statement files and the edit distance, without a database.
#include "billing/bankstatement.h"
#include "billing/editdistance.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace zav::billing {
namespace {

// One row of the parameterized split table: the row's name becomes the test's suffix, the raw line
// goes through SplitStatementFields with its default delimiter and qualifier, and the field list
// is what must come back.
struct SplitCase {
    const char* name;
    const char* line;
    QStringList fields;
};

class SplitFields : public ::testing::TestWithParam<SplitCase> {};

// The rows show that only one trailing empty field is dropped. "a;b;" gives two fields, "a;b;;"
// keeps one empty field, and a lone ";" gives one empty field rather than none.
TEST_P(SplitFields, QualifierAwareAndOneTrailingEmptyFieldDropped)
{
    EXPECT_EQ(SplitStatementFields(QString::fromUtf8(GetParam().line)), GetParam().fields);
}

// The last argument turns each row's name into the test name, so names must stay unique and hold
// only letters, digits and underscores. Other rows fix these quote rules: a doubled quote inside a
// quoted field reads as one quote, a quote inside an unquoted field is plain text, an unclosed
// quote runs to the end of the line and takes in its delimiters, and text after a closing quote
// joins the same field.
INSTANTIATE_TEST_SUITE_P(
    Statement, SplitFields,
    ::testing::Values(
        SplitCase{"plain", "01.12.2026;GUTSCHRIFT;120,00", {"01.12.2026", "GUTSCHRIFT", "120,00"}},
        SplitCase{"empty_line", "", {}},
        SplitCase{"one_trailing_empty_field_dropped", "a;b;", {"a", "b"}},
        SplitCase{"two_trailing_empty_fields_keep_one", "a;b;;", {"a", "b", ""}},
        SplitCase{"empty_middle_fields_kept", "a;;b", {"a", "", "b"}},
        SplitCase{"delimiter_inside_quotes", "a;\"Rechnung 1; Teilzahlung\";b", {"a", "Rechnung 1; Teilzahlung", "b"}},
        SplitCase{"doubled_quote_inside_quotes", "\"12\"\" Felge\";x", {"12\" Felge", "x"}},
        SplitCase{"quote_inside_unquoted_field_kept", "12\" Felge;x", {"12\" Felge", "x"}},
        SplitCase{"quoted_empty_last_field_kept", "a;\"\"", {"a", ""}},
        SplitCase{"unclosed_quote_runs_to_the_end", "a;\"b;c", {"a", "b;c"}},
        SplitCase{"text_after_closing_quote_belongs_to_the_field", "\"ab\"cd;e", {"abcd", "e"}},
        SplitCase{"apostrophe_kept", "01.12.26;O'Brien;5", {"01.12.26", "O'Brien", "5"}},
        SplitCase{"lone_delimiter", ";", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// A statement's line keeps its empty last field where its field count needs it.
TEST(SplitFieldsTo, AnEmptyLastFieldCountsWhenTheLineWouldFallOneShort)
{
    // Here count is the field count the statement expects. SplitStatementFieldsTo keeps the empty
    // last field only when dropping it would leave exactly one field too few. So with count 6 the
    // Telekom line gets a sixth, empty field. With count 5, and with count 7 (two short), it gets
    // the plain split.
    const struct {
        int count;
        const char* line;
        QStringList fields;
    } cases[] = {
        {6, "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom;-45,90;", {"02.12.2026", "02.12.2026", "LASTSCHRIFT", "Telekom",
                                                                 "-45,90", ""}},
        {5, "02.12.2026;02.12.2026;LASTSCHRIFT;Telekom;-45,90;", {"02.12.2026", "02.12.2026", "LASTSCHRIFT", "Telekom",
                                                                 "-45,90"}},  // every line ends in ';'
        {7, "a;b;c;d;e;", {"a", "b", "c", "d", "e"}},                        // two short: as split
        {3, "a;b", {"a", "b"}},                                              // no delimiter at the end
        {3, "a;\"b;\"", {"a", "b;"}},                                      // the ';' inside quotes
        {3, "a;b;;", {"a", "b", ""}},
        {4, "a;b;;", {"a", "b", "", ""}},
        {2, ";", {"", ""}},
        {1, "", {}},
    };
    // Each case is checked twice: once against the expected fields, and once as a round trip
    // through the stored form. That round trip needs CanonicalStatementLine to write an extra
    // delimiter after an empty last field. For example, {"a","b",""} is stored as "a;b;;", because
    // "a;b;" would lose it to the one-trailing-drop rule.
    for (const auto& c : cases) {
        const QStringList fields = SplitStatementFieldsTo(c.count, QString::fromUtf8(c.line));
        EXPECT_EQ(fields, c.fields) << c.line << " / " << c.count;
        // The stored form splits back to the same fields.
        EXPECT_EQ(SplitStatementFields(CanonicalStatementLine(fields)), fields) << c.line;
    }
    // A comma delimiter follows the same rule: count 3 keeps the empty third field that a plain
    // split would drop.
    EXPECT_EQ(SplitStatementFieldsTo(3, u"a,b,", u','), (QStringList{"a", "b", ""}));
    // The header has no date in its first field, so only the data line is read. Its three fields
    // plus the trailing empty one make the four that count 4 needs. It is stored with a doubled
    // delimiter at the end so it splits back to four fields.
    EXPECT_EQ(ReadStatementLines({"Tag;Text;Soll;Haben\r\n01.12.2026;Porto;-1,00;\r\n"}, 4).lines.value(0).text,
              "01.12.2026;Porto;-1,00;;");
}

TEST(SplitFieldsOptions, OtherDelimiterTabAndKeptQualifiers)
{
    // The tab case shows that a space inside a field is no delimiter.
    EXPECT_EQ(SplitStatementFields(u"a,\"b,c\",d", u','), (QStringList{"a", "b,c", "d"}));
    EXPECT_EQ(SplitStatementFields(u"a\tb c\td", u'\t'), (QStringList{"a", "b c", "d"}));
    // The fourth argument false still keeps the quoted ';' from splitting, but it leaves the
    // qualifiers in the field text.
    EXPECT_EQ(SplitStatementFields(u"a;\"b;c\";d", u';', u'"', false), (QStringList{"a", "\"b;c\"", "d"}));
    // Without a qualifier a quote encloses nothing.
    EXPECT_EQ(SplitStatementFields(u"a;\"b;c\"", u';', QChar()), (QStringList{"a", "\"b", "c\""}));
}

// The stored form drops quotes from fields that need none. It quotes a field holding the
// delimiter, a quote or a line feed, doubling inner quotes, but leaves a field holding only a
// carriage return unquoted, as "x\ry" shows. Each stored form must still be exactly one record for
// StatementRecords.
TEST(CanonicalLine, QuotesOnlyWhereNeededAndSplitsBackToTheSameFieldsAsOneRecord)
{
    const QStringList lines{
        "01.12.2026;\"GUTSCHRIFT\";\"120,00\"",
        "01.12.2026;GUTSCHRIFT;120,00",
        "a;\"Rechnung 1; Teilzahlung\";\"12\"\" Felge\"",
        "a;b;;",
        ";",
        "a;\"\"",
        "01.12.26;\"Gutschrift\nGA000001\";\"x\ry\"",
    };
    // These entries are index-aligned with the lines above. An empty last field written as "\"\""
    // comes back as "a;;".
    const QStringList expected{
        "01.12.2026;GUTSCHRIFT;120,00",
        "01.12.2026;GUTSCHRIFT;120,00",
        "a;\"Rechnung 1; Teilzahlung\";\"12\"\" Felge\"",
        "a;b;;",
        ";",
        "a;;",
        "01.12.26;\"Gutschrift\nGA000001\";x\ry",
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = SplitStatementFields(lines[i]);
        const QString canonical = CanonicalStatementLine(fields);
        EXPECT_EQ(canonical, expected[i]) << lines[i].toStdString();
        EXPECT_EQ(SplitStatementFields(canonical), fields) << lines[i].toStdString();
        EXPECT_EQ(StatementRecords(canonical).size(), 1) << lines[i].toStdString();
    }
}

// A record case holds the text, the delimiter, whether '"' is used as qualifier, the expected
// record texts, and the 0-based physical line on which each record starts.
struct RecordCase {
    const char* name;
    const char* text;
    char16_t delimiter;
    bool qualified;
    QStringList records;
    QVector<int> lines;
};

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, LineBreaksInsideAQualifiedFieldBelongToIt)
{
    const RecordCase& c = GetParam();
    // Passing a null QChar as qualifier turns quoting off, so every line feed ends a record.
    const QVector<StatementRecord> records =
        StatementRecords(QString::fromUtf8(c.text), QChar(c.delimiter), c.qualified ? QChar(u'"') : QChar());
    QStringList texts;
    QVector<int> lines;
    for (const StatementRecord& r : records) {
        texts << r.text;
        lines << r.line;
    }
    EXPECT_EQ(texts, c.records);
    EXPECT_EQ(lines, c.lines);
}

// The rows show these rules. CR LF inside a quoted field becomes one LF. Inside a field, every CR
// before its LF is dropped, but a record-ending LF drops only one CR, which is why "\"a\nb\"\r"
// keeps a CR. A quote opens a field only at the start of a line or right after the given
// delimiter. An unclosed quote ends with its line. Blank lines give empty records, and a final
// line feed adds no record.
INSTANTIATE_TEST_SUITE_P(
    Statement, Records,
    ::testing::Values(
        RecordCase{"plain_lines", "a;b\r\nc;d\n", u';', true, {"a;b", "c;d"}, {0, 1}},
        RecordCase{"crlf_inside_quotes_kept_as_a_line_feed", "1;\"x\r\ny\";2\r\n3;z\r\n", u';', true,
                   {"1;\"x\ny\";2", "3;z"}, {0, 2}},
        RecordCase{"carriage_returns_before_a_field_line_feed_dropped", "\"a\r\r\nb\"\r\r\nc", u';', true,
                   {"\"a\nb\"\r", "c"}, {0, 2}},
        RecordCase{"three_lines_in_one_field", "\"a\nb\nc\"\nd", u';', true, {"\"a\nb\nc\"", "d"}, {0, 3}},
        RecordCase{"doubled_qualifier_stays_inside", "\"a\"\"\nb\";c\nd", u';', true, {"\"a\"\"\nb\";c", "d"}, {0, 2}},
        RecordCase{"quote_inside_an_unquoted_field_opens_nothing", "12\" Felge;x\nb;\"c\"", u';', true,
                   {"12\" Felge;x", "b;\"c\""}, {0, 1}},
        RecordCase{"unclosed_qualifier_ends_with_its_line", "a;\"b\r\nc;d\r\ne", u';', true, {"a;\"b", "c;d", "e"},
                   {0, 1, 2}},
        RecordCase{"other_delimiter_opens_fields", "a,\"x\ny\",b\nc", u',', true, {"a,\"x\ny\",b", "c"}, {0, 2}},
        RecordCase{"qualifier_after_another_delimiter_is_no_field_start", "a,\"x\ny\",b", u';', true,
                   {"a,\"x", "y\",b"}, {0, 1}},
        RecordCase{"without_qualifier_every_line_feed_ends", "\"a\nb\"", u';', false, {"\"a", "b\""}, {0, 1}},
        RecordCase{"blank_lines_and_no_extra_last", "a\n\nb\n", u';', true, {"a", "", "b"}, {0, 1, 2}},
        RecordCase{"empty_text", "", u';', true, {}, {}},
        // No field holds the CR of a last line without its line feed.
        RecordCase{"carriage_return_at_the_end_of_the_text", "a;1\r\nb;2\r", u';', true, {"a;1", "b;2"}, {0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatementLines, CrLfAndLfAndNoExtraLastLine)
{
    // Lines split on LF or CR LF, a break at the end adds no empty line, and empty text gives an
    // empty list.
    EXPECT_EQ(StatementTextLines("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(StatementTextLines("a\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(StatementTextLines(""), QStringList());
}

TEST(BankFileDecoding, Windows1252OrUnicodeAfterAMarkOrValidUtf8)
{
    // A byte that starts no UTF-8 sequence reads as Windows-1252.
    EXPECT_EQ(DecodeBankFile("M\xfcller\r\n"), QString::fromUtf8("Müller\r\n"));
    // UTF-8 without a mark: valid throughout and not pure ASCII.
    EXPECT_EQ(DecodeBankFile("J\xC3\xBCrgen M\xC3\xBCller GA000001 \xE2\x82\xAC\r\n"),
              QString::fromUtf8("Jürgen Müller GA000001 €\r\n"));
    // Byte by byte: the UTF-8 letter as UTF-8, the byte of no sequence as Windows-1252.
    EXPECT_EQ(DecodeBankFile("J\xC3\xBCrgen M\xFCller"), QString::fromUtf8("Jürgen Müller"));
    // The cut sequence's byte read as Windows-1252 and its line named.
    QList<int> undecoded;
    EXPECT_EQ(DecodeBankFile("J\xC3\xBCrgen M\xC3\xBCller\r\nB\xC3\xA4" "ckerei M\xC3;x\r\n", &undecoded),
              QString::fromUtf8("Jürgen Müller\r\nBäckerei MÃ;x\r\n"));
    EXPECT_EQ(undecoded, QList<int>{1});
    // Windows-1252 ending in a letter that would begin a UTF-8 sequence.
    EXPECT_EQ(DecodeBankFile("Stra\xDF"), QString::fromUtf8("Straß"));
    // Decoding stops at this byte: everything after it is dropped, even the valid UTF-8 that
    // follows here and in the next case. The last case of the test shows the same for plain ASCII.
    EXPECT_EQ(DecodeBankFile("Gru\xDF\x1a\xC3\xBC"), QString::fromUtf8("Gruß"));
    EXPECT_EQ(DecodeBankFile("M\xC3\xBC\x1a\xFC"), QString::fromUtf8("Mü"));
    // A UTF-8 byte-order mark is removed and not part of the text.
    EXPECT_EQ(DecodeBankFile("\xEF\xBB\xBFM\xC3\xBCller"), QString::fromUtf8("Müller"));
    // The UTF-16 marks pick little- or big-endian order and are themselves dropped.
    EXPECT_EQ(DecodeBankFile(QByteArray("\xFF\xFEM\0\xFC\0", 6)), QString::fromUtf8("Mü"));
    EXPECT_EQ(DecodeBankFile(QByteArray("\xFE\xFF\0M\0\xFC", 6)), QString::fromUtf8("Mü"));
    EXPECT_EQ(DecodeBankFile("ab\x1a" "cd"), QStringLiteral("ab"));
}

// A line reads by its own bytes: the same line in another file reads the same,
// and a plain Windows-1252 file, whose "ß" before a quote, a no-break space or
// "…" is valid UTF-8 of another script, reads as written and names no line.
TEST(BankFileDecoding, ALineReadsTheSameWhateverItsFileHolds)
{
    // Each run of other bytes is placed both before and after the line. The line must decode the
    // same either way, so no file-wide guess may change how it reads.
    const QByteArray line = "J\xC3\xBCrgen M\xC3\xBCller\r\n";
    const QString read = QString::fromUtf8("Jürgen Müller\r\n");
    for (const QByteArray& others : {QByteArray(), QByteArray("M\xC3;\r\nB\xC3;\r\nS\xC3;\r\n"),
                                     QByteArray("Gr\xFC\xDF" "e\r\n"), QByteArray("\xC3\r\n")}) {
        EXPECT_TRUE(DecodeBankFile(others + line).endsWith(read)) << others.toHex().toStdString();
        EXPECT_TRUE(DecodeBankFile(line + others).startsWith(read)) << others.toHex().toStdString();
    }
    QList<int> undecoded;
    EXPECT_EQ(DecodeBankFile("\x84Gro\xDF\x93;Vo\xDF\xA0GmbH;Fu\xDF\x85;\x80 5\r\n", &undecoded),
              QString::fromUtf8("„Groß“;Voß\u00A0GmbH;Fuß…;€ 5\r\n"));
    EXPECT_EQ(undecoded, QList<int>());
    // Beside a UTF-8 letter the same bytes are named: a UTF-8 file the bank cut.
    undecoded.clear();
    EXPECT_EQ(DecodeBankFile("M\xC3\xBCller\r\nFu\xDF\x85\r\n", &undecoded), QString::fromUtf8("Müller\r\nFuß…\r\n"));
    EXPECT_EQ(undecoded, QList<int>{1});
}

// A spreadsheet's "CSV (Macintosh)": lone CR lines, also when a quoted cell
// holds a line feed; a file with line feeds outside quotes reads as before.
TEST(BankFileDecoding, LoneCarriageReturnLinesWithALineFeedInACell)
{
    // The rows show the rule. A lone CR becomes LF only when no line feed occurs outside quoted
    // cells. CR LF inside a cell then stays as it is, and a lone CR inside a cell also becomes LF.
    // A line feed outside quotes, or a quote that opens nothing, leaves the whole text unchanged.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"cr_lines", "a;b\rc;d\r", "a;b\nc;d\n"},
        {"line_feed_in_a_cell", "a;\"x\ny\"\rc;d\r", "a;\"x\ny\"\nc;d\n"},
        {"cr_lf_in_a_cell", "a;\"x\r\ny\"\rc;\"\"\"q\"\r", "a;\"x\r\ny\"\nc;\"\"\"q\"\n"},
        {"cr_in_a_cell", "\"x\ry\";1\r2", "\"x\ny\";1\n2"},
        {"line_feed_outside_quotes", "a;b\rc\nd\r", "a;b\rc\nd\r"},
        {"cr_lf_lines", "a;\"x\ry\"\r\nc\r\n", "a;\"x\ry\"\r\nc\r\n"},
        {"quote_inside_a_field_opens_nothing", "12\" Felge\nx\ry", "12\" Felge\nx\ry"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBankFile(c.bytes), c.text) << c.name;
    // In UTF-16 alike.
    EXPECT_EQ(DecodeBankFile(QByteArray("\xFF\xFE\"\0x\0\n\0y\0\"\0\r\0z\0", 16)), QStringLiteral("\"x\ny\"\nz"));
}

// The lines a reading run keeps, over two files with the pattern's three fields.
TEST(ReadLines, TheLineTable)
{
    const QString first = QString::fromUtf8(
        "Buchungstag;Verwendungszweck;Betrag\r\n"           // header: no date
        "\r\n"                                              // blank
        "01.12.2026;Miete;-800,00;extra\r\n"                // wrong count
        "01.12.26;Kurz;1,00\r\n"                            // short date form: 1
        "02.12.2026;\"Rechnung 7; Rest\";250,00\r\n"        // ';' inside quotes: 2
        "03.12.2026;O'Brien;10,00;\r\n"                     // trailing ';' and an apostrophe: 3
        "01.12.26;Kurz;1,00\r\n"                            // a second payment within the file: 4
        "Endsaldo;;\r\n");                                  // closing line: no date
    const QString second = QString::fromUtf8(
        "02.12.2026;Rechnung 7; Rest;250,00\n"   // four fields unquoted: dropped
        "02.12.2026;\"Rechnung 7; Rest\";\"250,00\"\n"  // double across files by its stored form: 5
        "04.12.2026;Neu;5,00\n"                  // 6
        "01.12.26;Kurz;1,00\n"                   // as often as in the first file: 7, 8 doubles
        "01.12.26;Kurz;1,00\n"
        "01.12.26;Kurz;1,00\n");                 // once more than there: 9
    // The count 3 is the field count a dated line must split to. Lines without a date are neither
    // read nor listed as skipped.
    const StatementReading reading = ReadStatementLines({first, second}, 3);
    const QVector<ReadStatementLine>& read = reading.lines;
    ASSERT_EQ(read.size(), 9);
    const QStringList texts{"01.12.26;Kurz;1,00", "02.12.2026;\"Rechnung 7; Rest\";250,00",
                            "03.12.2026;O'Brien;10,00", "01.12.26;Kurz;1,00",
                            "02.12.2026;\"Rechnung 7; Rest\";250,00", "04.12.2026;Neu;5,00",
                            "01.12.26;Kurz;1,00", "01.12.26;Kurz;1,00", "01.12.26;Kurz;1,00"};
    // A line is doubled when earlier files hold more copies of its stored form than this file has
    // shown so far. The first file holds "01.12.26;Kurz;1,00" twice, so in the second file its
    // first two copies are doubled and the third is not. Repeats within one file are never
    // doubled.
    const QVector<bool> doubled{false, false, false, false, true, false, true, true, false};
    for (int i = 0; i < read.size(); ++i) {
        // Numbers run from 1 across all files in reading order, with no gap for dropped lines.
        EXPECT_EQ(read[i].number, i + 1);
        EXPECT_EQ(read[i].text, texts[i]);
        EXPECT_EQ(read[i].doubled, doubled[i]) << i;
    }
    // Dated lines of another field count are listed with their file and line, in reading order.
    ASSERT_EQ(reading.skipped.size(), 2);
    EXPECT_EQ(reading.skipped[0].file, 0);
    // The line is the 0-based physical line within its file, so the blank line and the header are
    // counted.
    EXPECT_EQ(reading.skipped[0].line, 2);
    EXPECT_EQ(reading.skipped[0].fields, 4);
    // The readBefore value is the number of lines kept before the skipped one. The second file's
    // first line has the first file's four kept lines before it.
    EXPECT_EQ(reading.skipped[0].readBefore, 0);
    EXPECT_EQ(reading.skipped[0].text, "01.12.2026;Miete;-800,00;extra");
    EXPECT_EQ(reading.skipped[1].file, 1);
    EXPECT_EQ(reading.skipped[1].line, 0);
    EXPECT_EQ(reading.skipped[1].readBefore, 4);
    // This holds the kept lines per file, in file order; the skipped and undated lines are not
    // counted.
    EXPECT_EQ(reading.linesPerFile, (QVector<int>{4, 5}));
}

TEST(ReadLines, APurposeOverTwoQuotedLinesIsOneLineAndReadsBackTheSame)
{
    const QString file = QString::fromUtf8(
        "\"Buchungstag\";\"Verwendungszweck\";\"Umsatz\"\r\n"
        "\"01.12.26\";\"Gutschrift\r\nGA000001 RE 261201101\";\"1.190,00\"\r\n"
        "\"02.12.26\";\"Lastschrift\r\nPorto; \"\"Brief\"\"\";\"-35,90\"\r\n");
    const StatementReading reading = ReadStatementLines({file}, 3);
    ASSERT_EQ(reading.lines.size(), 2);
    EXPECT_TRUE(reading.skipped.isEmpty());
    // In the stored form, the CR LF inside the purpose becomes LF, which keeps the field quoted.
    // The plain date and amount lose their quotes, and inner quotes stay doubled.
    EXPECT_EQ(reading.lines[0].text, "01.12.26;\"Gutschrift\nGA000001 RE 261201101\";1.190,00");
    EXPECT_EQ(reading.lines[1].text, "02.12.26;\"Lastschrift\nPorto; \"\"Brief\"\"\";-35,90");
    // The stored form read as a file gives the same line again.
    for (const ReadStatementLine& line : reading.lines) {
        // No header is needed here, because only dated lines are read anyway.
        const StatementReading again = ReadStatementLines({line.text + "\r\n"}, 3);
        ASSERT_EQ(again.lines.size(), 1);
        EXPECT_EQ(again.lines[0].text, line.text);
    }
}

TEST(ReadLines, DateTestReadsTheFirstFieldWithoutItsQualifier)
{
    // The qualifier is removed before the date test, so a quoted date still counts. The stored
    // text drops the quotes too.
    const QVector<ReadStatementLine> read = ReadStatementLines({"\"05.12.2026\";x;1"}, 3).lines;
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].text, "05.12.2026;x;1");
}

TEST(LookupByTokens, JoinsAndFallsBackToTheWholeName)
{
    // The name is split on '+', and empty tokens are ignored, as "+Soll+" shows. An empty value
    // such as "Haben" adds nothing, whatever its position. When A and B are both empty, the whole
    // key "A+B" supplies the value. A missing name gives an empty string.
    const QHash<QString, QString> values{{"Soll", "-12,00"}, {"Haben", ""}, {"A+B", "whole"}, {"A", ""}, {"B", ""}};
    EXPECT_EQ(LookupByTokens(values, "Soll+Haben"), "-12,00");
    EXPECT_EQ(LookupByTokens(values, "Haben+Soll"), "-12,00");
    EXPECT_EQ(LookupByTokens(values, "A+B"), "whole");
    EXPECT_EQ(LookupByTokens(values, "Fehlt"), "");
    EXPECT_EQ(LookupByTokens(values, "+Soll+"), "-12,00");
}

struct DistanceCase {
    const char* a;
    const char* b;
    int distance;
};

TEST(EditDistance, TheDistanceTable)
{
    // Case matters ("abc" against "ABC" costs three substitutions). A letter with an umlaut
    // against its plain letter costs one, and against the two-letter spelling it costs two. Each
    // pair is checked in both orders and against the table form.
    const DistanceCase cases[] = {
        {"Hallo1", "Hallo", 1}, {"Hallo", "", 5},     {"", "", 0},           {"abc", "ABC", 3},
        {"Müller", "Muller", 1}, {"Müller", "Mueller", 2}, {"kitten", "sitting", 3}, {"", "xyz", 3},
    };
    for (const DistanceCase& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(LevenshteinDistance(a, b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(LevenshteinDistance(b, a), c.distance) << c.b << " / " << c.a;
        EXPECT_EQ(LevenshteinDistanceTable(a, b), c.distance) << c.a << " / " << c.b;
    }
}

TEST(EditDistance, BitParallelEqualsTheTableOnRandomTextsAcrossBlockBorders)
{
    // The fixed seed makes the random texts the same on every run, so a failure can be repeated.
    QRandomGenerator random(39);
    const QString alphabet = QString::fromUtf8("abcäöü€ 0123");
    auto text = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet.at(int(random.bounded(alphabet.size())));
        return t;
    };
    // These lengths sit on both sides of 64 and 128 and go past 256, so pattern and text sizes
    // straddle the block borders named in the test.
    const int lengths[] = {0, 1, 5, 63, 64, 65, 127, 128, 129, 200, 255, 300};
    for (int m : lengths) {
        for (int n : lengths) {
            const QString a = text(m);
            const QString b = text(n);
            // The pattern is built once from a and then compared with the full table on b, for
            // every length pair.
            const EditDistancePattern pattern(a);
            ASSERT_EQ(pattern.distance(b), LevenshteinDistanceTable(a, b)) << m << " x " << n;
        }
    }
    // A character beyond the Basic Multilingual Plane counts as one.
    EXPECT_EQ(LevenshteinDistance(QString::fromUtf8("a😀b"), u"ab"), 1);
}

TEST(EditDistance, NearestPatternIsTheFirstOfTheNearestAsTheTableFindsIt)
{
    QRandomGenerator random(115);
    const QString alphabet = QString::fromUtf8("abcü ");
    auto text = [&] {
        QString t;
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            t += alphabet.at(int(random.bounded(alphabet.size())));
        return t;
    };
    QStringList samples;
    // The patterns are built in the same order as samples, so the index NearestPattern returns
    // names samples[i].
    std::vector<EditDistancePattern> patterns;
    for (int i = 0; i < 60; ++i) {
        samples << text();
        patterns.emplace_back(samples.last());
    }
    // An empty pattern list gives -1.
    EXPECT_EQ(NearestPattern({}, CodePoints(u"x")), -1);
    for (int round = 0; round < 200; ++round) {
        const QString booking = text();
        // The strict comparison below keeps the first of several equally near samples, and
        // NearestPattern must pick that same index.
        int expected = 0;
        for (int i = 1; i < samples.size(); ++i) {
            if (LevenshteinDistanceTable(samples[i], booking) < LevenshteinDistanceTable(samples[expected], booking))
                expected = i;
        }
        // The booking is passed as code points, the form CodePoints also builds for the empty-list
        // check.
        ASSERT_EQ(NearestPattern(patterns, CodePoints(booking)), expected) << booking.toStdString();
    }
}

}  // namespace
}  // namespace zav::billing
