// The expert report made and saved end to end (CallWordGAClick: the company
// line, the category choice, the merge row through both databases, header and
// footer, 10 text blocks, N photos (Word-size copies of 1000 x 750) with their
// captions, the calculation cell and 5 archive pages), beside the .docx layer
// filling the same parts of the same template alone, its data at hand, and
// beside that same .docx work plus the generator's database writes done
// plainly through SQLite's C API in the commits the steps allow (the report
// row's edits and company line with the customer row; the merge row refilled
// with the appraiser values; its copy in the print database; after the save,
// the document file in the report row). The references read none of the
// photos, text blocks and archive pages from the database: they have them at
// hand.
// Figure to beat: ReportDocument/40 under 1 s (real time) and at most 3 times
// the .docx layer plus the plain writes, in three rounds interleaved. Use a
// Release build for figures.
#include "guibenchmain.h"
#include "docxreference.h"
#include "reportfixture.h"

#include "core/session.h"
#include "documents/archivepages.h"
#include "documents/labeldocument.h"
#include "documents/mergedocument.h"
#include "documents/reportgenerator.h"
#include "platform/db/database.h"
#include "platform/docx/document.h"
#include "platform/jpeg/jpeg.h"
#include "support/recordingdesktop.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <sqlite3.h>
#include <stdexcept>

namespace {

using namespace zav;

const QString kShipped = QStringLiteral("Vorlage-QEP-Standard-Reparaturfall.docx");
const QString kTemplate = QStringLiteral("Gutachten-Bench.docx");
const QString kCalculation = QStringLiteral("SD2-Reparaturkalkulation");
constexpr int kMaxPhotos = 200;
constexpr int kTextBlocks = 10;
constexpr int kArchivePages = 5;

// A photo as its Word-size copy is stored: 1000 x 750 with gradients and grain.
QByteArray photo(int seed, int width = 1000, int height = 750)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rnd{quint32(seed)};
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x + seed * 13) % 256, (y + seed * 7) % 256, 120 + int(rnd.bounded(40)));
    }
    return jpeg::encode(image, 85);
}

class NextChoice final : public documents::DocumentChoiceAsker {
public:
    bool ask(const QString&, const QStringList&, QVector<bool>& ticks) override
    {
        ticks.fill(false);
        ticks[0] = true;            // the calculation pages
        ticks[ticks.size() - 1] = true;  // the photos
        return true;
    }
};

struct Fixture {
    test::TempBase base;
    bench::SilentDialogs dialogs;
    test::RecordingProgress progress;
    std::unique_ptr<core::Session> session;
    test::RecordingDesktop desktop;
    NextChoice choice;
    QString templ, target, reference;
    std::vector<QByteArray> photos;
    std::vector<QByteArray> pages;
    QByteArray logo;
};

Fixture* g = nullptr;

void setPhotoCount(int n)
{
    db::Database& db = g->session->database();
    db.exec("DELETE FROM tblBilderBLOB2ktmp");
    for (int i = 0; i < n; ++i)
        db.exec("INSERT INTO tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                "Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123', ?)",
                {QStringLiteral("Abbildung %1: Ansicht").arg(i + 1), QStringLiteral("/fotos/%1.jpg").arg(i),
                 g->photos[size_t(i)], i + 1});
}

