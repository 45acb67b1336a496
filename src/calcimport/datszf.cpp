#include "calcimport/datszf.h"

#include "platform/base/ownfiles.h"
#include "core/filehelpers.h"
#include "calcimport/exporttext.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

namespace zav::calcimport {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kSectionMarker = "DATRKADK-START"sv;
constexpr std::string_view kResultBlock = "KADK_BLOCK\t99"sv;
constexpr std::string_view kCaseMarker = "DATRKAKT-START"sv;

struct LookupKey {
    std::string_view key;
    bool number;  // blanks removed and a decimal point turned into ","
};

// The keys read from their own line. The DAT program's tyre keys come after an
// axle key, but each key is looked for in the whole file, so the axle key
// decides nothing. Text keys keep their blanks and dots ("Heckschaden links",
// plate "M-AB 123").
constexpr std::array<LookupKey, 8> kLookupKeys{{
    {"KARE_ZUS_LI_AUS"sv, false},
    {"KARE_ZUS_RE_AUS"sv, false},
    {"KAKT_BESCHR"sv, false},
    {"KAFH_AMTL_KZ_VN"sv, false},
    {"KAFH_KILOWATT"sv, true},
    {"KAFH_CCM"sv, true},
    {"KAFZ_VWE_END_LB"sv, true},
    {"KAFZ_EWE_END_LB"sv, true},
}};

// `text` with every occurrence of `token` removed, also those that a removal
// brings together ("KAFH_KAFH_CCMCCM" loses both). `token` must not overlap
// itself, which holds for the keys and markers here.
std::string removeEvery(std::string_view text, std::string_view token)
{
    std::string out;
    out.reserve(text.size());
    const char last = token.back();
    for (const char c : text) {
        out.push_back(c);
        if (c == last && out.size() >= token.size()
            && std::memcmp(out.data() + out.size() - token.size(), token.data(), token.size()) == 0)
            out.resize(out.size() - token.size());
    }
    return out;
}

// True when the number at the start of `text` (after tabs) has its thousands
// grouped by dots ("1.598", "1.234,50"): its dots are no decimal points.
bool groupedByDots(std::string_view text)
{
    size_t i = text.find_first_not_of('\t');
    if (i != std::string_view::npos && (text[i] == '-' || text[i] == '+'))
        ++i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    const size_t lead = i == std::string_view::npos ? 0 : digits();
    if (lead < 1 || lead > 3)
        return false;
    bool grouped = false;
    while (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() != 3)
            return false;
        grouped = true;
    }
    return grouped && (i == text.size() || text[i] == ',');
}

std::string cleanLookupLine(std::string_view line, const LookupKey& key)
{
    std::string value = removeEvery(line, key.key);
    std::erase(value, '"');
    if (key.number) {
        std::erase(value, ' ');
        // A decimal point becomes the comma; a thousands dot stays what it is.
        if (!groupedByDots(value))
            std::replace(value.begin(), value.end(), '.', ',');
    }
    return value;
}

using Line = ExportBytes::Line;

// The kept line `count` lines after `line`.
Line keptLineBelow(const ExportBytes& source, Line line, int count)
{
    for (int i = 0; i < count && line.exists(); ++i)
        line = source.keptLineAfter(line);
    return line;
}

// The lines that contain the case marker, in file order.
std::vector<Line> caseMarkers(const ExportBytes& source)
{
    std::vector<Line> markers;
    for (Line m = source.keptLineContaining(kCaseMarker, 0); m.exists();
         m = source.keptLineContaining(kCaseMarker, m.next))
        markers.push_back(m);
    return markers;
}

// The name of case `c`: the text between the double quotes of the line after
// its marker. A marker directly followed by the next one names no case.
QString caseName(const ExportBytes& source, const std::vector<Line>& markers, size_t c)
{
    const Line line = source.keptLineAfter(markers[c]);
    if (!line.exists() || (c + 1 < markers.size() && line.begin == markers[c + 1].begin))
        return {};
    return source.decode(BetweenQuotes(source.text(line)));
}

}  // namespace

