#include "switchrecords.h"

#include "fieldformat.h"
#include "package.h"
#include "wordxml.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace zav::docx {

namespace {

constexpr const char* kRelsCustom =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
constexpr const char* kCustomType = "application/vnd.openxmlformats-officedocument.custom-properties+xml";
constexpr const char* kCustomNs = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr const char* kVtNs = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// The format id every user-defined property carries.
constexpr const char* kUserFmtId = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
const QString kPrefix = QStringLiteral("ZAV-Feld ");
// Ends the name of a digest's property: not a number, so earlier versions
// that read "<story> <field> <n>" pass over it.
const QString kDigestSuffix = QStringLiteral(" Ergebnis");

// Producers differ in their prefixes; the parts are read by local names.
const char* localName(pugi::xml_node node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool isProperty(pugi::xml_node node)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), "property") == 0;
}

QString keyOf(const QString& story, const QString& name) { return story + u' ' + name.toCaseFolded(); }

QString resultKey(const QString& name, const QString& digest) { return name.toCaseFolded() + u'\n' + digest; }

// A short digest of a field's result as it reads back from the file: what
// XML cannot hold is gone, line breaks are one kind, and an empty value's
// invisible character counts as nothing.
QString digestOf(const QString& shown)
{
    QString text = xml::xmlSafe(shown);
    text.remove(QChar(0x200B));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar(11), u'\n');
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(8).toHex());
}

// The prefix `root` declares for `uri` ("" for the default namespace), or
// nullopt.
std::optional<std::string> prefixOf(pugi::xml_node root, const char* uri)
{
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (std::strcmp(a.value(), uri) != 0)
            continue;
        if (name == "xmlns")
            return std::string();
        if (name.compare(0, 6, "xmlns:") == 0)
            return name.substr(6);
    }
    return std::nullopt;
}

std::string qualified(const std::string& prefix, const char* name)
{
    return prefix.empty() ? std::string(name) : prefix + ':' + name;
}

}  // namespace

SwitchRecords::SwitchRecords(Package& package) : m_package(package)
{
    for (const Package::Relationship& rel : package.relationships(QString()))
        if (!rel.external && rel.type == QLatin1String(kRelsCustom) && package.has(rel.target)) {
            m_part = rel.target;
            break;
        }
    if (m_part.isEmpty())
        return;
    pugi::xml_node root = package.xml(m_part).document_element();
    // The digests, held as m_old holds the switches.
    QHash<QString, std::map<int, QString>> digests;
    for (pugi::xml_node p : root.children()) {
        if (!isProperty(p))
            continue;
        const QString name = QString::fromUtf8(p.attribute("name").value());
        if (!name.startsWith(kPrefix))
            continue;
        m_hadRecords = true;
        QString rest = name.mid(kPrefix.size());
        const bool digest = rest.endsWith(kDigestSuffix);
        if (digest)
            rest.chop(kDigestSuffix.size());
        // "<story> <field> <n>": the field's name may hold spaces (quoted in its instruction).
        const qsizetype first = rest.indexOf(u' ');
        const qsizetype last = rest.lastIndexOf(u' ');
        bool ok = false;
        const int n = rest.mid(last + 1).toInt(&ok);
        if (first <= 0 || last <= first + 1 || !ok || n < 1)
            continue;
        QString text;
        for (pugi::xml_node v : p.children())
            if (v.type() == pugi::node_element) {
                text = QString::fromUtf8(v.text().get());
                break;
            }
        (digest ? digests : m_old)[keyOf(rest.left(first), rest.mid(first + 1, last - first - 1))][n] = text;
    }
    QHash<QString, QStringList> byResult;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it) {
        const auto old = m_old.constFind(it.key());
        if (old == m_old.cend())
            continue;
        const QString field = it.key().section(u' ', 1);  // the story holds no space
        for (const auto& [n, digest] : *it)
            if (const auto switches = old->find(n); switches != old->end() && !digest.isEmpty())
                byResult[resultKey(field, digest)] << switches->second;
    }
    // Decided once per result, not for each field that shows it: a document
    // may hold tens of thousands of fields of one name showing one value.
    for (auto it = byResult.cbegin(); it != byResult.cend(); ++it)
        if (it->count(it->front()) == it->size())
            m_agreed.insert(it.key(), it->front());
}

