/*
 * Finds keys in texts by building, once, a case-folded trie whose states are connected by fail
 * links. addKey() walks or extends the trie from node 0 and marks the key's last node. build()
 * adds a root table with one move per UTF-16 unit, the fail links and the output chains. findIn()
 * follows those structures, so build() must come after the last addKey().
 */
#include "billing/keyfinder.h"

#include <deque>

namespace zav::billing {

// Node 0 is the root from the start: addKey() walks from it, and step() answers it from m_root.
KeyFinder::KeyFinder() : m_nodes(1) {}

int KeyFinder::addKey(const QString& key)
{
    if (key.isEmpty())
        return -1;
    // Per character, as findIn() folds: a whole-text fold may change the length.
    QString folded;
    folded.reserve(key.size());
    for (const QChar c : key)
        folded += QChar(fold(c));
    if (const auto it = m_ids.constFind(folded); it != m_ids.cend())
        return it.value();
    // Ids are dense, 0, 1, 2 and so on, in the order distinct keys arrive, so keyCount() is one
    // past the highest id.
    const int id = int(m_keyLength.size());
    m_ids.insert(folded, id);
    m_keyLength.push_back(int(folded.size()));
    int node = 0;
    for (const QChar c : folded) {
        const char16_t unit = c.unicode();
        int next = child(node, unit);
        if (next < 0) {
            next = int(m_nodes.size());
            m_nodes.emplace_back();
            m_edges.insert(edgeKey(node, unit), next);
        }
        node = next;
    }
    m_nodes[size_t(node)].key = id;
    return id;
}

void KeyFinder::build()
{
    m_root.assign(0x10000, 0);
    std::vector<std::vector<std::pair<char16_t, int>>> children(m_nodes.size());
    for (auto it = m_edges.cbegin(); it != m_edges.cend(); ++it)
        children[size_t(it.key() >> 16)].emplace_back(char16_t(it.key() & 0xFFFF), it.value());
    // The root table is filled before the fail links because step() falls back to it whenever a
    // fail chain reaches node 0.
    for (const auto& [c, next] : children[0])
        m_root[c] = next;

    // Breadth first, so every fail target is complete before it is used.
    std::deque<int> queue;
    for (const auto& [c, next] : children[0]) {
        m_nodes[size_t(next)].fail = 0;
        queue.push_back(next);
    }
    // Each node where a key ends starts as its own output, and every other node starts with none.
    for (Node& n : m_nodes)
        n.output = n.key >= 0 ? int(&n - m_nodes.data()) : -1;
    m_nodes[0].output = -1;
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        Node& n = m_nodes[size_t(node)];
        const Node& fail = m_nodes[size_t(n.fail)];
        // For example, with the keys "he" and "e", the fail of "he" is "e". The output of "he"
        // stays "he" and its nextOutput becomes "e", so findIn() reports both keys on the text
        // "he". A node where no key ends takes its fail's output instead.
        if (n.key >= 0)
            n.nextOutput = fail.output;
        else
            n.output = fail.output;
        for (const auto& [c, next] : children[size_t(node)]) {
            m_nodes[size_t(next)].fail = step(n.fail, c);
            queue.push_back(next);
        }
    }
}

}  // namespace zav::billing