void buildFixture()
{
    g = new Fixture;
    const QString templates = QDir(g->base.root()).filePath("template");
    QDir().mkpath(templates);
    // The shipped report with every marker table the run fills.
    {
        docx::Document doc = docx::Document::open(QDir(ZAV_TEMPLATE_DIR).filePath(kShipped));
        for (int i = 4; i <= kTextBlocks; ++i)
            doc.appendMarkerTable(QStringLiteral("Textbaustein%1").arg(i));
        doc.appendMarkerTable(kCalculation);
        g->templ = QDir(templates).filePath(kTemplate);
        doc.saveAs(g->templ);
    }
    g->target = QDir(g->base.root()).filePath("GA000123.docx");
    g->reference = QDir(g->base.root()).filePath("reference.docx");
    QImage logo(600, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    g->logo = jpeg::encode(logo);
    QFile logoFile(QDir(templates).filePath("Firmenlogo.jpg"));
    logoFile.open(QIODevice::WriteOnly);
    logoFile.write(g->logo);
    logoFile.close();
    for (int i = 0; i < kMaxPhotos; ++i)
        g->photos.push_back(photo(i));
    for (int i = 0; i < kArchivePages; ++i)
        g->pages.push_back(photo(1000 + i, 1000, 1414));
    {
        db::Database db(g->base.mainDb());
        db.exec("UPDATE System SET WertMemo = 'Firmenlogo.jpg' WHERE Feld = 'UserDocLogo'");
        // The appraiser's name, as an office keeps it for its documents.
        db.exec("INSERT INTO System (Feld, Typ, WertText) VALUES ('Sachverstaendiger', 'SV_DATA', "
                "'Dipl.-Ing. Jürgen Berger')");
        db.exec("UPDATE System SET WertText = ? WHERE Feld = 'Word-Vorlage-Auto' "
                "AND Label = 'Standard-Gutachten-Reparaturfall'",
                {kTemplate});
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Druckdatum, Anrede_Anspruchsteller_AST, "
                "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Amtliches_Kennzeichen_AST, Versicherung, "
                "Schadennummer, Ereignis_vom_Unfalltag) VALUES ('GA000123', '2026-03-09', 'Herr', 'Jürgen', "
                "'O''Brien', 'L-AB 123', 'Allianz', 'S-4711', '01.03.2026')");
        // A new base has no text profile; the report carries the blocks of this one.
        db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1)");
        const int id = 1;
        for (int i = 1; i <= kTextBlocks; ++i)
            db.exec("INSERT INTO Texte_GA (name, text, Beschreibung, Aktiv, id_Profile) VALUES (?, ?, ?, 1, ?)",
                    {QStringLiteral("Textbaustein%1").arg(i),
                     QStringLiteral("Der Sachverständige hat das Fahrzeug <<gafelder1.Amtliches_Kennzeichen_AST>> "
                                    "am «Druckdatum» besichtigt. ")
                         .repeated(6),
                     QStringLiteral("Abschnitt %1").arg(i), id});
        for (int i = 0; i < kArchivePages; ++i)
            db.exec("INSERT INTO tblBilderBLOB2k (Bildbeschriftung, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                    "Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123DOC', ?)",
                    {QStringLiteral("GA000123") + kCalculation, QStringLiteral("/akte/kalkulation-%1.pdf").arg(i),
                     g->pages[size_t(i)], i + 1});
    }
    g->session = std::make_unique<core::Session>(g->dialogs, g->progress);
    core::Session& s = *g->session;
    s.BaseDir = g->base.root();
    s.AppDir = g->base.root();
    s.SetDatabaseFolder(g->base.dbDir());
    s.ConnectDatabase();
    QStringList categories = {kCalculation};
    for (int i = 1; i <= 16; ++i)
        categories << QStringLiteral("Kategorie %1").arg(i);
    categories << QStringLiteral("Bilder (neu) laden und einbinden");
    s.documents.DocumentCategories = categories;
    s.documents.WordUpdateFlags = QString(18, u'0');
    s.documents.CalcImport = true;
    g->dialogs.saveAnswer = g->target;
}

void BM_ReportDocument(benchmark::State& state)
{
    core::Session& s = *g->session;
    setPhotoCount(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g->target);  // a new copy of the template each time
        state.ResumeTiming();
        if (documents::CallWordGAClick(s, g->desktop, g->choice, documents::ReportDocumentKind::Report)
            != documents::kDocumentMade)
            throw std::runtime_error("the report was not made");
    }
    state.counters["output_MB"] = double(QFileInfo(g->target).size()) / 1e6;
}


// The generator's database writes as a plain program makes them, in the
// same commits as the generator.
class PlainWrites {
public:
    PlainWrites()
    {
        bench::check(sqlite3_open_v2(g->base.mainDb().toUtf8().constData(), &m_h, SQLITE_OPEN_READWRITE, nullptr), m_h);
        const std::string attach = "ATTACH '" + g->base.file(QStringLiteral("gaP.mdb")).toStdString() + "' AS gaP";
        bench::exec(m_h, attach.c_str());
        // The report's columns, and the appraiser values, read once.
        QStringList columns;
        sqlite3_stmt* st = nullptr;
        bench::check(sqlite3_prepare_v2(m_h, "SELECT name FROM pragma_table_info('gafelder1')", -1, &st, nullptr), m_h);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << u'"' + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + u'"';
        sqlite3_finalize(st);
        m_copyRow = QStringLiteral("INSERT INTO main.gaFelderDruck (%1) SELECT %1 FROM gafelder1 WHERE GutachtenNr = "
                                   "'GA000123'")
                        .arg(columns.join(u','))
                        .toStdString();
        bench::check(sqlite3_prepare_v2(m_h, "SELECT Feld, WertText FROM System WHERE Typ = 'SV_DATA'", -1, &st, nullptr),
                     m_h);
        while (sqlite3_step(st) == SQLITE_ROW)
            m_appraiser.push_back({"UPDATE main.gaFelderDruck SET \""
                                       + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                       + "\" = ?1",
                                   std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))});
        sqlite3_finalize(st);
    }
    ~PlainWrites() { sqlite3_close(m_h); }

    // The writes before the document is filled, in the program's commits: the
    // report row's edits and the company line (before the template choice,
    // which may ask), then the merge row with the appraiser values, then its
    // copy in the print database (a transaction over both files would commit
    // through a super-journal, with more syncs).
    void before()
    {
        bench::exec(m_h, "BEGIN");
        bench::exec(m_h, "UPDATE gafelder1 SET Bearbeitung = Bearbeitung, WordDatei = '', "
                         "Feld1 = 'Firma, Strasse 1, 12345  Ort' WHERE GutachtenNr = 'GA000123'");
        bench::exec(m_h, "UPDATE Kunden SET Ort_AST = Ort_AST WHERE rowid = (SELECT min(rowid) FROM Kunden)");
        bench::exec(m_h, "COMMIT");
        bench::exec(m_h, "BEGIN");
        bench::exec(m_h, "DELETE FROM main.gaFelderDruck");
        bench::exec(m_h, m_copyRow.c_str());
        for (const auto& [sql, value] : m_appraiser) {
            sqlite3_stmt* st = nullptr;
            bench::check(sqlite3_prepare_v2(m_h, sql.c_str(), -1, &st, nullptr), m_h);
            sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
            bench::check(sqlite3_step(st), m_h, SQLITE_DONE);
            sqlite3_finalize(st);
        }
        bench::exec(m_h, "COMMIT");
        bench::exec(m_h, "BEGIN");
        bench::exec(m_h, "DELETE FROM gaP.gaFelderDruck");
        bench::exec(m_h, "INSERT INTO gaP.gaFelderDruck SELECT * FROM main.gaFelderDruck");
        bench::exec(m_h, "COMMIT");
    }

    // Once the file is complete: the report's document recorded.
    void after() { bench::exec(m_h, "UPDATE gafelder1 SET WordDatei = 'GA000123.docx' WHERE GutachtenNr = 'GA000123'"); }

