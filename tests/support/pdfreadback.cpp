#include "support/pdfreadback.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace zav::test {

namespace {

QString unescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

}  // namespace

QString popplerOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<PdfPageText> readPdfWords(const QString& path)
{
    const QString out = popplerOutput(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-q"), path,
         QStringLiteral("-")});
    if (out.isEmpty())
        return {};

    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordRe(QStringLiteral(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re"));
    QList<PdfPageText> pages;
    const QStringList parts = out.split(QStringLiteral("</page>"));
    for (const QString& part : parts) {
        const auto page = pageRe.match(part);
        if (!page.hasMatch())
            continue;
        PdfPageText text;
        text.width = page.captured(1).toDouble();
        text.height = page.captured(2).toDouble();
        for (auto it = wordRe.globalMatch(part); it.hasNext();) {
            const auto w = it.next();
            text.words.append({unescape(w.captured(5)), w.captured(1).toDouble(), w.captured(2).toDouble(),
                               w.captured(3).toDouble(), w.captured(4).toDouble()});
        }
        pages.append(text);
    }
    return pages;
}

QString joinedWords(const PdfPageText& page)
{
    QStringList words;
    for (const PdfWord& w : page.words)
        words << w.text;
    return words.join(u' ');
}

}  // namespace zav::test
