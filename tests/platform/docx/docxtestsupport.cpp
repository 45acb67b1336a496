/*
 * Test helpers for .docx packages: they build ZIPs from fixture folders with libzip, read entries
 * back, check a package's structure with pugixml, and drive outside tools (file, a python3 reader,
 * LibreOffice, pdftotext). fixtureEntries feeds zipFixture, which hands the list to writeZip.
 * readZip builds on zipEntries and zipEntry, and each of those opens the archive anew on every
 * call. packageProblems collects messages instead of failing. The tool helpers report failures
 * through gtest and return empty values, so a test can go on. reportRow and reportBody pair the
 * input of the "report" fixture with the text expected from it.
 */
#include "docxtestsupport.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <map>

namespace zav::test {

namespace {

// Drops a namespace prefix at the last colon, so "w:Default" gives "Default"; a name without a
// colon comes back whole.
const char* localName(const pugi::xml_node& n)
{
    const char* colon = std::strrchr(n.name(), ':');
    return colon ? colon + 1 : n.name();
}

// Gives a relationship target as a package path without a leading slash. "/word/media/a.png" gives
// "word/media/a.png". A relative target joins the source's folder: "word/document.xml" with
// "../customXml/item1.xml" cleans to "customXml/item1.xml". A source without a slash, the package
// root, leaves the target only cleaned.
QString resolve(const QString& source, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    const int slash = source.lastIndexOf(u'/');
    return QDir::cleanPath((slash < 0 ? QString() : source.left(slash + 1)) + target);
}

}  // namespace

void writeZip(const QString& target, const ZipEntries& entries)
{
    // The file is removed and ZIP_TRUNCATE is set, so entries from an earlier run never survive.
    // Entries are added in list order, which is the order packageProblems checks.
    QFile::remove(target);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip) << target.toStdString();
    for (const auto& [name, bytes] : entries) {
        // With freep 0, libzip does not own the bytes and reads them only at zip_close. The
        // caller's list must therefore stay alive until then.
        zip_source_t* src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

ZipEntries fixtureEntries(const QString& fixture)
{
    ZipEntries entries;
    const QDir root(QStringLiteral(ZAV_TEST_DATA_DIR "/docx/") + fixture);
    EXPECT_TRUE(root.exists()) << root.path().toStdString();
    // QDir::Hidden is needed so dot files such as "_rels/.rels" are picked up.
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        entries.append({root.relativeFilePath(file), f.readAll()});
    }
    // Sorting makes the order independent of the file system. With code-unit comparison,
    // "[Content_Types].xml" comes before "_rels/.rels", and both come before lowercase folders.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

void zipFixture(const QString& fixture, const QString& target,
                const std::function<QByteArray(const QString&, const QByteArray&)>& edit)
{
    ZipEntries entries = fixtureEntries(fixture);
    ASSERT_FALSE(entries.isEmpty()) << fixture.toStdString();
    // Each part's relative path and bytes go to `edit`, and its result replaces the bytes.
    if (edit)
        for (auto& [name, bytes] : entries)
            bytes = edit(name, bytes);
    writeZip(target, entries);
}

ZipEntries readZip(const QString& path)
{
    ZipEntries out;
    // Opens the archive once to list it and once per entry. An entry that cannot be read comes
    // back with empty bytes.
    for (const QString& name : zipEntries(path))
        out.append({name, zipEntry(path, name)});
    return out;
}

QStringList zipEntries(const QString& path)
{
    QStringList out;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that does not open gives an empty list without failing the test.
    if (!zip)
        return out;
    // Index order is the central directory's order, which is what the order checks rely on.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
        out << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    zip_discard(zip);
    return out;
}

QByteArray zipEntry(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray out;
    zip_stat_t st;
    // A missing entry and an empty entry both return empty bytes.
    if (zip_stat(zip, name.toUtf8().constData(), 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(zip, name.toUtf8().constData(), 0);
        // A short read clears the buffer, so partial data is never returned.
        if (!f || zip_fread(f, out.data(), st.size) != zip_int64_t(st.size))
            out.clear();
        if (f)
            zip_fclose(f);
    }
    zip_discard(zip);
    return out;
}

QStringList packageProblems(const QString& docx)
{
    QStringList problems;
    const QStringList names = zipEntries(docx);
    // Word's order, by whose first entries file(1), and xdg-open with it, tell
    // a Word file: the main document third.
    QString mainPart;
    pugi::xml_document packageRels;
    const QByteArray relsBytes = zipEntry(docx, QStringLiteral("_rels/.rels"));
    // When _rels/.rels is missing or is not XML, mainPart stays empty and the order check below
    // reports a problem.
    if (packageRels.load_buffer(relsBytes.constData(), size_t(relsBytes.size())))
        for (pugi::xml_node r : packageRels.document_element().children())
            if (QByteArray(r.attribute("Type").value()).endsWith("/officeDocument"))
                mainPart = QString::fromUtf8(r.attribute("Target").value()).remove(QRegularExpression("^/"));
    // The first three entries must be exactly these, and the main part must lie in word/. An
    // archive with fewer than three entries fails the comparison too.
    if (names.mid(0, 3) != QStringList{"[Content_Types].xml", "_rels/.rels", mainPart} || !mainPart.startsWith("word/"))
        problems << QStringLiteral("nicht in Words Reihenfolge: ") + names.mid(0, 3).join(QStringLiteral(", "));
    // A word/ entry after a non-word/ entry is reported. In [types, rels, word/document.xml,
    // docProps/app.xml, word/styles.xml], word/styles.xml is flagged.
    for (qsizetype i = 3; i < names.size(); ++i)
        if (names[i].startsWith(QStringLiteral("word/")) && !names[i - 1].startsWith(QStringLiteral("word/")))
            problems << QStringLiteral("word/ nicht beisammen: ") + names[i];
    const QSet<QString> parts(names.begin(), names.end());
    pugi::xml_document types;
    const QByteArray typesBytes = zipEntry(docx, QStringLiteral("[Content_Types].xml"));
    // This return drops any order problems already found.
    if (!types.load_buffer(typesBytes.constData(), size_t(typesBytes.size())))
        return {QStringLiteral("[Content_Types].xml fehlt oder ist kein XML")};
    // Defaults are keyed by lowercased extension and overrides by part name without its slash, so
    // lookups ignore case.
    QSet<QString> defaults, overrides;
    for (pugi::xml_node n : types.document_element().children()) {
        if (std::strcmp(localName(n), "Default") == 0)
            defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower());
        else if (std::strcmp(localName(n), "Override") == 0)
            overrides.insert(QString::fromUtf8(n.attribute("PartName").value()).mid(1).toLower());
    }
    // Maps each drawing id to the last part it was seen in, across the whole package.
    std::map<int, QString> drawingIds;
    for (const QString& name : names) {
        if (name == u"[Content_Types].xml" || name.endsWith(u'/'))
            continue;
        // A name without a dot makes lastIndexOf return -1, so the whole name becomes the
        // extension.
        const QString ext = name.mid(name.lastIndexOf(u'.') + 1).toLower();
        if (!overrides.contains(name.toLower()) && !defaults.contains(ext))
            problems << QStringLiteral("kein Inhaltstyp: ") + name;
        // Only .xml and .rels parts are parsed; pictures are checked just for a content type.
        if (ext != u"xml" && ext != u"rels")
            continue;
        const QByteArray bytes = zipEntry(docx, name);
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
            problems << QStringLiteral("kein XML: ") + name;
            continue;
        }
        if (ext == u"rels") {
            // "word/_rels/document.xml.rels" gives folderEnd 5, file "document.xml.rels" and
            // source "word/document.xml". "_rels/.rels" gives source "", so its targets resolve
            // from the root.
            const int folderEnd = name.lastIndexOf(QStringLiteral("_rels/"));
            const QString file = name.mid(folderEnd + 6);
            const QString source = name.left(folderEnd) + file.left(file.size() - 5);
            for (pugi::xml_node r : doc.document_element().children()) {
                // External targets, such as web links, are not parts of the package.
                if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                    continue;
                const QString target = resolve(source, QString::fromUtf8(r.attribute("Target").value()));
                if (!parts.contains(target))
                    problems << QStringLiteral("Ziel fehlt: ") + name + u' ' + target;
            }
            continue;
        }
        // pugixml matches qualified names literally, so the prefixes must be written as the parts
        // use them.
        for (pugi::xpath_node d : doc.select_nodes("//wp:docPr")) {
            // A missing id attribute reads as 0.
            const int id = d.node().attribute("id").as_int();
            if (drawingIds.count(id))
                problems << QStringLiteral("Zeichnungs-ID %1 doppelt: %2 und %3").arg(id).arg(drawingIds[id], name);
            // Overwriting means a third use of an id is reported against the second part.
            drawingIds[id] = name;
        }
        for (pugi::xpath_node tc : doc.select_nodes("//w:tc")) {
            // A content control around the cell's end may hold its last paragraph.
            pugi::xml_node last = tc.node().last_child();
            // Walks back over text and comment nodes. It then steps into each trailing w:sdt's
            // w:sdtContent until it reaches another element or nothing.
            while (last) {
                while (last && last.type() != pugi::node_element)
                    last = last.previous_sibling();
                if (!last || std::strcmp(last.name(), "w:sdt") != 0)
                    break;
                last = last.child("w:sdtContent").last_child();
            }
            // An empty cell is reported too.
            if (!last || std::strcmp(last.name(), "w:p") != 0)
                problems << QStringLiteral("Zelle endet nicht mit einem Absatz: ") + name;
        }
        for (pugi::xpath_node tbl : doc.select_nodes("//w:tbl"))
            if (!tbl.node().child("w:tr"))
                problems << QStringLiteral("Tabelle ohne Zeile: ") + name;
    }
    return problems;
}

QString mimeTypeByFile(const QString& path)
{
    QProcess file;
    file.start(QStringLiteral("file"), {QStringLiteral("--brief"), QStringLiteral("--mime-type"), path});
    // If file does not start within ten seconds, the result is empty and the test is not failed.
    if (!file.waitForStarted(10000))
        return {};
    EXPECT_TRUE(file.waitForFinished(30000) && file.exitCode() == 0) << file.readAllStandardError().toStdString();
    // The output is trimmed of file's trailing newline.
    return QString::fromUtf8(file.readAllStandardOutput()).trimmed();
}

QJsonObject readBack(const QString& docx) { return readBack(docx, QStringLiteral(DOCX_READER_SCRIPT)); }

QJsonObject readBack(const QString& docx, const QString& script)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {script, docx});
    // A timeout or a nonzero exit fails the test and yields an empty object.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python-docx reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    // Output that is not a JSON object gives an empty object.
    return doc.object();
}

