// A report document filled and saved by the .docx layer: 40 merge fields, 10
// text-block tables, 40 photos of 1000 x 750 in the photo table, the logo in
// the header and the footer lines; side by side with the floor it stands on,
// writing the same parts and photos as a ZIP without any XML work.
// Figure to beat: BM_FillAndSave under 1 s (real time); the ratio to
// BM_Reference_ZipOnly shows what the XML work costs on top of the I/O.
// Below, the fill of 40,000 fields whose switches are found by their results.
#include "guibenchmain.h"
#include "platform/docx/document.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zip.h>

#include <stdexcept>
#include <vector>

namespace {

using namespace zav;

// The WordprocessingML main namespace; it is bound to the w: prefix in the document, header,
// footer and settings parts built in buildFixture.
const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Shared state for both report benchmarks: dir owns the temporary files for the fixture's
// lifetime, templateParts keeps the template's raw parts so the ZIP reference and the digest
// fixture can reuse them unchanged, and row holds the 40 values the merge fields are filled with.
struct Fixture {
    QTemporaryDir dir;
    QString templ, out, reference;
    std::vector<std::pair<QString, QByteArray>> templateParts;
    std::vector<QByteArray> photos;
    QByteArray logo;
    docx::MergeRow row;
};

// Set by buildFixture before the first timing and deleted by the teardown passed in main; every
// benchmark here dereferences it, and so does digestFixture.
Fixture* g = nullptr;

// Red follows x, green follows y, blue follows the seed, and one grain value of 0 to 23 is added
// to all three, wrapped by & 255; for seed 99 the blue base is 3960 & 255 = 120. Each seed thus
// gives different bytes.
QByteArray jpeg(int width, int height, int seed)
{
    // A smooth scene with grain, so the JPEG has a photo's size.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rnd{quint32(seed)};
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(rnd.bounded(24));
            line[x] = qRgb((x * 255 / width + n) & 255, (y * 255 / height + n) & 255, (seed * 40 + n) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Four encodings cycle with i % 4, so the 40 fields give 10 of each, and buildFixture gives each
// shape a matching value type. Shape 0 joins its instruction across runs (" MERGE" + "FIELD FeldN"
// + " \* MERGEFORMAT ") with proofErr marks between them. Shape 2 carries a date switch and shape
// 3 a number switch, with its quotes escaped as &quot; inside the attribute.
QByteArray mergeField(int i)
{
    const QByteArray name = "Feld" + QByteArray::number(i);
    switch (i % 4) {
    case 0:  // split over three runs, as Word writes it after editing
        return "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
               "<w:r><w:rPr><w:b/></w:rPr><w:instrText xml:space=\"preserve\"> MERGE</w:instrText></w:r>"
               "<w:proofErr w:type=\"spellStart\"/>"
               "<w:r><w:rPr><w:b/></w:rPr><w:instrText>FIELD " + name + "</w:instrText></w:r>"
               "<w:proofErr w:type=\"spellEnd\"/>"
               "<w:r><w:rPr><w:b/></w:rPr><w:instrText xml:space=\"preserve\"> \\* MERGEFORMAT </w:instrText></w:r>"
               "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"separate\"/></w:r>"
               "<w:r><w:rPr><w:b/><w:noProof/></w:rPr><w:t>\xC2\xAB" + name + "\xC2\xBB</w:t></w:r>"
               "<w:r><w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"end\"/></w:r>";
    case 1:
        return "<w:fldSimple w:instr=\" MERGEFIELD " + name + " \"><w:r><w:t>\xC2\xAB" + name + "\xC2\xBB</w:t></w:r></w:fldSimple>";
    case 2:
        return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> MERGEFIELD " + name
               + " \\@ \"dd.MM.yyyy\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>\xC2\xAB" + name
               + "\xC2\xBB</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    default:
        return "<w:fldSimple w:instr=\" MERGEFIELD " + name + " \\# &quot;#.##0,00 \xE2\x82\xAC&quot; \"><w:r><w:t>\xC2\xAB" + name
               + "\xC2\xBB</w:t></w:r></w:fldSimple>";
    }
}

// A one-column table, 9638 twips wide, whose first row holds only the marker text; the other rows
// are empty. The empty paragraph after it keeps the next table apart in the body.
QByteArray table(const QByteArray& marker, int rows)
{
    QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"9638\"/></w:tblGrid>";
    for (int r = 0; r < rows; ++r)
        t += "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"9638\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>" + (r == 0 ? marker : QByteArray())
             + "</w:t></w:r></w:p></w:tc></w:tr>";
    return t + "</w:tbl><w:p/>";
}

// Empty cells of 1927 twips each. The header uses 1 x 2 for the logo cell and the footer 5 x 5 for
// its lines.
QByteArray grid(int rows, int cols)
{
    QByteArray t = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < cols; ++c)
        t += "<w:gridCol w:w=\"1927\"/>";
    t += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
        t += "<w:tr>";
        for (int c = 0; c < cols; ++c)
            t += "<w:tc><w:tcPr><w:tcW w:w=\"1927\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl><w:p/>";
}

// zip_source_buffer is given freep = 0, so libzip reads the caller's bytes when zip_close writes
// the archive; parts must stay alive until then, which the const reference guarantees here. Media
// entries are stored as they are, since JPEG is already compressed, and every other part is
// deflated. Only a failing open or close throws.
void writeZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("zip_open");
    for (const auto& [name, bytes] : parts) {
        const zip_int64_t i = zip_file_add(zip, name.toUtf8().constData(),
                                           zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
        zip_set_file_compression(zip, zip_uint64_t(i), name.startsWith("word/media/") ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0)
        throw std::runtime_error("zip_close");
}

// The template body is 40 labelled merge-field paragraphs, the fixed wording, 10 text-block tables
// of 2 rows and a one-row photo table. The sectPr names rId2 and rId3, the ids the document
// relationships give to header1.xml and footer1.xml.
void buildFixture()
{
    g = new Fixture;
    g->templ = g->dir.filePath("Vorlage-QEP-Standard-Reparaturfall.docx");
    g->out = g->dir.filePath("GA000123.docx");
    g->reference = g->dir.filePath("reference.docx");

    QByteArray body;
    for (int i = 0; i < 40; ++i)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">Angabe " + QByteArray::number(i) + ": </w:t></w:r>" + mergeField(i) + "</w:p>";
    // The 120 paragraphs give document.xml a report's bulk, so that parsing and saving it costs
    // what a real report would.
    for (int i = 0; i < 120; ++i)  // the report's fixed wording
        body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr><w:r><w:t>Der Sachverständige hat das Fahrzeug besichtigt und "
                "die Schäden fotografisch festgehalten. Die Reparaturkosten wurden kalkuliert.</w:t></w:r></w:p>";
    for (int i = 1; i <= 10; ++i)
        body += table("Textbaustein" + QByteArray::number(i), 2);
    body += table("Lichtbilder", 1);
    // sectPr is the body's last child; digestFixture relies on this when it splices new content in
    // front of "<w:sectPr>".
    const QByteArray document =
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"") + kW
        + "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" + body
        + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
          "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" "
          "w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    const QByteArray hdr = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:hdr xmlns:w=\"") + kW
                           + "\">" + grid(1, 2) + "</w:hdr>";
    const QByteArray ftr = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:ftr xmlns:w=\"") + kW
                           + "\">" + grid(5, 5) + "</w:ftr>";
    // The common prefix of the four Override content types below.
    const char* ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    g->templateParts = {
        {"[Content_Types].xml",
         QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                    "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"")
             + ct + "document.main+xml\"/><Override PartName=\"/word/settings.xml\" ContentType=\"" + ct
             + "settings+xml\"/><Override PartName=\"/word/header1.xml\" ContentType=\"" + ct
             + "header+xml\"/><Override PartName=\"/word/footer1.xml\" ContentType=\"" + ct + "footer+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
         "</Relationships>"},
        {"word/settings.xml", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:settings xmlns:w=\"") + kW
                                  + "\"><w:mailMerge><w:mainDocumentType w:val=\"formLetters\"/><w:dataType w:val=\"native\"/>"
                                    "</w:mailMerge></w:settings>"},
        {"word/document.xml", document},
        {"word/header1.xml", hdr},
        {"word/footer1.xml", ftr},
    };
    // The template is written once; BM_FillAndSave opens it again in every iteration.
    writeZip(g->templ, g->templateParts);

    for (int k = 0; k < 40; ++k)
        g->photos.push_back(jpeg(1000, 750, k));
    g->logo = jpeg(400, 120, 99);
    // Values follow the field shapes. When i % 4 == 2 the value is a date with day 1 + i % 28 (i =
    // 6 gives 7 March). When i % 4 == 3 it is a number 1234.56 * i (i = 3 gives 3703.68).
    // Otherwise it is a string.
    for (int i = 0; i < 40; ++i) {
        const QString name = QString("Feld%1").arg(i);
        switch (i % 4) {
        case 2:
            g->row.set(name, QDate(2026, 3, 1 + i % 28));
            break;
        case 3:
            g->row.set(name, 1234.56 * i);
            break;
        default:
            g->row.set(name, QString("Wert %1 für das Gutachten").arg(i));
        }
    }
}

