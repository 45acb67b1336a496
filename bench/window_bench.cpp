// What the user feels, through the real main window (offscreen) on a large
// base: 100,000 reports, 1,000 customers, 1,000 camera photos (40 each in 25
// reports). The photos are photo-like JPEGs made at benchmark time, every stored
// photo its own bytes (ten scenes, each row's own JPEG comment): originals
// of 4000 x 3000 at 3 to 5 MB in the main database's `tblBilderUC`, and their
// Word copies, made as the import makes them (IMG_WIDTH_FOR_WORD of the seed),
// in the picture database. Each operation is timed through the window and, in
// the same run, as its logic alone on the same session:
// - one typed letter in the report quick search: key event to the return of
//   the grid viewport's repaint(); the logic: the same filter on the table,
//   its count and the first screen of rows read. Figure to beat: median of 20
//   letters under 16 ms.
// - a report click in the report grid, without photos: mouse click to the
//   return of the click and the events it queued; figure: under 20 ms. With 40
//   photos: to the first thumbnail shown (figure: within 100 ms) and the
//   longest gap between two ticks of a 1 ms timer from the click until every
//   thumbnail is shown (figure: under 50 ms). Beside it, in three rounds
//   interleaved with the window's, the plain reference: the report's 40 Word
//   copies read with SQLite from the picture database and each decoded to its
//   thumbnail (and the first to the preview) by libjpeg-turbo.
// - deleting a photo ("löschen") and saving a caption (leaving its edit) on a
//   report with 40 photos, 1,000 stored; figure: under 100 ms each, click to
//   the grid whole again (the delete's original in `tblBilderUC` goes after
//   that: the time until it is gone and the longest tick gap until then are
//   shown beside it). Beside the delete the plain reference: the same
//   statements in the same transactions through SQLite (the picture
//   database's three tables with the delete's record in ga.mdb in one, the
//   original in `tblBilderUC` with the record in the next), then the 39 Word
//   copies read and decoded to thumbnails.
// - start to window: the window built, the branch chosen, the user logged
//   in, the pages shown; figure: within 0.3 s of the same start on an empty base.
//   Beside it the report key list the start reads, from an index and sorted
//   in memory, against the table's own order, which reads every row; and the
//   start's sweep for originals whose photo is gone, over the 1,000 kept.
//
// - TBS_Test > "SaveUserData", `Button7` with the longest text `Edit6` keeps:
//   click to the memos painted and the longest tick gap (figure: under 1 s),
//   beside the scramble steps alone and the old word-wrapped memos
//   ("zav_bench_window scramble", on an empty base, without the large one).
// - a held arrow key in the report grid: 1,000 auto-repeat Key_Down, each to
//   its events run and the window painted, beside the same walk with the row
//   moved and nothing chosen ("zav_bench_window heldkey", 100,000 reports with
//   their events, mails, invoice items and bookings, no photos; heldKey()).
//
// The base is built once, with plain SQL in one transaction per database; it
// takes about 4 GB of disk. The load average is printed beside the figures.
// Build with -DCMAKE_BUILD_TYPE=Release for figures:
//   build/bench/zav_bench_window
#include "photolike.h"
#include "reportfixture.h"

#include "app/mainwindow.h"
#include "app/quicksearchpanel.h"
#include "app/branchchooserpanel.h"
#include "app/developertools.h"
#include "casefile/reportselection.h"
#include "core/currentreport.h"
#include "core/baselayout.h"
#include "core/session.h"
#include "photos/photoimport.h"
#include "photos/photoset.h"
#include "photos/phototables.h"
#include "photos/phototabspage.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/db/table.h"
#include "platform/jpeg/jpeg.h"
#include "platform/ui/tablemodel.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using zav::bench::check;
using zav::bench::exec;
using zav::bench::median;
using zav::bench::msSince;
using Clock = std::chrono::steady_clock;

constexpr int kCustomers = 1000;
constexpr int kPhotoReports = 25;
constexpr int kPhotosPerReport = 40;
constexpr int kClicks = 20;
const QString kUser = QStringLiteral("Bench");
const QString kPassword = QStringLiteral("Bench-Passwort-1");

// Answers the login with the bench user, every question with Yes, and says on
// stderr what else it was shown.
class BenchDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer showMessage(const QString& text, const QString&, zav::ui::Buttons buttons, zav::ui::Icon) override
    {
        std::fprintf(stderr, "Meldung: %s\n", qPrintable(text));
        return buttons == zav::ui::Buttons::YesNo || buttons == zav::ui::Buttons::YesNoCancel ? zav::ui::Answer::Yes
                                                                                              : zav::ui::Answer::Ok;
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
    void showError(const QString& text) override { std::fprintf(stderr, "Fehler: %s\n", qPrintable(text)); }
};

QString reportNumber(int nr)
{
    return QStringLiteral("GA%1").arg(nr, 6, 10, QChar(u'0'));
}

// The photo reports: every 4,000th report.
int photoReport(int i)
{
    return 4000 * (i + 1) - 1234;
}

// Distinct scenes; the rows take them in turn, each row's bytes made distinct
// by its own JPEG comment.
constexpr int kDistinctPhotos = 10;

struct Photos {
    std::vector<QByteArray> originals;
    std::vector<QByteArray> copies;  // for Word, as the import makes them
};

