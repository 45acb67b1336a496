/*
 * Paints the editor's marks onto a QImage in its own pixels and saves the result. Each drawing
 * helper opens its own QPainter set up by `prepared`, while WhitenSquare edits scanlines directly.
 * SaveEditedPhoto encodes the picture once and runs one UPDATE on the main table chosen through
 * tablesOf and one on each picture database's table. It then reopens the main component if it is
 * open.
 */
#include "photoedit.h"

#include "core/session.h"
#include "photos/picturedb.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace zav::photos {

using db::TableRef;

namespace {

QPainter& prepared(QPainter& painter)
{
    // Shapes are not smoothed, so every pixel of a line or circle is either the pen colour or
    // untouched; only text is smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    return painter;
}

struct Tables {
    const db::TableName& main;  // also the component the edit shows in
    const db::TableName& picture;
};

// Accident and Repair share the main working table and differ only in the picture databases'
// table; ResidualOrArchive uses kPhotos for both.
Tables tablesOf(EditTarget target)
{
    switch (target) {
    case EditTarget::Accident:
        return {db::kWorkingPhotos, db::kAccidentPhotos};
    case EditTarget::Repair:
        return {db::kWorkingPhotos, db::kRepairPhotos};
    case EditTarget::ResidualOrArchive:
        break;
    }
    return {db::kPhotos, db::kPhotos};
}

}  // namespace

int LeadingNumberOr20(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?[0-9]+"));
    const QRegularExpressionMatch m = leading.match(text);
    bool ok = false;
    const int value = m.hasMatch() ? m.captured().trimmed().toInt(&ok) : 0;
    // Examples: " 35px" gives 35; "-5" and "0" give 20; a number too large for int fails toInt and
    // gives 20.
    return ok && value > 0 ? value : 20;
}

void WhitenSquare(QImage& image, QPoint centre, int halfSide, int tolerance)
{
    if (!image.valid(centre) || halfSide <= 0)
        return;
    // The loop below reads each scanline as QRgb, so any other format is converted first, which
    // replaces the image.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb reference = image.pixel(centre);
    const int r0 = qRed(reference), g0 = qGreen(reference), b0 = qBlue(reference);
    // Strictly inside: with tolerance 20 and a reference of 100, the values 81 to 119 count.
    auto near = [tolerance](int value, int ref) { return value > ref - tolerance && value < ref + tolerance; };
    const int left = std::max(centre.x() - halfSide, 0);
    // Right and bottom are exclusive and cut at the picture: centre (5, 5) with half side 20 in a
    // 10 x 10 picture covers columns and rows 0 to 9.
    const int right = std::min(centre.x() + halfSide, image.width());
    const int top = std::max(centre.y() - halfSide, 0);
    const int bottom = std::min(centre.y() + halfSide, image.height());
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = left; x < right; ++x) {
            const QRgb p = line[x];
            if (near(qRed(p), r0) && near(qGreen(p), g0) && near(qBlue(p), b0))
                line[x] = qRgb(255, 255, 255);
        }
    }
}

ArrowHead ArrowHeadCorners(QPoint from, QPoint to)
{
    const double theta = std::atan2(double(to.y() - from.y()), double(to.x() - from.x()));
    constexpr double spread = std::numbers::pi / 6;
    auto corner = [&](double angle) {
        return QPoint(int(to.x() - 10 * std::cos(angle)), int(to.y() - 10 * std::sin(angle)));
    };
    return {corner(theta - spread), corner(theta + spread)};
}

void DrawArrowLine(QImage& image, QPoint from, QPoint to, const QPen& pen, const QBrush& brush)
{
    QPainter painter(&image);
    prepared(painter).setPen(pen);
    painter.drawLine(from, to);
    const ArrowHead head = ArrowHeadCorners(from, to);
    painter.setBrush(brush);
    painter.drawPolygon(QPolygon({to, head.first, head.second}));
}

void Draw_Circle(QImage& image, QPoint centre, int radius, const QPen& pen)
{
    QPolygon points;
    points.reserve(360);
    for (int degree = 0; degree < 360; ++degree) {
        const double phi = degree * std::numbers::pi / 180;
        points << QPoint(int(centre.x() + radius * std::cos(phi)), int(centre.y() + radius * std::sin(phi)));
    }
    QPainter painter(&image);
    prepared(painter).setPen(pen);
    // The brush is cleared, so the closed polygon of 360 points stays an outline.
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(points);
}

void DrawFilledCircle(QImage& image, QPoint topLeft, int diameter, const QPen& pen, const QBrush& brush)
{
    QPainter painter(&image);
    prepared(painter).setPen(pen);
    painter.setBrush(brush);
    // The box begins at topLeft: a diameter of 100 at (50, 50) puts the circle's centre near (100,
    // 100).
    painter.drawEllipse(QRect(topLeft, QSize(diameter, diameter)));
}

void DrawTextAt(QImage& image, QPoint topLeft, const QString& text, int pointSize, const QColor& colour)
{
    if (text.isEmpty())
        return;
    QPainter painter(&image);
    prepared(painter);
    QFont font(QStringLiteral("Arial"));
    // A size of 0 or less becomes 1.
    font.setPointSize(std::max(1, pointSize));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(topLeft, image.size()), Qt::AlignLeft | Qt::AlignTop, text);
}

const std::array<QColor, 16>& PenColours()
{
    static const std::array<QColor, 16> colours = {
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
        QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255),
    };
    return colours;
}

int SaveEditedPhoto(core::Session& session, EditTarget target, const PhotoIdentity& photo, const QImage& picture)
{
    const QByteArray bytes = jpeg::encode(picture);
    const Tables tables = tablesOf(target);
    auto& db = session.database();
    // BildBLOB's value comes first, then the identity's values, in the order of the placeholders
    // in SET and WHERE.
    QVariantList values{bytes};
    values << photo.values();
    const QString set = QStringLiteral("UPDATE %1 SET BildBLOB = ? WHERE ") + photo.whereSql();
    int changed = 0;
    // The working table is the connection's own: then only picture files are written.
    const bool writesMain = TableRef::parse(tables.main.sql()).schema.isEmpty();
    bool mainDone = false;
    auto saveMain = [&] {
        changed += db.exec(set.arg(TableRef::parse(tables.main.sql()).sql()), values).numRowsAffected();
        mainDone = true;
    };
    // Visits each picture database newest first; every visit writes that database's table,
    // qualified by its name through TableRef, and the first visit also writes the main row.
    ForEachPictureDatabase(
        session, SeriesOrder::NewestFirst,
        [&](const QString& name) {
            if (!mainDone)
                saveMain();  // inside the first batch's transaction
            changed += db.exec(set.arg(TableRef{name, tables.picture.sql()}.sql()), values).numRowsAffected();
        },
        {}, writesMain ? db::Transaction::Lock::Immediate : db::Transaction::Lock::Attached);
    // No picture database was visited: the main row is still written, in a transaction of its own.
    if (!mainDone) {
        db::Transaction transaction(db, {}, writesMain ? db::Transaction::Lock::Immediate : db::Transaction::Lock::Deferred);
        saveMain();
        transaction.commit();
    }
    db::Table& component = session.table(tables.main);
    // Reopening shows the new bytes in an open component; a closed one is left closed.
    if (component.isOpen())
        component.reopen();
    // The sum of rows changed in the main table and in every picture table.
    return changed;
}

}  // namespace zav::photos
