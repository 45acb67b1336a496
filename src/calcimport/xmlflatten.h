#pragma once

// The rows of the scratch table `ImpDatFelder` that an XML export (DAT3) gives:
// one row per text, named by the path of elements that leads to it. The names
// are the keys users store in `FieldMapping` (`SDAT3_Zuordnung_Feld`), so they
// must come out character for character.
//
// The walk, in document order: an element names the open row, or a new one
// when none is open, path + "-" + its own name, where its path is its parent's
// path + "-" + its name (the document element's parent path is empty); a text
// gives the open row (or a new one) its value and closes it. So a leaf's text
// lands in the leaf's row, a container's row takes its first child's name,
// and text after a child element gets a row without a name. Attributes, CDATA
// sections, comments, processing instructions and whitespace-only text write
// nothing; a namespace prefix stays part of a name.

#include <QByteArray>
#include <QList>
#include <QString>

namespace zav::calcimport {

struct ImpDatRow {
    QString name;   // `FeldnameSD3`
    QString value;  // `FeldwertSD3`, whole however long
    friend bool operator==(const ImpDatRow&, const ImpDatRow&) = default;
};

struct XmlFlattening {
    QList<ImpDatRow> rows;  // in the order written
    // Empty when read; otherwise the German message naming the file and line,
    // and `rows` is empty.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The rows of an XML file's contents. The bytes are read in the encoding that
// the file's byte order mark or XML declaration names (UTF-8 without either;
// ISO-8859-1 is read as Windows-1252). `fileName` is only used in messages.
// A file with a document type (DOCTYPE, where entities are declared) is
// refused, and so is one nested deeper than kMaxXmlDepth; the walk is linear
// in the file.
XmlFlattening FlattenXmlForImpDatFelder(const QByteArray& contents, const QString& fileName);

// Deeper than any export goes; the .docx layer stops at the same depth.
inline constexpr int kMaxXmlDepth = 256;

// An XML file's text, decoded as FlattenXmlForImpDatFelder decodes it (empty
// for an unknown encoding).
QString DecodeXmlText(const QByteArray& contents);

}  // namespace zav::calcimport
