/*
 * Checks report numbering, with the LAST_GA_NR row of the System table as the counter. It covers
 * the dialog flows of CallDat, CallDAT1 and AutoCreateGAPathes. These propose a number, take a
 * typed number or name, refuse unusable or taken ones, create the folder tree below AppDir/GA,
 * record it as "Aktueller Gutachtenpfad" and may copy photos. Tests script their dialogs in the
 * order they must appear, with the answers to give, and verify() checks that the script was used
 * up. The fixture fixes the clock at 31 January 2024, so folder names begin "20240131-", and sets
 * the counter to 41, so the proposal is GA000042.
 */
#include "casefile/reportnumbers.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"
#include "support/twoprograms.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

using namespace zav::casefile;
using zav::db::DbError;
using zav::test::ScriptedDialogs;
using zav::ui::Answer;
using zav::ui::Buttons;

namespace {

// The expected texts and captions are compared exactly, so any change of wording in the program
// fails these tests.
const QString kAsk = QStringLiteral("Wollen Sie neue Verzeichnisse für das Gutachten anlegen ??");
const QString kAskCaption = QStringLiteral("Neues Gutachten mit DAT erstellen");
const QString kInputCaption = QStringLiteral("Neues Verzeichnis für das Gutachten anlegen ");
const QString kInputPrompt = QStringLiteral("Bitte geben Sie den Verzeichnisnamen ein :");
const QString kCreateCaption = QStringLiteral("Gutachten anlegen ?");
const QString kReferenceCaption = QStringLiteral("Aktenzeichen/Gutachten-Nr. für DAT-Kalkulation");
const QString kPhotoQuestion = QStringLiteral("Wollen Sie die Fahrzeugbilder in das Verzeichnis übertragen ??");
const QString kPhotoCaption = QStringLiteral("Fahrzeugbilder in das Verzeichnis übertragen ???");
const QString kPhotoTitle = QStringLiteral("Bitte markieren Sie alle Fahrzeugbilder, die übertragen werden sollen");
const QString kExhausted = QStringLiteral(
    "Es kann keine weitere Gutachten-Nummer vergeben werden: der Zähler LAST_GA_NR hat den Höchstwert 999999 erreicht.");

// six is the last six characters of the folder name, for example "000042", or "-Meier" for the
// typed name Meier, since that folder is "20240131-Meier".
QString createQuestion(const QString& six)
{
    return QStringLiteral("Wollen das neue Gutachten GA") + six
           + QStringLiteral(" und die zugehörigen Verzeichnisse anlegen?");
}

QString referenceMessage(const QString& six)
{
    return QStringLiteral("Bitte benutzen Sie bei der DAT-Kalkulation folgendes Aktenzeichen : GA") + six;
}

// A desktop that records the programs it was asked to start.
class RecordingDesktop final : public zav::shell::Desktop {
public:
    bool openUrl(const QUrl&) override { return false; }
    // Starts nothing. Each start is recorded as the program, "|" and the arguments joined by
    // spaces, so a start without arguments reads "program|".
    bool startDetached(const QString& program, const QStringList& arguments, const QString&) override
    {
        started << program + u'|' + arguments.join(u' ');
        return true;
    }
    QStringList started;
};

// A session on a fresh base folder, with the executable's folder in a
// temporary folder and the clock at 31 January 2024.
class ReportNumbers : public zav::test::SessionFixture {
protected:
    // The body runs after appDir is constructed, so the GA tree goes into a temporary folder
    // removed with the fixture. Clearing progress drops what connecting recorded, so a test sees
    // only its own positions.
    ReportNumbers()
    {
        session.AppDir = appDir.path();
        session.clock = [] { return QDateTime(QDate(2024, 1, 31), QTime(10, 15)); };
        session.ConnectDatabase();
        progress = {};
        setCounter(41);
    }

    zav::db::Database& db() { return session.database(); }

