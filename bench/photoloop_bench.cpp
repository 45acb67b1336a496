// Two workstations importing and deleting photos on one base: two programs,
// each importing a photo of its own into the same report ("Bild Neu") and
// deleting it again ("löschen"), round after round for a fixed time, beside
// one program doing the same alone for the same time, in the same run. A
// round refused with the busy text counts as refused, not as done; the
// longest round shows a wait for the other program.
// Goal: the two programs together do at least as many rounds as one alone
// (ratio >= 1.0: they take turns at the files and never wait on each other
// until the busy wait ends), with no round refused. Measured at load 26, 30 s
// each, photos of 2000 x 1500: two together / one alone 1.12 (154 / 137
// rounds, none refused), as the code before the delete wrote its record with
// its copies (1.14); with the delete taking its picture database before
// ga.mdb, 0.06 (8 rounds, one refused after a 30.3 s wait).
// Usage: zav_bench_photoloop [seconds]  (30 by default; a Release build for figures)
#include "photolike.h"

#include "core/session.h"
#include "photos/photoimport.h"
#include "photos/photoset.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "support/helperprogram.h"
#include "support/tempbase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString kReport = QStringLiteral("GA000001");

struct Tally {
    long rounds = 0;
    long refused = 0;
    qint64 longestMs = 0;
};

// One program: rounds until `seconds` have passed. Prints "rounds refused longest".
int loop(const QString& mainDb, const QString& photo, int seconds)
{
    zav::test::HelperDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session(dialogs, progress);
    zav::test::ConnectAndWaitForGo(session, mainDb);
    using zav::photos::PhotoKind;
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const qint64 began = clock.elapsed();
        try {
            zav::photos::ImportPhotoFiles(session, PhotoKind::Accident, kReport, {photo});
            zav::photos::DeletePhoto(session, PhotoKind::Accident, kReport, photo);
            ++tally.rounds;
        } catch (const zav::db::DbError& e) {
            if (e.message() != zav::db::Database::busyText()) {
                std::cerr << e.message().toStdString() << std::endl;
                return 1;
            }
            ++tally.refused;
        }
        tally.longestMs = std::max(tally.longestMs, clock.elapsed() - began);
    }
    std::cout << tally.rounds << ' ' << tally.refused << ' ' << tally.longestMs << std::endl;
    return 0;
}

// `programs` programs at once on `base`, for `seconds`; the sum of their tallies.
Tally together(const zav::test::TempBase& base, const QStringList& photos, int programs, int seconds)
{
    std::vector<std::unique_ptr<QProcess>> running;
    for (int p = 0; p < programs; ++p) {
        running.push_back(std::make_unique<QProcess>());
        running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.back()->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--program"), base.mainDb(), photos[p], QString::number(seconds)});
    }
    for (auto& p : running) {
        if (!p->waitForStarted(10000) || !p->waitForReadyRead(60000) || p->readLine().trimmed() != "ready")
            throw std::runtime_error("a program did not start");
    }
    for (auto& p : running)
        p->write("go\n");
    for (auto& p : running)
        p->waitForBytesWritten(10000);
    Tally sum;
    for (auto& p : running) {
        if (!p->waitForFinished(seconds * 1000 + 120'000) || p->exitCode() != 0)
            throw std::runtime_error("a program failed");
        const QList<QByteArray> f = p->readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3)
            throw std::runtime_error("no tally");
        sum.rounds += f[0].toLong();
        sum.refused += f[1].toLong();
        sum.longestMs = std::max(sum.longestMs, f[2].toLongLong());
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--program") {
        try {
            return loop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
            return 1;
        }
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    try {
        // A photo of its own for each program, as each workstation imports its own files.
        zav::test::TempBase base;
        QStringList photos;
        for (int p = 0; p < 2; ++p) {
            photos << base.file(QStringLiteral("foto%1.jpg").arg(p));
            QFile file(photos.back());
            if (!file.open(QIODevice::WriteOnly) || file.write(zav::bench::PhotoLikeJpeg(p, 2000, 1500)) <= 0)
                throw std::runtime_error("no photo");
        }
        const Tally alone = together(base, photos, 1, seconds);
        const Tally two = together(base, photos, 2, seconds);
        std::printf("%-28s %8s %8s %10s %12s\n", "photo import + delete", "rounds", "refused", "rounds/s",
                    "longest (ms)");
        std::printf("%-28s %8ld %8ld %10.2f %12lld\n", "one program alone", alone.rounds, alone.refused,
                    double(alone.rounds) / seconds, static_cast<long long>(alone.longestMs));
        std::printf("%-28s %8ld %8ld %10.2f %12lld\n", "two programs together", two.rounds, two.refused,
                    double(two.rounds) / seconds, static_cast<long long>(two.longestMs));
        std::printf("two together / one alone: %.2f (goal >= 1.0, none refused)\n",
                    alone.rounds > 0 ? double(two.rounds) / double(alone.rounds) : 0.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench stopped: %s\n", e.what());
        return 1;
    }
    return 0;
}