QString DatSzfResult::value(const QString& key) const
{
    for (const DatEntry& entry : entries) {
        if (entry.key == key)
            return entry.value;
    }
    return {};
}

DatSzfResult ParseDatSzfFile(const QByteArray& contents)
{
    const ExportBytes source(contents);

    // Result blocks, in a map ordered by the key's bytes. Lines 1 and 2 below
    // a section marker are not looked at, nor 4 to 7 below a result block.
    std::map<std::string_view, std::string> values;
    size_t sections = 0;
    for (Line marker = source.keptLineContaining(kSectionMarker, 0); marker.exists();) {
        ++sections;
        const Line third = keptLineBelow(source, marker, 3);
        Line resume;
        if (third.exists() && Contains(source.text(third), kResultBlock)) {
            const Line keyLine = keptLineBelow(source, third, 2);
            const Line valueLine = keptLineBelow(source, keyLine, 1);
            if (valueLine.exists())
                values.insert_or_assign(BetweenQuotes(source.text(keyLine)),
                                        std::string(BetweenQuotes(source.text(valueLine))));
            resume = keptLineBelow(source, valueLine, 2);
        } else {
            resume = keptLineBelow(source, third, 1);
        }
        marker = resume.exists() ? source.keptLineContaining(kSectionMarker, resume.begin) : Line();
    }

    DatSzfResult result;
    if (sections == 0) {
        result.error = QString::fromUtf16(kNotDatFormatMessage);
        return result;
    }

    // A key's own line fills in where no block gave a value.
    for (const LookupKey& key : kLookupKeys) {
        std::string& value = values[key.key];
        if (value.empty()) {
            const Line line = source.keptLineContaining(key.key, 0);
            value = line.exists() ? cleanLookupLine(source.text(line), key) : std::string();
        }
    }

    result.entries.reserve(qsizetype(values.size()));
    for (const auto& [key, value] : values)
        result.entries.append({source.decode(key), source.decode(value)});
    return result;
}

QStringList DatCaseNames(const QByteArray& contents)
{
    const ExportBytes source(contents);
    const std::vector<Line> markers = caseMarkers(source);
    QStringList names;
    for (size_t c = 0; c < markers.size(); ++c)
        names.append(caseName(source, markers, c));
    return names;
}

QByteArray DatCaseContents(const QByteArray& contents, int index)
{
    const ExportBytes source(contents);
    const std::vector<Line> markers = caseMarkers(source);
    if (index < 0 || size_t(index) >= markers.size())
        return {};
    const size_t begin = markers[size_t(index)].begin;
    const size_t end = size_t(index) + 1 < markers.size() ? markers[size_t(index) + 1].begin : source.bytes().size();
    return source.fileContents(source.bytes().substr(begin, end - begin));
}

DatCaseSplit SplitDatMultiCaseFile(const QByteArray& contents, const QString& importFolder)
{
    const ExportBytes source(contents);
    const std::vector<Line> markers = caseMarkers(source);
    DatCaseSplit split;
    const QDir folder(importFolder);
    for (size_t c = 0; c < markers.size(); ++c) {
        const QString name = caseName(source, markers, c);
        split.names.append(name);
        const QString fileName = name + QStringLiteral(".SZF");
        // The name comes from the file: it must not reach outside the folder.
        if (name.isEmpty() || importFolder.isEmpty() || !zav::IsPlainFolderName(fileName))
            continue;
        QByteArray text;
        const size_t end = c + 1 < markers.size() ? markers[c + 1].begin : std::string_view::npos;
        for (Line line = markers[c]; line.exists() && line.begin != end; line = source.keptLineAfter(line)) {
            const std::string_view bytes = source.text(line);
            text.append(bytes.data(), qsizetype(bytes.size()));
            text.append("\r\n");
        }
        text = source.fileContents({text.constData(), size_t(text.size())});
        // Joined by hand: QDir::filePath would take a name starting with ":"
        // for a resource path and write it outside the folder.
        const QString path = folder.absolutePath() + u'/' + fileName;
        if (WriteFileWhole(path, text))
            split.written.append(path);
    }
    return split;
}

}  // namespace zav::calcimport