Photos makePhotos(int widthForWord)
{
    Photos photos;
    qint64 originalBytes = 0, copyBytes = 0;
    for (int i = 0; i < kDistinctPhotos; ++i) {
        photos.originals.push_back(zav::bench::PhotoLikeJpeg(i));
        photos.copies.push_back(zav::photos::WordCopyOf(photos.originals.back(), widthForWord));
        originalBytes += photos.originals.back().size();
        copyBytes += photos.copies.back().size();
    }
    const QSize copySize = zav::jpeg::readSize(photos.copies.front());
    std::printf("photos: originals 4000 x 3000, %lld KB on average; Word copies %d x %d, %lld KB on average\n",
                originalBytes / kDistinctPhotos / 1024, copySize.width(), copySize.height(),
                copyBytes / kDistinctPhotos / 1024);
    return photos;
}

// The load average over the last minute, read from /proc.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// 100,000 reports, 1,000 customers and the photos, into the base's files.
void fillBase(const zav::test::TempBase& base)
{
    const auto start = Clock::now();
    zav::test::AddUser(base.mainDb(), kUser, 1, 500, kPassword);
    zav::bench::FillReports(base.mainDb());
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    QString picture;
    int widthForWord = 0;
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, "SELECT WertText, WertInteger FROM System WHERE Feld = 'DBPIC'", -1, &st, nullptr),
              h);
        check(sqlite3_step(st), h, SQLITE_ROW);
        picture = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                      .remove(QStringLiteral(".mdb"))
                  + QString::number(sqlite3_column_int(st, 1)) + QStringLiteral(".mdb");
        sqlite3_finalize(st);
        check(sqlite3_prepare_v2(h, "SELECT WertInteger FROM System WHERE Feld = 'IMG_WIDTH_FOR_WORD'", -1, &st, nullptr),
              h);
        check(sqlite3_step(st), h, SQLITE_ROW);
        widthForWord = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    const Photos photos = makePhotos(widthForWord);
    exec(h, "BEGIN");
    exec(h, "UPDATE gafelder1 SET KundenNr = 1 + Nr % 1000");
    zav::bench::InsertCustomers(h, kCustomers,
                                "INSERT INTO Kunden (KundenNr, Nachname_Anspruchsteller_AST, Ort_AST) "
                                "VALUES (?1, ?2, 'Köln')");
    const std::string attach = "ATTACH '" + QDir(base.dbDir()).filePath(picture).toStdString() + "' AS pic";
    exec(h, "COMMIT");
    exec(h, attach.c_str());
    exec(h, "BEGIN");
    sqlite3_stmt* copy = nullptr;
    check(sqlite3_prepare_v2(h,
                             "INSERT INTO pic.tblBilderBLOB2ktmp (BildID, Bildbeschriftung, Bildbeschriftung1, "
                             "BildBLOB, ImageFileExtension, Ganummer, BildOrder) VALUES (?1, ?2, ?3, ?4, 'jpg', ?5, ?6)",
                             -1, &copy, nullptr),
          h);
    sqlite3_stmt* original = nullptr;
    check(sqlite3_prepare_v2(h,
                             "INSERT INTO tblBilderUC (BildID, Bildbeschriftung1, BildBLOB, ImageFileExtension, "
                             "Ganummer) VALUES (?1, ?2, ?3, 'jpg', ?4)",
                             -1, &original, nullptr),
          h);
    int id = 0;
    for (int r = 0; r < kPhotoReports; ++r) {
        const QByteArray key = reportNumber(photoReport(r)).toUtf8();
        for (int k = 0; k < kPhotosPerReport; ++k) {
            ++id;
            const QByteArray path = QStringLiteral("/home/gutachter/Fotos/%1/IMG_%2.jpg")
                                        .arg(QString::fromUtf8(key))
                                        .arg(id, 4, 10, QChar(u'0'))
                                        .toUtf8();
            const QByteArray comment = "photo " + QByteArray::number(id);
            const QByteArray bytes = zav::bench::WithComment(photos.copies[size_t(id % kDistinctPhotos)], comment);
            const QByteArray originalBytes =
                zav::bench::WithComment(photos.originals[size_t(id % kDistinctPhotos)], comment);
            const QByteArray caption = QStringLiteral("Ansicht %1").arg(k + 1).toUtf8();
            sqlite3_bind_int(copy, 1, id);
            sqlite3_bind_text(copy, 2, caption.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(copy, 3, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(copy, 4, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(copy, 5, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(copy, 6, k + 1);
            check(sqlite3_step(copy), h, SQLITE_DONE);
            sqlite3_reset(copy);
            sqlite3_bind_int(original, 1, id);
            sqlite3_bind_text(original, 2, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(original, 3, originalBytes.constData(), int(originalBytes.size()), SQLITE_STATIC);
            sqlite3_bind_text(original, 4, key.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(original), h, SQLITE_DONE);
            sqlite3_reset(original);
        }
    }
    sqlite3_finalize(copy);
    sqlite3_finalize(original);
    exec(h, "COMMIT");
    exec(h, "DETACH pic");
    exec(h, "ANALYZE");
    sqlite3_close(h);
    std::printf("base built in %.1f s (%d photos)\n", msSince(start) / 1000.0, kPhotoReports * kPhotosPerReport);
}

// Makes every tab page on the way to `w` the current one.
void bringForward(QWidget* w)
{
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget())) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
        }
    }
}

struct Started {
    std::unique_ptr<zav::app::MainWindow> window;
    double ms = 0;
};

// The user's start: the window, the branch chosen, the login, the pages shown.
Started start(const zav::test::TempBase& base, zav::ui::Dialogs& dialogs)
{
    Started s;
    const auto t0 = Clock::now();
    zav::app::MainWindow::Options options;
    options.appDir = base.root();
    options.dialogs = &dialogs;
    s.window = std::make_unique<zav::app::MainWindow>(options);
    s.window->resize(1600, 1000);
    s.window->show();
    QComboBox* branch = s.window->BranchYearBox->CB_Selected_Filiale;
    const int index = branch->findText(QStringLiteral("Test"));
    branch->setCurrentIndex(index);
    emit branch->activated(index);
    QCoreApplication::processEvents();
    s.ms = msSince(t0);
    if (!s.window->PageControl1->isVisible())
        throw std::runtime_error("the pages were not shown after the start");
    return s;
}

