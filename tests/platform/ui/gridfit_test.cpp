#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/gridfit.h"
#include "platform/ui/tablemodel.h"
#include "platform/ui/widgets.h"
#include "support/scripteddialogs.h"
#include "support/tempbase.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>

using zav::db::Database;
using zav::db::Table;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;
using zav::ui::GridFit;
using zav::ui::TableModel;

namespace {

// The width a cell's text needs: its advance and the style's margin on both sides.
int textWidth(const QTableView& view, const QString& text)
{
    return view.fontMetrics().horizontalAdvance(text) + 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
}

int sumOfWidths(const QTableView& view)
{
    int sum = 0;
    for (int c = 0; c < view.model()->columnCount(); ++c)
        sum += view.columnWidth(c);
    return sum;
}

// The events of a report as "Verlauf" lists them: a narrow number, a wide
// event text and a date last.
std::unique_ptr<QStandardItemModel> eventRows()
{
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels({"id", "Ereignis", "Frist"});
    model->appendRow({new QStandardItem("1"), new QStandardItem("Gutachten an die Versicherung versandt, Nachfrage"),
                      new QStandardItem("28.11.2026")});
    model->appendRow({new QStandardItem("2"), new QStandardItem("Zahlung"), new QStandardItem("14.12.2026")});
    return model;
}

class GridFitTest : public ::testing::Test {
protected:
    TempBase base;
    Database db{base.mainDb()};
    ScriptedDialogs dialogs;
};

}  // namespace

// A grid made anew on the same rows (the program started again) shows every
// value whole at each width of the window: the columns need what their rows
// need and a narrow grid scrolls instead of cutting.
TEST_F(GridFitTest, AGridMadeAgainOnTheSameRowsShowsEveryValueWhole)
{
    const QStringList names = {"VG000117", "GA000118"};
    const QStringList dates = {"14.11.2026", "01.12.2026"};
    for (int i = 0; i < names.size(); ++i)
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Aktenzeichen, Ereignis_vom_Unfalltag) VALUES (?, ?, ?)",
                {names[i], QStringLiteral("AZ 2026/0815-%1").arg(i), dates[i]});
    const QList<TableModel::Column> columns = {
        {"Nr", ""}, {"GutachtenNr", "GA Nr."}, {"Aktenzeichen", ""}, {"Ereignis_vom_Unfalltag", "Unfalltag"}};

    for (const int width : {1280, 700, 250}) {
        for (int start = 0; start < 2; ++start) {  // the first run and the one after the restart
            Table t(db, "gafelder1");
            t.open();
            TableModel model(t, dialogs);
            model.setColumns(columns);
            std::unique_ptr<QTableView> view(zav::ui::MakeRowGrid("DBGrid2", nullptr, false));
            model.bindSelection(view.get());
            view->resize(width, 300);
            view->show();
            QApplication::processEvents();
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int c = 0; c < model.columnCount(); ++c) {
                    const QString text = model.index(row, c).data().toString();
                    EXPECT_LE(textWidth(*view, text), view->columnWidth(c))
                        << text.toStdString() << " at the width " << width << ", start " << start;
                }
            }
            for (int c = 0; c < model.columnCount(); ++c) {
                const QString title = model.headerData(c, Qt::Horizontal).toString();
                EXPECT_LE(textWidth(*view, title), view->columnWidth(c)) << title.toStdString();
            }
        }
    }
}

