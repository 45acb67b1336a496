#include "calcimport/datszf.h"

#include "support/scratchfolder.h"

#include <QMap>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zav::calcimport;

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString kNotDat = QString::fromUtf16(kNotDatFormatMessage);

// A result block as the DAT program writes it: the key on the fifth and the
// value on the sixth line after the section marker, both quoted.
QByteArray block(const QByteArray& key, const QByteArray& value)
{
    return "DATRKADK-START\nKADK_LNR\t1\nKADK_TYP\t2\nKADK_BLOCK\t99\nKADK_ZEILE\t1\nKADK_BEZ\t\"" + key
           + "\"\nKADK_WERT\t\"" + value + "\"\nDATRKADK-ENDE\n";
}

QByteArray crlf(QByteArray lf) { return lf.replace("\n", "\r\n"); }

// The entries as "key=value", in the order returned.
QStringList entryTexts(const DatSzfResult& result)
{
    QStringList texts;
    for (const DatEntry& e : result.entries)
        texts << e.key + u'=' + e.value;
    return texts;
}

// The eight keys read from their own lines, all empty, with `values` set over them.
QStringList withLookupKeys(const std::vector<std::pair<const char*, const char*>>& values)
{
    QMap<QString, QString> map;
    for (const char* key : {"KARE_ZUS_LI_AUS", "KARE_ZUS_RE_AUS", "KAKT_BESCHR", "KAFH_AMTL_KZ_VN", "KAFH_KILOWATT",
                            "KAFH_CCM", "KAFZ_VWE_END_LB", "KAFZ_EWE_END_LB"})
        map.insert(QString::fromLatin1(key), QString());
    for (const auto& [key, value] : values)
        map.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    QStringList texts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        texts << it.key() + u'=' + it.value();
    return texts;
}

}  // namespace