// The report key list as the start reads it (every key, in key order): from
// the smallest index and sorted in memory, beside the table's own order, which
// reads every page of the table.
void keyLists(const zav::test::TempBase& base, std::vector<double>& indexed, std::vector<double>& everyRow)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr), h);
    const auto read = [h](const char* sql, bool sort) {
        const auto t = Clock::now();
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, sql, -1, &st, nullptr), h);
        std::vector<sqlite3_int64> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (sort)
            std::sort(keys.begin(), keys.end());
        if (keys.size() != size_t(zav::bench::kRows))
            throw std::runtime_error("the key list is incomplete");
        return msSince(t);
    };
    for (int i = 0; i < 5; ++i) {
        indexed.push_back(read("SELECT rowid FROM gafelder1", true));
        everyRow.push_back(read("SELECT rowid FROM gafelder1 ORDER BY rowid", false));
    }
    sqlite3_close(h);
}

constexpr int kRounds = 3;

struct Figures {
    std::vector<double> typedWindow, typedLogic;
    std::vector<double> clickWindow, clickLogic;
    std::vector<double> photoFirst, photoBlocked, photoLogic;
    std::vector<double> deleteWindow, deleteLogic, captionWindow, captionLogic;
    std::vector<double> startEmpty, startLarge;
    std::vector<double> startSweep;  // the start's sweep through the records of photo deletes
    std::vector<double> keysIndexed, keysEveryRow;
    // Per round, window and plain reference, interleaved.
    std::vector<double> roundFirst[kRounds], roundFirstPlain[kRounds];
    std::vector<double> roundAll[kRounds], roundAllPlain[kRounds], roundBlocked[kRounds];
    std::vector<double> roundDelete[kRounds], roundDeleteBlocked[kRounds], roundDeletePlain[kRounds];
    std::vector<double> roundOriginalGone[kRounds];
    // Where a delete's time goes: the plain delete's statements one by one,
    // with SQLite's secure delete (zeroing the freed pages) as built and off.
    std::vector<double> pictureDeletes, originalDelete, pictureDeletesFast, originalDeleteFast;
    double loadBefore = 0, loadAfter = 0;
};

void line(const char* what, const std::vector<double>& window, const std::vector<double>& logic, double target)
{
    const double w = median(window), l = median(logic);
    const double worst = window.empty() ? 0 : *std::max_element(window.begin(), window.end());
    std::printf("%-44s %9.2f %9.2f %9.2f %8.1fx %8.1f %s\n", what, w, worst, l, l > 0 ? w / l : 0.0, target,
                w < target ? "ok" : "MISSED");
}

// One line of the ratio table: the window's median and worst per round, the
// reference's median per round and their ratio, against the target in ms.
void roundLine(const char* what, const std::vector<double> (&window)[kRounds],
               const std::vector<double> (&plain)[kRounds], double target)
{
    std::printf("%-36s", what);
    double worst = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double w = median(window[r]), p = median(plain[r]);
        worst = std::max(worst, *std::max_element(window[r].begin(), window[r].end()));
        std::printf("  %7.1f/%6.1f=%4.1fx", w, p, p > 0 ? w / p : 0.0);
    }
    std::printf("  worst %7.1f  target %5.0f %s\n", worst, target, worst < target ? "met" : "MISSED");
}

// Runs the events queued, and returns the longest single run, in ms.
double runEvents()
{
    const auto t = Clock::now();
    QCoreApplication::processEvents();
    return msSince(t);
}

// The longest gap between two ticks of a 1 ms timer: the longest time the
// window could not react to anything.
class TickWatch {
public:
    TickWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double stop()
    {
        QCoreApplication::processEvents();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

void typing(zav::app::MainWindow& window, Figures& f)
{
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    if (!grid)
        throw std::runtime_error("DBGrid2 not found");
    bringForward(grid);
    QCoreApplication::processEvents();
    auto* model = qobject_cast<zav::ui::TableModel*>(grid->model());
    int section = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c) == u"Nachname_Anspruchsteller_AST")
            section = c;
    if (section < 0)
        throw std::runtime_error("no name column in DBGrid2");
    window.searchPanel->TitleClick(grid, section);
    QLineEdit* edit = window.searchPanel->SuchEditFeld;
    // 20 letters: two names typed letter by letter, as the user types them.
    const QString typed[] = {QStringLiteral("schneider 4"), QStringLiteral("köhler 12")};
    for (const QString& word : typed) {
        edit->clear();
        QCoreApplication::processEvents();
        for (const QChar c : word) {
            const auto t = Clock::now();
            // As the keyboard sends it (QTest knows no umlaut keys).
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
            grid->viewport()->repaint();
            f.typedWindow.push_back(msSince(t));
        }
    }
    std::printf("typed: %d rows shown for \"%s\"\n", grid->model()->rowCount(), qPrintable(edit->text()));
    edit->clear();
    QCoreApplication::processEvents();