// A heading, an empty line and 12 sentences, ending with "\n\n", as in a stored text block.
QString blockText(int i)
{
    QString text = QString("Textbaustein %1").arg(i) + "\n\n";
    for (int s = 0; s < 12; ++s)
        text += "Die Besichtigung erfolgte bei Tageslicht; die Schäden sind auf den Lichtbildern dokumentiert. ";
    return text + "\n\n";
}

// Each iteration opens the template afresh, so no fill ever sees the results of an earlier one.
// The tables list is taken after the merge fill.
void BM_FillAndSave(benchmark::State& state)
{
    for (auto _ : state) {
        docx::Document doc = docx::Document::open(g->templ);
        doc.fillMergeFields(g->row);
        std::vector<docx::Table> tables = doc.tables();
        // As the generators find their marker tables: by the first cell's text.
        auto find = [&](const QString& marker) -> docx::Table {
            for (const docx::Table& t : tables)
                if (t.cell(1, 1).text().startsWith(marker + "\r"))
                    return t;
            throw std::runtime_error("marker");
        };
        for (int i = 1; i <= 10; ++i)
            find(QString("Textbaustein%1").arg(i)).cell(2, 1).setText(blockText(i));
        // The table starts with only its marker row and is grown to 81 rows: photo k goes in row
        // 2k and its caption in row 2k + 1, so k = 40 uses rows 80 and 81.
        docx::Table photos = find("Lichtbilder");
        while (photos.rowCount() < 81)
            photos.addRow();
        for (int k = 1; k <= 40; ++k) {
            docx::Cell cell = photos.cell(2 * k, 1);
            cell.clear();
            cell.addPicture(g->photos[size_t(k - 1)], QString("Bild %1").arg(k));
            photos.cell(2 * k + 1, 1).setText(QString("Abbildung %1: Ansicht von vorn links").arg(k));
        }
        // The header grid is 1 x 2, and the logo replaces whatever the first cell held.
        docx::Cell logo = doc.pageHeader().firstTable()->cell(1, 1);
        logo.clear();
        logo.addPicture(g->logo, "logo.jpg");
        docx::Table footer = doc.pageFooter().firstTable().value();
        // Ten lines fill the first two of the five footer rows in reading order: n = 7 gives row
        // (6 / 5) + 1 = 2 and column (6 % 5) + 1 = 2.
        for (int n = 1; n <= 10; ++n)
            footer.cell((n - 1) / 5 + 1, (n - 1) % 5 + 1).setText(QString("Fußzeile %1").arg(n));
        footer.setFontSize(7);
        doc.saveAs(g->out);
    }
    // The counter reads the file saved by the last iteration.
    state.counters["output_MB"] = double(QFileInfo(g->out).size()) / 1e6;
}
BENCHMARK(BM_FillAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts are copied once, outside the timing. The 40 photos are added under word/media/, so
// writeZip stores them uncompressed, and the logo is left out. Only the archive write is timed.
void BM_Reference_ZipOnly(benchmark::State& state)
{
    std::vector<std::pair<QString, QByteArray>> parts = g->templateParts;
    for (size_t k = 0; k < g->photos.size(); ++k)
        parts.push_back({QString("word/media/image%1.jpeg").arg(k + 1), g->photos[k]});
    for (auto _ : state)
        writeZip(g->reference, parts);
    state.counters["output_MB"] = double(QFileInfo(g->reference).size()) / 1e6;
}
BENCHMARK(BM_Reference_ZipOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// 40,000 fields of one name that LibreOffice saved without their switches,
// every one showing the same result: the fill finds their switches by the
// digests of the results recorded beside them. Beside it the same document
// whose records hold no digests, which the fill matches by place alone.
// Figure to beat: BM_FillSwitchDigests within twice BM_Reference_FillSwitchesByPlace.
constexpr int kDigestFields = 40000;

// Reads every entry, in index order, fully into memory, sized by zip_stat. An entry that cannot be
// opened or that reads short throws.
std::vector<std::pair<QString, QByteArray>> readZip(const QString& path)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        throw std::runtime_error("zip_open");
    std::vector<std::pair<QString, QByteArray>> parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size))
            throw std::runtime_error("zip_fread");
        zip_fclose(f);
        parts.push_back({QString::fromUtf8(st.name), bytes});
    }
    zip_close(zip);
    return parts;
}

