// The JPEG layer on 200 photos of 4000 x 3000, side by side with libjpeg-turbo's
// own programs run as child processes on the same files in the same run:
// - thumbnails 100 pixels wide against `djpeg -scale 1/8`;
// - a copy 1000 pixels wide written at quality 90 (ResizeJpegFile) against
//   `djpeg -scale 1/4 | cjpeg -quality 90`.
// Figure to beat: each of ours within 1.3x of its reference (wall time; the
// ratios are printed at the end). Needs djpeg and cjpeg (libjpeg-turbo-progs);
// use a Release build for figures.
#include "photolike.h"
#include "platform/jpeg/jpeg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPhotos = 200;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Photo-like content: a sky-to-ground gradient, a few hundred soft shapes and
// sensor noise, so that the files carry the entropy of real photos (about
// 3 MB each at quality 92) rather than flat colour.
QImage syntheticPhoto(int seed)
{
    QRandomGenerator random(quint32(seed) * 7919u + 1u);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, kHeight);
        sky.setColorAt(0, QColor::fromHsv(200 + random.bounded(30), 120, 230));
        sky.setColorAt(0.55, QColor::fromHsv(30 + random.bounded(40), 60, 180));
        sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 40, 70));
        p.fillRect(image.rect(), sky);
        for (int i = 0; i < 300; ++i) {
            QColor c = QColor::fromHsv(random.bounded(360), random.bounded(40, 220), random.bounded(40, 255));
            c.setAlpha(random.bounded(60, 220));
            p.setPen(QPen(c.darker(150), random.bounded(1, 12)));
            p.setBrush(c);
            const QRect r(random.bounded(-200, kWidth), random.bounded(-200, kHeight), random.bounded(20, 900),
                          random.bounded(20, 700));
            if (i % 3 == 0)
                p.drawEllipse(r);
            else if (i % 3 == 1)
                p.drawRoundedRect(r, 30, 30);
            else
                p.drawLine(r.topLeft(), r.bottomRight());
        }
    }
    zav::bench::AddSensorNoise(image, seed);
    return image;
}

struct Photos {
    QTemporaryDir dir;
    QStringList files;
    QString out;
    qint64 bytes = 0;

    Photos()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("cjpeg")).isEmpty())
            throw std::runtime_error("djpeg and cjpeg are needed (libjpeg-turbo-progs)");
        for (int i = 0; i < kPhotos; ++i)
            files << dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        out = dir.filePath(QStringLiteral("copy.jpg"));
        std::fprintf(stderr, "Making %d photos of %d x %d in %s ...\n", kPhotos, kWidth, kHeight,
                     qPrintable(dir.path()));
        // a few distinct pictures, each written at several qualities and
        // mirrored, so that no two files are alike; three threads share the work
        std::vector<std::thread> workers;
        for (int w = 0; w < 3; ++w)
            workers.emplace_back([this, w] {
                for (int base = w; base < kPhotos / 8; base += 3) {
                    const QImage photo = syntheticPhoto(base);
                    for (int v = 0; v < 8; ++v) {
                        const QImage variant = v & 1 ? photo.mirrored(true, false) : photo;
                        QFile f(files[base * 8 + v]);
                        if (f.open(QIODevice::WriteOnly))
                            f.write(zav::jpeg::encode(variant, 88 + v / 2 * 2));
                    }
                }
            });
        for (auto& t : workers)
            t.join();
        for (const QString& f : files)
            bytes += QFileInfo(f).size();
        std::fprintf(stderr, "... %.1f MB in all\n", double(bytes) / 1e6);
    }
};

Photos& photos()
{
    static Photos p;
    return p;
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.toStdString());
    return f.readAll();
}

void run(QProcess& p)
{
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("child failed: " + p.program() + " " + p.readAllStandardError()).toStdString());
}

void BM_Thumbnail100_Zav(benchmark::State& state)
{
    Photos& ph = photos();
    for (auto _ : state)
        for (const QString& file : ph.files) {
            const QImage thumb = zav::jpeg::decodeToWidth(readAll(file), 100);
            if (thumb.size() != QSize(100, 75))
                throw std::runtime_error("wrong thumbnail size");
        }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_Thumbnail100_Zav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Thumbnail100_Djpeg(benchmark::State& state)
{
    Photos& ph = photos();
    for (auto _ : state)
        for (const QString& file : ph.files) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/8"), file});
            run(p);
        }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_Thumbnail100_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Copy1000q90_Zav(benchmark::State& state)
{
    Photos& ph = photos();
    for (auto _ : state)
        for (const QString& file : ph.files)
            zav::jpeg::ResizeJpegFile(file, ph.out, 1000, 750);
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_Copy1000q90_Zav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Copy1000q90_DjpegCjpeg(benchmark::State& state)
{
    Photos& ph = photos();
    for (auto _ : state)
        for (const QString& file : ph.files) {
            QProcess decoder, encoder;
            decoder.setStandardOutputProcess(&encoder);
            encoder.setStandardOutputFile(ph.out);
            decoder.start(QStringLiteral("djpeg"), {QStringLiteral("-scale"), QStringLiteral("1/4"), file});
            encoder.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90")});
            run(decoder);
            run(encoder);
        }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_Copy1000q90_DjpegCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The console report, and the ratio of each of ours to its reference at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_seconds[r.run_name.function_name] = r.real_accumulated_time / double(r.iterations);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratio("thumbnails, 100 wide", "BM_Thumbnail100_Zav", "BM_Thumbnail100_Djpeg");
        ratio("1000-wide copy at q90", "BM_Copy1000q90_Zav", "BM_Copy1000q90_DjpegCjpeg");
    }

private:
    void ratio(const char* what, const std::string& ours, const std::string& reference)
    {
        if (m_seconds.count(ours) && m_seconds.count(reference))
            std::printf("%-24s ours %.3f s, reference %.3f s: ratio %.2f (goal <= 1.30)\n", what, m_seconds[ours],
                        m_seconds[reference], m_seconds[ours] / m_seconds[reference]);
    }
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    photos();  // made before the first timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
