#pragma once

// The calculation's print text (an HTML page whose "[$NAME]" tokens open the
// parts of the printout) as the text of the report column `Kalkulation`, and
// the piece of an export file between two markers.

#include <QByteArray>
#include <QString>

namespace zav::calcimport {

// The report's calculation text: the heading "Reparaturkosten-Kalkulation",
// eight blanks and `reportNumber`, a line feed, then the print text with its
// section tokens replaced by German headings or removed, and the stretches
// "$" .. "[$HALTER]", "<A name=" .. "<PRE>" and "</PRE" .. "</HTML>" cut out.
// Empty `printText` (a file that could not be read) gives the heading line only.
QString BuildCalculationText(const QByteArray& printText, const QString& reportNumber);

// The text of an export file between the first `startMarker` and the first
// `endMarker`, without line feeds; to the end of the file when the end marker
// does not come after the start marker; empty when either is missing.
QString FileTextBetweenMarkers(const QByteArray& contents, const QString& startMarker, const QString& endMarker);

}  // namespace zav::calcimport
