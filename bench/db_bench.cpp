// Opening a database folder's main file and reaching a sibling database.
// Figure to beat: opening ga.mdb well under 1 ms, the first query on gaP
// (attach included) under 1 ms, so a reconnect never shows.
#include "platform/db/database.h"
#include "core/setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString& benchFolder()
{
    static QTemporaryDir dir;
    static const QString dbDir = zav::core::CreateDatabaseFolder(dir.path(), QStringLiteral("Bench"));
    return dbDir;
}

void BM_OpenMainDatabase(benchmark::State& state)
{
    const QString file = QDir(benchFolder()).filePath(QStringLiteral("ga.mdb"));
    for (auto _ : state) {
        zav::db::Database db(file);
        benchmark::DoNotOptimize(db.folder());
    }
}
BENCHMARK(BM_OpenMainDatabase);

void BM_FirstQueryOnPrintDatabase(benchmark::State& state)
{
    const QString file = QDir(benchFolder()).filePath(QStringLiteral("ga.mdb"));
    for (auto _ : state) {
        zav::db::Database db(file);
        auto q = db.exec(QStringLiteral("SELECT count(*) FROM gaP.gaFelderDruck"));
        benchmark::DoNotOptimize(q.next());
    }
}
BENCHMARK(BM_FirstQueryOnPrintDatabase);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
