/*
 * Exercises the core file helpers against real scratch folders: single-name checks, sorted
 * listings, case-folder lookup, text reading in the manner of Windows, splitting, extensions, mask
 * listing, subfolder search, copying, moving and small file queries. Each test builds its own
 * Folder and gets paths from path(), at(), mkdir() and write(). Helpers that report failures take
 * a ScriptedDialogs. Its expectMessage calls queue the exact text, caption, buttons, answer and
 * icon, in the order the calls below should show them, and verify() checks them afterwards. One
 * test points the process's current directory at an unrelated empty folder to show that no helper
 * resolves or creates anything there.
 */
#include "core/filehelpers.h"
#include "platform/ui/dialogs.h"
#include "support/scratchfolder.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zav::core;
using zav::test::CurrentDirGuard;
using zav::test::ScriptedDialogs;
namespace ui = zav::ui;

using zav::test::Folder;

TEST(FileHelpers, IsPlainFolderNameAcceptsOneNameOnly)
{
    // Dots inside or at the front of a longer name, spaces, ampersands and non-ASCII letters pass.
    // Empty, ".", "..", either slash, newlines, tabs and a leading colon fail; a colon later in
    // the name passes.
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"20240131-GA000042", true}, {"..GA", true}, {"Meier & Söhne", true}, {"", false}, {".", false},
        {"..", false}, {"a/b", false}, {"a\\b", false}, {"/abs", false}, {"a\nb", false}, {"a\tb", false},
        // Qt reads a leading colon as a resource path, which QDir::filePath keeps as it is.
        {":x", false}, {"a:b", true},
    };
    // Streaming the name into the assertion identifies the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainFolderName(QString::fromUtf8(c.name)), c.plain) << c.name;
}

TEST(FileHelpers, ListDirEntriesSortsByNameIgnoringCase)
{
    Folder dir;
    dir.mkdir(QStringLiteral("b"));
    dir.mkdir(QStringLiteral("C"));
    dir.write(QStringLiteral("A"), "x");
    dir.write(QStringLiteral("a.txt"), "x");
    dir.write(QStringLiteral(".hidden"), "x");

    // Files, folders and dot-files come back together, ordered without regard to letter case: "A"
    // before "a.txt", "b" before "C".
    EXPECT_EQ(ListDirEntries(dir.path()), (QStringList{".hidden", "A", "a.txt", "b", "C"}));
    // The predicate keeps only one-letter names, and the kept entries stay in the same sorted
    // order.
    EXPECT_EQ(ListDirEntries(dir.path(), [](const QString& name) { return name.size() == 1; }),
              (QStringList{"A", "b", "C"}));
    // A missing folder yields an empty list; this overload takes no dialogs, so nothing is shown.
    EXPECT_EQ(ListDirEntries(dir.at(QStringLiteral("missing"))), QStringList());
}

TEST(FileHelpers, FindCaseFolderSkipsFilesAndReturnsTheReportsDocumentFolder)
{
    Folder exe;
    const QString ga = exe.mkdir(QStringLiteral("GA"));
    // This file sorts ahead of the folder and carries the number in its name, so it would be
    // picked if files were not skipped.
    exe.write(QStringLiteral("GA/0-GA000123.pdf"), "a file listed first");
    exe.mkdir(QStringLiteral("GA/2007-03-05-GA000123"));

    // The number is appended to the matching folder as one more component, even though that
    // innermost folder was never created.
    EXPECT_EQ(FindCaseFolder(QStringLiteral("GA000123"), ga), ga + QStringLiteral("/2007-03-05-GA000123/GA000123"));
}