    // The logic alone: the same filters on the same table, the first screen read.
    zav::core::Session& s = window.session();
    zav::db::Table& reports = s.table(zav::db::kReports);
    std::vector<int> fields;
    for (int c = 0; c < model->columnCount(); ++c)
        fields.push_back(reports.fieldIndex(model->fieldName(c)));
    const QStringList columns = [&] {
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
            names << model->fieldName(c);
        return names;
    }();
    for (const QString& word : typed) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            const auto t = Clock::now();
            reports.setFilter(zav::db::Filter::like(QStringLiteral("Nachname_Anspruchsteller_AST"), word.left(n),
                                                    zav::db::Filter::Match::StartsWith));
            reports.setFiltered(true);
            const int rows = reports.recordCount();
            for (int r = 0; r < std::min(rows, 40); ++r)
                for (int c : fields)
                    if (c >= 0)
                        (void)reports.valueAt(r, c);
            f.typedLogic.push_back(msSince(t));
        }
    }
    reports.setFiltered(false);
    reports.setSort(QString());
    QCoreApplication::processEvents();
}

// Scrolls the grid to row `row`, as the user does (the grid takes rows in
// batches); returns the middle of its cell.
QPoint scrollToRow(QTableView* grid, int row)
{
    while (grid->model()->rowCount() <= row && grid->model()->canFetchMore({}))
        grid->model()->fetchMore({});
    grid->scrollTo(grid->model()->index(row, 1));
    QCoreApplication::processEvents();
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

// Clicks the grid's row `row` with the mouse; returns the time the click held the window.
double clickRow(QTableView* grid, int row)
{
    const QPoint cell = scrollToRow(grid, row);
    const auto t = Clock::now();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    return msSince(t);
}

bool originalStored(zav::core::Session& s, const QString& sourcePath)
{
    return s.database()
        .exec(QStringLiteral("SELECT 1 FROM main.tblBilderUC WHERE Ganummer = ? AND Bildbeschriftung1 = ?"),
              {s.CurrentGutachtenNr, sourcePath})
        .next();
}

bool gridWhole(const zav::photos::PhotoTabsPage& photos)
{
    const int n = int(photos.photoSet().rows.size());
    return n > 0 && photos.thumbnail(n - 1) && !photos.thumbnail(n - 1)->pixmap().isNull();
}

// The plain program beside the window: SQLite on the files, libjpeg-turbo's
// scaled decoding.
class Plain {
public:
    explicit Plain(const zav::test::TempBase& base)
    {
        check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &m_h, SQLITE_OPEN_READWRITE, nullptr), m_h);
        const std::string attach = "ATTACH '" + base.file(QStringLiteral("gaPic0.mdb")).toStdString() + "' AS pic";
        exec(m_h, attach.c_str());
        sqlite3_busy_timeout(m_h, 30000);
    }
    ~Plain() { sqlite3_close(m_h); }

    // The report's Word copies read and decoded to thumbnails (the first also to
    // the preview); `first` gets the time to the first thumbnail.
    double thumbnails(const QString& key, double* first = nullptr)
    {
        const auto t = Clock::now();
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(m_h, "SELECT BildBLOB FROM pic.tblBilderBLOB2ktmp WHERE Ganummer = ?1 ORDER BY BildID",
                                 -1, &st, nullptr),
              m_h);
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), -1, SQLITE_TRANSIENT);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
            const QSize size = zav::jpeg::readSize(bytes);
            const QImage thumb = zav::jpeg::decodeScaled(bytes, QSize(100, zav::photos::HeightAtWidth(size, 100)));
            if (n++ == 0) {
                const QImage preview = zav::jpeg::decodeScaled(bytes, QSize(150, zav::photos::HeightAtWidth(size, 150)));
                if (first)
                    *first = msSince(t);
            }
        }
        sqlite3_finalize(st);
        if (n == 0)
            throw std::runtime_error("the plain reference read no photo");
        return msSince(t);
    }

    // The photo's rows deleted by the same statements in the same
    // transactions as the program's, then the report's thumbnails again.
    double deletePhoto(const QString& key, const QString& path, double* pictures = nullptr, double* original = nullptr)
    {
        const auto t = Clock::now();
        const QByteArray k = key.toUtf8(), p = path.toUtf8();
        auto del = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(m_h, sql, -1, &st, nullptr), m_h);
            sqlite3_bind_text(st, 1, k.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, p.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(st), m_h, SQLITE_DONE);
            sqlite3_finalize(st);
        };
        exec(m_h, "BEGIN");
        del("DELETE FROM pic.tblBilderBLOB2k WHERE Ganummer = ?1 AND Bildbeschriftung1 = ?2");
        del("DELETE FROM pic.tblBilderBLOB2ktmp WHERE Ganummer = ?1 AND Bildbeschriftung1 = ?2");
        del("DELETE FROM pic.tblBilderUC WHERE Ganummer = ?1 AND Bildbeschriftung1 = ?2");
        del("INSERT OR IGNORE INTO main.tblBilderLoeschung (Ganummer, Bildbeschriftung1, Art) VALUES (?1, ?2, 0)");
        exec(m_h, "COMMIT");
        if (pictures)
            *pictures = msSince(t);
        const auto o = Clock::now();
        exec(m_h, "BEGIN");
        del("DELETE FROM main.tblBilderUC WHERE Ganummer = ?1 AND Bildbeschriftung1 = ?2");
        del("DELETE FROM main.tblBilderLoeschung WHERE Ganummer = ?1 AND Bildbeschriftung1 = ?2");
        exec(m_h, "COMMIT");
        if (original)
            *original = msSince(o);
        thumbnails(key);
        return msSince(t);
    }

    void secureDelete(bool on)
    {
        exec(m_h, on ? "PRAGMA main.secure_delete = ON" : "PRAGMA main.secure_delete = OFF");
        exec(m_h, on ? "PRAGMA pic.secure_delete = ON" : "PRAGMA pic.secure_delete = OFF");
    }

