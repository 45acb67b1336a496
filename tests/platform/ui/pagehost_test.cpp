/*
 * Tests PageHost's page switching and page-shown callbacks on a test host whose window holds a
 * main tab control, with a second tab control nested in its "Report" page. The host answers every
 * page lookup by searching the whole window with findTabPage, so showPage and onPageShown from the
 * PageHost base reach pages in either control by object name. Callbacks are checked by counting
 * how often they run. A throwing callback is checked through the scripted dialogs, which expect
 * its message in the error box.
 */
#include "platform/ui/pagehost.h"

#include "platform/ui/tabpages.h"
#include "support/scripteddialogs.h"

#include <QTabWidget>
#include <stdexcept>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with a main tab control whose page "Report" holds a second one.
class TwoControlsHost : public zav::ui::PageHost {
public:
    // Each control shows its first added tab, so at the start main shows "Customers" and
    // reportTabs shows "Client".
    TwoControlsHost()
    {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(main);
        main->addTab(makePage("Customers", main), "Kunden");
        QWidget* report = makePage("Report", main);
        main->addTab(report, "Gutachten");
        (new QVBoxLayout(report))->addWidget(reportTabs);
        reportTabs->addTab(makePage("Client", reportTabs), "Auftraggeber");
        reportTabs->addTab(makePage("Vehicle", reportTabs), "Fahrzeug");
    }

    zav::core::Session& session() const override { throw std::logic_error("no session here"); }
    zav::ui::Dialogs& dialogs() const override { return m_dialogs; }
    zav::shell::Desktop& desktop() const override { throw std::logic_error("no desktop here"); }
    // Looking up through the window rather than one control is what lets a single name reach pages
    // of the nested control too.
    QWidget* page(const QString& name) const override { return zav::ui::findTabPage(&m_window, name); }
    QWidget* window() const override { return &m_window; }
    QPushButton* waitNotice() const override { return nullptr; }

    // Both controls pass into m_window's ownership through the layouts built in the constructor,
    // so the host never deletes them itself.
    QTabWidget* main = new QTabWidget;
    QTabWidget* reportTabs = new QTabWidget;

private:
    static QWidget* makePage(const char* name, QWidget* parent)
    {
        auto* w = new QWidget(parent);
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }

    // Mutable because the const overrides hand out non-const pointers and references to these
    // members.
    mutable QWidget m_window;
    mutable zav::test::ScriptedDialogs m_dialogs;
};

TEST(PageHostTest, ShowPageMakesTheNamedPageCurrentInEitherTabControl)
{
    TwoControlsHost host;
    host.showPage("Report");
    EXPECT_EQ(host.main->currentWidget()->objectName(), "Report");
    host.showPage("Vehicle");
    EXPECT_EQ(host.reportTabs->currentWidget()->objectName(), "Vehicle");
    // An unknown name finds no page, so the current tabs stay as they were.
    host.showPage("Nowhere");  // nothing to show, nothing changes
    EXPECT_EQ(host.main->currentWidget()->objectName(), "Report");
}

TEST(PageHostTest, OnPageShownRunsForItsPageOnlyAndRefusesAnUnknownName)
{
    TwoControlsHost host;
    int clientShown = 0;
    int reportShown = 0;
    ASSERT_TRUE(host.onPageShown("Client", [&] { ++clientShown; }));
    ASSERT_TRUE(host.onPageShown("Report", [&] { ++reportShown; }));
    EXPECT_FALSE(host.onPageShown("Nowhere", [] { FAIL(); }));

    // Trace: reportTabs going to index 1 and back to 0 shows Client once; main going to index 1,
    // then 0, then 1 again shows Report twice.
    host.reportTabs->setCurrentIndex(1);
    host.reportTabs->setCurrentIndex(0);
    host.main->setCurrentIndex(1);
    host.main->setCurrentIndex(0);
    host.main->setCurrentIndex(1);
    EXPECT_EQ(clientShown, 1);
    EXPECT_EQ(reportShown, 2);
}

// A refresh that throws ends there with the standard error box, as every handler does.
TEST(PageHostTest, AFailingRefreshIsGuarded)
{
    TwoControlsHost host;
    // The cast holds because dialogs() returns m_dialogs, which is a ScriptedDialogs.
    auto& dialogs = static_cast<zav::test::ScriptedDialogs&>(host.dialogs());
    ASSERT_TRUE(host.onPageShown("Vehicle", [] { throw std::runtime_error("kaputt"); }));
    dialogs.expectError("kaputt");
    // Showing Vehicle runs the throwing callback; verify then checks that the expected error box
    // was the one shown.
    host.reportTabs->setCurrentIndex(1);
    dialogs.verify();
}

}  // namespace