std::vector<QString> SwitchRecords::instructions(const QString& story, const std::vector<FieldSeen>& seen)
{
    std::vector<QString> out;
    out.reserve(seen.size());
    // How many fields of each name the story has now, and which of them each is.
    QHash<QString, int> count;
    std::vector<std::optional<MergeInstruction>> merge;
    merge.reserve(seen.size());
    for (const FieldSeen& f : seen) {
        merge.push_back(parseMergeInstruction(f.instruction));
        if (merge.back())
            ++count[merge.back()->name.toCaseFolded()];
    }
    QHash<QString, int> place;
    std::vector<Record> records;
    QHash<QString, bool> switched;  // names of the story that have switches to record
    for (size_t i = 0; i < seen.size(); ++i) {
        out.push_back(seen[i].instruction);
        if (!merge[i])
            continue;
        const QString name = merge[i]->name;
        const QString folded = name.toCaseFolded();
        const int n = ++place[folded];
        QString switches = mergeSwitches(seen[i].instruction);
        if (switches.isEmpty()) {
            const auto agreed = m_agreed.constFind(resultKey(name, digestOf(seen[i].shown)));
            const auto old = m_old.constFind(keyOf(story, name));
            if (agreed != m_agreed.cend()) {
                switches = *agreed;
            } else if (old != m_old.cend() && !old->empty()) {
                const int recorded = old->rbegin()->first;
                const auto it = recorded == count.value(folded) ? old->find(n) : old->begin();
                if (it != old->end())
                    switches = it->second;
            }
            if (!switches.isEmpty())
                out.back() = seen[i].instruction.trimmed() + u' ' + switches + u' ';
        }
        if (!switches.isEmpty())
            switched[folded] = true;
        records.push_back({story, name, switches, QString(), n, i});
    }
    m_storyBegin = m_new.size();
    // Only names with switches somewhere are recorded: a field that never
    // had any is filled the same without.
    for (Record& r : records)
        if (switched.value(r.name.toCaseFolded()))
            m_new.push_back(std::move(r));
    return out;
}

void SwitchRecords::filled(const std::vector<QString>& shown)
{
    for (size_t r = m_storyBegin; r < m_new.size(); ++r)
        if (m_new[r].field < shown.size())
            m_new[r].digest = digestOf(shown[m_new[r].field]);
}

void SwitchRecords::write()
{
    if (m_part.isEmpty()) {
        if (m_new.empty())
            return;
        const QString wanted = QStringLiteral("docProps/custom.xml");
        m_part = m_package.has(wanted) ? m_package.freePartName(QStringLiteral("docProps/custom"), QStringLiteral(".xml"))
                                       : wanted;
        m_package.createXml(m_part,
                            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Properties "
                                       "xmlns=\"")
                                + kCustomNs + "\" xmlns:vt=\"" + kVtNs + "\"/>",
                            QString::fromLatin1(kCustomType));
        m_package.addRelationship(QString(), QString::fromLatin1(kRelsCustom), m_part);
    } else if (m_new.empty() && !m_hadRecords) {
        return;  // the office's own properties, untouched
    }
    pugi::xml_node root = m_package.xml(m_part).document_element();
    if (std::strcmp(localName(root), "Properties") != 0)
        return;  // not what Word writes there: left alone
    int highest = 1;  // property ids begin at 2
    for (pugi::xml_node p = root.first_child(); p;) {
        pugi::xml_node next = p.next_sibling();
        if (isProperty(p)) {
            if (QString::fromUtf8(p.attribute("name").value()).startsWith(kPrefix))
                root.remove_child(p);
            else
                highest = std::max(highest, p.attribute("pid").as_int());
        }
        p = next;
    }
    const std::string prefix = prefixOf(root, kCustomNs).value_or(std::string());
    std::string vt;
    if (auto declared = prefixOf(root, kVtNs); declared && !declared->empty()) {
        vt = *declared;
    } else {
        vt = "vt";
        while (root.attribute(("xmlns:" + vt).c_str()))
            vt += 'z';
        root.append_attribute(("xmlns:" + vt).c_str()).set_value(kVtNs);
    }
    auto append = [&](const QString& name, const QString& text) {
        pugi::xml_node p = root.append_child(qualified(prefix, "property").c_str());
        p.append_attribute("fmtid").set_value(kUserFmtId);
        p.append_attribute("pid").set_value(++highest);
        p.append_attribute("name").set_value(name.toUtf8().constData());
        p.append_child(qualified(vt, "lpwstr").c_str()).text().set(text.toUtf8().constData());
    };
    for (const Record& r : m_new) {
        const QString name = kPrefix + r.story + u' ' + r.name + u' ' + QString::number(r.n);
        if (name.size() > kMaxText || r.switches.size() > kMaxText)
            continue;
        append(name, r.switches);
        // Without its digest a record is found by its place only.
        if (!r.digest.isEmpty() && name.size() + kDigestSuffix.size() <= kMaxText)
            append(name + kDigestSuffix, r.digest);
    }
}

}  // namespace zav::docx
