/*
 * Tests the shell helpers that open files, start programs, list folders and move or copy files,
 * and checks the messages the user sees through scripted dialogs. Most tests pass a FakeDesktop
 * that records URLs and program starts instead of launching anything. This shows which paths
 * OpenFileWithShell, openDocument and startProgram or startProgramFile refuse before handing
 * anything to the desktop. The SystemDesktop tests instead put shell scripts named xdg-mime and
 * xdg-open first on PATH and wait for the marker files those scripts write. The file tests build
 * trees in a scratch Folder and compare contents after moveFiles and copyFile, including a move to
 * another file system under /dev/shm.
 */
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "support/scratchfolder.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace shell = zav::shell;
namespace ui = zav::ui;

using zav::test::Folder;

namespace {

// Records what would be opened or started; launches nothing.
class FakeDesktop final : public shell::Desktop {
public:
    // Both openUrl and startDetached return this value. Setting it to false makes the desktop
    // refuse after the call has been recorded.
    bool accept = true;
    // Every URL is recorded, refused or not, so a test can tell whether a path reached the desktop
    // at all.
    QList<QUrl> opened;
    struct Started {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    // Each start is kept with its program, its argument list and its working folder exactly as
    // passed.
    std::vector<Started> started;

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return accept;
    }
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override
    {
        started.push_back({program, arguments, workingFolder});
        return accept;
    }
    // hasProgramFor gives the same answer for every type. Setting hasProgram to false makes any
    // file type look as if no program is registered for it.
    bool hasProgramFor(const QString&) override { return hasProgram; }
    bool hasProgram = true;
};

// The Word document type. The xdg-mime script below names a default program for this type only.
const QString kWordType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

// Stand-ins for xdg-mime and xdg-open first on PATH while the object lives.
// xdg-mime knows a program for the Word type only and answers "query
// filetype" with `filetype`, a shell command; xdg-open runs `opener`.
class StandInXdg {
public:
    // PATH is saved on construction so the destructor can restore it. The object must therefore
    // outlive every call that should find these scripts.
    StandInXdg(const Folder& dir, const QByteArray& filetype, const QByteArray& opener)
        : m_path(qgetenv("PATH"))
    {
        const QString bin = dir.mkdir(QStringLiteral("bin"));
        // The script exits 1 unless called with query. "query filetype" runs the given command.
        // "query default" prints a desktop file name only when the third argument is the Word
        // type, and exits 0 either way.
        write(bin + QStringLiteral("/xdg-mime"), "#!/bin/sh\n[ \"$1\" = query ] || exit 1\ncase \"$2\" in\nfiletype) "
                                                    + filetype + " ;;\ndefault) [ \"$3\" = " + kWordType.toUtf8()
                                                    + " ] && echo libreoffice-writer.desktop; exit 0 ;;\nesac\n");
        // xdg-open only runs the opener text, and the path it was given is available to that text
        // as $1.
        write(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\n" + opener + "\n");
        // The bin folder goes in front, so these scripts are found before any installed xdg-mime
        // or xdg-open.
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    }
    ~StandInXdg() { qputenv("PATH", m_path); }
    // Copying is deleted, so two objects cannot each restore PATH and undo one another.
    StandInXdg(const StandInXdg&) = delete;
    StandInXdg& operator=(const StandInXdg&) = delete;

private:
    static void write(const QString& file, const QByteArray& script)
    {
        zav::test::WriteFile(file, script);
        // The owner execute bit lets the scripts be run by name from PATH.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray m_path;
};

// Runs the event loop until `done` or `ms` have passed; whether `done`.
bool runEventsUntil(const std::function<bool()>& done, int ms)
{
    // Events run in slices of at most 20 ms. done is checked again after the deadline, so a result
    // that arrived during the last slice still counts.
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Only the name is polled, not the content, so callers that need the full content write it under
// another name first.
bool waitForFile(const QString& file, int ms)
{
    return runEventsUntil([&file] { return QFileInfo::exists(file); }, ms);
}

}  // namespace

// The desktop's own lookup decides, as xdg-open will make it: the type from
// the file's content (an updated document file(1) did not know), and from its
// extension only where xdg-mime cannot tell the type.
TEST(Shell, SystemDesktopAsksXdgMimeForTheTypeXdgOpenSees)
{
    // unknown_content makes xdg-mime report octet-stream, which has no default program, so an
    // error message appears and nothing opens. word_content reports the Word type, which has a
    // program. no_type_tool makes "query filetype" exit 4, so the type has to come from the .docx
    // extension.
    const struct {
        const char* name;
        QByteArray filetype;
        bool opened;
    } cases[] = {
        {"unknown_content", "echo application/octet-stream", false},
        {"word_content", "echo " + kWordType.toUtf8(), true},
        {"no_type_tool", "exit 4", true},  // no file(1): by the extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        // The two bytes PK do not decide anything here; the type seen comes only from the xdg-mime
        // script's filetype answer.
        const QString file = dir.write(QStringLiteral("GA000001.docx"), "PK");
        const QString marker = dir.at(QStringLiteral("geöffnet"));
        // Written under another name and renamed: the redirection makes the
        // file before printf fills it, and the wait below sees only names.
        const QByteArray quoted = "'" + QFile::encodeName(marker) + "'";
        // The opener writes the path xdg-open received into marker.part and then renames it to the
        // marker.
        const StandInXdg xdg(dir, c.filetype, "printf '%s' \"$1\" >" + quoted + ".part && mv " + quoted + ".part " + quoted);
        shell::SystemDesktop desktop;
        zav::test::ScriptedDialogs dialogs;
        if (!c.opened)
            dialogs.expectMessage(QStringLiteral("Der angegebene Dateityp ist auf Ihrem Computer keiner Anwendung zugeordnet!"),
                                  QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        shell::OpenFileWithShell(file, desktop, dialogs);
        dialogs.verify();
        if (c.opened) {
            ASSERT_TRUE(waitForFile(marker, 5000));
            // The marker holds the argument xdg-open was called with, which must be the file's own
            // path.
            EXPECT_EQ(QString::fromLocal8Bit(dir.read(QStringLiteral("geöffnet"))), file);
        } else {
            // No wait is needed here: with no program found, xdg-open is never started, so the
            // marker cannot appear.
            EXPECT_FALSE(QFileInfo::exists(marker));
        }
    }
}

// Outside GNOME and KDE xdg-open runs as long as the program it started and
// exits 4 when that ends badly: the open is done once xdg-open runs, the
// window goes on meanwhile, and the later exit is nobody's message. (The
// stand-in's two seconds stand for hours.)
TEST(Shell, SystemDesktopNeitherWaitsForTheOpenerNorReportsItsExit)
{
    Folder dir;
    const QString file = dir.write(QStringLiteral("GA000001.docx"), "PK");
    const QString ended = dir.at(QStringLiteral("beendet"));
    // The opener sleeps two seconds, creates the marker, and exits with 4.
    const StandInXdg xdg(dir, "echo " + kWordType.toUtf8(),
                         "sleep 2\n: >'" + QFile::encodeName(ended) + "'\nexit 4");
    shell::SystemDesktop desktop;
    zav::test::ScriptedDialogs dialogs;  // no message expected
    // The ticks only advance while something processes events, so they show whether the event loop
    // kept running during the opener's two seconds.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    QElapsedTimer took;
    took.start();
    shell::OpenFileWithShell(file, desktop, dialogs);
    // The call must return well before the opener's two seconds are up, so it cannot be waiting
    // for xdg-open to end.
    EXPECT_LT(took.elapsed(), 1500);
    // Checked right after the call returns: the opener is still asleep and has not created the
    // marker yet.
    EXPECT_FALSE(QFileInfo::exists(ended));
    ASSERT_TRUE(waitForFile(ended, 10000));
    // Two seconds at 20 ms per tick would give about 100 ticks. More than 40 shows the loop was
    // not blocked for most of that time.
    EXPECT_GT(ticks, 40);  // the event loop ran while the opener did
    // Events keep running for 300 ms after the exit with 4, so any message queued for that exit
    // would reach the scripted dialogs and fail verify.
    runEventsUntil([] { return false; }, 300);  // a message on the exit would come now
    dialogs.verify();
}

TEST(Shell, OpenFileWithShellHandsOnlyExistingRegularFilesToTheDesktop)
{
    Folder dir;
    const QString file = dir.write(QStringLiteral("Gutachten GA000123.docx"), "x");
    const QString inMissingFolder = dir.at(QStringLiteral("nowhere/a.pdf"));
    const QString missingFile = dir.at(QStringLiteral("a.pdf"));
    const QString folder = dir.mkdir(QStringLiteral("GA"));

    struct Case {
        QString path;
        bool desktopAccepts;
        QString message;  // empty: opened without a message
    } cases[] = {
        {file, true, ""},
        {missingFile, true, "Die angegebene Datei '" + missingFile + "' wurde nicht gefunden!"},
        {inMissingFolder, true, "Der Pfad zur Datei '" + inMissingFolder + "' wurde nicht gefunden!"},
        {"", true, "Der Pfad zur Datei '' wurde nicht gefunden!"},
        // A relative path would be looked up in whatever the current directory is.
        {"a.pdf", true, "Der Pfad zur Datei 'a.pdf' wurde nicht gefunden!"},
        {folder, true, "Datei '" + folder + "' konnte nicht geöffnet werden!"},
        {file, false, "Datei '" + file + "' konnte nicht geöffnet werden!"},  // the desktop failed
    };
    // Each case gets a new desktop and new dialogs, so a call or message from one case cannot
    // count for the next.
    for (const Case& c : cases) {
        FakeDesktop desktop;
        desktop.accept = c.desktopAccepts;
        zav::test::ScriptedDialogs dialogs;
        if (!c.message.isEmpty())
            dialogs.expectMessage(c.message, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        shell::OpenFileWithShell(c.path, desktop, dialogs);
        dialogs.verify();

        // Both cases with the existing file count as handed over, including the one the desktop
        // refuses, because openUrl is called before that refusal. The folder, the missing paths
        // and the relative path never reach openUrl.
        const bool handedOver = c.path == file;
        ASSERT_EQ(desktop.opened.size(), handedOver ? 1 : 0) << c.path.toStdString();
        if (handedOver) {
            // The file goes out as a local file URL, blank in its name and all.
            EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(file));
        }
    }
}

// A file type the desktop has no program for is refused with the message the
// user knows, and nothing is handed to the desktop.
TEST(Shell, AFileTypeWithoutProgramIsSaidSo)
{
    Folder dir;
    const QString file = dir.write(QStringLiteral("Kalkulation.szf"), "x");
    FakeDesktop desktop;
    desktop.hasProgram = false;
    zav::test::ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Der angegebene Dateityp ist auf Ihrem Computer keiner Anwendung zugeordnet!"),
                          QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
    shell::OpenFileWithShell(file, desktop, dialogs);
    dialogs.verify();
    EXPECT_TRUE(desktop.opened.isEmpty());
    // openDocument on its own gives NoProgram for the same file and shows no dialog.
    EXPECT_EQ(shell::openDocument(desktop, file), shell::OpenResult::NoProgram);
}

TEST(Shell, OpenFailureTextsAreTheProgramsOwn)
{
    const QString p = QStringLiteral("/x/a.pdf");
    // Opened maps to an empty text. Each failure result shown here names the path in its own
    // sentence.
    EXPECT_EQ(shell::openFailureText(shell::OpenResult::Opened, p), QString());
    EXPECT_EQ(shell::openFailureText(shell::OpenResult::FileNotFound, p),
              u"Die angegebene Datei '/x/a.pdf' wurde nicht gefunden!");
    EXPECT_EQ(shell::openFailureText(shell::OpenResult::PathNotFound, p),
              u"Der Pfad zur Datei '/x/a.pdf' wurde nicht gefunden!");
    EXPECT_EQ(shell::openFailureText(shell::OpenResult::AccessDenied, p),
              u"Der Zugriff auf die Datei '/x/a.pdf' wurde vom Betriebssystem verweigert!");
    EXPECT_EQ(shell::openFailureText(shell::OpenResult::NotOpened, p), u"Datei '/x/a.pdf' konnte nicht geöffnet werden!");
}

TEST(Shell, StartProgramPassesEachArgumentAsItIs)
{
    FakeDesktop desktop;
    // A blank, a semicolon and a command substitution must reach the desktop unchanged, one entry
    // each, and not joined into one command line.
    const QStringList arguments{QStringLiteral("/tmp/Export GA000123.szf"), QStringLiteral("a; rm -rf x"),
                                QStringLiteral("$(echo)")};
    EXPECT_TRUE(shell::startProgram(desktop, QStringLiteral("/opt/dat/calc"), arguments, QStringLiteral("/tmp")));
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].program, u"/opt/dat/calc");
    EXPECT_EQ(desktop.started[0].arguments, arguments);
    EXPECT_EQ(desktop.started[0].workingFolder, u"/tmp");

    // An empty program name is refused before the desktop is called, so the count stays at one.
    EXPECT_FALSE(shell::startProgram(desktop, QString(), arguments));
    EXPECT_EQ(desktop.started.size(), 1u);

    desktop.accept = false;
    // The desktop refuses here, and startProgram passes that false on.
    EXPECT_FALSE(shell::startProgram(desktop, QStringLiteral("/opt/dat/calc"), {}));
}

TEST(Shell, StartProgramFileStartsOnlyAnExistingProgramFile)
{
    Folder dir;
    const QString program = dir.write(QStringLiteral("SilverDAT/autostrt"), "#!/bin/sh\n");
    // Only this file gets the execute bit, so readme.txt exists but cannot be run.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString notRunnable = dir.write(QStringLiteral("SilverDAT/readme.txt"), "x");
    const QString missing = dir.at(QStringLiteral("SilverDAT/missing"));
    const QString inMissingFolder = dir.at(QStringLiteral("nowhere/autostrt"));
    const QString folder = dir.at(QStringLiteral("SilverDAT"));

    struct Case {
        QString program;
        bool desktopAccepts;
        QString message;  // empty: started without a message
    } cases[] = {
        {program, true, ""},
        {missing, true, "Die angegebene Datei '" + missing + "' wurde nicht gefunden!"},
        {inMissingFolder, true, "Der Pfad zur Datei '" + inMissingFolder + "' wurde nicht gefunden!"},
        {"autostrt", true, "Der Pfad zur Datei 'autostrt' wurde nicht gefunden!"},
        {notRunnable, true, "Der Zugriff auf die Datei '" + notRunnable + "' wurde vom Betriebssystem verweigert!"},
        {folder, true, "Datei '" + folder + "' konnte nicht geöffnet werden!"},
        {program, false, "Datei '" + program + "' konnte nicht geöffnet werden!"},
    };
    // The semicolon in the argument must arrive as it is, since arguments are compared as a list
    // below.
    const QStringList arguments{QStringLiteral("GA000123; rm -rf x")};
    for (const Case& c : cases) {
        FakeDesktop desktop;
        desktop.accept = c.desktopAccepts;
        zav::test::ScriptedDialogs dialogs;
        if (!c.message.isEmpty())
            dialogs.expectMessage(c.message, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        // The result is true exactly in the case where no message is expected. In the last case
        // the desktop refuses, so the result is false even though startDetached was called.
        EXPECT_EQ(shell::startProgramFile(c.program, arguments, desktop, dialogs), c.message.isEmpty())
            << c.program.toStdString();
        dialogs.verify();

        // Both cases with the runnable file reach startDetached. Missing, relative, not runnable
        // and folder paths are refused before that.
        const bool handedOver = c.program == program;
        ASSERT_EQ(desktop.started.size(), handedOver ? 1u : 0u) << c.program.toStdString();
        if (handedOver) {
            EXPECT_EQ(desktop.started[0].program, program);
            EXPECT_EQ(desktop.started[0].arguments, arguments);
        }
    }
}

TEST(Shell, SystemDesktopReportsAProgramThatCannotStart)
{
    Folder dir;
    shell::SystemDesktop desktop;
    // Unlike the fake desktop, the real one reports a program that does not exist as a failed
    // start.
    EXPECT_FALSE(desktop.startDetached(dir.at(QStringLiteral("no-such-program")), {}, QString()));
}

TEST(Shell, EntriesByNameSortIgnoringCaseWithHiddenEntriesAndMasks)
{
    Folder dir;
    dir.write(QStringLiteral("b.JPG"), "x");
    dir.write(QStringLiteral("B.jpg"), "x");
    dir.write(QStringLiteral("a.jpg"), "x");
    dir.write(QStringLiteral(".h.jpg"), "x");
    dir.write(QStringLiteral("c.png"), "x");
    dir.mkdir(QStringLiteral("D.jpg"));

    auto names = [](const QFileInfoList& entries) {
        QStringList result;
        for (const QFileInfo& e : entries)
            result.append(e.fileName());
        return result;
    };
    // Names compare without regard to case, so B.jpg and b.JPG lie between a.jpg and c.png, and
    // the hidden .h.jpg comes first. AllEntries also lists the folder D.jpg.
    EXPECT_EQ(names(shell::entriesByName(dir.path(), QDir::AllEntries)),
              (QStringList{".h.jpg", "a.jpg", "B.jpg", "b.JPG", "c.png", "D.jpg"}));
    // The mask *.jpg also takes b.JPG, so masks match without regard to case. Files leaves out the
    // folder D.jpg even though its name matches.
    EXPECT_EQ(names(shell::entriesByName(dir.path(), QDir::Files, {QStringLiteral("*.jpg")})),
              (QStringList{".h.jpg", "a.jpg", "B.jpg", "b.JPG"}));
    EXPECT_EQ(names(shell::entriesByName(dir.path(), QDir::Dirs)), QStringList{"D.jpg"});
    // An empty path gives an empty list, not the entries of the current directory.
    EXPECT_TRUE(shell::entriesByName(QString(), QDir::AllEntries).isEmpty());
}

TEST(Shell, MoveFilesMovesFilesLikeTheExplorer)
{
    // expectedFiles holds pairs of relative path and content, so a file that kept its old content
    // shows up by that content.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        QStringList expectedFiles;  // relative path=content after the move
        QStringList goneFiles;
    } cases[] = {
        {"a file to a new name; missing folders are made", "export/calc.szf", "GA/r/GA000123/calc.szf",
         {"GA/r/GA000123/calc.szf=szf"}, {"export/calc.szf"}},
        {"a file into an existing folder", "export/calc.szf", "GA", {"GA/calc.szf=szf"}, {"export/calc.szf"}},
        {"a file replaces a file", "export/calc.szf", "GA/old.szf", {"GA/old.szf=szf"}, {"export/calc.szf"}},
        {"a folder takes a new name", "export", "GA/r/GA000123",
         {"GA/r/GA000123/calc.szf=szf", "GA/r/GA000123/Static/p1.JPG=p1"}, {"export"}},
        {"a folder goes into an existing folder", "export", "GA/r",
         {"GA/r/export/calc.szf=szf", "GA/r/export/Static/p1.JPG=p1", "GA/r/keep.txt=keep"}, {"export"}},
        {"a folder merges into one of its name", "export", "target",
         {"target/export/calc.szf=szf", "target/export/Static/p1.JPG=p1", "target/export/Static/p2.JPG=kept",
          "target/export/other.txt=other"},
         {"export"}},
        {"a mask moves what it matches, ignoring case", "export/Static/*.jpg", "photos",
         {"photos/p1.JPG=p1", "export/calc.szf=szf", "export/Static/notes.txt=n"}, {"export/Static/p1.JPG"}},
    };
    // Every case starts from the same new tree. In the merge case, target/export already exists,
    // so calc.szf there changes from "older" to "szf", while p2.JPG and other.txt, which the
    // source lacks, are kept.
    for (const Case& c : cases) {
        Folder dir;
        dir.write(QStringLiteral("export/calc.szf"), "szf");
        dir.write(QStringLiteral("export/Static/p1.JPG"), "p1");
        dir.write(QStringLiteral("export/Static/notes.txt"), "n");
        dir.write(QStringLiteral("GA/old.szf"), "old");
        dir.write(QStringLiteral("GA/r/keep.txt"), "keep");
        dir.write(QStringLiteral("target/export/Static/p2.JPG"), "kept");
        dir.write(QStringLiteral("target/export/calc.szf"), "older");
        dir.write(QStringLiteral("target/export/other.txt"), "other");

        const shell::FileResult result =
            shell::moveFiles(dir.at(QString::fromUtf8(c.from)), dir.at(QString::fromUtf8(c.to)));
        // When a move fails, its error text is printed next to the case name.
        EXPECT_TRUE(result.ok()) << c.name << ": " << result.error.toStdString();
        for (const QString& expected : c.expectedFiles) {
            // Each entry splits at = into the relative path and the expected content.
            const QStringList parts = expected.split(u'=');
            EXPECT_EQ(dir.read(parts[0]), parts[1].toUtf8()) << c.name << ": " << parts[0].toStdString();
        }
        for (const QString& gone : c.goneFiles)
            EXPECT_FALSE(dir.exists(gone)) << c.name << ": " << gone.toStdString();
    }
}

TEST(Shell, MoveFilesRefusesWhatCannotBeDone)
{
    Folder dir;
    const QString export_ = dir.mkdir(QStringLiteral("export"));
    dir.write(QStringLiteral("export/calc.szf"), "szf");

    // A missing source is refused with its path, and no target folder is made along the way.
    const shell::FileResult missing = shell::moveFiles(dir.at(QStringLiteral("nothing")), dir.at(QStringLiteral("GA")));
    EXPECT_EQ(missing.error, "Die Datei oder das Verzeichnis '" + dir.at("nothing") + "' wurde nicht gefunden.");
    EXPECT_FALSE(dir.exists(QStringLiteral("GA")));

    // A folder cannot go below itself. Its file stays readable and no inner folder is made.
    const shell::FileResult intoItself = shell::moveFiles(export_, export_ + QStringLiteral("/inner"));
    EXPECT_EQ(intoItself.error, "Das Verzeichnis '" + export_ + "' kann nicht in sich selbst verschoben werden.");
    EXPECT_EQ(dir.read(QStringLiteral("export/calc.szf")), "szf");
    EXPECT_FALSE(dir.exists(QStringLiteral("export/inner")));

    // A file moved into the folder it lies in stays where it is.
    EXPECT_TRUE(shell::moveFiles(dir.at(QStringLiteral("export/calc.szf")), export_).ok());
    EXPECT_EQ(dir.read(QStringLiteral("export/calc.szf")), "szf");

    // An empty source or an empty target is refused, and the file is still unchanged afterwards.
    EXPECT_FALSE(shell::moveFiles(QString(), export_).ok());
    EXPECT_FALSE(shell::moveFiles(dir.at(QStringLiteral("export/calc.szf")), QString()).ok());
    EXPECT_EQ(dir.read(QStringLiteral("export/calc.szf")), "szf");
}

TEST(Shell, CopyFileReplacesTheTarget)
{
    Folder dir;
    const QString from = dir.write(QStringLiteral("a.txt"), "new");
    const QString to = dir.write(QStringLiteral("b.txt"), "old");
    EXPECT_TRUE(shell::copyFile(from, to).ok());
    EXPECT_EQ(dir.read(QStringLiteral("b.txt")), "new");
    // Copying a file onto itself succeeds and keeps its content instead of emptying it.
    EXPECT_TRUE(shell::copyFile(from, from).ok());
    EXPECT_EQ(dir.read(QStringLiteral("a.txt")), "new");
    // The error text names the missing source path.
    EXPECT_EQ(shell::copyFile(dir.at(QStringLiteral("missing")), to).error,
              "Fehler beim Kopieren der Datei: " + dir.at(QStringLiteral("missing")));
}

// An export moved in from another file system (here from /dev/shm) brings its
// links as links, whatever they point to: a file outside the export keeps its
// content to itself, a dangling link or one to a FIFO or /dev/zero neither
// fails nor blocks the move. A move that fails leaves nothing of itself in
// the target.
TEST(Shell, AMoveAcrossFileSystemsKeepsLinksAsLinksAndLeavesNothingOfAFailure)
{
    // The test is skipped when /dev/shm cannot hold the folder, or when stat shows both folders on
    // the same device. In that case the move would not cross file systems.
    QTemporaryDir other(QStringLiteral("/dev/shm/zav-shell-XXXXXX"));
    Folder dir;
    struct stat here {}, there {};
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString exportDir = other.filePath(QStringLiteral("Export1"));
    const QString secret = other.filePath(QStringLiteral("private.txt"));
    const QString fifo = other.filePath(QStringLiteral("fifo"));
    zav::test::WriteFile(exportDir + QStringLiteral("/Export1.txt"), "KAKT_AKTENZ");
    zav::test::WriteFile(secret, "only mine");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The links point at a file outside the export, at nothing, at a FIFO, at a device, and at
    // ../private.txt by a relative path.
    const std::pair<QString, QString> links[] = {{QStringLiteral("link"), secret},
                                                  {QStringLiteral("sub/dangling"), QStringLiteral("/nonexistent/x")},
                                                  {QStringLiteral("fifo"), fifo},
                                                  {QStringLiteral("zero"), QStringLiteral("/dev/zero")},
                                                  {QStringLiteral("relative"), QStringLiteral("../private.txt")}};
    QDir().mkpath(exportDir + QStringLiteral("/sub"));
    for (const auto& [name, target] : links)
        ASSERT_TRUE(QFile::link(target, exportDir + u'/' + name)) << name.toStdString();
    const QString single = other.filePath(QStringLiteral("single"));
    ASSERT_TRUE(QFile::link(secret, single));

    const QString report = dir.mkdir(QStringLiteral("GA/GA000001"));
    const shell::FileResult moved = shell::moveFiles(exportDir, report);
    ASSERT_TRUE(moved.ok()) << moved.error.toStdString();
    // The source folder must be gone after a move that succeeds.
    EXPECT_FALSE(QFileInfo::exists(exportDir));
    EXPECT_EQ(dir.read(QStringLiteral("GA/GA000001/Export1/Export1.txt")), "KAKT_AKTENZ");
    for (const auto& [name, target] : links) {
        const QFileInfo arrived(report + QStringLiteral("/Export1/") + name);
        EXPECT_TRUE(arrived.isSymLink()) << name.toStdString();
        // readlink does not end the text with a NUL, so the buffer starts zeroed and the returned
        // length is used. A failed readlink returns −1, which is read as an empty target.
        char text[4096] = {};
        const ssize_t length = ::readlink(QFile::encodeName(arrived.filePath()).constData(), text, sizeof text - 1);
        // The stored link text must match what was written, so ../private.txt is not resolved and
        // the file outside the export is not copied in its place.
        EXPECT_EQ(QString::fromLocal8Bit(text, length > 0 ? length : 0), target) << name.toStdString();
    }
    // One link moved by itself stays a link too.
    ASSERT_TRUE(shell::moveFiles(single, report + QStringLiteral("/single")).ok());
    EXPECT_TRUE(QFileInfo(report + QStringLiteral("/single")).isSymLink());
    // After the move, the original link is no longer at the source path.
    EXPECT_FALSE(QFileInfo(single).isSymLink());

    // A FIFO of its own cannot be copied: the move fails whole, the export stays.
    const QString failing = other.filePath(QStringLiteral("Export2"));
    zav::test::WriteFile(failing + QStringLiteral("/a.txt"), "a");
    zav::test::WriteFile(failing + QStringLiteral("/z.txt"), "z");
    // A FIFO that is itself an entry in the folder cannot be copied across, unlike a link that
    // points at one.
    ASSERT_EQ(::mkfifo(QFile::encodeName(failing + QStringLiteral("/m-fifo")).constData(), 0600), 0);
    // The error names the target path inside the report folder, where the export would have gone.
    EXPECT_EQ(shell::moveFiles(failing, report).error,
              QStringLiteral("'%1' konnte nicht nach '%2' verschoben werden.")
                  .arg(failing, report + QStringLiteral("/Export2")));
    // The file names a.txt and z.txt sort before and after m-fifo. Whichever order the copy takes,
    // neither a partial Export2 in the target nor a loss in the source may remain.
    EXPECT_FALSE(QFileInfo::exists(report + QStringLiteral("/Export2")));
    EXPECT_TRUE(QFileInfo::exists(failing + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(failing + QStringLiteral("/z.txt")));
    // ... and the FIFO moved by itself across file systems is refused without blocking.
    EXPECT_FALSE(shell::moveFiles(failing + QStringLiteral("/m-fifo"), report + QStringLiteral("/m-fifo")).ok());
    EXPECT_FALSE(QFileInfo(report + QStringLiteral("/m-fifo")).exists());
}
