// The start of a base of 100,000 reports and 12 picture databases (1,440
// photos, each with its camera original in ga.mdb) beside the start of an
// empty base, in the same run: without records of photo deletes, with 1,000
// records whose photos still have a copy (they wait), and with 20 and with
// 1,000 records whose copies are gone (their originals go, within the start's
// budget), the 20 with originals of 64 KB and of 3.4 MB (a phone's photo: its
// removal's commit writes each one zeroed and journaled); each warm and cold (the base's own files evicted from the page
// cache before the start: the rest of the machine keeps its cache); the
// start's sweep also alone, on a connected session.
// Timed program (build/bench/zav_bench_startsweep; Release build for figures).
#include "app/startup.h"
#include "core/session.h"
#include "photos/phototables.h"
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

#include <chrono>
#include <cstdio>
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
constexpr int kPhoneOriginal = 3'400'000;
constexpr int kRuns = 3;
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
    const QByteArray originalBytes = bytes(originalSize, 3);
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
            insertPhoto(h, original, id, key, originalBytes);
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

// One start of the base's branch to a logged-in user, in ms.
double start(const zav::test::TempBase& base, bool cold)
{
    if (cold)
        evict(base);
    LoginDialogs dialogs;
    zav::ui::NoProgress progress;
    zav::core::Session session(dialogs, progress);
    session.BaseDir = base.root();
    session.AppDir = base.root();
    NoView view;
    const auto t = Clock::now();
    if (!zav::app::StartSession(session, view, QStringLiteral("Test"), QString()))
        throw std::runtime_error("the start failed");
    const double ms = msSince(t);
    session.Disconnect();
    return ms;
}

// The start's sweep alone on a connected session of the base, in ms; `removed`
// gets what it removed.
double sweep(const zav::test::TempBase& base, bool cold, int& removed)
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
    removed = zav::photos::RemoveDeletedOriginals(session, std::nullopt, kStartBudget).value_or(-1);
    const double ms = msSince(t);
    session.Disconnect();
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        zav::test::TempBase empty;
        zav::test::AddUser(empty.mainDb(), kUser, 1, 500, kPassword);
        zav::test::TempBase large;
        zav::test::AddUser(large.mainDb(), kUser, 1, 500, kPassword);
        zav::bench::FillReports(large.mainDb());
        fillPhotos(large);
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
                      {"20 records, copies gone, 3.4 MB", kFewRecords, false, kPhoneOriginal},
                      {"1,000 records, copies gone, 64 KB", kRecords, false, kSmallOriginal}};
        std::printf("%-36s %-5s %8s %8s %10s %6s %8s %8s %s\n", "start (ms, median of 3)", "cache", "empty", "large",
                    "difference", "ratio", "sweep", "removed", "target 300");
        for (const auto& phase : phases) {
            for (const bool cold : {false, true}) {
                std::vector<double> e, l, alone;
                int removed = 0;
                for (int run = 0; run < kRuns; ++run) {
                    setRecords(large, phase.records, phase.waiting, phase.originalSize);
                    e.push_back(start(empty, cold));
                    l.push_back(start(large, cold));
                    setRecords(large, phase.records, phase.waiting, phase.originalSize);
                    int n = 0;
                    alone.push_back(sweep(large, cold, n));
                    removed += n;
                }
                const double d = median(l) - median(e);
                std::printf("%-36s %-5s %8.0f %8.0f %10.0f %6.2f %8.1f %8d %s\n", phase.what, cold ? "cold" : "warm",
                            median(e), median(l), d, median(l) / median(e), median(alone), removed / kRuns,
                            d < 300 ? "ok" : "MISSED");
            }
        }
        setRecords(large, 0, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench stopped: %s\n", e.what());
        return 1;
    }
    return 0;
}
