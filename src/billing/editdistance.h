#pragma once

// The edit distance of two texts (insert, delete and replace each cost 1),
// on characters (code points): an umlaut costs 1, letter case counts, blanks
// count, nothing is trimmed.
//
// EditDistancePattern keeps one text prepared for many comparisons and
// computes the distance bit-parallel (Myers, in Hyyrö's blocks of 64
// characters), in about n * ceil(m / 64) word steps instead of the table's
// n * m cells.

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace zav::billing {

class EditDistancePattern {
public:
    explicit EditDistancePattern(QStringView pattern);

    // The distance of the pattern to `text`.
    int distance(QStringView text) const;
    int distance(const std::vector<char32_t>& text) const;
    // The distance when it is below `bound`; otherwise some value of at least
    // `bound` (the work stops as soon as the distance cannot get below it).
    int distanceBelow(const std::vector<char32_t>& text, int bound) const;

    int length() const { return m_length; }

private:
    const uint64_t* matchBits(char32_t c) const;

    int m_length = 0;
    int m_blocks = 0;
    std::vector<uint64_t> m_latin1;                  // 256 * m_blocks: match masks of U+0000..U+00FF
    std::vector<char32_t> m_otherChars;              // the pattern's characters beyond U+00FF
    std::vector<uint64_t> m_otherBits;               // their masks, m_blocks each
    std::vector<uint64_t> m_none;                    // m_blocks zeros
};

// The index of the pattern nearest to `text`, the first of equals; -1 without
// patterns. A pattern whose length differs from the text's by at least the
// best distance so far is not compared: it cannot be strictly nearer.
int NearestPattern(const std::vector<EditDistancePattern>& patterns, const std::vector<char32_t>& text);

// The distance of a and b.
int LevenshteinDistance(QStringView a, QStringView b);

// The same by the textbook table, two rows at a time: the reference that
// the bit-parallel form is checked and measured against.
int LevenshteinDistanceTable(QStringView a, QStringView b);

// A text as its code points, for repeated comparisons.
std::vector<char32_t> CodePoints(QStringView text);

}  // namespace zav::billing