TEST(FileHelpers, FindCaseFolderTakesTheFirstMatchInNameOrder)
{
    Folder exe;
    const QString ga = exe.mkdir(QStringLiteral("GA"));
    exe.mkdir(QStringLiteral("GA/b-GA000124"));
    // Ignoring case, "A-GA000124" sorts before "b-GA000124", so it wins.
    exe.mkdir(QStringLiteral("GA/A-GA000124"));
    exe.mkdir(QStringLiteral("GA/2024-01-01-GA000125"));

    struct Case {
        QString number, expected;
    } cases[] = {
        {"GA000124", ga + "/A-GA000124/GA000124"},
        {"GA000125", ga + "/2024-01-01-GA000125/GA000125"},
        {"ga000125", ""},  // letter case counts
        {"GA999999", ""},
        // An empty number matched ".", the GA folder itself.
        {"", ""},
        // A number is one folder name; nothing else becomes part of the path.
        {"..", ""},
        {"GA/../x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCaseFolder(c.number, ga), c.expected) << c.number.toStdString();
    // A missing root and an empty root both give an empty result rather than a path.
    EXPECT_EQ(FindCaseFolder(QStringLiteral("GA000124"), exe.at(QStringLiteral("missing"))), QString());
    EXPECT_EQ(FindCaseFolder(QStringLiteral("GA000124"), QString()), QString());
}

TEST(FileHelpers, GetCurrentCaseFolderFallsBackToTheReportsFolder)
{
    Folder exe;
    const QString ga = exe.mkdir(QStringLiteral("GA"));
    exe.mkdir(QStringLiteral("GA/2007-03-05-GA000123"));
    const QString reportsDir = exe.mkdir(QStringLiteral("base/GA"));

    // Seeding a non-empty value shows which calls overwrite or clear the out-parameter and which
    // leave it alone.
    QString current = QStringLiteral("earlier");
    EXPECT_EQ(GetCurrentCaseFolder(QStringLiteral("GA000123"), ga, reportsDir, current),
              ga + QStringLiteral("/2007-03-05-GA000123/GA000123"));
    // On a match, the found path is both returned and stored in current.
    EXPECT_EQ(current, ga + QStringLiteral("/2007-03-05-GA000123/GA000123"));

    // With no match, the reports folder is returned but current is emptied, so it no longer names
    // a case.
    EXPECT_EQ(GetCurrentCaseFolder(QStringLiteral("GA000999"), ga, reportsDir, current), reportsDir);
    EXPECT_EQ(current, QString());

    current = QStringLiteral("earlier");
    EXPECT_EQ(GetCurrentCaseFolder(QString(), ga, reportsDir, current), QString());
    EXPECT_EQ(current, u"earlier") << "no current number changes nothing";
}

// Relative inputs are resolved by the file system, never through a current
// directory that a helper sets; nothing is created where the process stands.
TEST(FileHelpers, NoHelperReadsOrChangesTheCurrentDirectory)
{
    // Declared before the folders, the guard is destroyed after them.
    CurrentDirGuard guard;
    Folder unrelated;
    Folder work;
    ASSERT_TRUE(QDir::setCurrent(unrelated.path()));
    const QString cwd = QDir::currentPath();
    const QString ga = work.mkdir(QStringLiteral("GA"));
    work.mkdir(QStringLiteral("GA/2007-03-05-GA000123"));
    work.write(QStringLiteral("src/f.txt"), "x");
    const QString fehler = QStringLiteral("Fehler");
    ScriptedDialogs dialogs;
    // The five messages belong, in order, to ListFiles on an empty path, CopyFolder with an empty
    // target, CopyFolder from the relative "src", ShellMoveFiles to an empty target and
    // ShellMoveFiles with a relative pattern. Only the first has an empty caption and the default
    // buttons.
    dialogs.expectMessage(QStringLiteral("Das Verzeichnis existiert nicht."), QString())
        .expectMessage(QStringLiteral("Fehler beim Erstellen des Zielverzeichnisses."), fehler, ui::Buttons::Ok,
                       ui::Answer::Ok, ui::Icon::Error)
        .expectMessage(QStringLiteral("Fehler beim Öffnen des Quellverzeichnisses."), fehler, ui::Buttons::Ok,
                       ui::Answer::Ok, ui::Icon::Error)
        .expectMessage("'" + work.at(QStringLiteral("src/f.txt")) + "' konnte nicht nach '' verschoben werden.", fehler,
                       ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error)
        .expectMessage(QStringLiteral("Das Verzeichnis 'src' wurde nicht gefunden."), fehler, ui::Buttons::Ok,
                       ui::Answer::Ok, ui::Icon::Error);

    QString current;
    // The relative root "GA" is not found, although work holds a GA folder, because nothing is
    // looked up from the current directory.
    EXPECT_EQ(FindCaseFolder(QStringLiteral("GA000123"), QStringLiteral("GA")), QString());
    EXPECT_EQ(FindCaseFolder(QStringLiteral("GA000123"), QString()), QString());
    EXPECT_EQ(GetCurrentCaseFolder(QStringLiteral("GA000123"), ga, work.at(QStringLiteral("base/GA")), current),
              ga + QStringLiteral("/2007-03-05-GA000123/GA000123"));
    // When nothing matches, a relative reports folder comes back exactly as passed, not made
    // absolute.
    EXPECT_EQ(GetCurrentCaseFolder(QStringLiteral("GA000999"), ga, QStringLiteral("GA"), current), u"GA");
    EXPECT_EQ(ListDirEntries(QString()), QStringList());
    EXPECT_EQ(FindSubfolder(QString(), QStringLiteral("Static")), QString());
    EXPECT_EQ(FindSubfolder(QStringLiteral("export"), QStringLiteral("Static")), QString());
    EXPECT_EQ(ListFiles(QString(), QStringLiteral("*.JPG"), dialogs), QStringList());
    QString joined;
    // The relative file name finds nothing, so the list is empty.
    EXPECT_EQ(ReadTextLines(QStringLiteral("zav_init.txt"), joined), QStringList());
    EXPECT_FALSE(CopyFolder(work.at(QStringLiteral("src")), QString(), dialogs));
    EXPECT_FALSE(CopyFolder(QStringLiteral("src"), QStringLiteral("copy"), dialogs));
    EXPECT_NE(ShellMoveFiles(work.at(QStringLiteral("src/f.txt")), QString(), dialogs), 0);
    EXPECT_NE(ShellMoveFiles(QStringLiteral("src/*.txt"), QStringLiteral("moved"), dialogs), 0);

    dialogs.verify();
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_EQ(unrelated.entries(), QStringList());
    EXPECT_TRUE(QFile::exists(work.at(QStringLiteral("src/f.txt"))));
}

// A valid UTF-8 input is decoded as UTF-8, otherwise as Windows-1252. A trailing byte that opens
// an incomplete UTF-8 sequence falls back to Windows-1252. Byte literals are split before a
// following letter so the hex escape cannot absorb it.
TEST(FileHelpers, ReadTextLinesReadsLikeAWindowsTextFile)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"final line break gives an empty last line", "one\ntwo\n", {"one", "two", ""}},
        {"no final line break", "one\ntwo", {"one", "two"}},
        {"CR before LF dropped", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"a lone CR stays", "one\rtwo", {"one\rtwo"}},
        {"Ctrl-Z ends the file", QByteArray("one\ntwo\x1a\nthree"), {"one", "two"}},
        {"an empty file is one empty line", "", {""}},
        {"UTF-8", "Gr\xc3\xb6\xc3\x9f" "e\n\xe2\x82\xac", {"Größe", "€"}},
        {"UTF-8 byte order mark dropped", "\xef\xbb\xbfKEY", {"KEY"}},
        {"Windows-1252", "Gr\xf6\xdf" "e\n\x80", {"Größe", "€"}},
        {"Windows-1252 ending in a letter that starts a UTF-8 sequence", "Stra\xdf", {"Straß"}},
    };
    for (const Case& c : cases) {
        Folder dir;
        const QString file = dir.write(QStringLiteral("f.txt"), c.bytes);
        // The "stale" seed shows that joined is replaced, not appended to.
        QString joined = QStringLiteral("stale");
        EXPECT_EQ(ReadTextLines(file, joined), c.lines) << c.name;
        // joined is the lines run together with no separator, so line breaks vanish from it.
        EXPECT_EQ(joined, c.lines.join(QString())) << c.name;
    }
}

