// The editor's marks on a picture, and its save across the databases.

#include "photos/photoedit.h"
#include "photoseries.h"
#include "platform/jpeg/jpeg.h"

namespace zav::test {
namespace {

using photos::PhotoIdentity;

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool isWhite(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

TEST(PhotoEdit, ToleranceAndHalfSideFallBackTo20)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {{"255", 255}, {"25", 25}, {"", 20}, {"abc", 20}, {"0", 20}, {"-5", 20}, {"12px", 12}, {" 7", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(photos::LeadingNumberOr20(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(PhotoEdit, Tolerance255WhitensAllButAChannelExactly255Away)
{
    QImage image = filled(100, 100, QColor(0, 0, 0));
    image.setPixel(55, 55, qRgb(255, 0, 0));   // red 255 away from the black reference
    image.setPixel(56, 56, qRgb(254, 254, 254));
    photos::WhitenSquare(image, QPoint(50, 50), 25, 255);
    EXPECT_FALSE(isWhite(image, 55, 55));
    EXPECT_TRUE(isWhite(image, 56, 56));
    // The square of side 50: columns and rows 25 to 74.
    EXPECT_TRUE(isWhite(image, 25, 25));
    EXPECT_TRUE(isWhite(image, 74, 74));
    EXPECT_FALSE(isWhite(image, 24, 50));
    EXPECT_FALSE(isWhite(image, 75, 50));
    EXPECT_FALSE(isWhite(image, 50, 24));
    EXPECT_FALSE(isWhite(image, 50, 75));
}

TEST(PhotoEdit, Tolerance20WhitensOnlyWithin19OfTheClickedColour)
{
    QImage image = filled(60, 60, QColor(200, 30, 30));
    const struct {
        int x;
        QRgb colour;
        bool whitened;
    } cases[] = {
        {10, qRgb(219, 30, 30), true},  {11, qRgb(181, 11, 49), true}, {12, qRgb(220, 30, 30), false},
        {13, qRgb(200, 10, 30), false}, {14, qRgb(200, 30, 50), false},
    };
    for (const auto& c : cases)
        image.setPixel(c.x, 5, c.colour);
    photos::WhitenSquare(image, QPoint(30, 30), 30, 20);
    for (const auto& c : cases)
        EXPECT_EQ(isWhite(image, c.x, 5), c.whitened) << c.x;
    EXPECT_TRUE(isWhite(image, 30, 30));
}

TEST(PhotoEdit, TheSquareIsCutAtThePicturesEdges)
{
    QImage image = filled(80, 40, Qt::gray);
    photos::WhitenSquare(image, QPoint(10, 38), 25, 255);
    // Columns 0 to 34, rows 13 to the last.
    EXPECT_TRUE(isWhite(image, 0, 39));
    EXPECT_TRUE(isWhite(image, 34, 13));
    EXPECT_FALSE(isWhite(image, 35, 20));
    EXPECT_FALSE(isWhite(image, 10, 12));
    photos::WhitenSquare(image, QPoint(80, 5), 25, 255);  // outside: nothing, no crash
    EXPECT_FALSE(isWhite(image, 79, 5));
}

TEST(PhotoEdit, ArrowHeadCornersLie10PixelsBackAt30Degrees)
{
    const struct {
        QPoint from, to, first, second;
    } cases[] = {
        {{100, 100}, {200, 100}, {191, 105}, {191, 95}},  // to the right: 8.66 back, 5 up and down
        {{100, 100}, {100, 200}, {95, 191}, {105, 191}},  // straight down
        {{200, 100}, {100, 100}, {108, 95}, {108, 105}},  // to the left: 108.66 truncated
    };
    for (const auto& c : cases) {
        const photos::ArrowHead head = photos::ArrowHeadCorners(c.from, c.to);
        EXPECT_EQ(head.first, c.first) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(head.second, c.second) << c.to.x() << "," << c.to.y();
    }
    QImage image = filled(300, 200, Qt::gray);
    photos::DrawArrowLine(image, {100, 100}, {200, 100}, QPen(Qt::black, 5), QBrush(Qt::white));
    EXPECT_EQ(image.pixel(150, 100), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(150, 110), QColor(Qt::gray).rgb());
}

TEST(PhotoEdit, OutlineCircleAroundThePointFilledCircleBelowRightOfIt)
{
    QImage outline = filled(300, 300, Qt::gray);
    photos::Draw_Circle(outline, {150, 150}, 100, QPen(Qt::red, 1));
    EXPECT_EQ(outline.pixel(250, 150), qRgb(255, 0, 0));
    EXPECT_EQ(outline.pixel(150, 50), qRgb(255, 0, 0));
    EXPECT_EQ(outline.pixel(150, 150), QColor(Qt::gray).rgb());  // nothing filled

    QImage filledCircle = filled(300, 300, Qt::gray);
    photos::DrawFilledCircle(filledCircle, {150, 150}, 100, QPen(Qt::red, 1), QBrush(Qt::white));
    EXPECT_EQ(filledCircle.pixel(200, 200), qRgb(255, 255, 255));  // its centre
    EXPECT_EQ(filledCircle.pixel(150, 200), qRgb(255, 0, 0));      // its left edge
    EXPECT_EQ(filledCircle.pixel(140, 140), QColor(Qt::gray).rgb());

    QImage transparent = filled(300, 300, Qt::gray);
    photos::DrawFilledCircle(transparent, {150, 150}, 100, QPen(Qt::red, 1), Qt::NoBrush);
    EXPECT_EQ(transparent.pixel(200, 200), QColor(Qt::gray).rgb());
}

TEST(PhotoEdit, TextIsWrittenInThePenColour)
{
    QImage image = filled(200, 100, Qt::white);
    photos::DrawTextAt(image, {10, 10}, QStringLiteral("12"), 20, Qt::blue);
    int blue = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            blue += qBlue(image.pixel(x, y)) > 200 && qRed(image.pixel(x, y)) < 60;
    EXPECT_GT(blue, 20);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(photos::PenColours().size(), 16u);
    EXPECT_EQ(photos::PenColours()[0], QColor(Qt::black));
}

class SaveEditedPhotoTest : public PhotoSeriesFixture {
protected:
    void SetUp() override { series(1, {0, 1}); }

    QByteArray bytesIn(db::Database& db, const QString& table, const QString& key)
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT BildBLOB FROM %1 WHERE Ganummer = ?").arg(table), {key});
        return q.next() ? q.value(0).toByteArray() : QByteArray("none");
    }
    QByteArray inPicDb(int n, const QString& table, const QString& key)
    {
        db::Database file(picFile(n));
        return bytesIn(file, table, key);
    }
};

TEST_F(SaveEditedPhotoTest, TheSaveReachesEveryCopyOfThePhotoAndNoOtherPhotoWithItsBildID)
{
    const QByteArray old = jpegOf(8, 8);
    const QString path = QStringLiteral("/fotos/a.jpg");
    // Photo 7 of report 1 in both picture databases; report 2's photo 7 in the newest.
    addPhoto(0, QStringLiteral("tblBilderBLOB2ktmp"), 7, QStringLiteral("GA000001"), path, 0, old);
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 7, QStringLiteral("GA000001"), path, 0, old);
    addPhoto(1, QStringLiteral("tblBilderBLOB2ktmp"), 7, QStringLiteral("GA000002"), QStringLiteral("/fotos/b.jpg"), 0, old);
    session.database().exec(QStringLiteral("INSERT INTO tblBilderBLOB2ktmp (BildID, Ganummer, Bildbeschriftung1, BildBLOB) "
                                           "VALUES (7, 'GA000001', ?, ?), (7, 'GA000002', '/fotos/b.jpg', ?)"),
                            {path, old, old});

    const QImage edited = filled(8, 8, Qt::red);
    EXPECT_EQ(photos::SaveEditedPhoto(session, photos::EditTarget::Accident,
                                      PhotoIdentity{QStringLiteral("GA000001"), path, std::nullopt}, edited),
              3);
    const QByteArray saved = jpeg::encode(edited);
    EXPECT_EQ(bytesIn(session.database(), QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("GA000001")), saved);
    EXPECT_EQ(inPicDb(0, QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("GA000001")), saved);
    EXPECT_EQ(inPicDb(1, QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("GA000001")), saved);
    EXPECT_EQ(bytesIn(session.database(), QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("GA000002")), old);
    EXPECT_EQ(inPicDb(1, QStringLiteral("tblBilderBLOB2ktmp"), QStringLiteral("GA000002")), old);
}

TEST_F(SaveEditedPhotoTest, EachSetSavesIntoItsOwnTables)
{
    const QByteArray old = jpegOf(8, 8);
    addPhoto(1, QStringLiteral("tblBilderReparatur"), 3, QStringLiteral("GA000001RP"), QStringLiteral("/r.jpg"), 0, old);
    addPhoto(1, QStringLiteral("tblBilderBLOB2k"), 3, QStringLiteral("GA000001DOC"), QStringLiteral("/d.jpg"), 0, old);
    const QImage edited = filled(8, 8, Qt::blue);
    EXPECT_EQ(photos::SaveEditedPhoto(session, photos::EditTarget::Repair,
                                      PhotoIdentity{QStringLiteral("GA000001RP"), QStringLiteral("/r.jpg"), std::nullopt},
                                      edited),
              1);
    EXPECT_EQ(inPicDb(1, QStringLiteral("tblBilderReparatur"), QStringLiteral("GA000001RP")), jpeg::encode(edited));
    // An archive page is known by its caption too: the wrong caption reaches nothing.
    EXPECT_EQ(photos::SaveEditedPhoto(session, photos::EditTarget::ResidualOrArchive,
                                      PhotoIdentity{QStringLiteral("GA000001DOC"), QStringLiteral("/d.jpg"),
                                                    QStringLiteral("GA000001User1")},
                                      edited),
              0);
    EXPECT_EQ(inPicDb(1, QStringLiteral("tblBilderBLOB2k"), QStringLiteral("GA000001DOC")), old);
}

}  // namespace
}  // namespace zav::test
