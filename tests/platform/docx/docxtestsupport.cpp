#include "docxtestsupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <map>

namespace zav::test {

namespace {

const char* localName(const pugi::xml_node& n)
{
    const char* colon = std::strrchr(n.name(), ':');
    return colon ? colon + 1 : n.name();
}

QString resolve(const QString& source, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    const int slash = source.lastIndexOf(u'/');
    return QDir::cleanPath((slash < 0 ? QString() : source.left(slash + 1)) + target);
}

}  // namespace

void writeZip(const QString& target, const QList<QPair<QString, QByteArray>>& entries)
{
    QFile::remove(target);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip) << target.toStdString();
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

void zipFixture(const QString& fixture, const QString& target,
                const std::function<QByteArray(const QString&, const QByteArray&)>& edit)
{
    const QDir root(QStringLiteral(ZAV_TEST_DATA_DIR "/docx/") + fixture);
    ASSERT_TRUE(root.exists()) << root.path().toStdString();
    QList<QPair<QString, QByteArray>> entries;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString name = root.relativeFilePath(file);
        const QByteArray bytes = f.readAll();
        entries.append({name, edit ? edit(name, bytes) : bytes});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    writeZip(target, entries);
}

QStringList zipEntries(const QString& path)
{
    QStringList out;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return out;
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
    if (zip_stat(zip, name.toUtf8().constData(), 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(zip, name.toUtf8().constData(), 0);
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
    const QSet<QString> parts(names.begin(), names.end());
    pugi::xml_document types;
    const QByteArray typesBytes = zipEntry(docx, QStringLiteral("[Content_Types].xml"));
    if (!types.load_buffer(typesBytes.constData(), size_t(typesBytes.size())))
        return {QStringLiteral("[Content_Types].xml fehlt oder ist kein XML")};
    QSet<QString> defaults, overrides;
    for (pugi::xml_node n : types.document_element().children()) {
        if (std::strcmp(localName(n), "Default") == 0)
            defaults.insert(QString::fromUtf8(n.attribute("Extension").value()).toLower());
        else if (std::strcmp(localName(n), "Override") == 0)
            overrides.insert(QString::fromUtf8(n.attribute("PartName").value()).mid(1).toLower());
    }
    std::map<int, QString> drawingIds;
    for (const QString& name : names) {
        if (name == u"[Content_Types].xml" || name.endsWith(u'/'))
            continue;
        const QString ext = name.mid(name.lastIndexOf(u'.') + 1).toLower();
        if (!overrides.contains(name.toLower()) && !defaults.contains(ext))
            problems << QStringLiteral("kein Inhaltstyp: ") + name;
        if (ext != u"xml" && ext != u"rels")
            continue;
        const QByteArray bytes = zipEntry(docx, name);
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
            problems << QStringLiteral("kein XML: ") + name;
            continue;
        }
        if (ext == u"rels") {
            const int folderEnd = name.lastIndexOf(QStringLiteral("_rels/"));
            const QString file = name.mid(folderEnd + 6);
            const QString source = name.left(folderEnd) + file.left(file.size() - 5);
            for (pugi::xml_node r : doc.document_element().children()) {
                if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
                    continue;
                const QString target = resolve(source, QString::fromUtf8(r.attribute("Target").value()));
                if (!parts.contains(target))
                    problems << QStringLiteral("Ziel fehlt: ") + name + u' ' + target;
            }
            continue;
        }
        for (pugi::xpath_node d : doc.select_nodes("//wp:docPr")) {
            const int id = d.node().attribute("id").as_int();
            if (drawingIds.count(id))
                problems << QStringLiteral("Zeichnungs-ID %1 doppelt: %2 und %3").arg(id).arg(drawingIds[id], name);
            drawingIds[id] = name;
        }
        for (pugi::xpath_node tc : doc.select_nodes("//w:tc")) {
            pugi::xml_node last = tc.node().last_child();
            while (last && last.type() != pugi::node_element)
                last = last.previous_sibling();
            if (!last || std::strcmp(last.name(), "w:p") != 0)
                problems << QStringLiteral("Zelle endet nicht mit einem Absatz: ") + name;
        }
        for (pugi::xpath_node tbl : doc.select_nodes("//w:tbl"))
            if (!tbl.node().child("w:tr"))
                problems << QStringLiteral("Tabelle ohne Zeile: ") + name;
    }
    return problems;
}

QJsonObject readBack(const QString& docx)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(DOCX_READER_SCRIPT), docx});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python-docx reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return doc.object();
}

QByteArray makePicture(int width, int height, int dpi, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    {
        QPainter p(&image);
        p.setPen(Qt::yellow);
        for (int x = 0; x < width; x += 37)
            p.drawLine(x, 0, width - x, height);
    }
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

}  // namespace zav::test