    // -1 marks a missing counter row, which WithoutTheCounterRowNothingIsDrawnOrWritten relies on.
    int counter()
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    void setCounter(int value)
    {
        db().exec(QStringLiteral("UPDATE System SET WertInteger = ? WHERE Feld = 'LAST_GA_NR'"), {value});
    }
    void setDatPath(const QString& path)
    {
        db().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'DAT-Pfad'"), {path});
    }

    QString gaRoot() const { return QDir(appDir.path()).filePath(QStringLiteral("GA")); }

    // The folders and files below the report folder root, relative and sorted.
    QStringList reportTree() const
    {
        // A missing GA folder yields an empty list, which the refusal tests expect.
        QStringList entries;
        QDirIterator it(gaRoot(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << QDir(gaRoot()).relativeFilePath(it.next());
        entries.sort();
        return entries;
    }

    // `WertText` of the System rows "Aktueller Gutachtenpfad".
    QStringList currentFolderRows()
    {
        // Every matching row is listed, so writing the same path twice as a new row would show as
        // a duplicate.
        QSqlQuery q = db().exec(QStringLiteral("SELECT WertText FROM System WHERE Feld = 'Aktueller Gutachtenpfad'"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }

    // The dialogs of a confirmed folder creation, photos declined.
    void expectFolderCreated(const QString& six)
    {
        // Confirms the creation with Yes, takes note of the reference to use, and declines the
        // photo copy; the three must come in this order.
        dialogs.expectMessage(createQuestion(six), kCreateCaption, Buttons::YesNo, Answer::Yes)
            .expectMessage(referenceMessage(six), kReferenceCaption)
            .expectMessage(kPhotoQuestion, kPhotoCaption, Buttons::YesNo, Answer::No);
    }

    // Listed in the order reportTree() sorts them: "Bilder" before the "GA…" sub-folder, and that
    // before "WBW".
    static QStringList folderTree(const QString& folder, const QString& numberFolder)
    {
        return {folder, folder + QStringLiteral("/Bilder"), folder + u'/' + numberFolder,
                folder + QStringLiteral("/WBW")};
    }

    QTemporaryDir appDir;
};

// "GA anlegen" from counter 41 with the user's answers.
struct CallDatCase {
    const char* name;
    std::optional<const char*> typed;  // nullopt: the proposal is kept
    bool confirmed;                    // the answer to "Wollen das neue Gutachten ..."
    const char* six;                   // the last six characters of the folder name
    const char* folder;                // the report folder made, "" for none
    // Traced from counter 41: keeping GA000042, typing the lower GA000010 or typing a name all
    // leave 42, and a typed GA000050 raises it to 50. A declined creation keeps 41 and makes no
    // folder.
    int counterAfter;
};

class CallDatCases : public ReportNumbers, public ::testing::WithParamInterface<CallDatCase> {};

TEST_P(CallDatCases, MakesTheFolderAndRaisesTheCounter)
{
    const CallDatCase& c = GetParam();
    const QString six = QString::fromUtf8(c.six);
    // The first two dialogs are the same for every case; a nullopt input keeps the proposed text.
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt,
                     c.typed ? std::optional<QString>(QString::fromUtf8(*c.typed)) : std::nullopt);
    if (c.confirmed)
        expectFolderCreated(six);
    else
        dialogs.expectMessage(createQuestion(six), kCreateCaption, Buttons::YesNo, Answer::No);

    CallDat(session);
    dialogs.verify();

    // shown() index 1 is the input dialog, and its default text is the proposal drawn from counter
    // 41.
    EXPECT_EQ(dialogs.shown().at(1).defaultText, "GA000042");
    EXPECT_EQ(counter(), c.counterAfter);
    const QString folder = QString::fromUtf8(c.folder);
    // When declined, neither a folder nor a path row may exist.
    if (folder.isEmpty()) {
        EXPECT_EQ(reportTree(), QStringList());
        EXPECT_EQ(currentFolderRows(), QStringList());
    } else {
        EXPECT_EQ(reportTree(), folderTree(folder, QStringLiteral("GA") + six));
        // The recorded path is the number sub-folder, not the dated folder.
        EXPECT_EQ(currentFolderRows(), QStringList{gaRoot() + u'/' + folder + QStringLiteral("/GA") + six});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CallDatCases,
    ::testing::Values(CallDatCase{"ProposalKept", std::nullopt, true, "000042", "20240131-GA000042", 42},
                      CallDatCase{"Declined", std::nullopt, false, "000042", "", 41},
                      CallDatCase{"HigherNumberTyped", "GA000050", true, "000050", "20240131-GA000050", 50},
                      CallDatCase{"LowerNumberTyped", "GA000010", true, "000010", "20240131-GA000010", 42},
                      CallDatCase{"NameTyped", "Meier", true, "-Meier", "20240131-Meier", 42}),
    [](const auto& info) { return std::string(info.param.name); });

// Scripts two runs: the first declines creation and the second keeps the proposal. GA000042 is
// proposed again, so declining did not use it up.
TEST_F(ReportNumbers, ADeclinedNumberIsProposedAgain)
{
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt)
        .expectMessage(createQuestion("000042"), kCreateCaption, Buttons::YesNo, Answer::No)
        .expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt);
    expectFolderCreated("000042");
    CallDat(session);
    CallDat(session);
    dialogs.verify();
    // Index 4 is the second run's input dialog.
    EXPECT_EQ(dialogs.shown().at(4).defaultText, "GA000042");
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(GetLastGANr(session), 42);
}

TEST_F(ReportNumbers, ATypedPathIsRefused)
{
    // Each typed text is prefixed with the date, and any "/" or "\" refuses the name, which also
    // catches "../../Fremd". Nothing is created, not even the GA root, and the counter stays 41.
    for (const QString& typed : {QStringLiteral("../../Fremd"), QStringLiteral("a/b"), QStringLiteral("a\\b")}) {
        const QString name = QStringLiteral("20240131-") + typed;
        dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
            .expectInput(kInputCaption, kInputPrompt, typed)
            .expectMessage(QStringLiteral("Der Verzeichnisname \"%1\" ist ungültig: er darf weder leer sein noch "
                                          "\"/\" oder \"\\\" enthalten.")
                               .arg(name),
                           kCreateCaption);
        CallDat(session);
        dialogs.verify();
    }
    EXPECT_EQ(counter(), 41);
    EXPECT_FALSE(QFileInfo::exists(gaRoot()));
    EXPECT_EQ(QDir(appDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(ReportNumbers, ANumberThatBelongsToAReportIsRefused)
{
    // A stored report holding GA000050 makes the typed number taken; the refusal carries the input
    // dialog's caption.
    db().exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr) VALUES ('GA000050', 1)"));
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, QStringLiteral("GA000050"))
        .expectMessage(QStringLiteral("Die Gutachten-Nr. GA000050 ist bereits vergeben."), kInputCaption);
    CallDat(session);
    dialogs.verify();
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(reportTree(), QStringList());
}

// A folder made earlier for a number whose report is not imported yet holds
// the number too, also one of the same name: it may be another instance's.
TEST_F(ReportNumbers, ANumberThatHasAFolderIsRefused)
{
    // A number sub-folder below a folder of another date counts too. The existing folder is left
    // as it was and no path row is written. Each round removes its folder so the next starts
    // clean.
    for (const QString& existing : {QStringLiteral("20240130-GA000010"), QStringLiteral("20240131-GA000010")}) {
        ASSERT_TRUE(QDir().mkpath(gaRoot() + u'/' + existing + QStringLiteral("/GA000010")));
        dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
            .expectInput(kInputCaption, kInputPrompt, QStringLiteral("GA000010"))
            .expectMessage(QStringLiteral("Die Gutachten-Nr. GA000010 ist bereits vergeben."), kInputCaption);
        CallDat(session);
        dialogs.verify();
        EXPECT_EQ(counter(), 41);
        EXPECT_EQ(reportTree(), (QStringList{existing, existing + QStringLiteral("/GA000010")}));
        EXPECT_EQ(currentFolderRows(), QStringList());
        ASSERT_TRUE(QDir(gaRoot() + u'/' + existing).removeRecursively());
    }
}

TEST_F(ReportNumbers, AFolderThatCannotBeMadeIsReportedAndGivesTheNumberBack)
{
    // A plain file named GA makes every folder below it impossible. The counter stays 41 and no
    // path row is written.
    QFile blocker(gaRoot());  // a file where the folder GA should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = gaRoot() + QStringLiteral("/20240131-GA000042");
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt)
        .expectMessage(createQuestion("000042"), kCreateCaption, Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Das Verzeichnis \"%1\" konnte nicht angelegt werden.").arg(folder),
                       kCreateCaption);
    CallDat(session);
    dialogs.verify();
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(currentFolderRows(), QStringList());
}

// A sub-folder that cannot be made (a file stands in its place) is no report
// folder: the number goes back, nothing is recorded, the folders made are removed.
TEST_F(ReportNumbers, ASubFolderThatCannotBeMadeGivesTheNumberBack)
{
    // The dated folder exists beforehand, and a file named WBW blocks that sub-folder. Afterwards
    // only the dated folder and the blocking file remain, with no Bilder or GA000042 sub-folder.
    const QString folder = gaRoot() + QStringLiteral("/20240131-GA000042");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile blocker(folder + QStringLiteral("/WBW"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt)
        .expectMessage(createQuestion("000042"), kCreateCaption, Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Das Verzeichnis \"%1/WBW\" konnte nicht angelegt werden.").arg(folder),
                       kCreateCaption);
    CallDat(session);
    dialogs.verify();
    EXPECT_EQ(counter(), 41);
    EXPECT_EQ(currentFolderRows(), QStringList());
    EXPECT_EQ(reportTree(), (QStringList{"20240131-GA000042", "20240131-GA000042/WBW"}));
}

// A typed number far above the counter: one typo would end the numbering.
struct FarNumberCase {
    const char* name;
    const char* typed;
    const char* question;  // "" when none is asked
    Answer answer;
    int counterAfter;
};

class FarNumberCases : public ReportNumbers, public ::testing::WithParamInterface<FarNumberCase> {};

TEST_P(FarNumberCases, IsTakenOnlyWhenConfirmed)
{
    const FarNumberCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, typed);
    if (*c.question)
        dialogs.expectMessage(QString::fromUtf8(c.question), kInputCaption, Buttons::YesNo, c.answer);
    // The folder is made when no question comes or when it is answered Yes.
    const bool made = !*c.question || c.answer == Answer::Yes;
    if (made)
        expectFolderCreated(typed.right(6));
    CallDat(session);
    dialogs.verify();
    EXPECT_EQ(counter(), c.counterAfter);
    EXPECT_EQ(reportTree(), made ? folderTree(QStringLiteral("20240131-") + typed, typed) : QStringList());
}

// Traced from counter 41: GA999999 lies 999958 above and is asked about, GA000141 lies 100 above
// and is taken without a question, and GA000142 at 101 above is asked.
INSTANTIATE_TEST_SUITE_P(
    Counter41, FarNumberCases,
    ::testing::Values(
        FarNumberCase{"TypoDeclined", "GA999999", "Die Nummer GA999999 liegt 999958 über dem Zähler. Trotzdem verwenden ?",
                      Answer::No, 41},
        FarNumberCase{"TypoConfirmed", "GA999999",
                      "Die Nummer GA999999 liegt 999958 über dem Zähler. Trotzdem verwenden ?", Answer::Yes, 999999},
        FarNumberCase{"HundredAboveNotAsked", "GA000141", "", Answer::Yes, 141},
        FarNumberCase{"HundredAndOneAboveAsked", "GA000142",
                      "Die Nummer GA000142 liegt 101 über dem Zähler. Trotzdem verwenden ?", Answer::No, 41}),
    [](const auto& info) { return std::string(info.param.name); });

// Two instances on one database type the same free number: while the first
// waits for its confirmation the second takes the number; the first is then
// refused instead of using the second one's folder.
TEST_F(ReportNumbers, TwoInstancesTypingTheSameFreeNumberGetItOnce)
{
    ScriptedDialogs otherDialogs;
    zav::test::RecordingProgress otherProgress;
    zav::core::Session other(otherDialogs, otherProgress);
    // A second session on the same base, database folder and clock, with its own dialogs and
    // progress.
    other.BaseDir = session.BaseDir;
    other.AppDir = session.AppDir;
    other.SetDatabaseFolder(base.dbDir());
    other.clock = session.clock;
    other.ConnectDatabase();

    ScriptedDialogs firstScript;
    // The other instance acts once, just before the first one's question is answered.
    std::function<void()> interrupt = [&] {
        otherDialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
            .expectInput(kInputCaption, kInputPrompt, QStringLiteral("GA000050"))
            .expectMessage(createQuestion("000050"), kCreateCaption, Buttons::YesNo, Answer::Yes)
            .expectMessage(referenceMessage("000050"), kReferenceCaption)
            .expectMessage(kPhotoQuestion, kPhotoCaption, Buttons::YesNo, Answer::No);
        CallDat(other);
        otherDialogs.verify();
    };
    // Calls the hook with each dialog's text before firstScript answers. The hook runs interrupt
    // only on the creation question for 000050, and std::exchange clears it before the call, so
    // the other instance acts exactly once even if the hook fires again.
    zav::test::ForwardingDialogs firstDialogs(firstScript, [&](const QString& text) {
        if (interrupt && text.startsWith(createQuestion("000050")))
            std::exchange(interrupt, nullptr)();
    });
    zav::test::RecordingProgress firstProgress;
    zav::core::Session first(firstDialogs, firstProgress);
    first.BaseDir = session.BaseDir;
    first.AppDir = session.AppDir;
    first.SetDatabaseFolder(base.dbDir());
    first.clock = session.clock;
    first.ConnectDatabase();

    // The first instance finds the number free at input time and asks. By the time its Yes comes,
    // the other holds GA000050, so the run ends with the taken-number message.
    firstScript.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, QStringLiteral("GA000050"))
        .expectMessage(createQuestion("000050"), kCreateCaption, Buttons::YesNo, Answer::Yes)
        .expectMessage(QStringLiteral("Die Gutachten-Nr. GA000050 ist bereits vergeben."), kInputCaption);
    CallDat(first);
    firstScript.verify();