TEST(FileHelpers, ReadTextLinesSkipCommentsDropsWholeLines)
{
    Folder dir;
    // This file mixes a trailing remark, a line that is only a remark, and a URL whose "://" holds
    // a "//".
    const QString file = dir.write(QStringLiteral("zav_init.txt"),
                                   "[BASE]{/srv/zav} // the base folder\r\n[X]{1}\r\n// a remark\r\nhttp://host\r\n[Y]{2}");
    QString joined;
    // A line containing "//" anywhere is dropped whole: the first line loses its value too, and so
    // does the URL line.
    EXPECT_EQ(ReadTextLinesSkipComments(file, joined), (QStringList{"[X]{1}", "[Y]{2}"}));
    EXPECT_EQ(joined, u"[X]{1}[Y]{2}");

    joined = QStringLiteral("stale");
    // A missing file gives an empty list and also clears joined.
    EXPECT_EQ(ReadTextLinesSkipComments(dir.at(QStringLiteral("missing.txt")), joined), QStringList());
    EXPECT_EQ(joined, QString());
    // A folder path reads as no lines at all, unlike an empty file, which gives one empty line.
    EXPECT_EQ(ReadTextLines(dir.path(), joined), QStringList()) << "a folder is no text file";
}

TEST(FileHelpers, ReadWholeFileReadsTheSameWay)
{
    Folder dir;
    // CRLF becomes LF and Ctrl-Z ends the text, so "c" is lost: "a\r\nb", then Ctrl-Z, gives
    // "a\nb".
    EXPECT_EQ(ReadWholeFile(dir.write(QStringLiteral("f.txt"), "a\r\nb\x1a" "c")), u"a\nb");
    // A missing file reads as an empty string.
    EXPECT_EQ(ReadWholeFile(dir.at(QStringLiteral("missing.txt"))), QString());
}