private:
    sqlite3* m_h = nullptr;
};

// A report with photos clicked in the window: to the first thumbnail, to the
// grid whole, and the longest the window could not react meanwhile.
void photoClick(QTableView* grid, zav::photos::PhotoTabsPage& photos, zav::core::Session& s, int i, Figures& f,
                int round)
{
    const int row = photoReport(i) - 1;
    const QPoint cell = scrollToRow(grid, row);
    TickWatch watch;
    watch.start();
    const auto t = Clock::now();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    double first = -1;
    while (msSince(t) < 5000) {
        QLabel* thumb = photos.thumbnail(0);
        if (first < 0 && thumb && !thumb->pixmap().isNull())
            first = msSince(t);
        if (first >= 0 && gridWhole(photos))
            break;
        QCoreApplication::processEvents();
    }
    const double all = msSince(t);
    const double blocked = watch.stop();
    if (first < 0 || s.CurrentGutachtenNr != reportNumber(photoReport(i)))
        throw std::runtime_error(QStringLiteral("no thumbnail came for %1 (current %2, %3 photos in the set)")
                                     .arg(reportNumber(photoReport(i)), s.CurrentGutachtenNr)
                                     .arg(photos.photoSet().rows.size())
                                     .toStdString());
    f.photoFirst.push_back(first);
    f.photoBlocked.push_back(blocked);
    f.roundFirst[round].push_back(first);
    f.roundAll[round].push_back(all);
    f.roundBlocked[round].push_back(blocked);
}

void clicks(zav::app::MainWindow& window, const zav::test::TempBase& base, Figures& f)
{
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    auto* photos = window.findChild<zav::photos::PhotoTabsPage*>();
    if (!photos)
        throw std::runtime_error("the photo page was not found");
    bringForward(grid);
    zav::core::Session& s = window.session();
    zav::db::Table& reports = s.table(zav::db::kReports);
    // The grid's first rows, none of them with photos (the first photo report is far below).
    for (int i = 0; i < kClicks; ++i) {
        const int row = (i * 7) % 200 + 1;
        const auto t = Clock::now();
        clickRow(grid, row);
        runEvents();
        f.clickWindow.push_back(msSince(t));
        if (reports.recNo() != row)
            throw std::runtime_error("the click did not select the row");
    }
    // Three rounds, each the window's clicks and then the plain reference on the same reports.
    Plain plain(base);
    for (int round = 0; round < kRounds; ++round) {
        for (int i = round * 8; i < round * 8 + 8; ++i)
            photoClick(grid, *photos, s, i, f, round);
        for (int i = round * 8; i < round * 8 + 8; ++i) {
            double first = 0;
            f.roundAllPlain[round].push_back(plain.thumbnails(reportNumber(photoReport(i)), &first));
            f.roundFirstPlain[round].push_back(first);
        }
    }
    // The logic alone: the selection and the photo set.
    for (int i = 0; i < kClicks; ++i) {
        reports.moveTo((i * 7) % 200 + 1);
        const auto t = Clock::now();
        zav::casefile::SelectReport(s);
        zav::photos::LoadPhotoSet(s, zav::photos::PhotoKind::Accident, false);
        f.clickLogic.push_back(msSince(t));
    }
    for (int i = 0; i < kPhotoReports; ++i) {
        reports.moveTo(photoReport(i) - 1);
        const auto t = Clock::now();
        zav::casefile::SelectReport(s);
        const auto set = zav::photos::LoadPhotoSet(s, zav::photos::PhotoKind::Accident, false);
        (void)zav::photos::GridOf(set);  // the row step, from every photo's header
        for (const auto& row : set.rows)
            (void)zav::jpeg::decodeToWidth(row.bytes, 160);  // every thumbnail, decoded at once
        f.photoLogic.push_back(msSince(t));
    }
}