    // Only the other instance's folder, its path row and its counter of 50 exist.
    EXPECT_EQ(reportTree(), folderTree(QStringLiteral("20240131-GA000050"), QStringLiteral("GA000050")));
    EXPECT_EQ(currentFolderRows(), QStringList{gaRoot() + QStringLiteral("/20240131-GA000050/GA000050")});
    EXPECT_EQ(counter(), 50);
}

TEST_F(ReportNumbers, PhotosAreCopiedWithoutReplacingOnes)
{
    // Two source photos hold "new", and the target Bilder folder already holds a b.jpg with "old".
    // The dated folder lacks the GA000042 sub-folder, and the proposal is taken without refusal.
    QTemporaryDir source;
    const QString a = source.filePath(QStringLiteral("a.jpg"));
    const QString b = source.filePath(QStringLiteral("b.jpg"));
    for (const QString& path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new");
    }
    const QString photos = gaRoot() + QStringLiteral("/20240131-GA000042/Bilder");
    ASSERT_TRUE(QDir().mkpath(photos));
    {
        QFile old(photos + QStringLiteral("/b.jpg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    // expectFiles answers the picker with a and b. The existing b.jpg gets a message and is not
    // overwritten.
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt)
        .expectMessage(createQuestion("000042"), kCreateCaption, Buttons::YesNo, Answer::Yes)
        .expectMessage(referenceMessage("000042"), kReferenceCaption)
        .expectMessage(kPhotoQuestion, kPhotoCaption, Buttons::YesNo, Answer::Yes)
        .expectFiles(kPhotoTitle, {a, b})
        .expectMessage(photos + QStringLiteral("/b.jpg existiert bereits !"),
                       QStringLiteral("Datei existiert bereits !"));
    CallDat(session);
    dialogs.verify();

    auto content = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(content(photos + QStringLiteral("/a.jpg")), "new");
    EXPECT_EQ(content(photos + QStringLiteral("/b.jpg")), "old");
    EXPECT_EQ(progress.positions, (QVector<int>{0, 0, 50, 0}));
    EXPECT_EQ(progress.visibility, (QVector<bool>{true, false}));
    EXPECT_EQ(counter(), 42);
}

TEST_F(ReportNumbers, AutoCreateGAPathesPutsGAInFrontAndLeavesTheCounter)
{
    // Both spellings give GA000123; the second round finds the folder from the first.
    for (const QString& number : {QStringLiteral("000123"), QStringLiteral("GA000123")}) {
        expectFolderCreated("000123");
        AutoCreateGAPathes(session, number);
        dialogs.verify();
        EXPECT_EQ(reportTree(), folderTree(QStringLiteral("20240131-GA000123"), QStringLiteral("GA000123")));
    }
    // AutoCreateGAPathes asks for no number and leaves the counter alone.
    EXPECT_EQ(counter(), 41);
    // The second run used the existing folder and wrote the same row again.
    EXPECT_EQ(currentFolderRows(), QStringList{gaRoot() + QStringLiteral("/20240131-GA000123/GA000123")});
}

// Counter value before a draw, and the number drawn.
struct DrawCase {
    int stored;
    int drawn;
};

class DrawCases : public ReportNumbers, public ::testing::WithParamInterface<DrawCase> {};

// Traced: a counter of 1234567 counts by its last six digits, 234567, so 234568 is drawn and
// stored; -3 gives 1.
TEST_P(DrawCases, DrawRaisesTheCounterByOne)
{
    setCounter(GetParam().stored);
    EXPECT_EQ(DrawReportNumber(session), GetParam().drawn);
    EXPECT_EQ(counter(), GetParam().drawn);
}

// A counter of seven digits counts by its last six, like the numbers it gave.
INSTANTIATE_TEST_SUITE_P(Counter, DrawCases,
                         ::testing::Values(DrawCase{0, 1}, DrawCase{41, 42}, DrawCase{999998, 999999},
                                           DrawCase{-3, 1}, DrawCase{1234567, 234568}));

TEST_F(ReportNumbers, TheCounterStopsAt999999)
{
    // 999999 is the last number, so the draw throws and leaves the row unchanged.
    setCounter(999999);
    try {
        DrawReportNumber(session);
        FAIL() << "a number past 999999 was drawn";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kExhausted);
    }
    EXPECT_EQ(counter(), 999999);

    setCounter(41);
    try {
        // SetLastGANr refuses 1000000 with the same message, even from counter 41.
        SetLastGANr(session, 1000000);
        FAIL() << "the counter passed 999999";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kExhausted);
    }
    EXPECT_EQ(counter(), 41);

    // "GA anlegen" ends before it proposes a number.
    setCounter(999999);
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes);
    // CallDat throws after its first question, before any input is asked.
    EXPECT_THROW(CallDat(session), DbError);
    dialogs.verify();
    EXPECT_EQ(counter(), 999999);
}

