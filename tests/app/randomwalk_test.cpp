// A random user on the real main window of the demo base: clicks any visible,
// enabled button or box, picks items of lists, clicks cells of grids and moves
// in them with the keys, switches tabs, types a little into edits, and answers
// every box at random. After each action the report grid's row, the session's
// numbers and the customer list's status name one report, and nothing was
// written into a report other than the one named before or after the action.
//
// The walk is drawn from a seed. To replay one (and see its actions):
//   ZAV_RANDOMWALK_SEED=7 ZAV_RANDOMWALK_ACTIONS=400 ZAV_RANDOMWALK_VERBOSE=1
//   QT_QPA_PLATFORM=offscreen ./randomwalk_test
// ZAV_RANDOMWALK_SEED also takes a range ("1-20"); without it the seeds of
// the suite's run are walked.
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "casefile/customerlistpage.h"
#include "casefile/reportrecord.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/ui/tablemodel.h"
#include "support/demowindow.h"
#include "support/recordingdesktop.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace zav::app {
namespace {

int envNumber(const char* name, int fallback)
{
    const QByteArray value = qgetenv(name);
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : fallback;
}

// The seeds to walk: ZAV_RANDOMWALK_SEED ("7" or "1-20"), else the suite's.
std::vector<int> seeds()
{
    const QString value = QString::fromLocal8Bit(qgetenv("ZAV_RANDOMWALK_SEED"));
    if (value.isEmpty())
        return {1, 2, 3};
    const int first = value.section(u'-', 0, 0).toInt();
    const int last = value.contains(u'-') ? value.section(u'-', 1, 1).toInt() : first;
    std::vector<int> out;
    for (int s = first; s <= last; ++s)
        out.push_back(s);
    return out;
}

// Controls a random user leaves alone, by object name, and why.
const std::set<QString> kLeftAlone = {
    // The new-year round mail waits between its mails and tries the mail server: seconds for nothing here.
    QStringLiteral("BBT_HappyNewYear"),
};

// Buttons whose run writes into many reports, as it should: the payments
// matched to their reports, every report's payment assignment undone.
const QStringList kRunsOverReports = {
    QStringLiteral("Button18"),
    QStringLiteral("Reset_Zahlungseingaenge"),
};

class RandomWalk : public ::testing::TestWithParam<int> {
protected:
    ~RandomWalk() override { window.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString dbDir;
        test::OpenDemoWindow(dir.path(), dialogs, modal, desktop, window, dbDir);
        if (HasFatalFailure())
            return;
        settle();
        test::AddRowsForTheReportLists(window->session());
        settle();
        list = window->findChild<casefile::CustomerListPage*>();
        ASSERT_NE(list, nullptr);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // In verbose runs each action is told before it is done: a crash names it.
    QString say(const QString& action)
    {
        if (verbose)
            std::fprintf(stderr, "  -> %s\n", qPrintable(action));
        return action;
    }

    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

    // What the window names as the current report, and where it does not name one.
    QString oneReport()
    {
        core::Session& s = window->session();
        db::Table& reports = s.table(db::kReports);
        const QString row = core::CurrentReportNumber(s);
        QStringList wrong;
        if (s.CurrentGutachtenNr != row)
            wrong << QStringLiteral("session's report %1, row's %2").arg(s.CurrentGutachtenNr, row);
        const int customer = reports.hasCurrentRow() ? reports.value(QStringLiteral("KundenNr")).toInt() : 0;
        if (s.CurrentKundenNr != customer)
            wrong << QStringLiteral("session's customer %1, row's %2").arg(s.CurrentKundenNr).arg(customer);
        const QString status = row.isEmpty()
                                   ? QStringLiteral("Status")
                                   : casefile::ReportStatusText(reports.value(QStringLiteral("Status")).toInt());
        if (list->LB_Regulierungsstatus->text() != status)
            wrong << QStringLiteral("status label \"%1\", row's \"%2\"").arg(list->LB_Regulierungsstatus->text(), status);
        problem = wrong.join(QStringLiteral("; "));
        return row;
    }

    // Every stored value that belongs to one report, by report number.
    std::map<QString, QByteArray> reportPrints()
    {
        std::map<QString, QByteArray> out = test::RowPrintsByKey(
            window->session().database(),
            {"SELECT GutachtenNr, * FROM gafelder1", "SELECT GutachtenNr, * FROM Regulierungsverlauf",
             "SELECT Ganummer, * FROM tblBilderUC",
             // A draft shown stays on the mail page when another report is chosen, and what is typed
             // into it is that mail's: only the drafts themselves count, not their typed fields.
             "SELECT GANr, ID1, MailKind, ReminderMode, body, Attachment FROM EmailSentTemp",
             "SELECT g.GutachtenNr, d.* FROM Rechnungsdetails d JOIN gafelder1 g ON g.Rechnungsnummer = d.Rechnungsnummer"});
        // Rows that name no report (to-dos, unsent greetings) are no report's.
        std::set<QString> numbers;
        QSqlQuery q = window->session().database().exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1"));
        while (q.next())
            numbers.insert(q.value(0).toString());
        std::erase_if(out, [&numbers](const auto& entry) { return numbers.count(entry.first) == 0; });
        return out;
    }

    template <class W>
    QList<W*> usable()
    {
        QList<W*> out;
        for (W* w : window->findChildren<W*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->window() != window.get())
                continue;
            if (kLeftAlone.count(w->objectName()))
                continue;
            // Qt's own parts of a grid or tab bar (corner, scroll arrows) are no control of the program.
            if (w->objectName().isEmpty() && qobject_cast<QAbstractButton*>(w)
                && (qobject_cast<QTableView*>(w->parentWidget()) || qobject_cast<QTabBar*>(w->parentWidget())))
                continue;
            out << w;
        }
        return out;
    }

