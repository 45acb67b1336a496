// The start of a base of 100,000 reports and 12 picture databases (1,440
// photos, each with its camera original in ga.mdb) beside the start of an
// empty base, in the same run: without records of photo deletes, with 1,000
// records whose photos still have a copy (they wait), and with 20 and with
// 1,000 records whose copies are gone (their originals go), the 20 with
// originals of 64 KB and with 20 distinct photo-like camera JPEGs of 3 to 5 MB
// (bench/photolike.h; with secure delete each one's removal writes it zeroed
// and journaled); each warm and cold (the base's own files written back and
// evicted from the page cache before the start: the rest of the machine keeps
// its cache). The start ends logged in, the window's pages filled; the
// originals go afterwards on the removal's own thread and connection, and
// the session waits for that end: how long after the start it came, how many
// due originals were left (none may be), and the longest the window's
// actions took meanwhile, one every 100 ms, in turn a write in a transaction
// that reads first, a write alone and a read alone (each waits for the
// removal's write under way to end), each beside the longest of the same
// action done as often again once the removal has ended (goal: within 100 ms
// of it); the removal's longest write (max over the runs) and one removal
// alone (one record, the smallest write, on a connected session; median). And how long the end of a session takes that comes right
// after a cold start while the removal runs.
// Timed program (build/bench/zav_bench_startsweep; Release build for figures).
#include "app/startup.h"
#include "core/backgroundwork.h"
#include "core/session.h"
#include "photolike.h"
#include "photos/phototables.h"
#include "platform/db/backgroundwriter.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "reportfixture.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QGuiApplication>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using zav::bench::check;
using zav::bench::exec;
using zav::bench::median;
using zav::bench::msSince;

constexpr int kPictureDatabases = 12;
constexpr int kPhotosPerDatabase = 120;
constexpr int kRecords = 1000;
constexpr int kFewRecords = 20;
constexpr int kSmallOriginal = 64 * 1024;
// Marks the phase whose originals are the photo-like camera JPEGs.
constexpr int kCameraOriginal = -1;
// Runs of each phase (the first argument sets it).
int gRuns = 5;
// How often the window writes while the removal runs.
constexpr int kWindowWriteEveryMs = 100;
// What the start gives the sweep, in ms.
constexpr qint64 kStartBudget = 250;

const QString kUser = QStringLiteral("Anna");
const QString kPassword = QStringLiteral("pw");

// Answers the login; any message stops the benchmark (the start must need none).
class LoginDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer showMessage(const QString& text, const QString&, zav::ui::Buttons, zav::ui::Icon) override
    {
        throw std::runtime_error("message: " + text.toStdString());
    }
    QString showInputBox(const QString&, const QString&, const QString& d) override { return d; }
    std::optional<QString> showInput(const QString&, const QString& prompt, const QString&, bool) override
    {
        return prompt.contains(QStringLiteral("Passwort")) ? kPassword : kUser;
    }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int) override { return {}; }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { throw std::runtime_error("error: " + text.toStdString()); }
};

class NoView final : public zav::app::StartupView {
public:
    void setWaitNoticeVisible(bool) override {}
    void buildPages() override {}
    void applyModuleConfig() override {}
    void hideAdminTab() override {}
    void setChoiceLists(const zav::app::ChoiceLists&) override {}
    void readSystemTypList() override {}
    void centreImportPanels() override {}
    void setWordTemplates(const QStringList&) override {}
    void setBuildStamp(const QString&) override {}
    void showUser(const QString&, int) override {}
    void showPages() override {}
    void setLogo(const QString&) override {}
    void setReportColumns(const QStringList&) override {}
    void setCompanyRows(const QStringList&, const QStringList&) override {}
};

QByteArray bytes(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator random(quint32(seed + 1));
    random.fillRange(reinterpret_cast<quint32*>(b.data()), size / 4);
    return b;
}

QString reportNumber(int i)
{
    return QStringLiteral("GA%1").arg(i, 6, 10, QChar(u'0'));
}

