// The expert report made and saved end to end (CallWordGAClick: the company
// line, the category choice, the merge row through both databases, header and
// footer, 10 text blocks, N photos (Word-size copies of 1000 x 750) with their
// captions, the calculation cell and 5 archive pages), beside the .docx layer
// filling the same parts of the same template alone, its data at hand.
// Figure to beat: BM_ReportDocument/40 under 1 s (real time) and at most 3
// times BM_Reference_DocxLayerAlone/40. Use a Release build for figures.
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
BENCHMARK(BM_ReportDocument)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same parts written by the .docx layer from values at hand.
void BM_Reference_DocxLayerAlone(benchmark::State& state)
{
    const int n = int(state.range(0));
    const docx::MergeRow row = documents::PrintDbMergeRow(*g->session);
    for (auto _ : state) {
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
    }
    state.counters["output_MB"] = double(QFileInfo(g->reference).size()) / 1e6;
}
BENCHMARK(BM_Reference_DocxLayerAlone)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The fixture's JPEGs are written once, before the first timing.
    return zav::bench::RunGuiBenchmarks(argc, argv, buildFixture, [] { delete g; });
}