void photoChanges(zav::app::MainWindow& window, const zav::test::TempBase& base, Figures& f)
{
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    auto* photos = window.findChild<zav::photos::PhotoTabsPage*>();
    zav::core::Session& s = window.session();
    bringForward(photos->BitBtn6);
    Plain plain(base);
    // Captions and deletions through the page, each round followed by the
    // plain deletes on other reports of the same data.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = round * 3; i < round * 3 + 3; ++i) {
            clickRow(grid, photoReport(i) - 1);
            QCoreApplication::processEvents();
            photos->finishThumbnails();
            QLineEdit* caption = photos->caption(3);
            caption->setText(QStringLiteral("Front links %1").arg(i));
            auto t = Clock::now();
            photos->SavePicDescription(3);  // what leaving the edit runs
            f.captionWindow.push_back(msSince(t));
            photos->SelectedPictureIndex = 5;
            const QString original = photos->photoSet().rows[5].sourcePath;
            TickWatch watch;
            watch.start();
            t = Clock::now();
            photos->BitBtn6->click();
            while (!gridWhole(*photos) && msSince(t) < 5000)
                QCoreApplication::processEvents();
            const double all = msSince(t);
            // The original in the main database goes after the grid is whole.
            while (originalStored(s, original) && msSince(t) < 5000)
                QCoreApplication::processEvents();
            f.roundOriginalGone[round].push_back(msSince(t));
            f.deleteWindow.push_back(all);
            f.roundDelete[round].push_back(all);
            f.roundDeleteBlocked[round].push_back(watch.stop());
            if (originalStored(s, original))
                throw std::runtime_error("the delete left the original");
            if (photos->photoSet().rows.size() != size_t(kPhotosPerReport - 1))
                throw std::runtime_error("the delete did not take the photo");
        }
        for (int i = 10 + round * 3; i < 10 + round * 3 + 3; ++i) {
            const QString key = reportNumber(photoReport(i));
            // The sixth photo by BildID, as the window's grid shows them.
            const int id = i * kPhotosPerReport + 6;
            const QString path = QStringLiteral("/home/gutachter/Fotos/%1/IMG_%2.jpg").arg(key).arg(id, 4, 10, QChar(u'0'));
            f.roundDeletePlain[round].push_back(plain.deletePhoto(key, path));
        }
    }
    // The plain delete's parts, with secure delete as built and off.
    for (int i = 19; i < 25; ++i) {
        const bool fast = i >= 22;
        plain.secureDelete(!fast);
        const QString key = reportNumber(photoReport(i));
        const int id = i * kPhotosPerReport + 8;
        const QString path = QStringLiteral("/home/gutachter/Fotos/%1/IMG_%2.jpg").arg(key).arg(id, 4, 10, QChar(u'0'));
        double pictures = 0, original = 0;
        plain.deletePhoto(key, path, &pictures, &original);
        (fast ? f.pictureDeletesFast : f.pictureDeletes).push_back(pictures);
        (fast ? f.originalDeleteFast : f.originalDelete).push_back(original);
    }
    plain.secureDelete(true);
    // The logic alone, on the next reports.
    zav::db::Table& reports = s.table(zav::db::kReports);
    for (int i = 20; i < 25; ++i) {
        reports.moveTo(photoReport(i) - 1);
        zav::casefile::SelectReport(s);
        const auto set = zav::photos::LoadPhotoSet(s, zav::photos::PhotoKind::Accident, false);
        auto t = Clock::now();
        zav::photos::SavePicDescription(s, set.rows[3].key, set.rows[3].sourcePath, QStringLiteral("Front links"));
        f.captionLogic.push_back(msSince(t));
        t = Clock::now();
        zav::photos::DeletePhoto(s, zav::photos::PhotoKind::Accident, set.rows[5].key, set.rows[5].sourcePath);
        f.deleteLogic.push_back(msSince(t));
    }
    // The start's sweep over the records of photo deletes: every delete above
    // finished, so none is left, and nothing of the 1,000 originals is read.
    for (int i = 0; i < 5; ++i) {
        const auto t = Clock::now();
        if (zav::photos::RemoveDeletedOriginals(s).value_or(-1) != 0)
            throw std::runtime_error("the sweep removed an original without a record");
        f.startSweep.push_back(msSince(t));
    }
}

}  // namespace

// TBS_Test > "SaveUserData": the longest text `Edit6` keeps (32,767 of
// 100,000 typed "y"), then `Button7`: click to the four memos painted, and the
// longest gap of a 1 ms timer from the click until 300 ms after it (figure: the
// window answers again within 1 s). Beside it in the same run the scramble
// steps alone, and the same four strings in plain memos of the same size
// wrapped as before, between words (run with "scramble"; an empty base).
int scrambleButton(zav::ui::Dialogs& dialogs)
{
    zav::test::TempBase empty;
    zav::test::AddUser(empty.mainDb(), kUser, 1, 1000, kPassword);
    Started s = start(empty, dialogs);
    zav::app::MainWindow& window = *s.window;
    window.PageControl1->setCurrentWidget(window.page(QStringLiteral("TBS_Test")));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageControl8"));
    auto* sheet = window.findChild<QWidget*>(QStringLiteral("TabSheet3"));
    auto* edit = window.findChild<QLineEdit*>(QStringLiteral("Edit6"));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("Button7"));
    if (!tabs || !sheet || !edit || !button)
        throw std::runtime_error("TBS_Test > SaveUserData not found");
    tabs->setCurrentWidget(sheet);
    QCoreApplication::processEvents();
    edit->setText(QString(100000, u'y'));
    const double load = loadAverage();

    std::vector<double> clicked, blocked, logic, before;
    for (int round = 0; round < 3; ++round) {
        auto last = Clock::now();
        double longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(last));
            last = Clock::now();
        });
        ticks.start(1);
        QCoreApplication::processEvents();
        const auto t0 = Clock::now();
        last = t0;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
        sheet->repaint();
        clicked.push_back(msSince(t0));
        while (msSince(t0) < clicked.back() + 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        blocked.push_back(longest);

        const auto t1 = Clock::now();
        const zav::app::ScrambleSteps steps = zav::app::ScrambleStepsOf(edit->text());
        logic.push_back(msSince(t1));
        if (round == 0) {
            // The four strings as they were shown before: wrapped between words, once (it takes seconds).
            QWidget old;
            auto* layout = new QVBoxLayout(&old);
            for (const QString* text : {&steps.bits, &steps.scrambled, &steps.bitsAgain, &steps.plain}) {
                auto* memo = new QPlainTextEdit;
                layout->addWidget(memo);
                memo->setProperty("text", *text);
            }
            old.resize(sheet->size());
            old.show();
            QCoreApplication::processEvents();
            const auto t2 = Clock::now();
            const QList<QPlainTextEdit*> memos = old.findChildren<QPlainTextEdit*>();
            for (int i = 0; i < memos.size(); ++i)
                memos[i]->setPlainText(memos[i]->property("text").toString());
            QCoreApplication::processEvents();
            old.repaint();
            before.push_back(msSince(t2));
        }
    }
    std::printf("\nButton7 with %lld characters in Edit6, load average %.1f to %.1f (ms):\n",
                static_cast<long long>(edit->text().size()), load, loadAverage());
    std::printf("  click to the memos painted: median %.0f, worst %.0f (round by round:", median(clicked),
                *std::max_element(clicked.begin(), clicked.end()));
    for (const double c : clicked)
        std::printf(" %.0f", c);
    std::printf(")\n  longest gap of a 1 ms timer: median %.0f, worst %.0f (target under 1000: %s)\n", median(blocked),
                *std::max_element(blocked.begin(), blocked.end()),
                *std::max_element(blocked.begin(), blocked.end()) < 1000 ? "ok" : "MISSED");
    std::printf("  the scramble steps alone: %.1f; the same strings wrapped between words: %.0f (%.1fx the click)\n",
                median(logic), before.front(), before.front() / median(clicked));
    return 0;
}