// A resize shares out only the width beyond what the columns need: the wide
// event text keeps its width and gets the larger share, the date last gets no
// more than its share, and a grid too narrow for all scrolls.
TEST_F(GridFitTest, AResizeSharesOutOnlyTheFreeWidth)
{
    struct Case {
        int width;
        bool scrolls;
    };
    const Case cases[] = {{1200, false}, {500, false}, {150, true}, {900, false}};
    auto rows = eventRows();
    QTableView view;
    view.setModel(rows.get());
    GridFit* fit = GridFit::of(&view);
    view.resize(500, 200);
    view.show();
    fit->fit();
    const int needs[] = {fit->neededWidth(0), fit->neededWidth(1), fit->neededWidth(2)};
    ASSERT_GT(needs[1], needs[2]) << "the event text needs more than the date";
    ASSERT_GE(needs[1], textWidth(view, rows->item(0, 1)->text()));

    for (const Case& c : cases) {
        view.resize(c.width, 200);
        QApplication::processEvents();
        const int free = view.viewport()->width() - (needs[0] + needs[1] + needs[2]);
        for (int column = 0; column < 3; ++column) {
            EXPECT_GE(view.columnWidth(column), needs[column]) << "column " << column << " at " << c.width;
            EXPECT_EQ(fit->neededWidth(column), needs[column]) << "a resize measures nothing";
        }
        if (c.scrolls) {
            EXPECT_LT(free, 0);
            EXPECT_EQ(sumOfWidths(view), needs[0] + needs[1] + needs[2]) << "no column wider than it needs";
            continue;
        }
        EXPECT_EQ(sumOfWidths(view), view.viewport()->width()) << "the grid is filled at " << c.width;
        const int dateShare = view.columnWidth(2) - needs[2];
        const int eventShare = view.columnWidth(1) - needs[1];
        EXPECT_GE(eventShare, dateShare) << "the last column takes no more than its share at " << c.width;
        EXPECT_LE(dateShare, free * needs[2] / (needs[0] + needs[1] + needs[2]) + 2) << c.width;
    }

    // A column the user drags keeps that width as its need.
    view.horizontalHeader()->resizeSection(0, needs[0] + 40);
    EXPECT_EQ(fit->neededWidth(0), needs[0] + 40);
    view.resize(1000, 200);
    QApplication::processEvents();
    EXPECT_GE(view.columnWidth(0), needs[0] + 40);
}

// The grid fits once more when rows arrive after it was empty: another
// report's longer events are not cut by widths measured on the first one's.
TEST_F(GridFitTest, RowsArrivingInAnEmptyGridAreMeasured)
{
    db.exec("INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis) VALUES ('GA1', 'Anruf'), "
            "('GA3', 'Gutachten an die Versicherung versandt und Nachfrage gestellt')");
    Table t(db, "Regulierungsverlauf");
    t.setFilter(zav::db::Filter::eq("GutachtenNr", "GA1"));
    t.setFiltered(true);
    t.open();
    TableModel model(t, dialogs);
    model.setColumns({{"id", ""}, {"Ereignis", ""}, {"Frist", ""}});
    QTableView view;
    model.bindSelection(&view);
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();

    t.setFilter(zav::db::Filter::eq("GutachtenNr", "GA2"));  // a report without events
    ASSERT_EQ(model.rowCount(), 0);
    t.setFilter(zav::db::Filter::eq("GutachtenNr", "GA3"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_GE(view.columnWidth(1), textWidth(view, "Gutachten an die Versicherung versandt und Nachfrage gestellt"));
}

// Rows and titles follow the font: a larger font gives rows and titles as
// high as its letters, a smaller one takes them back down, with the columns
// measured anew.
TEST_F(GridFitTest, RowsAndTitlesFollowTheFont)
{
    auto rows = eventRows();
    QTableView view;
    view.setModel(rows.get());
    GridFit::of(&view)->fit();
    view.resize(900, 300);
    view.show();
    QApplication::processEvents();
    const int startRow = view.rowHeight(0);
    const int startTitle = view.horizontalHeader()->height();
    const int startWidth = view.columnWidth(1);
    const QFont start = view.font();

    for (const int step : {3, 8, 0}) {
        QFont font = start;
        font.setPointSizeF(start.pointSizeF() + step);
        view.setFont(font);
        QApplication::processEvents();
        const int letters = QFontMetrics(font).height();
        EXPECT_GE(view.rowHeight(0), letters) << "no half rows at +" << step;
        EXPECT_EQ(view.rowHeight(0), GridFit::rowHeightFor(&view)) << step;
        EXPECT_GE(view.horizontalHeader()->height(), letters) << "no cut titles at +" << step;
        EXPECT_GE(view.columnWidth(1), std::min(textWidth(view, rows->item(0, 1)->text()), GridFit::kMaxColumnWidth))
            << step;
    }
    EXPECT_EQ(view.rowHeight(0), startRow) << "back at the start";
    EXPECT_EQ(view.horizontalHeader()->height(), startTitle);
    EXPECT_EQ(view.columnWidth(1), startWidth);
}
