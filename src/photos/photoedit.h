#pragma once

// The photo editor's marks on a picture and its save. Every drawing works on
// the picture in its own pixels, without antialiasing, so a mark is exactly
// where its numbers say; the editor window converts its control coordinates
// before it calls here.

#include "photos/phototables.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QString>

#include <array>

namespace zav::core {
class Session;
}

namespace zav::photos {

// The half side or tolerance typed in an edit: the integer at the start of
// the text; 20 when there is none or it is not above 0.
int LeadingNumberOr20(const QString& text);

// Whitens, in the square of half side `halfSide` around `centre` cut at the
// picture's edges (columns centre.x - halfSide .. centre.x + halfSide - 1,
// rows likewise), every pixel whose red, green and blue each lie strictly
// within `tolerance` of the colour at `centre` (read once, before any
// change). A centre outside the picture changes nothing.
void WhitenSquare(QImage& image, QPoint centre, int halfSide, int tolerance);

// The corners of an arrow head at `to`: 10 pixels back along the line at 30
// degrees to either side, each coordinate truncated.
struct ArrowHead {
    QPoint first;
    QPoint second;
};
ArrowHead ArrowHeadCorners(QPoint from, QPoint to);

// A line from `from` to `to` with `pen`, and the head (to, first, second)
// outlined with `pen` and filled with `brush`.
void DrawArrowLine(QImage& image, QPoint from, QPoint to, const QPen& pen, const QBrush& brush);

// The outline circle of `radius` around `centre`: 360 one-degree segments
// between the truncated points at every whole degree, nothing filled.
void Draw_Circle(QImage& image, QPoint centre, int radius, const QPen& pen);

// The circle of `diameter` whose bounding square has its top-left corner at
// `topLeft`, outlined with `pen` and filled with `brush`.
void DrawFilledCircle(QImage& image, QPoint topLeft, int diameter, const QPen& pen, const QBrush& brush);

// `text` in Arial of `pointSize` and `colour`, its top-left corner at `topLeft`.
void DrawTextAt(QImage& image, QPoint topLeft, const QString& text, int pointSize, const QColor& colour);

// The editor's 16 pen colours; the first is black.
const std::array<QColor, 16>& PenColours();

// Which photo set an edited photo belongs to, and so where it is saved.
enum class EditTarget {
    Accident,           // working table `temp.tblBilderBLOB2ktmp`; picture databases' `tblBilderBLOB2ktmp`
    Repair,             // working table `temp.tblBilderBLOB2ktmp`; picture databases' `tblBilderReparatur`
    ResidualOrArchive,  // main `tblBilderBLOB2k`; picture databases' `tblBilderBLOB2k`
};

// Saves `picture` as JPEG into every row of the photo `photo`: the main
// database's table of `target` and the picture databases' table, each batch
// of picture databases in one transaction (the main database's row in the
// first). Rows of other photos that carry the same `BildID` are never
// touched. Returns the number of rows changed; 0 when the photo is stored
// nowhere any more (deleted meanwhile). Throws DbError or JpegError.
int SaveEditedPhoto(core::Session& session, EditTarget target, const PhotoIdentity& photo, const QImage& picture);

}  // namespace zav::photos