// withDigests and withoutDigests are the two inputs; out is overwritten by every fill. row holds
// the single date value Datum.
struct DigestFixture {
    QTemporaryDir dir;
    QString withDigests, withoutDigests, out;
    docx::MergeRow row;
};

// Built on the first call by the static initializer and kept for the whole run. It copies
// g->templateParts, so it needs buildFixture to have run already. The call in fillDatum comes
// before the timing loop, so building it is never timed.
DigestFixture* digestFixture()
{
    static DigestFixture* f = [] {
        auto* d = new DigestFixture;
        d->row.set("Datum", QDate(2026, 3, 5));
        std::vector<std::pair<QString, QByteArray>> parts = g->templateParts;
        QByteArray body;
        for (int i = 0; i < kDigestFields; ++i)
            body += "<w:p><w:fldSimple w:instr=\" MERGEFIELD Datum \\@ &quot;dd.MM.yyyy&quot; \"><w:r><w:t>x</w:t></w:r>"
                    "</w:fldSimple></w:p>";
        for (auto& [name, bytes] : parts)
            if (name == "word/document.xml") {
                // at points just past "<w:body>" (8 characters). Everything from there up to
                // sectPr is replaced by the 40,000 fields, each showing "x" as its result.
                const qsizetype at = bytes.indexOf("<w:body>") + 8;
                bytes = bytes.left(at) + body + bytes.mid(bytes.indexOf("<w:sectPr>"));
            }
        const QString templ = d->dir.filePath("Datum.docx");
        writeZip(templ, parts);
        d->out = d->dir.filePath("Datum-gefuellt.docx");
        // One fill by the .docx layer produces the saved file whose docProps/custom parts the loop
        // below edits.
        docx::Document doc = docx::Document::open(templ);
        doc.fillMergeFields(d->row);
        doc.saveAs(d->out);
        // As LibreOffice saves it: the instructions keep their names only.
        parts = readZip(d->out);
        for (auto& [name, bytes] : parts)
            if (name == "word/document.xml")
                bytes.replace(" MERGEFIELD Datum \\@ &quot;dd.MM.yyyy&quot; ", " MERGEFIELD Datum ");
        d->withDigests = d->dir.filePath("MitErgebnis.docx");
        writeZip(d->withDigests, parts);
        // Every custom property whose name ends in " Ergebnis" is cut out. Each match is widened
        // back to its "<property " and forward past "</property>" (11 characters), and the search
        // resumes at the cut, because the text after it has shifted left.
        for (auto& [name, bytes] : parts)
            if (name.startsWith("docProps/custom")) {
                QByteArray kept = bytes;
                // Each record's digest is a property of its own: drop those.
                qsizetype at = 0;
                while ((at = kept.indexOf(" Ergebnis\"", at)) >= 0) {
                    const qsizetype start = kept.lastIndexOf("<property ", at);
                    const qsizetype end = kept.indexOf("</property>", at) + 11;
                    kept.remove(start, end - start);
                    at = start;
                }
                bytes = kept;
            }
        d->withoutDigests = d->dir.filePath("OhneErgebnis.docx");
        writeZip(d->withoutDigests, parts);
        return d;
    }();
    return f;
}

// Each iteration opens, fills and saves the given file. The counter shows the input size, so the
// two variants can be compared.
void fillDatum(benchmark::State& state, const QString& file)
{
    DigestFixture* d = digestFixture();
    for (auto _ : state) {
        docx::Document doc = docx::Document::open(file);
        doc.fillMergeFields(d->row);
        doc.saveAs(d->out);
    }
    state.counters["input_KB"] = double(QFileInfo(file).size()) / 1e3;
}

// The input keeps the result digests, so the fill can match switches by digest.
void BM_FillSwitchDigests(benchmark::State& state) { fillDatum(state, digestFixture()->withDigests); }
BENCHMARK(BM_FillSwitchDigests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The input has no digests, so the fill falls back to matching by place. Both variants run exactly
// three iterations.
void BM_Reference_FillSwitchesByPlace(benchmark::State& state) { fillDatum(state, digestFixture()->withoutDigests); }
BENCHMARK(BM_Reference_FillSwitchesByPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The fixture's JPEGs need the GUI application; it is built before the first timing.
    return zav::bench::RunGuiBenchmarks(argc, argv, buildFixture, [] { delete g; });
}