// "DAT" says why no number was drawn and starts the calculation program all the same.
TEST_F(ReportNumbers, CallDAT1StartsTheProgramAlsoWhenNoNumberCanBeDrawn)
{
    QTemporaryDir programs;
    const QString program = programs.filePath(QStringLiteral("autostrt"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // The program file exists and may be run, while the counter is exhausted.
    setDatPath(program);
    setCounter(999999);
    // The exhaustion shows as an error dialog instead of a thrown DbError, and the program is
    // still started without arguments.
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes).expectError(kExhausted);
    RecordingDesktop desktop;
    CallDAT1(session, desktop);
    dialogs.verify();
    EXPECT_EQ(desktop.started, QStringList{program + u'|'});
    EXPECT_EQ(counter(), 999999);
}

// Stored counter, the number SetLastGANr is given, the counter afterwards.
struct SetCase {
    int stored;
    int n;
    int after;
};

class SetCases : public ReportNumbers, public ::testing::WithParamInterface<SetCase> {};

// Traced: 1234567 counts as 234567, so 234567 does not raise it and it stays 1234567, while 300000
// is higher and replaces it. 5 is below 7, so 7 stays.
TEST_P(SetCases, SetLastGANrNeverLowersTheCounter)
{
    setCounter(GetParam().stored);
    SetLastGANr(session, GetParam().n);
    EXPECT_EQ(counter(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Counter, SetCases,
                         ::testing::Values(SetCase{7, 5, 7}, SetCase{41, 42, 42}, SetCase{42, 42, 42},
                                           SetCase{0, 999999, 999999}, SetCase{1234567, 234567, 1234567},
                                           SetCase{1234567, 300000, 300000}));

TEST_F(ReportNumbers, WithoutTheCounterRowNothingIsDrawnOrWritten)
{
    // Without the row, GetLastGANr gives 0, the system table is not left filtered, SetLastGANr
    // makes no row, and DrawReportNumber throws.
    db().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'LAST_GA_NR'"));
    zav::db::Table& uni = session.system();
    EXPECT_EQ(GetLastGANr(session), 0);
    EXPECT_FALSE(uni.isFiltered());
    SetLastGANr(session, 5);
    EXPECT_EQ(counter(), -1);  // still no row
    try {
        DrawReportNumber(session);
        FAIL() << "a number was drawn without a counter";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "Der Zähler für die Gutachten-Nummern (System-Eintrag LAST_GA_NR) fehlt.");
    }
}

TEST_F(ReportNumbers, ReportNumbersHaveSixDigits)
{
    // Each number is the prefix plus six digits with leading zeros; 1234567 keeps only its last
    // six.
    EXPECT_EQ(ReportNumber(kReportPrefix, 42), "GA000042");
    EXPECT_EQ(ReportNumber(kCasePrefix, 999999), "VG999999");
    EXPECT_EQ(ReportNumber(kOfferPrefix, 1234567), "AG234567");
}

// The program of "DAT-Pfad" and what the user is told.
struct DatCase {
    const char* name;
    const char* program;  // relative to a temporary folder; "" leaves the row out
    bool executable;      // the file exists and may be run
    const char* message;  // "%1" is the full path; "" for none
    const char* caption;
};

class CallDAT1Cases : public ReportNumbers, public ::testing::WithParamInterface<DatCase> {};

TEST_P(CallDAT1Cases, StartsTheCalculationProgramAlsoWhenTheFolderIsDeclined)
{
    // The first question is answered No, so no folder is made, yet the program is started whenever
    // it can be run.
    const DatCase& c = GetParam();
    QTemporaryDir programs;
    const QString program = programs.filePath(QString::fromUtf8(c.program));
    // An empty program removes the path row altogether.
    if (QString::fromUtf8(c.program).isEmpty()) {
        db().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'DAT-Pfad'"));
    } else {
        setDatPath(program);
        if (c.executable) {
            QFile f(program);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The file is made executable by its owner, but never run, since the desktop only
            // records.
            f.write("#!/bin/sh\n");
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        }
    }

    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::No);
    QString message = QString::fromUtf8(c.message);
    // Messages with %1 get the full path. Only the "Fehler" caption comes with the error icon; the
    // missing-row message has no caption and no icon.
    if (message.contains(QStringLiteral("%1")))
        message = message.arg(program);
    if (!message.isEmpty())
        dialogs.expectMessage(message, QString::fromUtf8(c.caption), Buttons::Ok, Answer::Ok,
                              c.caption == std::string("Fehler") ? zav::ui::Icon::Error : zav::ui::Icon::None);
    RecordingDesktop desktop;
    CallDAT1(session, desktop);
    dialogs.verify();

    EXPECT_EQ(desktop.started, c.executable ? QStringList{program + u'|'} : QStringList());
    EXPECT_FALSE(session.system().isFiltered());
    EXPECT_EQ(counter(), 41);
}

INSTANTIATE_TEST_SUITE_P(
    DatPath, CallDAT1Cases,
    ::testing::Values(DatCase{"Started", "autostrt", true, "", ""},
                      DatCase{"FileMissing", "autostrt", false, "Die angegebene Datei '%1' wurde nicht gefunden!",
                              "Fehler"},
                      DatCase{"FolderMissing", "SilverDAT/autostrt", false,
                              "Der Pfad zur Datei '%1' wurde nicht gefunden!", "Fehler"},
                      DatCase{"NoRow", "", false,
                              "Der DAT-Pfad ist ungültig. Bitte wenden Sie sich an den Administrator", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportNumbers, CallDAT1AsksForTheWholeFolderName)
{
    QTemporaryDir programs;
    const QString program = programs.filePath(QStringLiteral("autostrt"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    setDatPath(program);
    dialogs.expectMessage(kAsk, kAskCaption, Buttons::YesNo, Answer::Yes)
        .expectInput(kInputCaption, kInputPrompt, std::nullopt);
    expectFolderCreated("000042");
    RecordingDesktop desktop;
    CallDAT1(session, desktop);
    dialogs.verify();

    // CallDAT1 proposes the whole folder name, where CallDat proposes only "GA000042". The folder,
    // counter and program start follow as before.
    EXPECT_EQ(dialogs.shown().at(1).defaultText, "20240131-GA000042");
    EXPECT_EQ(reportTree(), folderTree(QStringLiteral("20240131-GA000042"), QStringLiteral("GA000042")));
    EXPECT_EQ(counter(), 42);
    EXPECT_EQ(desktop.started, QStringList{program + u'|'});
}

TEST(ReportNumberDraws, TwoProgramsDrawingAtOnceNeverGetTheSameNumber)
{
    // Two processes of the draw helper run at once on a fresh base, each drawing 100 numbers and
    // printing one per line.
    zav::test::TempBase base;
    constexpr int kEach = 100;
    const auto lines = zav::test::RunTwoAtOnce(QStringLiteral(ZAV_DRAWNUMBERS_EXE), {base.mainDb(), QString::number(kEach)},
                                               {base.mainDb(), QString::number(kEach)});
    QList<int> all;
    for (const QList<QByteArray>& each : lines) {
        ASSERT_EQ(each.size(), kEach);
        for (const QByteArray& line : each)
            all << line.toInt();
    }
    // 200 distinct numbers covering 1 to 200 means none was drawn twice or skipped, and the
    // counter must end at 200.
    const QSet<int> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 2 * kEach);
    for (int n = 1; n <= 2 * kEach; ++n)
        EXPECT_TRUE(distinct.contains(n)) << n;

    zav::db::Database db(base.mainDb());
    QSqlQuery q = db.exec(QStringLiteral("SELECT WertInteger FROM System WHERE Feld = 'LAST_GA_NR'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2 * kEach);
}

}  // namespace
