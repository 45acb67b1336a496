/*
 * Sizes a table view's columns and rows: fit() measures each shown column's need from its title
 * and sampled rows, capped at kMaxColumnWidth, and spread() gives each shown column its need plus
 * a proportional share of the viewport's leftover width. Needs are kept per section in m_needed,
 * which matchSectionCount() keeps as long as the header; a user's resize replaces a need, while
 * resizes that spread() makes are ignored through m_spreading. Viewport resizes spread the width
 * out again at once, and font changes on the view or its headers are gathered into one deferred
 * row-height update and refit.
 */
#include "gridfit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace zav::ui {

namespace {
// Rows whose values a column's width is measured from: those shown, then
// the next ones up to this count.
constexpr int kWidthSampleRows = 100;
// Room above and below a row's text.
constexpr int kRowPadding = 6;
}  // namespace

// One fitting per view: an existing direct child GridFit is returned, otherwise a new one is made
// as the view's child and so is deleted with it.
GridFit* GridFit::of(QTableView* view)
{
    if (auto* existing = view->findChild<GridFit*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new GridFit(view);
}

GridFit::GridFit(QTableView* view) : QObject(view), m_view(view)
{
    QHeaderView* header = view->horizontalHeader();
    // The free width is shared out here; a stretching last section would take all of it.
    header->setStretchLastSection(false);
    header->setResizeContentsPrecision(kWidthSampleRows);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    header->installEventFilter(this);
    view->verticalHeader()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_spreading || column < 0)
            return;
        matchSectionCount();
        if (column < m_needed.size())
            m_needed[column] = size;  // the user's drag or double click
    });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { matchSectionCount(); });
    followFont();
}

int GridFit::rowHeightFor(const QTableView* view)
{
    return std::max(view->fontMetrics().height(), view->verticalHeader()->fontMetrics().height()) + kRowPadding;
}

void GridFit::matchSectionCount()
{
    QHeaderView* header = m_view->horizontalHeader();
    const int count = header->count();
    while (m_needed.size() > count)
        m_needed.removeLast();
    while (m_needed.size() < count)
        m_needed << header->sectionSize(int(m_needed.size()));
}

int GridFit::neededWidth(int column) const
{
    return column >= 0 && column < m_needed.size() ? m_needed[column] : 0;
}

void GridFit::fit()
{
    QHeaderView* header = m_view->horizontalHeader();
    matchSectionCount();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // The cast reaches sizeHintForColumn through QAbstractItemView, where it is public; the
        // call still dispatches to the table view's own measure.
        const int content = std::max(static_cast<const QAbstractItemView*>(m_view)->sizeHintForColumn(column), header->sectionSizeHint(column));
        m_needed[column] = std::clamp(content, header->minimumSectionSize(), kMaxColumnWidth);
    }
    spread();
}

void GridFit::spread()
{
    QHeaderView* header = m_view->horizontalHeader();
    matchSectionCount();
    int needed = 0;
    int lastShown = -1;
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column)) {
            needed += m_needed[column];
            lastShown = column;
        }
    }
    if (lastShown < 0)
        return;
    // When the needs already exceed the viewport, free is 0 and each column gets just its need, so
    // the grid is wider than its viewport.
    const int free = std::max(0, m_view->viewport()->width() - needed);
    m_spreading = true;
    int given = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        // Shares follow the needs and are computed in 64 bits so free times need cannot overflow;
        // e.g. free 101 with needs 150, 250 and 100 gives 30 and 50, and the last column takes 101
        // - 80 = 21.
        int share = needed > 0 ? int(qint64(free) * m_needed[column] / needed) : 0;
        if (column == lastShown)
            share = free - given;  // what rounding left over, a pixel or two per column
        given += share;
        header->resizeSection(column, m_needed[column] + share);
    }
    m_spreading = false;
}

void GridFit::followFont()
{
    // Clearing the mark lets a direct call cancel a font change still waiting in the timer.
    m_fontPending = false;
    const int rowHeight = rowHeightFor(m_view);
    QHeaderView* rows = m_view->verticalHeader();
    // Lowering the header's minimum first keeps a smaller row height from being held up by it.
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), rowHeight));
    rows->setDefaultSectionSize(rowHeight);
}

bool GridFit::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_view->viewport())
            spread();
        break;
    case QEvent::FontChange:
        // The grid and its titles change one after the other: one measuring for both.
        if (!m_fontPending) {
            m_fontPending = true;
            // Deferred to the next pass of the event loop, so the font changes of the view and
            // both headers lead to one followFont() and fit().
            QTimer::singleShot(0, this, [this] {
                if (m_fontPending) {
                    followFont();
                    fit();
                }
            });
        }
        break;
    default:
        break;
    }
    // Events always go on to their targets.
    return QObject::eventFilter(watched, event);
}

}  // namespace zav::ui