TEST(FileHelpers, SplitByStringAppendsThePiecesBetweenSeparators)
{
    struct Case {
        const char *text, *separator;
        QStringList expected;  // after "pre"
    } cases[] = {
        {"a_b_c", "_", {"pre", "a", "b", "c"}},
        {"a__b", "_", {"pre", "a", "", "b"}},
        {"abc", "_", {"pre"}},
        {"a--b--c", "--", {"pre", "a", "b", "c"}},
        {"_a", "_", {"pre", "", "a"}},  // a separator at the start: an empty first piece
        {"a_", "_", {"pre", "a", ""}},
        {"a_b", "", {"pre"}},
    };
    for (const Case& c : cases) {
        // The "pre" entry proves pieces are appended to the list rather than replacing it.
        QStringList pieces{QStringLiteral("pre")};
        // Text without the separator, and any text with an empty separator, append nothing, not
        // even the whole text. Adjacent separators give an empty piece, and a separator at either
        // end gives an empty piece on that side.
        SplitByString(QString::fromUtf8(c.text), QString::fromUtf8(c.separator), pieces);
        EXPECT_EQ(pieces, c.expected) << c.text;
    }
}

TEST(FileHelpers, FileExtensionLooksOnlyAtTheLastPartOfThePath)
{
    struct Case {
        const char *path, *expected;
    } cases[] = {
        {"/x/report.pdf", "pdf"},
        {"/x/IMG_1.JPG", "JPG"},
        {"archive.tar.gz", "gz"},
        {"noext", ""},
        {"file.", ""},
        // The dot of a folder was taken for the file's extension ("b/file").
        {"/x/a.b/file", ""},
        {"C:\\a.b\\file", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}

TEST(FileHelpers, ListFilesMatchesMasksIgnoringCaseAndSkipsFolders)
{
    Folder dir;
    dir.write(QStringLiteral("b.JPG"), "x");
    dir.write(QStringLiteral("a.jpg"), "x");
    dir.write(QStringLiteral(".hidden.jpg"), "x");
    dir.write(QStringLiteral("c.png"), "x");
    dir.write(QStringLiteral("noext"), "x");
    dir.mkdir(QStringLiteral("sub.jpg"));
    ScriptedDialogs dialogs;

    const QString d = dir.path();
    // The mask ignores case, results are full paths sorted by name, and dot-files are included.
    // The folder "sub.jpg" is left out although its name matches.
    EXPECT_EQ(ListFiles(d, QStringLiteral("*.JPG"), dialogs),
              (QStringList{d + "/.hidden.jpg", d + "/a.jpg", d + "/b.JPG"}));
    // "*.*" also matches "noext", which has no dot.
    EXPECT_EQ(ListFiles(d, QStringLiteral("*.*"), dialogs),
              (QStringList{d + "/.hidden.jpg", d + "/a.jpg", d + "/b.JPG", d + "/c.png", d + "/noext"}));
    // A mask that matches nothing gives an empty list and, as the next check shows, no message.
    EXPECT_EQ(ListFiles(d, QStringLiteral("calculation*.pdf"), dialogs), QStringList());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Only a missing folder is reported: the message has an empty caption and an Ok button.
    dialogs.expectMessage(QStringLiteral("Das Verzeichnis existiert nicht."), QString(), ui::Buttons::Ok);
    EXPECT_EQ(ListFiles(dir.at(QStringLiteral("missing")), QStringLiteral("*.jpg"), dialogs), QStringList());
    dialogs.verify();
}

TEST(FileHelpers, FindSubfolderSearchesDepthFirstInNameOrder)
{
    Folder dir;
    const QString start = dir.mkdir(QStringLiteral("export"));
    dir.mkdir(QStringLiteral("export/STATIC"));
    dir.mkdir(QStringLiteral("export/b/Static"));
    dir.mkdir(QStringLiteral("export/a/x/Static"));
    dir.write(QStringLiteral("export/PDF"), "a file, no folder");
    dir.mkdir(QStringLiteral("export/c/PDF"));

    // Entries are visited in case-insensitive name order, and each folder is searched through
    // before its later siblings. So a/x/Static is reached before b/Static and before the top-level
    // STATIC.
    EXPECT_EQ(FindSubfolder(start, QStringLiteral("Static")), start + QStringLiteral("/a/x/Static"));
    // The name itself must match in letter case: "STATIC" skips a/x/Static and finds the top-level
    // folder.
    EXPECT_EQ(FindSubfolder(start, QStringLiteral("STATIC")), start + QStringLiteral("/STATIC"));
    // The file named PDF is passed over; only a folder counts.
    EXPECT_EQ(FindSubfolder(start, QStringLiteral("PDF")), start + QStringLiteral("/c/PDF"));
    EXPECT_EQ(FindSubfolder(start, QStringLiteral("none")), QString());
    // A missing start gave "Das Startverzeichnis existiert nicht." as if it were a path.
    EXPECT_EQ(FindSubfolder(dir.at(QStringLiteral("missing")), QStringLiteral("Static")), QString());
}

TEST(FileHelpers, CopyFolderReplacesFilesAndKeepsOthers)
{
    Folder dir;
    dir.write(QStringLiteral("src/report.txt"), "new");
    dir.write(QStringLiteral("src/PDF/calculation.pdf"), "pdf");
    dir.write(QStringLiteral("src/.hidden"), "h");
    dir.write(QStringLiteral("dst/report.txt"), "old");
    dir.write(QStringLiteral("dst/keep.txt"), "keep");
    ScriptedDialogs dialogs;

    // Same-named target files are overwritten, extra target files remain, subfolders and dot-files
    // are copied, and the source is left as it was.
    EXPECT_TRUE(CopyFolder(dir.at(QStringLiteral("src")), dir.at(QStringLiteral("dst")), dialogs));
    EXPECT_EQ(dir.read(QStringLiteral("dst/report.txt")), "new");
    EXPECT_EQ(dir.read(QStringLiteral("dst/keep.txt")), "keep");
    EXPECT_EQ(dir.read(QStringLiteral("dst/PDF/calculation.pdf")), "pdf");
    EXPECT_EQ(dir.read(QStringLiteral("dst/.hidden")), "h");
    EXPECT_EQ(dir.read(QStringLiteral("src/report.txt")), "new");
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// A link to a folder is copied as a link: a link to the folder's own parent
// once recursed until the path grew too long.
TEST(FileHelpers, CopyFolderCopiesFolderLinksWithoutFollowingThem)
{
    Folder dir;
    dir.write(QStringLiteral("src/report.txt"), "r");
    dir.write(QStringLiteral("src/sub/photo.jpg"), "p");
    dir.write(QStringLiteral("elsewhere/file.txt"), "e");
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), dir.at(QStringLiteral("src/sub/up"))));
    // An absolute link to a folder outside the source is copied as a link that still points there.
    ASSERT_TRUE(QFile::link(dir.at(QStringLiteral("elsewhere")), dir.at(QStringLiteral("src/other"))));
    ASSERT_TRUE(QFile::link(dir.at(QStringLiteral("src/report.txt")), dir.at(QStringLiteral("src/alias.txt"))));
    ScriptedDialogs dialogs;

    EXPECT_TRUE(CopyFolder(dir.at(QStringLiteral("src")), dir.at(QStringLiteral("dst")), dialogs));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    const QFileInfo up(dir.at(QStringLiteral("dst/sub/up")));
    EXPECT_TRUE(up.isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(dir.at(QStringLiteral("dst/sub/up"))), dir.at(QStringLiteral("dst")));
    EXPECT_TRUE(QFileInfo(dir.at(QStringLiteral("dst/other"))).isSymLink());
    EXPECT_EQ(dir.read(QStringLiteral("dst/other/file.txt")), "e");
    // A link to a file stays a link too: its content is never read through it.
    EXPECT_TRUE(QFileInfo(dir.at(QStringLiteral("dst/alias.txt"))).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(dir.at(QStringLiteral("dst/alias.txt"))), dir.at(QStringLiteral("src/report.txt")));
    EXPECT_EQ(dir.read(QStringLiteral("dst/sub/photo.jpg")), "p");
}

