// Importing photos into a report ("Bild Neu") beside the same scaling done by
// libjpeg-turbo's own programs and beside the JPEG work alone, in the same run:
// - ours: ImportPhotoFiles of N photos of 4000 x 3000 with IMG_WIDTH_FOR_WORD
//   1000 into a fresh base, the rows written into the main database and the
//   newest picture database included;
// - reference: `djpeg -scale 1/4 | cjpeg -quality 90` on each file, one
//   after the other;
// - JPEG work alone: reading, decoding to 1/4, encoding at quality 90, on as
//   many threads as the import uses, no database.
// Goals: ours at most 1.0x the reference with 200 photos on 2 cores
// (`taskset -c 0,1 zav_bench_photoimport 200`); ours at most 1.5x the JPEG
// work alone with 50 photos (`zav_bench_photoimport 50`).
// Usage: zav_bench_photoimport [N]  (N photos, 200 by default). Needs djpeg
// and cjpeg (libjpeg-turbo-progs); use a Release build for figures.
#include "photolike.h"

#include "core/session.h"
#include "photos/photoimport.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QThread>

#include <atomic>
#include <cstdio>
#include <future>
#include <vector>

namespace {

bool run(QProcess& p)
{
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir dir;
    std::fprintf(stderr, "Making %d photos of 4000 x 3000 ...\n", count);
    QStringList files;
    QByteArray variants[8];
    for (int v = 0; v < 8; ++v)
        variants[v] = zav::bench::PhotoLikeJpeg(v);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(files.back());
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(variants[i % 8]);
        bytes += variants[i % 8].size();
    }
    const int threads = QThread::idealThreadCount();
    std::fprintf(stderr, "... %.1f MB in all; %d usable cores\n", double(bytes) / 1e6, threads);

    // Reference: one photo after the other through djpeg | cjpeg.
    QElapsedTimer clock;
    clock.start();
    const QString out = dir.filePath(QStringLiteral("copy.jpg"));
    for (const QString& file : files) {
        QProcess decoder, encoder;
        decoder.setStandardOutputProcess(&encoder);
        encoder.setStandardOutputFile(out);
        decoder.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/4"), file});
        encoder.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90")});
        if (!run(decoder) || !run(encoder)) {
            std::fprintf(stderr, "djpeg | cjpeg failed (libjpeg-turbo-progs needed)\n");
            return 1;
        }
    }
    const double reference = double(clock.elapsed()) / 1000.0;

    // The JPEG work alone, on as many threads as the import uses.
    clock.restart();
    {
        std::atomic<int> next{0};
        std::vector<std::future<void>> workers;
        for (int t = 0; t < threads; ++t)
            workers.push_back(std::async(std::launch::async, [&] {
                for (int i = next++; i < count; i = next++) {
                    QFile f(files[i]);
                    if (!f.open(QIODevice::ReadOnly))
                        std::abort();
                    const QByteArray original = f.readAll();
                    const QSize size = zav::jpeg::readSize(original);
                    zav::jpeg::encode(zav::jpeg::decodeScaled(original, size / 4));
                }
            }));
        for (auto& w : workers)
            w.get();
    }
    const double jpegAlone = double(clock.elapsed()) / 1000.0;

    // Ours, into a fresh base folder.
    zav::test::TempBase base;
    zav::test::ScriptedDialogs dialogs;
    zav::test::RecordingProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    session.SetDatabaseFolder(base.dbDir());
    {
        zav::db::Database main(base.mainDb());
        main.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr) VALUES ('GA000001')"));
        main.exec(QStringLiteral(
            "INSERT INTO System (Feld, Typ, WertInteger) VALUES ('IMG_WIDTH_FOR_WORD', 'System', 1000)"));
    }
    session.ConnectDatabase();
    session.table(zav::db::kReports).first();
    clock.restart();
    const auto result = zav::photos::ImportPhotoFiles(session, zav::photos::PhotoKind::Accident,
                                                      QStringLiteral("GA000001"), files);
    const double ours = double(clock.elapsed()) / 1000.0;
    if (result.imported != count)
        return 1;
    std::printf("photos %d on %d cores: reference djpeg|cjpeg %.2f s, JPEG work alone %.2f s, ours (with database "
                "writes) %.2f s; ours / reference %.2f, ours / JPEG work alone %.2f\n",
                count, threads, reference, jpegAlone, ours, ours / reference, ours / jpegAlone);
    return 0;
}
