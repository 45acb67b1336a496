// What the user feels, through the real main window (offscreen) on a large
// base: 100,000 reports, 1,000 customers, 1,000 camera photos (40 each in 25
// reports; a scaled copy in the picture database, the original in the main
// database's `tblBilderUC`). Each operation is timed through the window and,
// in the same run, as its logic alone on the same session:
// - one typed letter in the report quick search: key event to the return of
//   the grid viewport's repaint(); the logic: the same filter on the table,
//   its count and the first screen of rows read. Figure to beat: median of 20
//   letters under 16 ms.
// - a report click in the report grid, without photos: mouse click to the
//   return of the click and the events it queued; figure: under 20 ms. With 40
//   photos: to the first thumbnail shown (figure: within 100 ms) and the
//   longest single stretch the event loop was held (figure: under 50 ms). The
//   logic: the selection and the photo set loaded.
// - deleting a photo ("löschen") and saving a caption (leaving its edit) on a
//   report with 40 photos, 1,000 stored; figure: under 100 ms each.
// - start to window: the window built, the branch chosen, the user logged
//   in, the pages shown; figure: within 0.3 s of the same start on an empty base.
//   Beside it the report key list the start reads, from an index and sorted
//   in memory, against the table's own order, which reads every row.
//
// The base is built once, with plain SQL in one transaction per database.
// ZAV_BENCH_ORIGINAL_KB sets the size of each stored original (default 1,000
// KB; a camera's 4000 x 3000 photo is about 3,500 KB, which needs 3.5 GB of
// disk). Build with -DCMAKE_BUILD_TYPE=Release for figures:
//   build/bench/zav_bench_window
#include "reportfixture.h"

#include "app/mainwindow.h"
#include "app/quicksearchpanel.h"
#include "app/branchchooserpanel.h"
#include "casefile/reportselection.h"
#include "core/baselayout.h"
#include "core/session.h"
#include "photos/photoset.h"
#include "photos/phototabspage.h"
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
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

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

// A scaled copy as the import stores it for Word: 800 x 600, a real JPEG.
QByteArray wordCopy(int i)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv(i * 37 % 360, 120, 200));
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    p.end();
    return zav::jpeg::encode(image);
}

