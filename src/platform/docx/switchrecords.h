#pragma once

// The switches of the merge fields (\@ and \# pictures, \b and \f texts, \*
// formats) recorded in the document's custom properties at every fill.
// LibreOffice writes merge fields back without their switches but keeps the
// custom properties as they are: a document the program filled, changed and
// saved there is filled again with the pictures it had.
//
// One text property per field, named "ZAV-Feld <story> <field> <n>" (the n-th
// field of that name in its story, in document order) and holding the
// switches. Properties of other names (the office's own) stay as they are.

#include "platform/docx/mergefields.h"

#include <QHash>
#include <QString>

#include <map>
#include <vector>

namespace zav::docx {

class Package;

class SwitchRecords {
public:
    // Reads the records of the package's custom properties, if it has any.
    explicit SwitchRecords(Package& package);

    // The instruction the fill reads for each of `story`'s fields `seen`
    // (surveyFields' order). A MERGEFIELD that has switches keeps them; one
    // without takes those recorded for its name and place in the story, or,
    // when the story has another number of fields of that name than
    // recorded, those of the name's first record; one with neither stays as
    // it is. What each field is filled with is recorded for write().
    std::vector<QString> instructions(const QString& story, const std::vector<FieldSeen>& seen);

    // Replaces the package's records by those of this fill, in its custom
    // properties part (created with its relationship and content type when
    // missing and there is something to record).
    void write();

    // The longest property text Word's dialog shows: switches longer than
    // this are not recorded.
    static constexpr int kMaxText = 255;

private:
    struct Record {
        QString story, name, switches;
        int n = 0;
    };
    Package& m_package;
    QString m_part;  // the custom properties part, or empty
    // Recorded switches by story and case-folded field name, by n.
    QHash<QString, std::map<int, QString>> m_old;
    std::vector<Record> m_new;
    bool m_hadRecords = false;
};

}  // namespace zav::docx