void bindText(sqlite3_stmt* st, int i, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString photoPath(const QString& key, int id)
{
    return QStringLiteral("/home/gutachter/Fotos/%1/IMG_%2.jpg").arg(key).arg(id);
}

// One row through `st`, an INSERT of (BildID, Bildbeschriftung1, BildBLOB, Ganummer).
void insertPhoto(sqlite3* h, sqlite3_stmt* st, int id, const QString& key, const QByteArray& blob)
{
    sqlite3_bind_int(st, 1, id + 1);
    bindText(st, 2, photoPath(key, id));
    sqlite3_bind_blob(st, 3, blob.constData(), int(blob.size()), SQLITE_STATIC);
    bindText(st, 4, key);
    check(sqlite3_step(st), h, SQLITE_DONE);
    sqlite3_reset(st);
}

// The photos and their originals: photo p of picture database n belongs to
// report 1 + (n * 120 + p) * 41 (spread over the reports).
void fillPhotos(const zav::test::TempBase& base)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    exec(h, "UPDATE System SET WertInteger = 11 WHERE Feld = 'DBPIC'");
    const QByteArray copyBytes = bytes(16 * 1024, 1), originalBytes = bytes(64 * 1024, 2);
    for (int n = 0; n < kPictureDatabases; ++n) {
        const QString file = base.file(QStringLiteral("gaPic%1.mdb").arg(n));
        if (n > 0 && !QFile::copy(base.file(QStringLiteral("gaPicDefault.mdb")), file))
            throw std::runtime_error("no picture database");
        exec(h, ("ATTACH '" + file.toStdString() + "' AS pic").c_str());
        exec(h, "BEGIN");
        sqlite3_stmt* copy = nullptr;
        sqlite3_stmt* original = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO pic.tblBilderBLOB2ktmp (BildID, Bildbeschriftung1, BildBLOB, Ganummer) "
                                 "VALUES (?1, ?2, ?3, ?4)",
                                 -1, &copy, nullptr),
              h);
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO main.tblBilderUC (BildID, Bildbeschriftung1, BildBLOB, Ganummer) "
                                 "VALUES (?1, ?2, ?3, ?4)",
                                 -1, &original, nullptr),
              h);
        for (int p = 0; p < kPhotosPerDatabase; ++p) {
            const int id = n * kPhotosPerDatabase + p;
            const QString key = reportNumber(1 + id * 41);
            insertPhoto(h, copy, id, key, copyBytes);
            insertPhoto(h, original, id, key, originalBytes);
        }
        sqlite3_finalize(copy);
        sqlite3_finalize(original);
        exec(h, "COMMIT");
        exec(h, "DETACH pic");
    }
    sqlite3_close(h);
}

bool hasRecords(sqlite3* h)
{
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE name = 'tblBilderLoeschung'", -1, &st, nullptr), h);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

// 20 distinct photo-like JPEGs of a camera's size, made once.
const std::vector<QByteArray>& cameraOriginals()
{
    static const std::vector<QByteArray> photos = [] {
        std::vector<QByteArray> made(kFewRecords);
        std::vector<std::thread> makers;
        const unsigned threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        for (unsigned t = 0; t < threads; ++t)
            makers.emplace_back([&made, t, threads] {
                for (size_t i = t; i < made.size(); i += threads)
                    made[i] = zav::bench::PhotoLikeJpeg(int(i) + 1);
            });
        for (std::thread& maker : makers)
            maker.join();
        return made;
    }();
    return photos;
}

// The records, none before: `waiting` records name photos with their
// copies; otherwise 1,000 photos deleted but for their originals (a program
// killed 1,000 times after the copies), whose originals are put back first.
// A base without the record table (an older program) gets the originals alone.
void setRecords(const zav::test::TempBase& base, int count, bool waiting, int originalSize = kSmallOriginal)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    const bool records = hasRecords(h);
    exec(h, "BEGIN");
    if (records)
        exec(h, "DELETE FROM tblBilderLoeschung");
    exec(h, "DELETE FROM tblBilderUC WHERE Ganummer LIKE 'GD%'");
    const QByteArray originalBytes = originalSize == kCameraOriginal ? QByteArray() : bytes(originalSize, 3);
    sqlite3_stmt* record = nullptr;
    sqlite3_stmt* original = nullptr;
    if (records)
        check(sqlite3_prepare_v2(h, "INSERT INTO tblBilderLoeschung (Ganummer, Bildbeschriftung1, Art) VALUES (?1, ?2, 0)",
                                 -1, &record, nullptr),
              h);
    check(sqlite3_prepare_v2(h,
                             "INSERT INTO main.tblBilderUC (BildID, Bildbeschriftung1, BildBLOB, Ganummer) "
                             "VALUES (?1, ?2, ?3, ?4)",
                             -1, &original, nullptr),
          h);
    for (int i = 0; i < count; ++i) {
        const int id = waiting ? i : 10000 + i;
        // Deleted photos have keys of their own, so that the originals are easy to put back.
        const QString key = waiting ? reportNumber(1 + id * 41) : QStringLiteral("GD%1").arg(i, 6, 10, QChar(u'0'));
        if (record) {
            bindText(record, 1, key);
            bindText(record, 2, photoPath(key, id));
            check(sqlite3_step(record), h, SQLITE_DONE);
            sqlite3_reset(record);
        }
        if (!waiting)
            insertPhoto(h, original, id, key,
                        originalSize == kCameraOriginal ? cameraOriginals()[size_t(i) % cameraOriginals().size()]
                                                        : originalBytes);
    }
    sqlite3_finalize(record);
    sqlite3_finalize(original);
    exec(h, "COMMIT");
    sqlite3_close(h);
}