// 100,000 reports, 1,000 customers and the photos, into the base's files.
void fillBase(const zav::test::TempBase& base)
{
    const auto start = Clock::now();
    zav::test::AddUser(base.mainDb(), kUser, 1, 500, kPassword);
    zav::bench::FillReports(base.mainDb());
    const int originalKb = qEnvironmentVariableIsSet("ZAV_BENCH_ORIGINAL_KB")
                               ? qEnvironmentVariableIntValue("ZAV_BENCH_ORIGINAL_KB")
                               : 1000;
    sqlite3* h = nullptr;
    check(sqlite3_open_v2(base.mainDb().toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    QString picture;
    {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, "SELECT WertText, WertInteger FROM System WHERE Feld = 'DBPIC'", -1, &st, nullptr),
              h);
        check(sqlite3_step(st), h, SQLITE_ROW);
        picture = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                      .remove(QStringLiteral(".mdb"))
                  + QString::number(sqlite3_column_int(st, 1)) + QStringLiteral(".mdb");
        sqlite3_finalize(st);
    }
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
                             "Ganummer) VALUES (?1, ?2, zeroblob(?3), 'jpg', ?4)",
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
            const QByteArray bytes = wordCopy(id);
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
            sqlite3_bind_int(original, 3, originalKb * 1024);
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
    std::printf("base built in %.1f s (%d photos, originals of %d KB)\n", msSince(start) / 1000.0,
                kPhotoReports * kPhotosPerReport, originalKb);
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

struct Figures {
    std::vector<double> typedWindow, typedLogic;
    std::vector<double> clickWindow, clickLogic;
    std::vector<double> photoFirst, photoBlocked, photoLogic;
    std::vector<double> deleteWindow, deleteLogic, captionWindow, captionLogic;
    std::vector<double> startEmpty, startLarge;
    std::vector<double> keysIndexed, keysEveryRow;
};

void line(const char* what, const std::vector<double>& window, const std::vector<double>& logic, double target)
{
    const double w = median(window), l = median(logic);
    const double worst = window.empty() ? 0 : *std::max_element(window.begin(), window.end());
    std::printf("%-44s %9.2f %9.2f %9.2f %8.1fx %8.1f %s\n", what, w, worst, l, l > 0 ? w / l : 0.0, target,
                w < target ? "ok" : "MISSED");
}

// Runs the events queued, and returns the longest single run, in ms.
double runEvents()
{
    const auto t = Clock::now();
    QCoreApplication::processEvents();
    return msSince(t);
}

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
    zav::db::Table& reports = s.table(QStringLiteral("gafelder1"));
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

// Clicks the grid's row `row` with the mouse; returns the time the click held the window.
double clickRow(QTableView* grid, int row)
{
    // Scrolled down to it, as the user does: the grid takes rows in batches.
    while (grid->model()->rowCount() <= row && grid->model()->canFetchMore({}))
        grid->model()->fetchMore({});
    grid->scrollTo(grid->model()->index(row, 1));
    QCoreApplication::processEvents();
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    const auto t = Clock::now();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    return msSince(t);
}

void clicks(zav::app::MainWindow& window, Figures& f)
{
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    auto* photos = window.findChild<zav::photos::PhotoTabsPage*>();
    if (!photos)
        throw std::runtime_error("the photo page was not found");
    bringForward(grid);
    zav::core::Session& s = window.session();
    zav::db::Table& reports = s.table(QStringLiteral("gafelder1"));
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
    for (int i = 0; i < kPhotoReports; ++i) {
        const int row = photoReport(i) - 1;
        double blocked = clickRow(grid, row);
        const auto t = Clock::now() - std::chrono::microseconds(int(blocked * 1000));
        double first = -1;
        while (msSince(t) < 5000) {
            QLabel* thumb = photos->thumbnail(0);
            if (thumb && !thumb->pixmap().isNull()) {
                first = msSince(t);
                break;
            }
            blocked = std::max(blocked, runEvents());
        }
        // The rest of the grid comes in; the longest stretch counts too.
        for (int k = 0; k < 200 && photos->thumbnail(kPhotosPerReport - 1)
                                    && photos->thumbnail(kPhotosPerReport - 1)->pixmap().isNull();
             ++k)
            blocked = std::max(blocked, runEvents());
        if (first < 0 || s.CurrentGutachtenNr != reportNumber(photoReport(i)))
            throw std::runtime_error(QStringLiteral("no thumbnail came for %1 (current %2, %3 photos in the set)")
                                         .arg(reportNumber(photoReport(i)), s.CurrentGutachtenNr)
                                         .arg(photos->photoSet().rows.size())
                                         .toStdString());
        f.photoFirst.push_back(first);
        f.photoBlocked.push_back(blocked);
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

void photoChanges(zav::app::MainWindow& window, Figures& f)
{
    auto* grid = window.findChild<QTableView*>(QStringLiteral("DBGrid2"));
    auto* photos = window.findChild<zav::photos::PhotoTabsPage*>();
    zav::core::Session& s = window.session();
    bringForward(photos->BitBtn6);
    // Captions and deletions on the first reports with photos, through the page.
    for (int i = 0; i < 10; ++i) {
        clickRow(grid, photoReport(i) - 1);
        QCoreApplication::processEvents();
        photos->finishThumbnails();
        QLineEdit* caption = photos->caption(3);
        caption->setText(QStringLiteral("Front links %1").arg(i));
        auto t = Clock::now();
        photos->SavePicDescription(3);  // what leaving the edit runs
        f.captionWindow.push_back(msSince(t));
        photos->SelectedPictureIndex = 5;
        t = Clock::now();
        photos->BitBtn6->click();
        runEvents();
        f.deleteWindow.push_back(msSince(t));
    }
    // The logic alone, on the next reports.
    zav::db::Table& reports = s.table(QStringLiteral("gafelder1"));
    for (int i = 10; i < 20; ++i) {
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
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    BenchDialogs dialogs;
    Figures f;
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
        typing(*s.window, f);
        clicks(*s.window, f);
        photoChanges(*s.window, f);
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
    const double empty = median(f.startEmpty), large = median(f.startLarge);
    std::printf("start to window: empty base %.0f ms, large base %.0f ms, difference %.0f ms (target under 300: "
                "%s)\n",
                empty, large, large - empty, large - empty < 300 ? "ok" : "MISSED");
    const double indexed = median(f.keysIndexed), everyRow = median(f.keysEveryRow);
    std::printf("report key list at start (100,000 keys): from an index %.1f ms, reading every row %.1f ms "
                "(%.1fx)\n",
                indexed, everyRow, indexed > 0 ? everyRow / indexed : 0.0);
    return 0;
}
