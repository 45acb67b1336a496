#include "pdfconversion.h"

#include "platform/base/ownfiles.h"
#include "platform/base/sharedaccess.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace zav::photos {

namespace {

const QString kListFile = QStringLiteral("PdfList.txt");
const QString kFinishedFile = QStringLiteral("finished.txt");
const QString kConversionPrefix = QStringLiteral("Umwandlung-");

// A program killed during a conversion leaves its work folder; after a day
// no conversion can still be using it. (The names of earlier versions; the
// program's own names are removed as soon as their owner is gone.)
void removeLeftOverConversions(const QString& workFolder)
{
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& entry : QDir(workFolder).entryInfoList(
             {kConversionPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.lastModified() < dayAgo)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

// The converter and whatever it starts form a process group of their own, so
// the time limit stops them all; the converter is killed when the program
// dies, so none keeps writing pages after a crash.
void startConverter(QProcess& converter, const QString& program, const QString& folder)
{
    const pid_t parent = ::getpid();
    converter.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)  // the program died before the line above
            ::_exit(127);
    });
    converter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    converter.start(program, {folder});
}

void stopConverter(QProcess& converter)
{
    if (converter.processId() > 0)
        ::kill(-pid_t(converter.processId()), SIGKILL);
    converter.kill();
    converter.waitForFinished(5000);
}

}  // namespace

ConvertedPages::ConvertedPages() = default;
ConvertedPages::~ConvertedPages() = default;
ConvertedPages::ConvertedPages(ConvertedPages&&) noexcept = default;
ConvertedPages& ConvertedPages::operator=(ConvertedPages&&) noexcept = default;

QString ConvertedPages::folder() const
{
    return m_folder && m_folder->isValid() ? m_folder->path() : QString();
}

ConverterPlace ConverterPlaceFor(const QString& appDir)
{
    const QDir dir(QDir(appDir).filePath(QStringLiteral("Pdf2Image")));
    return {dir.filePath(QStringLiteral("pdf2image")), dir.filePath(QStringLiteral("PDFPIC"))};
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

ConvertedPages ConvertPdfToImages(const ConverterPlace& place, const QString& pdfPath, const QString& listedName,
                                  const QString& shownName, ui::Dialogs& dialogs, int baseTimeoutMs)
{
    const auto fail = [&dialogs](const QString& text) {
        dialogs.message(text, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Icon::Error);
        return ConvertedPages();
    };
    const QFileInfo program(place.program);
    if (!program.isFile() || !program.isExecutable())
        return fail(shell::openFailureText(shell::OpenResult::FileNotFound, place.program));
    const QString unreadable = QStringLiteral("Das PDF-Dokument \"%1\" kann nicht gelesen werden.").arg(shownName);
    ConvertedPages result;
    if (MakeSharedPath(place.workFolder)) {
        removeLeftOverConversions(place.workFolder);
        // Held while it converts: another workstation's running conversion in
        // the same folder is left alone, a killed one's is removed first.
        result.m_folder = std::make_unique<OwnTempFolder>(kConversionPrefix, place.workFolder);
    }
    if (!result.m_folder || !result.m_folder->isValid())
        return fail(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(place.workFolder));
    const QDir work(result.folder());
    {
        const QString list = work.filePath(kListFile);
        if (!WriteFileWhole(list, listedName.toUtf8() + "\r\n"))
            return fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(list));
    }
    if (const shell::FileResult copied = shell::copyFile(pdfPath, work.filePath(listedName)); !copied.ok())
        return fail(copied.error);

    QProcess converter;
    startConverter(converter, place.program, work.path());
    if (!converter.waitForStarted())
        return fail(shell::openFailureText(shell::OpenResult::AccessDenied, place.program));
    // The limit grows with every page written; a converter stuck on a page is stopped.
    QElapsedTimer clock;
    clock.start();
    // waitForFinished() says false for a converter already ended, as it is when
    // the events handled below took note of its end first.
    while (converter.state() != QProcess::NotRunning && !converter.waitForFinished(200)) {
        // The window stays painted; the user's input waits.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const qint64 limit = baseTimeoutMs + qint64(kConvertPerPageMs) * ListJpgFiles(work.path()).size();
        if (clock.elapsed() > limit) {
            stopConverter(converter);
            return fail(QStringLiteral("Die Umwandlung von \"%1\" in Bilder dauert zu lange und wurde "
                                       "abgebrochen. Es wurde nichts gespeichert.")
                            .arg(shownName));
        }
    }
    const bool finished = QFileInfo::exists(work.filePath(kFinishedFile));
    if (converter.exitStatus() != QProcess::NormalExit || converter.exitCode() != 0 || !finished)
        return fail(unreadable);
    for (const QString& name : ListJpgFiles(work.path()))
        result.m_pages << work.filePath(name);
    if (result.m_pages.isEmpty())
        return fail(unreadable);
    return result;
}

}  // namespace zav::photos
