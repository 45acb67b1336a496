// The statement letter by its template label, made and saved end to end
// (CallWordClick: the merge row through both databases, header and footer,
// the three text blocks of the standard profile, a statement of 20 lines,
// 10 photos of 1000 x 1414 with their captions), beside the .docx layer
// filling the same parts of the same template alone, its data at hand.
// Figure to beat: BM_StatementLetterByLabel under 300 ms (real time); the
// ratio to BM_Reference_DocxLayerAlone shows what the database and the
// document logic cost on top. Use a Release build for figures.
#include "guibenchmain.h"
#include "docxreference.h"
#include "reportfixture.h"

#include "core/session.h"
#include "documents/headerfooter.h"
#include "documents/labeldocument.h"
#include "documents/mergedocument.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/docx/document.h"
#include "support/recordingdesktop.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace zav;

const QString kTemplate = QStringLiteral("Vorlage-QEP-Standard-Stellungnahme.docx");

QByteArray page(int seed)
{
    // A scanned page: white with lines of grey "text" and grain.
    QImage image(1000, 1414, QImage::Format_RGB32);
    QRandomGenerator rnd{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const bool text = (y / 18) % 2 == 0 && y > 100 && y < 1300;
        for (int x = 0; x < image.width(); ++x) {
            const int v = (text && x > 80 && x < 920 && rnd.bounded(3) == 0) ? 60 : 245 - int(rnd.bounded(8));
            line[x] = qRgb(v, v, v);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Fixture {
    test::TempBase base;
    bench::SilentDialogs dialogs{true};
    test::RecordingProgress progress;
    std::unique_ptr<core::Session> session;
    test::RecordingDesktop desktop;
    QString templ, target, reference;
    QString statement;
    std::vector<QByteArray> photos;
    QByteArray logo;
};

Fixture* g = nullptr;

void buildFixture()
{
    g = new Fixture;
    const QString templates = QDir(g->base.root()).filePath("template");
    QDir().mkpath(templates);
    g->templ = QDir(templates).filePath(kTemplate);
    if (!QFile::copy(QDir(ZAV_TEMPLATE_DIR).filePath(kTemplate), g->templ))
        throw std::runtime_error("the statement template is missing; build zav_templates");
    g->target = QDir(g->base.root()).filePath("GA000123-Standard-Stellungnahme1.docx");
    g->reference = QDir(g->base.root()).filePath("reference.docx");
    QImage logo(600, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QBuffer buffer(&g->logo);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "JPEG", 90);
    QFile logoFile(QDir(templates).filePath("Firmenlogo.jpg"));
    logoFile.open(QIODevice::WriteOnly);
    logoFile.write(g->logo);
    logoFile.close();
    for (int i = 1; i <= 20; ++i)
        g->statement += QStringLiteral("Absatz %1: Die Kürzung der Reparaturkosten ist nach dem Gutachten nicht "
                                       "begründet; wir bitten um Ausgleich des offenen Betrags.\r\n")
                            .arg(i);
    for (int i = 0; i < 10; ++i)
        g->photos.push_back(page(i));
    {
        db::Database db(g->base.mainDb());
        db.exec("UPDATE System SET WertMemo = 'Firmenlogo.jpg' WHERE Feld = 'UserDocLogo'");
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Druckdatum, Anrede_Anspruchsteller_AST, "
                "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Amtliches_Kennzeichen_AST, Versicherung, "
                "Schadennummer, Ereignis_vom_Unfalltag) VALUES ('GA000123', '2026-03-09', 'Herr', 'Jürgen', "
                "'O''Brien', 'L-AB 123', 'Allianz', 'S-4711', '01.03.2026')");
        // A new base has no text profile; the letter carries three blocks with markers.
        db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1)");
        for (int i = 1; i <= 3; ++i)
            db.exec("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, Beschreibung, text) "
                    "VALUES (1, ?, 'Textbaustein', 1, 'Abschnitt', 'Schaden an <<Amtliches_Kennzeichen_AST>>, "
                    "<<uni.Firma>>, <<uni.Ort>>.')",
                    {QStringLiteral("Textbaustein%1").arg(i)});
    }
    g->session = std::make_unique<core::Session>(g->dialogs, g->progress);
    core::Session& s = *g->session;
    s.BaseDir = g->base.root();
    s.AppDir = g->base.root();
    s.SetDatabaseFolder(g->base.dbDir());
    s.ConnectDatabase();
    // The photo tab's working table, the connection's own.
    for (int i = 0; i < 10; ++i)
        s.database().exec("INSERT INTO temp.tblBilderBLOB2ktmp (Bildbeschriftung, Bildbeschriftung1, BildBLOB, "
                          "ImageFileExtension, Ganummer, BildOrder) VALUES (?, ?, ?, 'jpg', 'GA000123', ?)",
                          {QStringLiteral("Abbildung %1: Seite").arg(i + 1), QStringLiteral("/akte/%1.jpg").arg(i),
                           g->photos[size_t(i)], i + 1});
    s.documents.PicImport = true;
    s.documents.CalcImport = true;
    g->dialogs.saveAnswer = g->target;
}

void BM_StatementLetterByLabel(benchmark::State& state)
{
    core::Session& s = *g->session;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g->target);
        s.documents.PicImport = true;
        state.ResumeTiming();
        if (documents::CallWordClick(s, g->desktop, g->statement, QStringLiteral("Standard-Stellungnahme1"))
            != documents::kDocumentMade)
            throw std::runtime_error("the letter was not made");
    }
    state.counters["output_MB"] = double(QFileInfo(g->target).size()) / 1e6;
}
BENCHMARK(BM_StatementLetterByLabel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same parts written by the .docx layer from values at hand.
void BM_Reference_DocxLayerAlone(benchmark::State& state)
{
    const docx::MergeRow row = documents::PrintDbMergeRow(*g->session);
    for (auto _ : state) {
        docx::Document doc = docx::Document::open(g->templ);
        doc.fillMergeFields(row);
        const std::vector<docx::Table> tables = bench::FillHeaderAndFooter(doc, g->logo);
        auto find = [&](const QString& marker) { return bench::MarkerTableOf(tables, marker); };
        for (int i = 1; i <= 3; ++i)
            find(QStringLiteral("Textbaustein%1").arg(i))
                .cell(2, 1)
                .setText(QStringLiteral("Block %1\n\nDer Sachverständige hat das Fahrzeug besichtigt.\n\n").arg(i));
        docx::Table statement = find(QStringLiteral("Stellungnahme"));
        while (statement.rowCount() < 3)
            statement.addRow();
        statement.cell(3, 1).setText(g->statement);
        docx::Table photos = find(QStringLiteral("Lichtbilder"));
        while (photos.rowCount() < 21)
            photos.addRow();
        for (int k = 0; k < 10; ++k) {
            docx::Cell cell = photos.cell(2 + 2 * k, 1);
            cell.clear();
            cell.addPicture(g->photos[size_t(k)], QStringLiteral("Seite %1").arg(k));
            photos.cell(3 + 2 * k, 1).setText(QStringLiteral("Abbildung %1: Seite").arg(k + 1));
        }
        doc.saveAs(g->reference);
    }
    state.counters["output_MB"] = double(QFileInfo(g->reference).size()) / 1e6;
}
BENCHMARK(BM_Reference_DocxLayerAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The fixture's JPEGs need the GUI application; it is built before the first timing.
    return zav::bench::RunGuiBenchmarks(argc, argv, buildFixture, [] { delete g; });
}