// Its failures went to the standard error stream only, unseen by the user.
TEST(FileHelpers, CopyFolderShowsItsFailure)
{
    Folder dir;
    dir.write(QStringLiteral("src/a.txt"), "a");
    dir.write(QStringLiteral("src/b.txt"), "b");
    // A folder already sits where b.txt must go, so copying that file fails after a.txt has been
    // copied.
    dir.mkdir(QStringLiteral("blocked/b.txt"));  // a folder where the file must go
    dir.write(QStringLiteral("afile"), "x");
    const QString src = dir.at(QStringLiteral("src"));

    struct Case {
        // Each case gives the arguments and the one error text it must show: an empty target, a
        // target that is a file, a missing source, a blocked file named by its source path, and a
        // target inside the source.
        QString source, target, message;
    } cases[] = {
        {src, QString(), "Fehler beim Erstellen des Zielverzeichnisses."},
        {src, dir.at("afile"), "Fehler beim Erstellen des Zielverzeichnisses."},
        {dir.at("missing"), dir.at("new"), "Fehler beim Öffnen des Quellverzeichnisses."},
        {src, dir.at("blocked"), "Fehler beim Kopieren der Datei: " + src + "/b.txt"},
        {src, src + "/inner",
         "Das Zielverzeichnis '" + src + "/inner' liegt im Quellverzeichnis '" + src + "'."},
    };
    for (const Case& c : cases) {
        // A fresh ScriptedDialogs per case keeps one case's messages from counting for another.
        ScriptedDialogs dialogs;
        dialogs.expectMessage(c.message, QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
        EXPECT_FALSE(CopyFolder(c.source, c.target, dialogs)) << c.message.toStdString();
        dialogs.verify();
    }
    EXPECT_EQ(dir.read(QStringLiteral("blocked/a.txt")), "a") << "what was copied before the failure stays";
    // The missing source leaves its target uncreated, and the nested target is not created inside
    // the source.
    EXPECT_FALSE(QFileInfo::exists(dir.at(QStringLiteral("new"))));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/inner")));
}

TEST(FileHelpers, ShellMoveFilesReturnsZeroOrShowsTheFailure)
{
    Folder dir;
    const QString file = dir.write(QStringLiteral("export/calc.szf"), "szf");
    ScriptedDialogs dialogs;

    // The missing folders GA/x/GA000123 are created for the destination, and success returns 0
    // without a message.
    EXPECT_EQ(ShellMoveFiles(file, dir.at(QStringLiteral("GA/x/GA000123/calc.szf")), dialogs), 0);
    EXPECT_EQ(dir.read(QStringLiteral("GA/x/GA000123/calc.szf")), "szf");
    EXPECT_TRUE(dialogs.shown().isEmpty());

    dialogs.expectMessage("Die Datei oder das Verzeichnis '" + file + "' wurde nicht gefunden.",
                          QStringLiteral("Fehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Error);
    // The file was moved by the previous call, so the source is gone: the call fails, names the
    // missing path and returns non-zero.
    EXPECT_NE(ShellMoveFiles(file, dir.at(QStringLiteral("GA")), dialogs), 0);
    dialogs.verify();
}

TEST(FileHelpers, SmallFileTests)
{
    Folder dir;
    const QString file = dir.write(QStringLiteral("f.bin"), "abc");
    const QString folder = dir.mkdir(QStringLiteral("sub"));
    const QString missing = dir.at(QStringLiteral("missing"));

    EXPECT_TRUE(FileExistsByOpen(file));
    // A folder does not count as an existing file here, though it exists on disk.
    EXPECT_FALSE(FileExistsByOpen(folder));
    EXPECT_FALSE(FileExistsByOpen(missing));
    EXPECT_FALSE(FileExistsByOpen(QString()));

    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_FALSE(IsDirectory(file));
    EXPECT_FALSE(IsDirectory(missing));
    EXPECT_FALSE(IsDirectory(QString()));

    EXPECT_EQ(FileSizeOf(file), 3);
    EXPECT_EQ(FileSizeOf(missing), -1);
    // Both a missing path and a folder report a size of -1.
    EXPECT_EQ(FileSizeOf(folder), -1);
}

// The size was a signed 32-bit number, so a picture database past 2 GiB read negative.
TEST(FileHelpers, FileSizeOfCountsBeyondTwoGibibytes)
{
    Folder dir;
    const QString file = dir.at(QStringLiteral("gaPic3.mdb"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three billion bytes is above 2,147,483,647, the largest signed 32-bit value, so the size
    // must come back as a 64-bit number.
    ASSERT_TRUE(f.resize(3'000'000'000LL));  // sparse: no disk space used
    f.close();
    EXPECT_EQ(FileSizeOf(file), 3'000'000'000LL);
}
