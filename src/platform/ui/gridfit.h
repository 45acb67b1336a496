#pragma once

// A grid's columns and rows sized to what it shows, the same for every grid.
// Each column needs the width of its title and of the rows it shows (up to
// kMaxColumnWidth); the width the grid has beyond what all columns need is
// shared out among them in proportion to their needs, so that no column (the
// last one least of all) takes the width a wide one needs. A resize of the
// grid shares out the free width again; a column the user drags keeps the
// width dragged as its need. Rows and titles are as high as the font needs,
// also after the font changes (the zoom), which measures the columns again.

#include <QList>
#include <QObject>

class QTableView;

namespace zav::ui {

class GridFit final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 400;

    // The fitting of `view`, made on first use; it lives as long as the view.
    static GridFit* of(QTableView* view);

    // Measures every column on its title and the rows shown now, then shares
    // out the free width.
    void fit();
    // Gives every column its need and its share of the free width.
    void spread();
    // Sets the row height from the grid's fonts (the titles' height follows
    // their font by itself).
    void followFont();
    // The width column `column` needs; 0 for none.
    int neededWidth(int column) const;
    // The row height the grid's font needs.
    static int rowHeightFor(const QTableView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GridFit(QTableView* view);
    void matchSectionCount();

    QTableView* m_view;
    QList<int> m_needed;  // per logical column
    bool m_spreading = false;
    bool m_fontPending = false;
};

}  // namespace zav::ui