zav::docx::MergeRow reportRow()
{
    zav::docx::MergeRow row;
    row.set("GUTACHTENNR", "GA000123");  // names match ignoring case
    row.set("Name", "Müller & Söhne <GmbH>");
    row.set("Schadentag", QDate(2026, 3, 5));
    row.set("Besichtigung", QDateTime(QDate(2026, 3, 7), QTime(14, 30)));
    row.set("DruckDatum", QDate(2026, 3, 9));
    row.set("Reparaturkosten", 12345.675);
    row.set("Wiederbeschaffungswert", 1234.5);
    row.set("Restwert", 800.5);
    row.set("Laufleistung", 123456);
    row.set("Email", "info@example.de");
    row.set("Vorname", "Erika");
    row.set("Ort", "Köln");
    row.set("Kennzeichen", "K-AB 123");
    row.set("Totalschaden", "Ja");
    row.set("Bemerkung", "Zeile 1\r\nZeile 2\tmit Tab");
    row.set("Halter", "Hans Halter");
    row.set("Feld1", "Kanzlei Muster, Hauptstr. 1, 50667  Köln");
    row.set("Sachverstaendiger", "Dipl.-Ing. Max Mustermann");
    return row;
}

QString reportBody()
{
    return QStringLiteral(
        "Gutachten Nr. GA000123\n"
        "Auftraggeber: Müller & Söhne <GmbH>\n"
        "Schadentag: 05.03.2026, Besichtigung: 7. März 2026, 14:30 Uhr, Erstellt: 09.03.2026\n"
        "Kosten: 12.345,68 € / 1.234,50 / 800,5 / 123.456 km\n"
        "Unbekannt: [\u200B]\n"
        "info@example.de Erika Köln\n"
        "Fahrzeug\n"
        "Art: Totalschaden\n"  // the IF field evaluated
        "Bemerkung: Zeile 1\vZeile 2\tmit Tab (Ende)\n");
}