    static QString nameOf(QWidget* w)
    {
        QString name = w->objectName();
        if (name.isEmpty())
            name = QString::fromLatin1(w->metaObject()->className());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            name += QStringLiteral(" \"") + b->text() + u'"';
        return name;
    }

    // One random action; its description.
    QString act()
    {
        const auto buttons = usable<QAbstractButton>();
        const auto combos = usable<QComboBox>();
        const auto grids = usable<QTableView>();
        const auto tabs = usable<QTabWidget>();
        QList<QLineEdit*> edits;
        for (QLineEdit* e : usable<QLineEdit>())
            if (!e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()))
                edits << e;
        // Weights: grids and buttons most, as a user's day goes.
        const int kind = pick(20);
        if (kind < 7 && !grids.isEmpty()) {
            QTableView* grid = grids[pick(grids.size())];
            QAbstractItemModel* model = grid->model();
            if (!model || model->rowCount() == 0 || model->columnCount() == 0)
                return QStringLiteral("look at empty grid ") + nameOf(grid);
            const int how = pick(6);
            if (how < 2) {
                const int row = pick(model->rowCount());
                const QModelIndex index = model->index(row, pick(model->columnCount()));
                const QString told = say(QStringLiteral("click %1 row %2").arg(nameOf(grid)).arg(row));
                grid->setFocus();
                grid->setCurrentIndex(index);
                emit grid->clicked(index);
                return told;
            }
            if (how == 2) {
                const QModelIndex index = model->index(pick(model->rowCount()), 0);
                say(QStringLiteral("double click %1 row %2").arg(nameOf(grid)).arg(index.row()));
                grid->setFocus();
                grid->setCurrentIndex(index);
                emit grid->clicked(index);
                settle();
                emit grid->doubleClicked(index);
                return QStringLiteral("double click %1 row %2").arg(nameOf(grid)).arg(index.row());
            }
            static const Qt::Key kKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End};
            const Qt::Key k = kKeys[pick(4)];
            say(QStringLiteral("key %1 in %2").arg(QKeySequence(k).toString()).arg(nameOf(grid)));
            grid->setFocus();
            QTest::keyClick(grid, k);
            return QStringLiteral("key %1 in %2").arg(QKeySequence(k).toString()).arg(nameOf(grid));
        }
        if (kind < 13 && !buttons.isEmpty()) {
            QAbstractButton* b = buttons[pick(buttons.size())];
            const QString name = nameOf(b);
            say(QStringLiteral("click ") + name);
            QTest::mouseClick(b, Qt::LeftButton);
            return QStringLiteral("click ") + name;
        }
        if (kind < 15 && !combos.isEmpty()) {
            QComboBox* combo = combos[pick(combos.size())];
            if (combo->count() == 0)
                return QStringLiteral("look at empty list ") + nameOf(combo);
            const int index = pick(combo->count());
            say(QStringLiteral("choose \"%1\" in %2").arg(combo->itemText(index), nameOf(combo)));
            combo->setFocus();
            combo->setCurrentIndex(index);
            emit combo->activated(index);
            return QStringLiteral("choose \"%1\" in %2").arg(combo->itemText(index), nameOf(combo));
        }
        if (kind < 18 && !tabs.isEmpty()) {
            QTabWidget* control = tabs[pick(tabs.size())];
            QList<int> open;
            for (int i = 0; i < control->count(); ++i)
                if (control->isTabVisible(i) && control->isTabEnabled(i))
                    open << i;
            if (open.isEmpty())
                return QStringLiteral("look at ") + nameOf(control);
            const int i = open[pick(open.size())];
            say(QStringLiteral("tab \"%1\" of %2").arg(control->tabText(i), nameOf(control)));
            control->setCurrentIndex(i);
            return QStringLiteral("tab \"%1\" of %2").arg(control->tabText(i), nameOf(control));
        }
        if (!edits.isEmpty()) {
            QLineEdit* edit = edits[pick(edits.size())];
            static const char* const kTexts[] = {"1", "Test", "12,50", "O'Neill", ""};
            const QString text = QString::fromUtf8(kTexts[pick(5)]);
            const bool enter = pick(2) == 0;
            say(QStringLiteral("type \"%1\" into %2").arg(text, nameOf(edit)));
            edit->setFocus();
            edit->selectAll();
            if (text.isEmpty())
                QTest::keyClick(edit, Qt::Key_Delete);
            else
                QTest::keyClicks(edit, text);
            if (enter)
                QTest::keyClick(edit, Qt::Key_Return);
            return QStringLiteral("type \"%1\" into %2").arg(text, nameOf(edit));
        }
        return QStringLiteral("nothing");
    }

    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    test::ForwardingDialogs modal{dialogs, [](const QString&) { QApplication::processEvents(); }};
    test::RecordingDesktop desktop;
    std::unique_ptr<MainWindow> window;
    casefile::CustomerListPage* list = nullptr;
    std::mt19937 random;
    QString problem;
    bool verbose = false;
};