// Evicts every file of the base from the page cache, written back first
// (the kernel keeps dirty pages). Opens and closes the files while no
// transaction is open, so that no lock of SQLite's is dropped by the close.
void evict(const zav::test::TempBase& base)
{
    QDirIterator files(base.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray path = QFile::encodeName(files.next());
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        const bool evicted = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        ::close(fd);
        if (!evicted)
            throw std::runtime_error("cannot evict " + path.toStdString());
    }
}

// Due originals left: those of the deleted photos' keys.
int dueOriginalsLeft(zav::db::Database& db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM main.tblBilderUC WHERE Ganummer LIKE 'GD%'"));
    return q.next() ? q.value(0).toInt() : -1;
}

// What the window does while the removal runs: a write in a transaction that
// reads first, a write alone, a read alone (the first of the reports).
enum class WindowAction { WriteAfterRead, Write, Read };
constexpr WindowAction kWindowActions[] = {WindowAction::WriteAfterRead, WindowAction::Write, WindowAction::Read};

// One action of the window; each waits for the removal's write under way to
// end. Its time in ms, -1 when it failed.
double windowAction(zav::db::Database& db, WindowAction action)
{
    const auto t = Clock::now();
    try {
        const QString update = QStringLiteral("UPDATE System SET WertInteger = WertInteger WHERE Feld = 'DBPIC'");
        if (action == WindowAction::Read) {
            QSqlQuery read = db.exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 LIMIT 1"));
            read.next();
        } else if (action == WindowAction::WriteAfterRead) {
            zav::db::Transaction write(db);
            QSqlQuery read = db.exec(QStringLiteral("SELECT count(*) FROM System"));
            read.next();
            read.finish();
            db.exec(update);
            write.commit();
        } else {
            db.exec(update);
        }
    } catch (const zav::db::DbError&) {
        return -1;
    }
    return msSince(t);
}

struct Started {
    double ms = 0;            // the start to a logged-in user
    double removalMs = 0;     // from the start's end to the removal's
    int left = 0;             // due originals left after it
    // The longest of each window action meanwhile, and of the same actions
    // as often again once the removal has ended (the action alone).
    double during[3] = {0, 0, 0};
    double alone[3] = {0, 0, 0};
    int failed = 0;           // actions of the window that failed
    double longestWriteMs = 0;  // the removal's longest write
};

