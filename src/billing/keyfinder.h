#pragma once

// Finds many keys in many texts at once, ignoring letter case: one pass over
// each text whatever the number of keys (an Aho-Corasick automaton over the
// case-folded characters). The matching run uses it to find, for every unpaid
// report's keys, the bookings whose text carries them, without one scan of
// all bookings per key.
//
// Order of use: addKey() for every key, then build(), then findIn() per text.

#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

namespace zav::billing {

class KeyFinder {
public:
    KeyFinder();

    // The id of `key` (keys equal but for case share one id); -1 for an empty key.
    int addKey(const QString& key);
    int keyCount() const { return int(m_keyLength.size()); }

    void build();

    // Calls found(keyId) once for each key that occurs in `text` (ignoring
    // case), in no particular order; a key found twice is reported twice.
    template <typename Found>
    void findIn(const QString& text, Found&& found) const
    {
        int node = 0;
        for (const QChar c : text) {
            node = step(node, fold(c));
            for (int out = m_nodes[size_t(node)].output; out >= 0; out = m_nodes[size_t(out)].nextOutput)
                found(m_nodes[size_t(out)].key);
        }
    }

    // The case fold of one character, quick for ASCII.
    static char16_t fold(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        return c.toCaseFolded().unicode();
    }

private:
    struct Node {
        int fail = 0;
        int key = -1;         // key that ends here
        int output = -1;      // this node or the nearest on the fail chain where a key ends
        int nextOutput = -1;  // the next such node below `output` on the fail chain
    };

    int child(int node, char16_t c) const
    {
        const auto it = m_edges.constFind(edgeKey(node, c));
        return it == m_edges.cend() ? -1 : it.value();
    }
    int step(int node, char16_t c) const
    {
        for (;;) {
            if (node == 0)
                return m_root[c];
            const int next = child(node, c);
            if (next >= 0)
                return next;
            node = m_nodes[size_t(node)].fail;
        }
    }
    static quint64 edgeKey(int node, char16_t c) { return (quint64(quint32(node)) << 16) | c; }

    std::vector<Node> m_nodes;
    QHash<quint64, int> m_edges;
    std::vector<int> m_root;  // the root's move for every UTF-16 unit: the hot path starts there
    QHash<QString, int> m_ids;
    std::vector<int> m_keyLength;
};

}  // namespace zav::billing
