#pragma once

// What the pages ask of the start-up and of the selection of a report or a
// customer. A page registers here, when the main window builds it, the combo
// boxes the start-up fills and the controls it hides, what must be refreshed
// on it when another report or customer becomes current, and which grids the
// quick search serves. The main window runs the fills (and reports a
// registered target that does not exist); the selection code calls
// reportSelected() and customerSelected(); a subsystem's page builder
// (pagehost.h) registers its pages here.
//
// A page that is not on the screen need not follow every selection (a held
// arrow key in a report list selects at every step): its refresh, registered
// with the widgets it shows on (follow()), waits until one of them is shown.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

class QWidget;

namespace zav::ui {

// The lists the start-up puts into combo boxes, and the logo it shows.
enum class StartList {
    ReportStates,             // the report states, none selected
    EmailTextCategories,      // none selected
    EmailTextCategoriesEdit,  // item 0 selected
    HistoryDocTypes,          // item 0
    PictureCategories,        // item 1
    Addressees,               // item 0
    WordTemplates,            // the template labels, item 0
    ReportColumns,            // the report table's columns but the last, appended
    CompanyFields,            // `Feld` of the company rows, appended
    CompanyValues,            // their `WertText`, appended
    Logo,                     // a label that shows the scaled logo
};

class Dialogs;
class ShownWatch;

class PageHooks {
public:
    struct Fill {
        QString target;  // object name of the combo box (or label for the logo)
        StartList list;
    };
    struct SearchGrid {
        QPointer<QObject> grid;  // a table view; its object name says what its title clicks do
    };

    void fillOnStart(const QString& target, StartList list) { m_fills.push_back({target, list}); }
    void hideOnStart(const QString& target) { m_hidden << target; }
    // Refreshes run at every selection, shown or not.
    void onReportSelected(std::function<void()> refresh) { m_reportRefresh.push_back({std::move(refresh), {}}); }
    void onCustomerSelected(std::function<void()> refresh) { m_customerRefresh.push_back({std::move(refresh), {}}); }

    enum class Follows { Report, ReportAndCustomer };
    // `refresh` brings what `page` shows on `shownOn` up to date with the
    // current report (and customer, as `follows` says). While the window is
    // on the screen and none of `shownOn` is, a selection only marks it out
    // of date; it runs (through the guard of `dialogs`) when one of them is
    // shown, once for any number of selections. In a window that is not
    // shown it runs at once. It ends with `page`.
    void follow(QObject* page, const QList<QWidget*>& shownOn, Dialogs& dialogs, std::function<void()> refresh,
                Follows follows = Follows::Report);
    // A grid whose title clicks choose the quick search's column: one line per
    // grid, since the quick search knows each grid by its object name ("DBGrid2").
    void addSearchGrid(QObject* grid) { m_searchGrids.push_back({grid}); }

    const QVector<Fill>& fills() const { return m_fills; }
    const QStringList& hiddenOnStart() const { return m_hidden; }
    const QVector<SearchGrid>& searchGrids() const { return m_searchGrids; }

    // Run every refresh registered for the selection, in registration order.
    void reportSelected() const;
    void customerSelected() const;

private:
    struct Refresh {
        std::function<void()> run;
        // Set for a follower: whether its page is shown, and its out-of-date mark. Gone with the page.
        QPointer<ShownWatch> watch;
        bool follower = false;
    };
    static void run(const std::vector<Refresh>& refreshes);

    QVector<Fill> m_fills;
    QStringList m_hidden;
    std::vector<Refresh> m_reportRefresh;
    std::vector<Refresh> m_customerRefresh;
    QVector<SearchGrid> m_searchGrids;
};

}  // namespace zav::ui
