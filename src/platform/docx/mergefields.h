#pragma once

// MERGEFIELD fields of one story (body, header, footer) filled from a row.
// The fields stay fields: only their shown result changes, so a later fill
// updates them again.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <pugixml.hpp>

#include <vector>

namespace zav::docx {

// One row of merge values by column name; names are matched ignoring case.
// The QVariant's type says how a value is shown (see formatMergeValue).
class MergeRow {
public:
    void set(const QString& name, const QVariant& value) { m_values.insert(name.toCaseFolded(), value); }
    const QVariant* find(const QString& name) const
    {
        auto it = m_values.constFind(name.toCaseFolded());
        return it == m_values.cend() ? nullptr : &*it;
    }

private:
    QHash<QString, QVariant> m_values;
};

struct MergeResult {
    int fields = 0;       // MERGEFIELDs found and filled
    QStringList unknown;  // names without a column in the row, once each, in document order
};

// Fills every MERGEFIELD below `root`: simple (w:fldSimple) and complex
// (w:fldChar begin / w:instrText / separate / end over any number of runs,
// also inside hyperlinks, smart tags, content controls, both branches of
// mc:AlternateContent and text boxes). An unknown field shows an empty result:
// a zero-width space (U+200B), so LibreOffice does not hide its paragraph,
// except inside another field's instruction, where it stays empty. Then each
// IF field shows the text its condition chooses (see iffield.h), evaluated
// on the new results of the fields in its instruction; an IF that cannot be
// read keeps its result. Fields in the old result of a field that gets a new
// one go with that result.
// `instructions`, when given, holds for each field of the story in the order
// of surveyFields the instruction the fill reads in its place; the document
// keeps its own. `shown`, when given, receives in that order the text each
// field shows after the fill.
void fillMergeFields(pugi::xml_node root, const MergeRow& row, MergeResult& result,
                     const std::vector<QString>* instructions = nullptr, std::vector<QString>* shown = nullptr);

// A field as the document holds it: its instruction and the result it shows
// (nested instructions left out).
struct FieldSeen {
    QString instruction;
    QString shown;
};

// Every field below `root` in the order of its beginning, the fields of text
// boxes where they stand; nothing but the runs around field characters
// changes (each such character gets a run of its own, as the fill does).
std::vector<FieldSeen> surveyFields(pugi::xml_node root);

}  // namespace zav::docx
