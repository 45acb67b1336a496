#include "billing/editdistance.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zav::billing {

namespace {

constexpr uint64_t kHigh = uint64_t(1) << 63;

}  // namespace

std::vector<char32_t> CodePoints(QStringView text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.unicode());
        }
    }
    return points;
}

EditDistancePattern::EditDistancePattern(QStringView pattern)
{
    const std::vector<char32_t> points = CodePoints(pattern);
    m_length = int(points.size());
    m_blocks = std::max(1, (m_length + 63) / 64);
    m_latin1.assign(size_t(256) * size_t(m_blocks), 0);
    m_none.assign(size_t(m_blocks), 0);
    for (int i = 0; i < m_length; ++i) {
        const char32_t c = points[size_t(i)];
        const uint64_t bit = uint64_t(1) << (i % 64);
        const size_t block = size_t(i / 64);
        if (c < 256) {
            m_latin1[size_t(c) * size_t(m_blocks) + block] |= bit;
            continue;
        }
        auto at = std::find(m_otherChars.begin(), m_otherChars.end(), c);
        size_t index = size_t(at - m_otherChars.begin());
        if (at == m_otherChars.end()) {
            m_otherChars.push_back(c);
            m_otherBits.resize(m_otherBits.size() + size_t(m_blocks), 0);
        }
        m_otherBits[index * size_t(m_blocks) + block] |= bit;
    }
}

const uint64_t* EditDistancePattern::matchBits(char32_t c) const
{
    if (c < 256)
        return &m_latin1[size_t(c) * size_t(m_blocks)];
    const auto at = std::find(m_otherChars.begin(), m_otherChars.end(), c);
    if (at == m_otherChars.end())
        return m_none.data();
    return &m_otherBits[size_t(at - m_otherChars.begin()) * size_t(m_blocks)];
}

int EditDistancePattern::distance(QStringView text) const { return distance(CodePoints(text)); }

int EditDistancePattern::distance(const std::vector<char32_t>& text) const
{
    return distanceBelow(text, std::numeric_limits<int>::max());
}

int EditDistancePattern::distanceBelow(const std::vector<char32_t>& text, int bound) const
{
    if (m_length == 0)
        return int(text.size());
    const int lastBit = (m_length - 1) % 64;
    if (m_blocks == 1) {
        // One word: the same steps as below with the block loop unrolled away.
        const uint64_t lastRow = uint64_t(1) << lastBit;
        uint64_t pv = ~uint64_t(0);
        uint64_t mv = 0;
        int score = m_length;
        int remaining = int(text.size());
        for (const char32_t c : text) {
            if (score - remaining >= bound)
                return score - remaining;
            --remaining;
            const uint64_t eq = c < 256 ? m_latin1[size_t(c)] : *matchBits(c);
            const uint64_t xv = eq | mv;
            const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            uint64_t ph = mv | ~(xh | pv);
            uint64_t mh = pv & xh;
            score += int((ph & lastRow) != 0) - int((mh & lastRow) != 0);
            ph = (ph << 1) | 1;
            mh <<= 1;
            pv = mh | ~(xv | ph);
            mv = ph & xv;
        }
        return score;
    }
    // Vertical deltas of the current column, per block: Pv bit set = +1, Mv = -1.
    // Column 0 of the table counts 0, 1, ..., m down: every delta +1.
    uint64_t pvSmall[4];
    uint64_t mvSmall[4];
    std::vector<uint64_t> pvLarge;
    std::vector<uint64_t> mvLarge;
    uint64_t* pv = pvSmall;
    uint64_t* mv = mvSmall;
    if (m_blocks > 4) {
        pvLarge.resize(size_t(m_blocks));
        mvLarge.resize(size_t(m_blocks));
        pv = pvLarge.data();
        mv = mvLarge.data();
    }
    for (int b = 0; b < m_blocks; ++b) {
        pv[b] = ~uint64_t(0);
        mv[b] = 0;
    }
    int score = m_length;
    // The last row falls by at most one per column still to come.
    int remaining = int(text.size());
    for (const char32_t c : text) {
        if (score - remaining >= bound)
            return score - remaining;
        --remaining;
        const uint64_t* eqs = matchBits(c);
        // Row 0 grows by one per column: the first block gets a horizontal +1.
        int hin = 1;
        for (int b = 0; b < m_blocks; ++b) {
            uint64_t eq = eqs[b];
            const uint64_t pvb = pv[b];
            const uint64_t mvb = mv[b];
            const uint64_t hinNeg = hin < 0 ? 1 : 0;
            const uint64_t xv = eq | mvb;
            eq |= hinNeg;
            const uint64_t xh = (((eq & pvb) + pvb) ^ pvb) | eq;
            uint64_t ph = mvb | ~(xh | pvb);
            uint64_t mh = pvb & xh;
            int hout = 0;
            if (b == m_blocks - 1)
                score += int((ph >> lastBit) & 1) - int((mh >> lastBit) & 1);
            else
                hout = int((ph & kHigh) >> 63) - int((mh & kHigh) >> 63);
            ph <<= 1;
            mh <<= 1;
            mh |= hinNeg;
            ph |= hin > 0 ? 1 : 0;
            hin = hout;
            pv[b] = mh | ~(xv | ph);
            mv[b] = ph & xv;
        }
    }
    return score;
}

int NearestPattern(const std::vector<EditDistancePattern>& patterns, const std::vector<char32_t>& text)
{
    int best = -1;
    int bestDistance = 0;
    const int n = int(text.size());
    for (size_t i = 0; i < patterns.size(); ++i) {
        if (best >= 0 && std::abs(patterns[i].length() - n) >= bestDistance)
            continue;
        const int d = best < 0 ? patterns[i].distance(text) : patterns[i].distanceBelow(text, bestDistance);
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

int LevenshteinDistance(QStringView a, QStringView b)
{
    // The shorter text as the pattern needs fewer blocks.
    if (a.size() < b.size())
        return EditDistancePattern(a).distance(b);
    return EditDistancePattern(b).distance(a);
}

int LevenshteinDistanceTable(QStringView a, QStringView b)
{
    const std::vector<char32_t> x = CodePoints(a);
    const std::vector<char32_t> y = CodePoints(b);
    std::vector<int> previous(y.size() + 1);
    std::vector<int> current(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        previous[j] = int(j);
    for (size_t i = 1; i <= x.size(); ++i) {
        current[0] = int(i);
        for (size_t j = 1; j <= y.size(); ++j) {
            const int replace = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[j] = std::min({replace, current[j - 1] + 1, previous[j] + 1});
        }
        std::swap(previous, current);
    }
    return previous[y.size()];
}

}  // namespace zav::billing
