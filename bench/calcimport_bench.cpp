// The readers of the calculation exports on 5 MB files, side by side with
// reading the same file into memory in the same run. Goal: each reader keeps
// at least 10% of the read throughput (compare the bytes_per_second columns).
//   build/bench/zav_bench_calcimport   (use a Release build for figures)

#include "calcimport/datszf.h"
#include "calcimport/xmlflatten.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace zav::calcimport;

namespace {

constexpr qsizetype kFileSize = 5 * 1024 * 1024;

// A multi-case line-format export as the DAT program writes it: CRLF,
// Windows-1252, cases of vehicle lines, positions and result blocks. The tyre
// keys are missing, so their lookup runs through the whole file.
QByteArray szfExport()
{
    // The generator checks the size only before each case, so the buffer reserves the target plus
    // some headroom; the finished file still overshoots kFileSize by up to one whole case.
    QByteArray out;
    out.reserve(kFileSize + 4096);
    // Each case gets its own file number, starting at GA100000 and counting up with c.
    for (int c = 0; out.size() < kFileSize; ++c) {
        out += "DATRKAKT-START\r\nKAKT_AKTENZ\t\"GA" + QByteArray::number(100000 + c) + "\"\r\n";
        // The escaped bytes are single high bytes, not UTF-8, so the reader has to take the file
        // as Windows-1252.
        out += "KAKT_BESCHR\t\"Heckschaden links, Sto\xdf\x66\xe4nger hinten\"\r\n";
        out += "KAFH_AMTL_KZ_VN\t\"M-AB 123\"\r\nKAFH_KILOWATT\t85.0\r\nKAFH_CCM\t1.598\r\n";
        out += "KAFZ_VWE_END_LB\t12500.00\r\nKAFZ_EWE_END_LB\t8000.00\r\n";
        // Two key/value pairs on one line, split by a double tab, so the reader also meets lines
        // with more than one field.
        out += "KAFZ_VWE_END_EB\t12345,67\t\tKAFZ_EWE_END_EB\t8000,00\r\n";
        for (int p = 0; p < 60; ++p) {
            const QByteArray n = QByteArray::number(p);
            out += "KAPO_LNR\t" + n + "\r\nKAPO_TEXT\t\"Kotfl\xfcgel vorn links\"\r\nKAPO_ETNR\t\"1K0 821 105 A\"\r\n";
            out += "KAPO_PREIS\t123.45\r\nKAPO_AW\t12\r\n";
            // Every 20th position gets a "//" line: positions 0, 20 and 40, which makes three per
            // case.
            if (p % 20 == 0)
                out += "// Position " + n + " nachbearbeitet\r\n";
        }
        // Twenty result blocks per case, each closed by its own DATRKADK-ENDE line.
        for (int b = 0; b < 20; ++b) {
            out += "DATRKADK-START\r\nKADK_LNR\t" + QByteArray::number(b) + "\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\n";
            out += "KADK_ZEILE\t1\r\nKADK_BEZ\t\"ERG_" + QByteArray::number(b) + "\"\r\nKADK_WERT\t\"1234,56\"\r\n";
            out += "DATRKADK-ENDE\r\n";
        }
    }
    return out;
}

// A DAT3 export: indented, namespaced, with attributes and umlauts.
QByteArray xmlExport(bool latin1)
{
    // The declaration matches the bytes used for the umlaut below, so the flattener must follow
    // the declared encoding to decode it.
    QByteArray out = latin1 ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // The same umlaut as one ISO-8859-1 byte or as its two-byte UTF-8 sequence.
    const QByteArray ue = latin1 ? "\xfc" : "\xc3\xbc";
    out += "<ns2:Dossier xmlns:ns2=\"http://www.dat.de/vxs\">\r\n  <ns2:Description>GA000042</ns2:Description>\r\n";
    out += "  <Vehicle>\r\n    <Manufacturer>Volkswagen</Manufacturer>\r\n    <Power unit=\"kW\">85</Power>\r\n";
    out += "  </Vehicle>\r\n  <RepairCalculation>\r\n    <Positions>\r\n";
    // Positions are appended until the size is reached; the closing tags come after, so the
    // document stays well-formed.
    for (int p = 0; out.size() < kFileSize; ++p) {
        out += "      <Position Type=\"spare part\">\r\n        <Number>" + QByteArray::number(p) + "</Number>\r\n";
        out += "        <Description>Kotfl" + ue + "gel vorn links</Description>\r\n";
        out += "        <PartNumber>1K0 821 105 A</PartNumber>\r\n        <Price>123.45</Price>\r\n";
        out += "        <WorkUnits>12</WorkUnits>\r\n      </Position>\r\n";
    }
    out += "    </Positions>\r\n  </RepairCalculation>\r\n</ns2:Dossier>\r\n";
    return out;
}

// dir is declared first and so is built first; the path members below depend on that, and
// reordering them would read an unconstructed directory.
struct Files {
    QTemporaryDir dir;
    QString szf = dir.filePath("export.SZF");
    QString xmlUtf8 = dir.filePath("export-utf8.xml");
    QString xmlLatin1 = dir.filePath("export-latin1.xml");
    Files()
    {
        write(szf, szfExport());
        write(xmlUtf8, xmlExport(false));
        write(xmlLatin1, xmlExport(true));
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // Aborts on a failed open or a short write, so no benchmark ever measures a partial file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
};

const Files& files()
{
    // Built on first use, which is BM_FlattenXmlFirstCall's readAll before its timed loop, so
    // generating the files is never timed.
    static const Files f;
    return f;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// Times opening plus reading the whole file; SetBytesProcessed turns this into the
// bytes_per_second that each reader is compared against.
void readFile(benchmark::State& state, const QString& path)
{
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = readAll(path);
        benchmark::DoNotOptimize(bytes.constData());
        size = bytes.size();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_ReadSzfFile(benchmark::State& state) { readFile(state, files().szf); }

void BM_ParseDatSzfFile(benchmark::State& state)
{
    // The file is read once outside the loop, so only parsing is timed.
    const QByteArray bytes = readAll(files().szf);
    for (auto _ : state) {
        const DatSzfResult result = ParseDatSzfFile(bytes);
        // Any entry count other than 28 marks the run as skipped rather than reporting its time.
        if (result.entries.size() != 28)
            state.SkipWithError("wrong result");
        benchmark::DoNotOptimize(result.entries.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadXmlFile(benchmark::State& state) { readFile(state, files().xmlUtf8); }

void flatten(benchmark::State& state, const QString& path)
{
    const QByteArray bytes = readAll(path);
    for (auto _ : state) {
        const XmlFlattening result = FlattenXmlForImpDatFelder(bytes, path);
        // The 5 MB file holds many thousands of positions, so fewer than 1000 rows means the
        // flattening failed.
        if (!result.ok() || result.rows.size() < 1000)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(result.rows.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The first call of the run on its own, before any other benchmark has
// touched the allocator: compare it with BM_FlattenXmlUtf8 (warm).
void BM_FlattenXmlFirstCall(benchmark::State& state)
{
    const QByteArray bytes = readAll(files().xmlUtf8);
    for (auto _ : state) {
        // Manual timing of the single call, so the one-time cost of the first flattening is not
        // averaged away.
        const auto start = std::chrono::steady_clock::now();
        const XmlFlattening result = FlattenXmlForImpDatFelder(bytes, files().xmlUtf8);
        benchmark::DoNotOptimize(result.rows.constData());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_FlattenXmlUtf8(benchmark::State& state) { flatten(state, files().xmlUtf8); }
void BM_FlattenXmlLatin1(benchmark::State& state) { flatten(state, files().xmlLatin1); }

}  // namespace

// Registered first so it runs first, with one iteration, before any other benchmark has warmed the
// allocator.
BENCHMARK(BM_FlattenXmlFirstCall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSzfFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDatSzfFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXmlFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenXmlUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenXmlLatin1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