// Searches PATH.
QString libreOffice() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

QStringList convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir)
{
    // The profile directory is deleted when the function returns, after soffice has ended.
    const QTemporaryDir profile;
    QProcess soffice;
    // Merged channels let readAll below show stderr as well as stdout.
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    // UserInstallation takes a file URL, not a plain path.
    soffice.start(libreOffice(), QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                                             QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir}
                                     + files);
    const QString names = files.join(u' ');
    if (!soffice.waitForFinished(120000)) {
        // The process is killed on timeout, so it does not outlive the test.
        soffice.kill();
        soffice.waitForFinished(10000);
        ADD_FAILURE() << "LibreOffice did not convert " << names.toStdString() << " within two minutes";
        return {};
    }
    QStringList targets;
    for (const QString& file : files) {
        // Only the part before a colon names the extension: "docx:MS Word 2007 XML" with
        // "/tmp/a/report.odt" gives "<outDir>/report.docx".
        const QString target = QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + format.section(u':', 0, 0));
        // One missing output, or a nonzero exit, discards every result.
        if (soffice.exitCode() != 0 || !QFileInfo::exists(target)) {
            ADD_FAILURE() << "LibreOffice did not convert " << file.toStdString() << " to " << format.toStdString() << ": "
                          << soffice.readAll().toStdString();
            return {};
        }
        targets << target;
    }
    return targets;
}

QString convertWithLibreOffice(const QString& file, const QString& format, const QString& outDir)
{
    const QStringList targets = convertWithLibreOffice(QStringList{file}, format, outDir);
    return targets.isEmpty() ? QString() : targets.front();
}

QString pdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(60000) || text.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString();
        return {};
    }
    return QString::fromUtf8(text.readAllStandardOutput()).remove(QChar(0x200B)).simplified();
}

QByteArray makePicture(int width, int height, int dpi, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    {
        QPainter p(&image);
        p.setPen(Qt::yellow);
        // Yellow lines every 37 pixels, from (x,0) to (width-x,height), keep the picture from
        // being a single colour.
        for (int x = 0; x < width; x += 37)
            p.drawLine(x, 0, width - x, height);
    }
    // Converts dots per inch to dots per metre with rounding: 96 / 0.0254 = 3779.53, and adding
    // 0.5 gives 3780.
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If Qt has no writer for `format`, the returned bytes stay empty.
    image.save(&buffer, format, 85);
    return bytes;
}

}  // namespace zav::test
