// Two workstations on one base: while A's start removes deleted photos'
// originals, or A imports photos, B's office work (a report document's
// store of its pending edits, a new user, a history row, an invoice number
// stored with its report, a cash payment) waits for A's writes, each shorter than the busy
// wait, and none of it is refused: every transaction that reads before it
// writes takes its write lock first, where the busy wait runs.
#include "photos/phototables.h"
#include "photoseries.h"
#include "platform/jpeg/jpeg.h"
#include "support/scratchfolder.h"
#include "support/twoprograms.h"

#include <QImage>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <iostream>

namespace {

using zav::photos::PhotoDelete;
using zav::photos::PhotoKind;
using zav::photos::RecordPhotoDelete;

class OfficeWork : public zav::test::PhotoSeriesFixture {};

TEST_F(OfficeWork, BesideAnotherWorkstationsPhotoWritesNothingIsRefused)
{
    series(0, {0});
    session.database().exec(QStringLiteral("UPDATE gafelder1 SET Forderung = 100000, Zahlungseingang = 0, "
                                           "Zahlunsstatus = 0 WHERE GutachtenNr = 'GA000001'"));
    for (int i = 0; i < 30; ++i) {
        QByteArray bytes(600'000, Qt::Uninitialized);
        QRandomGenerator(quint32(i + 1)).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString path = QStringLiteral("/d%1.jpg").arg(i);
        session.database().exec(QStringLiteral("INSERT INTO main.tblBilderUC (BildID, Ganummer, Bildbeschriftung1, "
                                               "BildBLOB) VALUES (1, 'GA000002', ?, ?)"),
                                {path, bytes});
        ASSERT_TRUE(RecordPhotoDelete(session, PhotoDelete{PhotoKind::Accident, {"GA000002", path, {}}}));
    }
    zav::test::Folder photos;
    QStringList files;
    QImage noise(1600, 1200, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i) {
        QRandomGenerator random(quint32(100 + i));
        for (int y = 0; y < noise.height(); ++y)
            random.fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
        files << photos.write(QStringLiteral("IMG_%1.jpg").arg(i), zav::jpeg::encode(noise));
    }
    session.Disconnect();

    const QString program = QStringLiteral(ZAV_OFFICEWORK_EXE);
    const QStringList office{base.mainDb(), QStringLiteral("office"), QStringLiteral("3000")};
    for (const QStringList& a : {QStringList{base.mainDb(), QStringLiteral("removal")},
                                 QStringList{base.mainDb(), QStringLiteral("import")} + files}) {
        SCOPED_TRACE(a[1].toStdString());
        const auto lines = zav::test::RunTwoAtOnce(program, a, office, 120000);
        ASSERT_EQ(lines[0].size(), 1);
        ASSERT_EQ(lines[1].size(), 1);
        EXPECT_EQ(lines[0][0], a[1] == u"removal" ? QByteArray("removal ok") : QByteArray("imported 18"));
        const QList<QByteArray> f = lines[1][0].split(' ');
        ASSERT_EQ(f.size(), 4) << lines[1][0].toStdString();
        EXPECT_EQ(f[0], "office");
        EXPECT_GE(f[1].toInt(), 10) << lines[1][0].toStdString();
        EXPECT_EQ(f[2].toInt(), 0) << "refused: " << lines[1][0].toStdString();
        std::cout << "[ " << a[1].toStdString() << " ] B: " << lines[1][0].toStdString() << std::endl;
    }
    session.ConnectDatabase();
    QSqlQuery left = session.database().exec(QStringLiteral("SELECT count(*) FROM main.tblBilderLoeschung"));
    ASSERT_TRUE(left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);
}

}  // namespace