TEST(DatSzf, ReadsBlocksAndKeysAsTheDatProgramWritesThem)
{
    const QByteArray longValue(300, 'x');
    struct Case {
        const char* what;
        QByteArray szf;
        bool datFormat;
        std::vector<std::pair<const char*, const char*>> expected;  // over the eight empty keys
    } cases[] = {
        {"no section", "KAFH_CCM\t1598\nKAKT_BESCHR\t\"Heck\"\n", false, {}},
        {"empty file", "", false, {}},
        {"every line a comment", "// DATRKADK-START\n//\n", false, {}},
        {"a lone marker", "DATRKADK-START", true, {}},
        {"block and number key", block("WBW", "12500,00") + "KAFH_CCM\t1.598\n", true,
         {{"WBW", "12500,00"}, {"KAFH_CCM", "\t1.598"}}},
        {"duplicate block key: the later wins", block("WBW", "1") + block("WBW", "2"), true, {{"WBW", "2"}}},
        {"empty block value: the key's own line fills in", "KAFH_KILOWATT\t12.5 kW\n" + block("KAFH_KILOWATT", ""),
         true, {{"KAFH_KILOWATT", "\t12,5kW"}}},
        {"block value wins over the key's own line", "KAFH_CCM\t999\n" + block("KAFH_CCM", "1598"), true,
         {{"KAFH_CCM", "1598"}}},
        {"a \"//\" line hides a key", "DATRKADK-START\nKAFH_CCM\t1.0 // alt\nKAFH_CCM\t2.0\n", true,
         {{"KAFH_CCM", "\t2,0"}}},
        {"a \"//\" line does not count for block positions",
         "DATRKADK-START\nKADK_LNR\t1\n// Kommentar\nKADK_TYP\t2\nKADK_BLOCK\t99\nx\n\"K\"\n\"V\"\n", true,
         {{"K", "V"}}},
        {"line +3 no block: the scan resumes at +4, skipping a marker on +2",
         "DATRKADK-START\nx\nDATRKADK-START\ny\nz\nKADK_BLOCK\t99\nw\n\"K\"\n\"V\"\n", true, {}},
        {"a marker on +4 opens the next section",
         "DATRKADK-START\nx\ny\nz\n" + block("K", "V"), true, {{"K", "V"}}},
        {"block without its value line", "DATRKADK-START\n1\n2\nKADK_BLOCK\t99\n4\n\"K\"", true, {}},
        {"text keys keep blanks and dots",
         "DATRKADK-START\nKAKT_BESCHR\t\"Heckschaden links, Rep. n. Herst.\"\nKAFH_AMTL_KZ_VN\t\"M-AB 123\"\n", true,
         {{"KAKT_BESCHR", "\tHeckschaden links, Rep. n. Herst."}, {"KAFH_AMTL_KZ_VN", "\tM-AB 123"}}},
        {"number keys lose blanks, a decimal point becomes comma",
         "DATRKADK-START\nKAFZ_VWE_END_LB\t\"12 345.67\"\nKAFZ_EWE_END_LB\t8.000\nKARE_ZUS_LI_AUS\t5.5 mm\n", true,
         {{"KAFZ_VWE_END_LB", "\t12345,67"}, {"KAFZ_EWE_END_LB", "\t8.000"}, {"KARE_ZUS_LI_AUS", "\t5.5 mm"}}},
        {"a thousands dot stays, with or without decimals",
         "DATRKADK-START\nKAFZ_VWE_END_LB\t\"1.234,50\"\nKAFZ_EWE_END_LB\t-12.500\nKAFH_KILOWATT\t1.234.567,8\n", true,
         {{"KAFZ_VWE_END_LB", "\t1.234,50"}, {"KAFZ_EWE_END_LB", "\t-12.500"}, {"KAFH_KILOWATT", "\t1.234.567,8"}}},
        {"a key inside a longer key on an earlier line", "DATRKADK-START\nKAFH_CCM_X\t5\nKAFH_CCM\t1598\n", true,
         {{"KAFH_CCM", "_X\t5"}}},
        {"a key brought together by removing the key goes too", "DATRKADK-START\nKAFH_KAFH_CCMCCM\t7\n", true,
         {{"KAFH_CCM", "\t7"}}},
        {"Windows-1252 umlauts and euro sign",
         block("Geb\xfchr", "\x80 12,00") + "KAKT_BESCHR\t\"Sto\xdf\x66\xe4nger vorn\"\n", true,
         {{"Gebühr", "€ 12,00"}, {"KAKT_BESCHR", "\tStoßfänger vorn"}}},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF" "DATRKADK-START\nKAKT_BESCHR\t\"T\xC3\xBCr\"\n", true,
         {{"KAKT_BESCHR", "\tTür"}}},
        {"UTF-8 without byte order mark", "DATRKADK-START\nKAKT_BESCHR\t\"T\xC3\xBCr \xE2\x82\xAC\"\n", true,
         {{"KAKT_BESCHR", "\tTür €"}}},
        // The bank files' rule, byte by byte: the UTF-8 of a letter as UTF-8, every other byte as Windows-1252.
        {"UTF-8 with one sequence cut",
         "DATRKADK-START\nKAKT_BESCHR\t\"T\xC3\xBCr \xC3\xA4\"\nKAFH_AMTL_KZ_VN\t\"M-\xC3\"\n", true,
         {{"KAKT_BESCHR", "\tTür ä"}, {"KAFH_AMTL_KZ_VN", "\tM-Ã"}}},
        // A pair that is the UTF-8 of a letter reads as that letter, whatever the rest of the file holds.
        {"Windows-1252 with as many umlauts as pairs that look like UTF-8",
         "DATRKADK-START\nKAKT_BESCHR\t\"T\xFCr \xC3\xA4\"\n", true, {{"KAKT_BESCHR", "\tTür ä"}}},
        {"Windows-1252 whose sharp s stands before a quote or a no-break space",
         "DATRKADK-START\nKAKT_BESCHR\t\"\x84Gro\xDF\x93 Vo\xDF\xA0GmbH Fu\xDF\x85\"\n", true,
         {{"KAKT_BESCHR", "\t„Groß“ Voß\u00A0GmbH Fuß…"}}},
        {"a value longer than 255 characters stays whole", block("LANG", longValue), true,
         {{"LANG", longValue.constData()}}},
    };
    for (const Case& c : cases) {
        for (const QByteArray& szf : {c.szf, crlf(c.szf)}) {
            const DatSzfResult result = ParseDatSzfFile(szf);
            if (!c.datFormat) {
                EXPECT_EQ(result.error, kNotDat) << c.what;
                EXPECT_TRUE(result.entries.isEmpty()) << c.what;
                continue;
            }
            EXPECT_TRUE(result.ok()) << c.what;
            EXPECT_EQ(entryTexts(result), withLookupKeys(c.expected)) << c.what << (szf == c.szf ? " (LF)" : " (CRLF)");
        }
    }
}

