#pragma once

// The switches of the merge fields (\@ and \# pictures, \b and \f texts, \*
// formats) recorded in the document's custom properties at every fill.
// LibreOffice writes merge fields back without their switches but keeps the
// custom properties as they are: a document the program filled, changed and
// saved there is filled again with the pictures it had.
//
// One text property per field, named "ZAV-Feld <story> <field> <n>" (the n-th
// field of that name in its story, in document order) and holding the
// switches, and beside it "ZAV-Feld <story> <field> <n> Ergebnis" holding a
// digest of the result the fill gave the field. LibreOffice keeps each
// field's result, so the digest finds a field's record when fields were
// added or deleted or headers renumbered; the switch property stays as
// earlier versions of the program read it, and they pass over the digest's
// (its name does not end in a number) and drop it when they fill.
// Properties of other names (the office's own) stay as they are.

// Order of use: instructions() then filled() for each story, write() once.

#include "platform/docx/mergefields.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace zav::docx {

class Package;

class SwitchRecords {
public:
    // Reads the records of the package's custom properties, if it has any.
    explicit SwitchRecords(Package& package);

    // The instruction the fill reads for each of `story`'s fields `seen`
    // (surveyFields' order). A MERGEFIELD that has switches keeps them. One
    // without takes those of the records of its name, in any story, whose
    // digest matches the result it shows, when they all hold the same
    // switches; else those recorded for its name and place in the story, or,
    // when the story has another number of fields of that name than
    // recorded, those of the name's first record. One with neither stays as
    // it is. What each field is filled with is recorded for write().
    std::vector<QString> instructions(const QString& story, const std::vector<FieldSeen>& seen);

    // What each field of the story last given to instructions() shows after
    // the fill, in the same order: its digest is recorded for write().
    void filled(const std::vector<QString>& shown);

    // Replaces the package's records by those of this fill, in its custom
    // properties part (created with its relationship and content type when
    // missing and there is something to record).
    void write();

    // The longest property text Word's dialog shows: switches longer than
    // this are not recorded.
    static constexpr int kMaxText = 255;

private:
    struct Record {
        QString story, name, switches, digest;
        int n = 0;
        size_t field = 0;  // the field's index in its story's survey
    };
    Package& m_package;
    QString m_part;  // the custom properties part, or empty
    // Recorded switches by story and case-folded field name, by n.
    QHash<QString, std::map<int, QString>> m_old;
    // Recorded switches by case-folded field name and the digest of the
    // result they gave, where every record of that result agrees on them.
    QHash<QString, QString> m_agreed;
    std::vector<Record> m_new;
    size_t m_storyBegin = 0;  // the first record of the story being filled
    bool m_hadRecords = false;
};

}  // namespace zav::docx