// Photos as an office's reports have them, for the held key's walk: every
// 20th of the first 1,001 reports with 6 photos of a Word copy's size, in the
// newest picture database.
void addWalkPhotos(const zav::test::TempBase& base)
{
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT WertText, WertInteger FROM System WHERE Feld = 'DBPIC'", -1, &st, nullptr), h);
    check(sqlite3_step(st), h, SQLITE_ROW);
    const QString picture = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                .remove(QStringLiteral(".mdb"))
                            + QString::number(sqlite3_column_int(st, 1)) + QStringLiteral(".mdb");
    sqlite3_finalize(st);
    const std::string attach = "ATTACH '" + QDir(base.dbDir()).filePath(picture).toStdString() + "' AS pic";
    exec(h, attach.c_str());
    exec(h, "BEGIN");
    check(sqlite3_prepare_v2(h,
                             "INSERT INTO pic.tblBilderBLOB2ktmp (BildID, Bildbeschriftung, Bildbeschriftung1, "
                             "BildBLOB, ImageFileExtension, Ganummer, BildOrder) VALUES (?1, ?2, ?3, ?4, 'jpg', ?5, ?6)",
                             -1, &st, nullptr),
          h);
    std::vector<QByteArray> distinct;
    for (int i = 0; i < 6; ++i)
        distinct.push_back(zav::bench::PhotoLikeJpeg(i, 1024, 768));
    int id = 0;
    for (int report = 1; report <= 1001; report += 20) {
        const QByteArray key = reportNumber(report).toUtf8();
        for (int k = 0; k < 6; ++k) {
            ++id;
            const QByteArray path = "/home/gutachter/Fotos/IMG_" + QByteArray::number(id) + ".jpg";
            const QByteArray bytes = zav::bench::WithComment(distinct[size_t(k)], "photo " + QByteArray::number(id));
            sqlite3_bind_int(st, 1, id);
            sqlite3_bind_text(st, 2, "Ansicht", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, path.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 4, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, k + 1);
            check(sqlite3_step(st), h, SQLITE_DONE);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    exec(h, "COMMIT");
    exec(h, "DETACH pic");
    sqlite3_close(h);
}

// A held arrow key in the report grid `DBGrid2` of the customer list: 1,000
// auto-repeat Key_Down, each step timed from the key to its events run and
// the window painted. Beside it, in blocks of 100 over the same rows in turn
// (which of the two goes first alternates), the same walk with the row moved
// and nothing chosen: a ReportListChange held over the walk, so that the
// grid, its table and the data-aware edits of the report follow the row, and
// neither the session's numbers, the tables that follow the report nor the
// pages do. Figures: the choice's median within 1.2 times the reference's,
// and no more steps over a frame (16 ms). On 100,000 reports with 1,000
// customers and per report 3 events with documents, 2 sent mails, 2 invoice
// items and a booking, every 20th report with 6 photos (addWalkPhotos)
// ("zav_bench_window heldkey").
int heldKey(zav::ui::Dialogs& dialogs)
{
    constexpr int kBlocks = 10, kSteps = 100;
    zav::test::TempBase base;
    zav::test::AddUser(base.mainDb(), kUser, 1, 500, kPassword);
    const auto built = Clock::now();
    zav::bench::FillReports(base.mainDb());
    zav::bench::FillDependents(base.mainDb(), kCustomers, 3, 1);
    addWalkPhotos(base);
    std::printf("base built in %.1f s\n", msSince(built) / 1000.0);
    Started s = start(base, dialogs);
    zav::app::MainWindow& window = *s.window;
    zav::core::Session& session = window.session();
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    if (!grid)
        throw std::runtime_error("DBGrid2 not found");
    bringForward(grid);
    grid->setFocus();
    QCoreApplication::processEvents();

    const auto standOn = [&](int row) {
        scrollToRow(grid, row);
        grid->setCurrentIndex(grid->model()->index(row, 1));
        QCoreApplication::processEvents();
        if (session.CurrentGutachtenNr != reportNumber(row + 1))
            throw std::runtime_error("the grid's row was not chosen");
    };
    // One step as the keyboard repeats it; the time to its events run and the window painted.
    const auto step = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
        const auto t = Clock::now();
        QApplication::sendEvent(grid, &press);
        QApplication::sendEvent(grid, &release);
        QCoreApplication::processEvents();
        return msSince(t);
    };
    std::vector<double> chosen, moved;
    const double loadBefore = loadAverage();
    for (int block = 0; block < kBlocks; ++block) {
        const int first = block * kSteps;
        for (int turn = 0; turn < 2; ++turn) {
            const bool choose = (turn == 0) == (block % 2 == 0);
            standOn(first);
            if (choose) {
                for (int i = 0; i < kSteps; ++i)
                    chosen.push_back(step());
                if (session.CurrentGutachtenNr != reportNumber(first + kSteps + 1))
                    throw std::runtime_error("the held key did not choose the row it stands on");
            } else {
                zav::core::ReportListChange change(session, zav::core::ReportListChange::End::ChooseRow);
                for (int i = 0; i < kSteps; ++i)
                    moved.push_back(step());
                if (session.CurrentGutachtenNr != reportNumber(first + 1))
                    throw std::runtime_error("the reference walk chose a report");
            }
            if (grid->currentIndex().row() != first + kSteps)
                throw std::runtime_error("the walk did not move the grid's row");
        }
    }
    const auto quantile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
    };
    const auto overFrame = [](const std::vector<double>& v) {
        return std::count_if(v.begin(), v.end(), [](double ms) { return ms > 16.0; });
    };
    std::printf("\nheld Key_Down in DBGrid2, %d steps each, 100,000 reports, load average %.1f to %.1f (ms):\n",
                kBlocks * kSteps, loadBefore, loadAverage());
    std::printf("  %-36s %8s %8s %8s %12s\n", "", "median", "p90", "worst", "over 16 ms");
    for (const auto& [what, v] : {std::pair{"each step chooses", &chosen}, std::pair{"row moved, nothing chosen", &moved}})
        std::printf("  %-36s %8.2f %8.2f %8.2f %12lld\n", what, median(*v), quantile(*v, 0.9),
                    *std::max_element(v->begin(), v->end()), static_cast<long long>(overFrame(*v)));
    const double ratio = median(chosen) / median(moved);
    std::printf("  ratio: median %.2fx (target within 1.2x: %s), p90 %.2fx; over a frame %lld against %lld (%s)\n",
                ratio, ratio <= 1.2 ? "ok" : "MISSED", quantile(chosen, 0.9) / quantile(moved, 0.9),
                static_cast<long long>(overFrame(chosen)), static_cast<long long>(overFrame(moved)),
                overFrame(chosen) <= overFrame(moved) ? "ok" : "MISSED");
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    BenchDialogs dialogs;
    Figures f;
    if (argc > 1 && (std::string(argv[1]) == "scramble" || std::string(argv[1]) == "heldkey")) {
        try {
            return std::string(argv[1]) == "scramble" ? scrambleButton(dialogs) : heldKey(dialogs);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench stopped: %s\n", e.what());
            return 1;
        }
    }
    try {
        zav::test::TempBase empty;
        zav::test::AddUser(empty.mainDb(), kUser, 1, 500, kPassword);
        zav::test::TempBase large;
        fillBase(large);
        keyLists(large, f.keysIndexed, f.keysEveryRow);
        // Start to window, three times each, alternating.
        for (int i = 0; i < 3; ++i) {
            f.startEmpty.push_back(start(empty, dialogs).ms);
            f.startLarge.push_back(start(large, dialogs).ms);
        }
        Started s = start(large, dialogs);
        f.loadBefore = loadAverage();
        typing(*s.window, f);
        clicks(*s.window, large, f);
        photoChanges(*s.window, large, f);
        f.loadAfter = loadAverage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench stopped: %s\n", e.what());
        return 1;
    }
    std::printf("\n%-44s %9s %9s %9s %9s %8s\n", "operation (ms)", "window", "worst", "logic", "ratio", "target");
    line("typed letter, key to repaint (median of 20)", f.typedWindow, f.typedLogic, 16);
    line("report click without photos", f.clickWindow, f.clickLogic, 20);
    line("report click, 40 photos: first thumbnail", f.photoFirst, f.photoLogic, 100);
    line("report click, 40 photos: longest block", f.photoBlocked, f.photoLogic, 50);
    line("photo delete (1,000 stored)", f.deleteWindow, f.deleteLogic, 100);
    line("caption save", f.captionWindow, f.captionLogic, 100);
    std::printf("\nround ratios, window/plain reference in ms (median of the round), load average %.1f to %.1f\n",
                f.loadBefore, f.loadAfter);
    roundLine("report click: first thumbnail", f.roundFirst, f.roundFirstPlain, 100);
    roundLine("report click: grid whole", f.roundAll, f.roundAllPlain, 1e9);
    roundLine("report click: longest tick gap", f.roundBlocked, f.roundAllPlain, 50);
    std::printf("report click: longest tick gap of each click, in order:");
    for (const double b : f.photoBlocked)
        std::printf(" %.0f", b);
    std::printf("\n");
    roundLine("photo delete: to the grid whole", f.roundDelete, f.roundDeletePlain, 100);
    roundLine("photo delete: original gone too", f.roundOriginalGone, f.roundDeletePlain, 1e9);
    roundLine("photo delete: longest tick gap", f.roundDeleteBlocked, f.roundDeletePlain, 50);
    std::printf("plain delete, secure delete as built: picture database %.1f ms, original in tblBilderUC %.1f ms; "
                "off: %.1f ms, %.1f ms\n",
                median(f.pictureDeletes), median(f.originalDelete), median(f.pictureDeletesFast),
                median(f.originalDeleteFast));
    const double empty = median(f.startEmpty), large = median(f.startLarge);
    std::printf("start to window: empty base %.0f ms, large base %.0f ms, difference %.0f ms (target under 300: "
                "%s)\n",
                empty, large, large - empty, large - empty < 300 ? "ok" : "MISSED");
    std::printf("start: sweep through the records of photo deletes, none left, 1,000 originals: %.1f ms\n",
                median(f.startSweep));
    const double indexed = median(f.keysIndexed), everyRow = median(f.keysEveryRow);
    std::printf("report key list at start (100,000 keys): from an index %.1f ms, reading every row %.1f ms "
                "(%.1fx)\n",
                indexed, everyRow, indexed > 0 ? everyRow / indexed : 0.0);
    return 0;
}