TEST(DatSzf, EntriesComeInTheByteOrderOfTheirKeys)
{
    // In the file's bytes "\x80" (euro) sorts before "\xC4" (Ä), unlike in Unicode.
    const DatSzfResult result =
        ParseDatSzfFile(block("Zeta", "1") + block("\xC4nderung", "2") + block("\x80uro", "3") + block("Alpha", "4"));
    QStringList keys;
    for (const DatEntry& e : result.entries)
        keys << e.key;
    EXPECT_EQ(keys, QStringList({"Alpha", "KAFH_AMTL_KZ_VN", "KAFH_CCM", "KAFH_KILOWATT", "KAFZ_EWE_END_LB",
                                 "KAFZ_VWE_END_LB", "KAKT_BESCHR", "KARE_ZUS_LI_AUS", "KARE_ZUS_RE_AUS", "Zeta",
                                 "€uro", "Änderung"}));
    EXPECT_EQ(result.value("Änderung"), "2");
}

TEST(DatSzf, UnicodeExportsWithByteOrderMarkReadLikeWindows1252Ones)
{
    const QString text = QStringLiteral("DATRKADK-START\r\nKAKT_BESCHR\t\"Tür hinten\"\r\nKAFH_CCM\t1.598\r\n");
    QByteArray utf16le("\xFF\xFE", 2);
    utf16le.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const DatSzfResult result = ParseDatSzfFile(utf16le);
    EXPECT_EQ(result.value("KAKT_BESCHR"), "\tTür hinten");
    EXPECT_EQ(result.value("KAFH_CCM"), "\t1.598");
}

namespace {

// Two cases, lines before the first and a comment line inside the second.
const QByteArray kTwoCases =
    "DATRKVER-START\n"
    "DATRKAKT-START\n"
    "KAKT_AKTENZ\t\"GA000041\"\n"
    "KAFH_CCM\t1.598\n"
    + block("WBW", "9000,00") +
    "DATRKAKT-START\n"
    "KAKT_AKTENZ\t\"GA000042\"\n"
    "// Kommentar\n"
    "KAFH_CCM\t2.998\n"
    + block("WBW", "15000,00");

}  // namespace

