// The statement letter by its template label, made and saved end to end
// (CallWordClick: the merge row through both databases, header and footer,
// the three text blocks of the standard profile, a statement of 20 lines,
// 10 photos of 1000 x 1414 with their captions), beside the .docx layer
// filling the same parts of the same template alone, its data at hand.
// Figure to beat: BM_StatementLetterByLabel under 300 ms (real time); the
// ratio to BM_Reference_DocxLayerAlone shows what the database and the
// document logic cost on top. Use a Release build for figures.
//
// Texts others write, each beside a linear scan of the same text:
// - a workshop's reply line "Karosserie 1 " x 16,000 (208 KB) read for its
//   rates (BM_WorkshopReplyLongLine; figure to beat 96 ms, twice the 48 ms
//   of the reading before the per-trade amounts) beside upper-casing the line
//   and finding every keyword and amount in it (BM_Reference_ReplyLineScan);
//   a list of 16,000 trades with as many amounts (BM_WorkshopReplyLongList)
//   shows the list read in order stays linear too;
// - "<<A>>" + 50,000 x "x" + "<<A>>" with A = "y<<A>>", a value holding its
//   own marker, expanded up to the guard (BM_MarkersOwnMarkerLongText; figure
//   to beat 10 ms) and the same through the report field Ort_AST on 200,000
//   characters of text (BM_MarkersOwnMarkerReportField), beside one replace pass of the
//   marker by a plain value over the same text (BM_Reference_*ReplacePass).
#include "guibenchmain.h"
#include "docxreference.h"
#include "reportfixture.h"

#include "casefile/workshops.h"
#include "core/session.h"
#include "documents/headerfooter.h"
#include "documents/labeldocument.h"
#include "documents/markers.h"
#include "documents/mergedocument.h"
#include "documents/textblocks.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/db/tablenames.h"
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
#include <QRegularExpression>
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

// ---- texts others write ----------------------------------------------------------------------

const QString kLongReplyLine = QStringLiteral("Karosserie 1 ").repeated(16000);

void BM_WorkshopReplyLongLine(benchmark::State& state)
{
    for (auto _ : state) {
        const casefile::WorkshopRates rates = casefile::ParseWorkshopRates(kLongReplyLine);
        if (!rates[size_t(casefile::WorkshopRate::Karosserie)])
            throw std::runtime_error("no body-work rate");
    }
    state.counters["line_KB"] = double(kLongReplyLine.size() * 2) / 1e3;
}
BENCHMARK(BM_WorkshopReplyLongLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// A list of 16,000 trades followed by as many amounts, each fourth with "%"
// (576 KB): taken in order, each trade checked against its own amount.
const QString kLongReplyList = QStringLiteral("Mechanik/Karosserie/Lack - Material/Lackmaterial/").repeated(4000)
                               + QStringLiteral(": ")
                               + QStringLiteral("98,00 / 105,00 / 40 % / 112,00 / ").repeated(4000);

void BM_WorkshopReplyLongList(benchmark::State& state)
{
    for (auto _ : state) {
        const casefile::WorkshopRates rates = casefile::ParseWorkshopRates(kLongReplyList);
        if (!rates[size_t(casefile::WorkshopRate::Karosserie)])
            throw std::runtime_error("no body-work rate");
    }
    state.counters["line_KB"] = double(kLongReplyList.size() * 2) / 1e3;
}
BENCHMARK(BM_WorkshopReplyLongList)->Unit(benchmark::kMillisecond)->UseRealTime();

// What any reading of the line goes through once: the upper-cased line, every
// place of the reply's keywords and every German-format amount.
void BM_Reference_ReplyLineScan(benchmark::State& state)
{
    static const QRegularExpression amount(
        QStringLiteral(R"((?<![\w.,-])(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{1,2}))?(?![\w.]|,\d|-\d))"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QStringList keywords = {"KAROSSERIE", "KAR",        "MECHANIK",    "MECH",  "ELEKTRIK", "ELEK",
                                  "LACKIERER",  "LACK",       "LACKMATERIAL", "LACKMAT", "LACK MAT", "MATERIAL",
                                  " MAT",       "AUFSCHLAG",  "ERSATZTEIL",  "VERBRINGUNG", " VERB"};
    for (auto _ : state) {
        const QString upper = kLongReplyLine.toUpper();
        qsizetype found = 0;
        for (const QString& word : keywords)
            for (qsizetype at = upper.indexOf(word); at >= 0; at = upper.indexOf(word, at + 1))
                ++found;
        for (auto it = amount.globalMatch(upper); it.hasNext(); it.next())
            ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Reference_ReplyLineScan)->Unit(benchmark::kMillisecond)->UseRealTime();

const QString kOwnMarkerText = QStringLiteral("<<A>>") + QString(50000, u'x') + QStringLiteral("<<A>>");

void BM_MarkersOwnMarkerLongText(benchmark::State& state)
{
    auto valueOf = [](const QString& name) { return name == u"A" ? QStringLiteral("y<<A>>") : QString(); };
    qsizetype size = 0;
    for (auto _ : state)
        size = documents::ExpandMarkerText(kOwnMarkerText, QStringLiteral("<<"), QStringLiteral(">>"), valueOf).size();
    state.counters["result_KB"] = double(size * 2) / 1e3;
}
BENCHMARK(BM_MarkersOwnMarkerLongText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_OwnMarkerReplacePass(benchmark::State& state)
{
    for (auto _ : state) {
        QString text = kOwnMarkerText;
        benchmark::DoNotOptimize(text.replace(QStringLiteral("<<A>>"), QStringLiteral("y")).size());
    }
}
BENCHMARK(BM_Reference_OwnMarkerReplacePass)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200,000 characters of a statement between two markers of the report's Ort_AST.
QString reportFieldText()
{
    QString prose;
    while (prose.size() < 200000)
        prose += QStringLiteral("Die Kürzung der Reparaturkosten ist nach dem Gutachten nicht begründet. ");
    return QStringLiteral("<<Ort_AST>>") + prose.left(200000) + QStringLiteral("<<Ort_AST>>");
}

void BM_MarkersOwnMarkerReportField(benchmark::State& state)
{
    core::Session& s = *g->session;
    s.database().exec("UPDATE gafelder1 SET Ort_AST = 'y<<Ort_AST>>'");
    s.table(db::kReports).reopen();
    const QString text = reportFieldText();
    qsizetype size = 0;
    for (auto _ : state)
        size = documents::ExpandMarkers(s, text).size();
    s.database().exec("UPDATE gafelder1 SET Ort_AST = NULL");
    s.table(db::kReports).reopen();
    state.counters["text_KB"] = double(text.size() * 2) / 1e3;
    state.counters["result_KB"] = double(size * 2) / 1e3;
}
BENCHMARK(BM_MarkersOwnMarkerReportField)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Reference_ReportFieldReplacePass(benchmark::State& state)
{
    const QString text = reportFieldText();
    for (auto _ : state) {
        QString copy = text;
        benchmark::DoNotOptimize(copy.replace(QStringLiteral("<<Ort_AST>>"), QStringLiteral("Leipzig")).size());
    }
}
BENCHMARK(BM_Reference_ReportFieldReplacePass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The fixture's JPEGs need the GUI application; it is built before the first timing.
    return zav::bench::RunGuiBenchmarks(argc, argv, buildFixture, [] { delete g; });
}
