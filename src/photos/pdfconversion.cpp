#include "pdfconversion.h"

#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace zav::photos {

namespace {

const QString kListFile = QStringLiteral("PdfList.txt");
const QString kFinishedFile = QStringLiteral("finished.txt");

}  // namespace

ConverterPlace ConverterPlaceFor(const QString& appDir)
{
    const QDir dir(QDir(appDir).filePath(QStringLiteral("Pdf2Image")));
    return {dir.filePath(QStringLiteral("pdf2image")), dir.filePath(QStringLiteral("PDFPIC"))};
}

void ClearPdfPicFolder(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != kListFile)
            QFile::remove(entry.absoluteFilePath());
    }
}

QStringList ListJpgFiles(const QString& folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    for (const QFileInfo& entry : shell::entriesByName(folder, QDir::Files | QDir::Hidden)) {
        const QString suffix = entry.fileName().section(u'.', -1);
        if (entry.fileName().contains(u'.') && (suffix == QStringLiteral("jpg") || suffix == QStringLiteral("JPG")))
            names << entry.fileName();
    }
    return names;
}

QStringList ConvertPdfToImages(const ConverterPlace& place, const QString& pdfPath, const QString& listedName,
                               const QString& shownName, ui::Dialogs& dialogs, int baseTimeoutMs)
{
    const QFileInfo program(place.program);
    if (!program.isFile() || !program.isExecutable()) {
        dialogs.message(shell::openFailureText(shell::OpenResult::FileNotFound, place.program), QStringLiteral("Fehler"),
                        ui::Buttons::Ok, ui::Icon::Error);
        return {};
    }
    const QString unreadable = QStringLiteral("Das PDF-Dokument \"%1\" kann nicht gelesen werden.").arg(shownName);
    const QDir work(place.workFolder);
    if (!QDir().mkpath(place.workFolder)) {
        dialogs.message(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(place.workFolder),
                        QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return {};
    }
    ClearPdfPicFolder(place.workFolder);
    {
        QSaveFile list(work.filePath(kListFile));
        const QByteArray line = listedName.toUtf8() + "\r\n";
        if (!list.open(QIODevice::WriteOnly) || list.write(line) != line.size() || !list.commit()) {
            dialogs.message(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(list.fileName()),
                            QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
            return {};
        }
    }
    if (const shell::FileResult copied = shell::copyFile(pdfPath, work.filePath(listedName)); !copied.ok()) {
        dialogs.message(copied.error, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return {};
    }

    QProcess converter;
    converter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    converter.start(place.program, {place.workFolder});
    if (!converter.waitForStarted()) {
        dialogs.message(shell::openFailureText(shell::OpenResult::AccessDenied, place.program), QStringLiteral("Fehler"),
                        ui::Buttons::Ok, ui::Icon::Error);
        return {};
    }
    // The limit grows with every page written; a converter stuck on a page is stopped.
    QElapsedTimer clock;
    clock.start();
    while (!converter.waitForFinished(200)) {
        // The window stays painted; the user's input waits.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 limit = baseTimeoutMs + qint64(kConvertPerPageMs) * ListJpgFiles(place.workFolder).size();
        if (clock.elapsed() > limit) {
            converter.kill();
            converter.waitForFinished(5000);
            ClearPdfPicFolder(place.workFolder);
            dialogs.message(QStringLiteral("Die Umwandlung von \"%1\" in Bilder dauert zu lange und wurde "
                                           "abgebrochen. Es wurde nichts gespeichert.")
                                .arg(shownName),
                            QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
            return {};
        }
    }
    const bool finished = QFileInfo::exists(work.filePath(kFinishedFile));
    if (converter.exitStatus() != QProcess::NormalExit || converter.exitCode() != 0 || !finished) {
        dialogs.message(unreadable, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return {};
    }
    QStringList pages;
    for (const QString& name : ListJpgFiles(place.workFolder))
        pages << work.filePath(name);
    if (pages.isEmpty())
        dialogs.message(unreadable, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
    return pages;
}

}  // namespace zav::photos