TEST_P(RandomWalk, EveryActionKeepsOneCurrentReportAndWritesOnlyIntoIt)
{
    const int seed = GetParam();
    const int actions = envNumber("ZAV_RANDOMWALK_ACTIONS", 150);
    verbose = envNumber("ZAV_RANDOMWALK_VERBOSE", 0) != 0;
    random.seed(seed);
    dialogs.answerUnexpectedAtRandom([this](int n) { return pick(n); });
    // A real Qt dialog the pages open themselves is closed at once, as a user
    // who does not want it does.
    QStringList closed;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* box = QApplication::activeModalWidget()) {
            closed << nameOf(box);
            if (auto* d = qobject_cast<QDialog*>(box))
                d->reject();
            else
                box->close();
        }
    });
    closer.start();

    QStringList done;
    QStringList errors;
    const auto replay = [&] {
        return QStringLiteral("replay: ZAV_RANDOMWALK_SEED=%1 ZAV_RANDOMWALK_ACTIONS=%2\n  ")
                   .arg(seed)
                   .arg(done.size())
               + done.join(QStringLiteral("\n  "));
    };
    QString named = oneReport();
    ASSERT_TRUE(problem.isEmpty()) << "after the login: " << problem.toStdString();
    std::map<QString, QByteArray> prints = reportPrints();
    for (int n = 0; n < actions; ++n) {
        const int shownBefore = dialogs.shown().size();
        QElapsedTimer clock;
        clock.start();
        const QString action = act();
        settle();
        QString line = QString::number(n + 1) + QStringLiteral(". ") + action + QStringLiteral(" (") + named + u')';
        for (int i = shownBefore; i < dialogs.shown().size(); ++i) {
            const test::ShownDialog& d = dialogs.shown()[i];
            line += QStringLiteral("\n      box: ") + d.caption + QStringLiteral(" | ") + d.text.left(120);
        }
        if (clock.elapsed() > 3000)
            line += QStringLiteral("\n      slow: %1 ms").arg(clock.elapsed());
        done << line;
        if (verbose)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        // An error box is no failure by itself (a refusal may use it); each is listed at the end.
        for (int i = shownBefore; i < dialogs.shown().size(); ++i)
            if (dialogs.shown()[i].kind == test::ShownDialog::Kind::Error)
                errors << QString::number(n + 1) + QStringLiteral(". ") + action + QStringLiteral(": ")
                              + dialogs.shown()[i].text;
        const QString now = oneReport();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString() << "\n" << replay().toStdString();
        const std::map<QString, QByteArray> after = reportPrints();
        QStringList touched;
        bool bulk = false;
        for (const QString& name : kRunsOverReports)
            bulk = bulk || action.startsWith(QStringLiteral("click ") + name + u' ');
        std::set<QString> all;
        for (const auto& [report, print] : prints)
            all.insert(report);
        for (const auto& [report, print] : after)
            all.insert(report);
        for (const QString& report : all) {
            const auto a = prints.find(report);
            const auto b = after.find(report);
            const bool same = a != prints.end() && b != after.end() && a->second == b->second;
            // "Kunde" löschen takes the reports of every customer chosen, as asked.
            const bool deletedWithCustomer = b == after.end() && action.startsWith(QStringLiteral("click BBT_DeleteCustomer"));
            if (!same && report != named && report != now && !deletedWithCustomer && !bulk)
                touched << report;
        }
        ASSERT_TRUE(touched.isEmpty()) << "written into " << touched.join(u',').toStdString() << " while the window named "
                                       << named.toStdString() << " before and " << now.toStdString() << " after\n"
                                       << replay().toStdString();
        prints = after;
        named = now;
    }
    closer.stop();
    dialogs.answerUnexpectedAtRandom({});
    if (!errors.isEmpty() || !closed.isEmpty())
        std::fprintf(stderr, "seed %d: error boxes:\n  %s\nclosed dialogs: %s\n", seed,
                     qPrintable(errors.join(QStringLiteral("\n  "))), qPrintable(closed.join(u',')));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomWalk, ::testing::ValuesIn(seeds()));

}  // namespace
}  // namespace zav::app