TEST(DatCases, ATransferReadsOnlyTheChosenCase)
{
    // The whole file mixes the cases: the key line of the first, the block of the last.
    const DatSzfResult whole = ParseDatSzfFile(kTwoCases);
    EXPECT_EQ(whole.value("KAFH_CCM"), "\t1.598");
    EXPECT_EQ(whole.value("WBW"), "15000,00");

    const DatSzfResult first = ParseDatSzfFile(DatCaseContents(kTwoCases, 0));
    EXPECT_EQ(first.value("KAFH_CCM"), "\t1.598");
    EXPECT_EQ(first.value("WBW"), "9000,00");
    const DatSzfResult second = ParseDatSzfFile(DatCaseContents(crlf(kTwoCases), 1));
    EXPECT_EQ(second.value("KAFH_CCM"), "\t2.998");
    EXPECT_EQ(second.value("WBW"), "15000,00");

    EXPECT_EQ(DatCaseContents(kTwoCases, 1), kTwoCases.mid(kTwoCases.lastIndexOf("DATRKAKT-START")));
    EXPECT_EQ(DatCaseContents(kTwoCases, 2), QByteArray());
    EXPECT_EQ(DatCaseContents(kTwoCases, -1), QByteArray());
    EXPECT_EQ(DatCaseContents("\xEF\xBB\xBFx\nDATRKAKT-START\n", 0), "\xEF\xBB\xBF" "DATRKAKT-START\n");
    // A Windows-1252 case whose first bytes look like a byte order mark (found by fuzzing).
    const QByteArray markLike("x\r\n\0\0\xFE\xFF" "DATRKAKT-START\r\n\"\xC4\"\r\n", 28);
    EXPECT_EQ(DatCaseContents(markLike, 0),
              QByteArray("\xEF\xBB\xBF\0\0\xC3\xBE\xC3\xBF" "DATRKAKT-START\r\n\"\xC3\x84\"\r\n", 31));
    EXPECT_EQ(DatCaseNames(DatCaseContents(markLike, 0)), QStringList({"Ä"}));
    // UTF-8 without a mark: its cases keep their bytes and read as UTF-8.
    const QByteArray utf8Cases("DATRKAKT-START\n\"M\xC3\xBCller\"\nDATRKAKT-START\n\"Ole\"\n");
    EXPECT_EQ(DatCaseNames(utf8Cases), QStringList({"Müller", "Ole"}));
    EXPECT_EQ(DatCaseContents(utf8Cases, 0), "DATRKAKT-START\n\"M\xC3\xBCller\"\n");
    EXPECT_EQ(DatCaseNames(DatCaseContents(utf8Cases, 0)), QStringList({"Müller"}));
    // UTF-8 with a cut sequence: a case reads by its own bytes as inside the whole file, so it keeps them.
    const QByteArray cutCases("DATRKAKT-START\n\"M\xC3\xBCller\"\nDATRKAKT-START\n\"M\xC3\xBC \xC3\"\n");
    EXPECT_EQ(DatCaseNames(cutCases), QStringList({"Müller", "Mü Ã"}));
    EXPECT_EQ(DatCaseContents(cutCases, 1), "DATRKAKT-START\n\"M\xC3\xBC \xC3\"\n");
    EXPECT_EQ(DatCaseNames(DatCaseContents(cutCases, 1)), QStringList({"Mü Ã"}));
    EXPECT_EQ(DatCaseContents(cutCases, 0), "DATRKAKT-START\n\"M\xC3\xBCller\"\n");
    // "Ã" before a byte 0x80..0xBF reads as the letter whose UTF-8 it is, in the case alone as in the file.
    const QByteArray ansiCases("DATRKAKT-START\n\"\xC4rger\"\nDATRKAKT-START\n\"\xC3\x84\"\n");
    EXPECT_EQ(DatCaseNames(ansiCases), QStringList({"Ärger", "Ä"}));
    EXPECT_EQ(DatCaseNames(DatCaseContents(ansiCases, 1)), QStringList({"Ä"}));
    EXPECT_EQ(DatCaseContents(ansiCases, 0), "DATRKAKT-START\n\"\xC4rger\"\n");
}

TEST(DatCases, EachCaseIsNamedFromTheLineAfterItsOwnMarker)
{
    struct Case {
        const char* what;
        QByteArray szf;
        QStringList names;
        QStringList files;  // written into the import folder, in case order
    } cases[] = {
        {"no case", "DATRKADK-START\nx\n", {}, {}},
        {"three cases",
         "kopf\nDATRKAKT-START\n\"GA000001\"\na\nDATRKAKT-START\n\"GA000002\"\nb\nDATRKAKT-START\n\"GA000003\"\nc",
         {"GA000001", "GA000002", "GA000003"},
         {"GA000001.SZF", "GA000002.SZF", "GA000003.SZF"}},
        {"adjacent markers",
         "DATRKAKT-START\n\"A\" DATRKAKT-START\nKAKT_AKTENZ\t\"B\"\nx\nDATRKAKT-START\nKAKT_AKTENZ\t\"C\"\n",
         {"", "B", "C"},
         {"B.SZF", "C.SZF"}},
        // Qt would read a name beginning with a colon as a resource path.
        {"a name starting with a colon", "DATRKAKT-START\n\":GA1\"\n", {":GA1"}, {}},
        {"a name leaving the folder", "DATRKAKT-START\n\"../x\"\nDATRKAKT-START\n\"a\\\\b\"\n", {"../x", "a\\\\b"}, {}},
        {"a name without quotes", "DATRKAKT-START\nGA000001\n", {""}, {}},
        {"a marker on the last line", "DATRKAKT-START\n\"A\"\nDATRKAKT-START", {"A", ""}, {"A.SZF"}},
        {"a marker in a \"//\" line", "DATRKAKT-START\n\"A\"\n// DATRKAKT-START\n\"B\"\n", {"A"}, {"A.SZF"}},
        {"a Windows-1252 name", "DATRKAKT-START\n\"M\xfcller\"\n", {"Müller"}, {"Müller.SZF"}},
    };
    for (const Case& c : cases) {
        for (const QByteArray& szf : {c.szf, crlf(c.szf)}) {
            zav::test::Folder base;
            const QString import = base.mkdir("Import");
            EXPECT_EQ(DatCaseNames(szf), c.names) << c.what;
            const DatCaseSplit split = SplitDatMultiCaseFile(szf, import);
            EXPECT_EQ(split.names, c.names) << c.what;
            QStringList written;
            for (const QString& file : split.written)
                written << QFileInfo(file).fileName();
            EXPECT_EQ(written, c.files) << c.what;
            EXPECT_EQ(QDir(import).entryList(QDir::Files, QDir::Name), c.files)
                << c.what;
            EXPECT_EQ(base.entries(), QStringList({"Import"})) << c.what;
        }
    }
}