// One start of the base's branch to a logged-in user, and the session until
// the removal of originals in the background has ended, the window writing
// meanwhile.
Started start(const zav::test::TempBase& base, bool cold)
{
    if (cold)
        evict(base);
    LoginDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    NoView view;
    Started s;
    const auto t = Clock::now();
    if (!zav::app::StartSession(session, view, QStringLiteral("Test"), QString()))
        throw std::runtime_error("the start failed");
    s.ms = msSince(t);
    const auto started = Clock::now();
    zav::db::BackgroundWriter* removal = zav::core::BackgroundWork(session);
    if (!removal)
        throw std::runtime_error("no removal in the background");
    int done = 0;
    while (!removal->waitUntilDone(kWindowWriteEveryMs)) {
        const int a = done++ % 3;
        const double ms = windowAction(session.database(), kWindowActions[a]);
        if (ms < 0)
            ++s.failed;
        else
            s.during[a] = std::max(s.during[a], ms);
    }
    s.removalMs = msSince(started);
    for (int i = 0; i < std::max(done, 3); ++i) {
        const int a = i % 3;
        const double ms = windowAction(session.database(), kWindowActions[a]);
        if (ms < 0)
            ++s.failed;
        else
            s.alone[a] = std::max(s.alone[a], ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.longestWriteMs = double(removal->longestWriteMs());
    if (!removal->failure().isEmpty())
        throw std::runtime_error("the removal failed: " + removal->failure().toStdString());
    s.left = dueOriginalsLeft(session.database());
    session.Disconnect();
    return s;
}

// How long the end of a session takes that comes right after a cold start,
// while the removal runs, in ms.
double endRightAfterStart(const zav::test::TempBase& base)
{
    evict(base);
    LoginDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    NoView view;
    if (!zav::app::StartSession(session, view, QStringLiteral("Test"), QString()))
        throw std::runtime_error("the start failed");
    const auto t = Clock::now();
    session.Disconnect();
    return msSince(t);
}

// One removal alone (one record, the smallest write) on a connected session of the base, in ms.
double oneRemoval(const zav::test::TempBase& base, bool cold)
{
    LoginDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    session.SetDatabaseFolder(base.dbDir());
    session.ConnectDatabase();
    if (cold)
        evict(base);
    const auto t = Clock::now();
    const int removed = zav::photos::RemoveDeletedOriginals(session, std::nullopt, 0).value_or(-1);
    const double ms = msSince(t);
    session.Disconnect();
    return removed > 0 ? ms : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1)
        gRuns = std::max(1, std::atoi(argv[1]));
    try {
        zav::test::TempBase empty;
        zav::test::AddUser(empty.mainDb(), kUser, 1, 500, kPassword);
        zav::test::TempBase large;
        zav::test::AddUser(large.mainDb(), kUser, 1, 500, kPassword);
        zav::bench::FillReports(large.mainDb());
        fillPhotos(large);
        qint64 cameraBytes = 0;
        for (const QByteArray& photo : cameraOriginals())
            cameraBytes += photo.size();
        std::printf("camera originals: %zu photo-like JPEGs, %.2f MB on average\n", cameraOriginals().size(),
                    double(cameraBytes) / double(cameraOriginals().size()) / 1e6);
        // The first start of each upgrades nothing but warms nothing either: let it pass.
        start(empty, false);
        start(large, false);

        const struct {
            const char* what;
            int records;
            bool waiting;
            int originalSize;
        } phases[] = {{"no records", 0, true, kSmallOriginal},
                      {"1,000 records, copies still there", kRecords, true, kSmallOriginal},
                      {"20 records, copies gone, 64 KB", kFewRecords, false, kSmallOriginal},
                      {"20 records, copies gone, camera", kFewRecords, false, kCameraOriginal},
                      {"1,000 records, copies gone, 64 KB", kRecords, false, kSmallOriginal}};
        std::printf("%-34s %-5s %6s %6s %6s %5s | %8s %4s | %13s %13s %13s %4s %8s %7s | %s\n",
                    "start (ms, median)", "cache", "empty", "large", "diff", "ratio", "removal", "left",
                    "rd+wr/alone", "write/alone", "read/alone", "fail", "bg.write", "1 alone", "targets");
        for (const auto& phase : phases) {
            for (const bool cold : {false, true}) {
                std::vector<double> e, l, removalMs, one;
                double during[3] = {0, 0, 0}, alone[3] = {0, 0, 0}, longestWrite = 0;
                int left = 0, failed = 0;
                for (int run = 0; run < gRuns; ++run) {
                    setRecords(large, phase.records, phase.waiting, phase.originalSize);
                    e.push_back(start(empty, cold).ms);
                    const Started s = start(large, cold);
                    l.push_back(s.ms);
                    removalMs.push_back(s.removalMs);
                    left += s.left;
                    failed += s.failed;
                    for (int a = 0; a < 3; ++a) {
                        during[a] = std::max(during[a], s.during[a]);
                        alone[a] = std::max(alone[a], s.alone[a]);
                    }
                    longestWrite = std::max(longestWrite, s.longestWriteMs);
                    setRecords(large, phase.records, phase.waiting, phase.originalSize);
                    one.push_back(oneRemoval(large, cold));
                }
                const double d = median(l) - median(e);
                // The window's actions beside the removal within 100 ms of the same alone.
                bool near = true;
                for (int a = 0; a < 3; ++a)
                    near = near && during[a] - alone[a] < 100;
                std::printf("%-34s %-5s %6.0f %6.0f %6.0f %5.2f | %8.0f %4d | %6.1f/%6.1f %6.1f/%6.1f %6.1f/%6.1f "
                            "%4d %8.1f %7.1f | %s\n",
                            phase.what, cold ? "cold" : "warm", median(e), median(l), d, median(l) / median(e),
                            median(removalMs), left, during[0], alone[0], during[1], alone[1], during[2], alone[2],
                            failed, longestWrite, median(one),
                            d < 300 && left == 0 && failed == 0 && near ? "ok" : "MISSED");
            }
        }
        std::vector<double> ends;
        for (int run = 0; run < gRuns; ++run) {
            setRecords(large, kFewRecords, false, kCameraOriginal);
            ends.push_back(endRightAfterStart(large));
        }
        std::printf("end of a session right after a cold start, 20 camera originals due: %.0f ms (median of %d)\n",
                    median(ends), gRuns);
        setRecords(large, 0, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench stopped: %s\n", e.what());
        return 1;
    }
    return 0;
}