private:
    sqlite3* m_h = nullptr;
    std::string m_copyRow;
    std::vector<std::pair<std::string, std::string>> m_appraiser;
};

// The same parts written by the .docx layer from values at hand; with
// `plainWrites` the generator's database writes done plainly as well.
void docxLayer(benchmark::State& state, bool plainWrites)
{
    const int n = int(state.range(0));
    const docx::MergeRow row = documents::PrintDbMergeRow(*g->session);
    std::unique_ptr<PlainWrites> writes = plainWrites ? std::make_unique<PlainWrites>() : nullptr;
    for (auto _ : state) {
        if (writes)
            writes->before();
        docx::Document doc = docx::Document::open(g->templ);
        doc.fillMergeFields(row);
        const std::vector<docx::Table> tables = bench::FillHeaderAndFooter(doc, g->logo);
        auto find = [&](const QString& marker) { return bench::MarkerTableOf(tables, marker); };
        for (int i = 1; i <= kTextBlocks; ++i)
            find(QStringLiteral("Textbaustein%1").arg(i))
                .cell(2, 1)
                .setText(QStringLiteral("Abschnitt\n\nDer Sachverständige hat das Fahrzeug besichtigt.\n\n"));
        docx::Table photos = find(QStringLiteral("Lichtbilder"));
        while (photos.rowCount() < 2 * n + 1)
            photos.addRow();
        for (int k = 0; k < n; ++k) {
            docx::Cell cell = photos.cell(2 + 2 * k, 1);
            cell.clear();
            cell.addPicture(g->photos[size_t(k)], QStringLiteral("Foto %1").arg(k));
            photos.cell(3 + 2 * k, 1).setText(QStringLiteral("Abbildung %1: Ansicht").arg(k + 1));
        }
        docx::Table calculation = find(kCalculation);
        while (calculation.rowCount() < kArchivePages + 1)
            calculation.addRow();
        for (int k = 0; k < kArchivePages; ++k) {
            docx::Cell cell = calculation.cell(2 + k, 1);
            cell.clear();
            cell.addPicture(g->pages[size_t(k)], QStringLiteral("Seite %1").arg(k));
        }
        doc.saveAs(g->reference);
        if (writes)
            writes->after();
    }
    state.counters["output_MB"] = double(QFileInfo(g->reference).size()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    // Three rounds with 40 photos, the program and its references in turn; 200 photos once.
    for (int round = 1; round <= 3; ++round) {
        const std::string r = "/round" + std::to_string(round);
        benchmark::RegisterBenchmark(("ReportDocument" + r).c_str(), BM_ReportDocument)
            ->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Reference_DocxLayerAlone" + r).c_str(),
                                     [](benchmark::State& st) { docxLayer(st, false); })
            ->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Reference_DocxLayerAndPlainWrites" + r).c_str(),
                                     [](benchmark::State& st) { docxLayer(st, true); })
            ->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("ReportDocument", BM_ReportDocument)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Reference_DocxLayerAndPlainWrites", [](benchmark::State& st) { docxLayer(st, true); })
        ->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The fixture's JPEGs are written once, before the first timing.
    return zav::bench::RunGuiBenchmarks(argc, argv, buildFixture, [] { delete g; });
}