TEST(DatCases, ACaseFileHoldsTheCaseLinesWithoutComments)
{
    zav::test::Folder base;
    const QString import = base.mkdir("Import");
    base.write("Import/GA000042.SZF", "alt");
    const DatCaseSplit split = SplitDatMultiCaseFile(kTwoCases, import);
    EXPECT_EQ(split.names, QStringList({"GA000041", "GA000042"}));
    EXPECT_EQ(base.read("Import/GA000041.SZF"), crlf("DATRKAKT-START\nKAKT_AKTENZ\t\"GA000041\"\nKAFH_CCM\t1.598\n"
                                                      + block("WBW", "9000,00")));
    // The file ends with a line break, so its last, empty, line gets one too.
    EXPECT_EQ(base.read("Import/GA000042.SZF"),
              crlf("DATRKAKT-START\nKAKT_AKTENZ\t\"GA000042\"\nKAFH_CCM\t2.998\n" + block("WBW", "15000,00") + "\n"));
    // A Windows-1252 case keeps its bytes.
    SplitDatMultiCaseFile("DATRKAKT-START\n\"A\"\nKAKT_BESCHR\t\"T\xfcr\"", import);
    EXPECT_EQ(base.read("Import/A.SZF"), "DATRKAKT-START\r\n\"A\"\r\nKAKT_BESCHR\t\"T\xfcr\"\r\n");
}

TEST(DatCases, WithoutTheImportFolderTheNamesComeBackAndNothingIsWritten)
{
    zav::test::Folder base;
    const DatCaseSplit split = SplitDatMultiCaseFile(kTwoCases, base.at("Import"));
    EXPECT_EQ(split.names, QStringList({"GA000041", "GA000042"}));
    EXPECT_TRUE(split.written.isEmpty());
    EXPECT_TRUE(base.entries().isEmpty());
}

TEST(DatCases, AMultiCaseExportAsTheDatProgramWritesIt)
{
    QFile file(QStringLiteral(ZAV_TEST_DATA_DIR "/calcimport/export.SZF"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray szf = file.readAll();
    EXPECT_EQ(DatCaseNames(szf), QStringList({"GA000041", "GA000042"}));
    const DatSzfResult second = ParseDatSzfFile(DatCaseContents(szf, 1));
    EXPECT_EQ(entryTexts(second),
              QStringList({"KAFH_AMTL_KZ_VN=\tM-AB 123", "KAFH_CCM=\t2.998", "KAFH_KILOWATT=\t150,0",
                           "KAFZ_EWE_END_LB=\t8000,00", "KAFZ_VWE_END_LB=\t12500,00",
                           "KAKT_BESCHR=\tFrontschaden, Kühlergrill gebrochen", "KARE_ZUS_LI_AUS=\t5 mm",
                           "KARE_ZUS_RE_AUS=\t6 mm", "Reparaturkosten netto=2.345,67",
                           "Wiederbeschaffungswert=15000,00"}));
}
