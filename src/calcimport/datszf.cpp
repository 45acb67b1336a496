#include "calcimport/datszf.h"

#include "app/filehelpers.h"
#include "calcimport/exporttext.h"

#include <QDir>
#include <QSaveFile>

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
    bool number;  // blanks removed and "." turned into ","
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

// Every lookup key begins with this byte, so one scan for it finds them all.
constexpr char kLookupLead = 'K';
constexpr bool allKeysStartWithLead()
{
    for (const LookupKey& k : kLookupKeys) {
        if (k.key.empty() || k.key.front() != kLookupLead)
            return false;
    }
    return true;
}
static_assert(allKeysStartWithLead());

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

std::string cleanLookupLine(std::string_view line, const LookupKey& key)
{
    std::string value = removeEvery(line, key.key);
    std::erase(value, '"');
    if (key.number) {
        std::replace(value.begin(), value.end(), '.', ',');
        std::erase(value, ' ');
    }
    return value;
}

// The indexes into `lines` of the lines that contain `marker`, ascending.
std::vector<size_t> linesContaining(const ExportBytes& source, const std::vector<std::string_view>& lines,
                                    std::string_view marker)
{
    std::vector<size_t> found;
    const std::string_view bytes = source.bytes();
    size_t at = bytes.find(marker);
    while (at != bytes.npos) {
        const char* hit = bytes.data() + at;
        // The last kept line that starts at or before the hit; a hit behind its
        // end lies in a dropped "//" line.
        const auto after = std::upper_bound(lines.begin(), lines.end(), hit,
                                            [](const char* p, std::string_view line) { return p < line.data(); });
        size_t next = at + 1;
        if (after != lines.begin()) {
            const std::string_view line = *(after - 1);
            if (hit + marker.size() <= line.data() + line.size()) {
                found.push_back(size_t(after - 1 - lines.begin()));
                next = size_t(line.data() + line.size() - bytes.data());
            }
        }
        at = bytes.find(marker, next);
    }
    return found;
}

std::string_view caseName(const std::vector<std::string_view>& lines, size_t markerLine)
{
    return markerLine + 1 < lines.size() ? BetweenQuotes(lines[markerLine + 1]) : std::string_view();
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
    const std::vector<std::string_view> lines = source.linesWithoutComments();

    // Each lookup key's first line.
    std::array<std::string_view, kLookupKeys.size()> keyLines{};
    std::array<bool, kLookupKeys.size()> keyFound{};
    size_t missing = kLookupKeys.size();
    for (const std::string_view line : lines) {
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p < end && (p = static_cast<const char*>(std::memchr(p, kLookupLead, size_t(end - p))))) {
            for (size_t k = 0; k < kLookupKeys.size(); ++k) {
                const std::string_view key = kLookupKeys[k].key;
                if (!keyFound[k] && size_t(end - p) >= key.size() && std::memcmp(p, key.data(), key.size()) == 0) {
                    keyFound[k] = true;
                    keyLines[k] = line;
                    --missing;
                }
            }
            ++p;
        }
        if (missing == 0)
            break;
    }

    // Result blocks, in a map ordered by the key's bytes.
    std::map<std::string_view, std::string> values;
    size_t sections = 0;
    const std::vector<size_t> markers = linesContaining(source, lines, kSectionMarker);
    auto marker = markers.begin();
    size_t from = 0;
    for (;;) {
        marker = std::lower_bound(marker, markers.end(), from);
        if (marker == markers.end())
            break;
        const size_t at = *marker;
        ++sections;
        if (at + 3 < lines.size() && Contains(lines[at + 3], kResultBlock)) {
            if (at + 6 < lines.size())
                values.insert_or_assign(BetweenQuotes(lines[at + 5]), std::string(BetweenQuotes(lines[at + 6])));
            from = at + 8;
        } else {
            from = at + 4;
        }
    }

    DatSzfResult result;
    if (sections == 0) {
        result.error = QString::fromUtf16(kNotDatFormatMessage);
        return result;
    }

    // A lookup value fills in where no block gave a value.
    for (size_t k = 0; k < kLookupKeys.size(); ++k) {
        std::string& value = values[kLookupKeys[k].key];
        if (value.empty())
            value = keyFound[k] ? cleanLookupLine(keyLines[k], kLookupKeys[k]) : std::string();
    }

    result.entries.reserve(qsizetype(values.size()));
    for (const auto& [key, value] : values)
        result.entries.append({source.decode(key), source.decode(value)});
    return result;
}

QStringList DatCaseNames(const QByteArray& contents)
{
    const ExportBytes source(contents);
    const std::vector<std::string_view> lines = source.linesWithoutComments();
    QStringList names;
    for (const size_t marker : linesContaining(source, lines, kCaseMarker))
        names.append(source.decode(caseName(lines, marker)));
    return names;
}

QByteArray DatCaseContents(const QByteArray& contents, int index)
{
    const ExportBytes source(contents);
    const std::vector<std::string_view> lines = source.linesWithoutComments();
    const std::vector<size_t> markers = linesContaining(source, lines, kCaseMarker);
    if (index < 0 || size_t(index) >= markers.size())
        return {};
    const std::string_view bytes = source.bytes();
    const char* begin = lines[markers[size_t(index)]].data();
    const char* end = size_t(index) + 1 < markers.size() ? lines[markers[size_t(index) + 1]].data()
                                                          : bytes.data() + bytes.size();
    return source.fileStart() + QByteArray(begin, end - begin);
}

DatCaseSplit SplitDatMultiCaseFile(const QByteArray& contents, const QString& importFolder)
{
    const ExportBytes source(contents);
    const std::vector<std::string_view> lines = source.linesWithoutComments();
    const std::vector<size_t> markers = linesContaining(source, lines, kCaseMarker);
    DatCaseSplit split;
    const QDir folder(importFolder);
    for (size_t c = 0; c < markers.size(); ++c) {
        const QString name = source.decode(caseName(lines, markers[c]));
        split.names.append(name);
        const QString fileName = name + QStringLiteral(".SZF");
        // The name comes from the file: it must not reach outside the folder.
        if (name.isEmpty() || importFolder.isEmpty() || !app::IsPlainFolderName(fileName))
            continue;
        QByteArray text = source.fileStart();
        const size_t end = c + 1 < markers.size() ? markers[c + 1] : lines.size();
        for (size_t l = markers[c]; l < end; ++l) {
            text.append(lines[l].data(), qsizetype(lines[l].size()));
            text.append("\r\n");
        }
        QSaveFile file(folder.filePath(fileName));
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
            split.written.append(file.fileName());
    }
    return split;
}

}  // namespace zav::calcimport
