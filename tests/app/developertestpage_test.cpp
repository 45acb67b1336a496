/*
 * These tests drive the developer test page and the font zoom panel through real widgets and check
 * what they leave behind in the visible controls, the session tables and the database.
 * DeveloperTestPageTest seeds report and claim-history rows straight into the main database file,
 * then connects the session and builds the page inside a host widget. Dialog expectations are
 * queued on the fixture before a click and checked with verify afterwards. FontZoomTest builds one
 * window with several kinds of control plus the zoom panel, and measures font growth against the
 * label's starting point size.
 */
#include "app/developertestpage.h"
#include "app/fontzoompanel.h"
#include "core/session.h"
#include "core/systemstore.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/shell/shell.h"
#include "support/recordingdesktop.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using namespace zav::app;
using namespace zav::core;

class DeveloperTestPageTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // The rows are written before ConnectDatabase, and the tests then read them back through
        // the session's tables.
        zav::db::Database db(session.MainDbFile);
        // The reports are inserted out of number order (GA000003 first) so the title-click sort
        // has something to reorder; only GA000001 is marked paid.
        db.exec("INSERT INTO gafelder1 (GutachtenNr, Zahlunsstatus) VALUES ('GA000003', 0), ('GA000001', 1), "
                "('GA000002', 0)");
        db.exec("INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis, Typ) VALUES "
                "('GA000001', 'Rückruf Versicherung', 'ToDo'), ('GA000001', 'Gutachten versandt', 'Ereignis'), "
                "('GA000002', 'Restwert prüfen', 'ToDo')");
        session.ConnectDatabase();
        host.setObjectName(QStringLiteral("TBS_Test"));
        // The host gets a layout before the page is built into it; the tests show the host or
        // search its children.
        new QVBoxLayout(&host);
        page = new DeveloperTestPage(session, &host);
    }

    // Walks the reports table from first to eof and collects GutachtenNr in cursor order, so the
    // cursor ends up past the last record.
    QStringList reportOrder()
    {
        zav::db::Table& t = session.table(zav::db::kReports);
        QStringList numbers;
        for (t.first(); !t.eof(); t.next())
            numbers << t.value("GutachtenNr").toString();
        return numbers;
    }

    QWidget host;
    DeveloperTestPage* page = nullptr;
};

TEST_F(DeveloperTestPageTest, ShowingTheTabFiltersTheClaimHistoryToItsToDos)
{
    // The filter is not in place after construction; all 3 rows are still visible until the host
    // is shown.
    EXPECT_EQ(session.table(zav::db::kSettlementHistory).recordCount(), 3);
    host.show();
    zav::db::Table& history = session.table(zav::db::kSettlementHistory);
    EXPECT_EQ(history.recordCount(), 2);
    EXPECT_EQ(history.value("Ereignis").toString(), "Rückruf Versicherung");
    QStringList pages;
    // Each tab is reported as objectName=tabText, so one comparison checks the order, the names
    // and the captions together.
    for (int i = 0; i < page->PageControl8->count(); ++i)
        pages << page->PageControl8->widget(i)->objectName() + u'=' + page->PageControl8->tabText(i);
    EXPECT_EQ(pages, (QStringList{"TabSheet3=SaveUserData", "TabSheet15=XML Read", "AudaImport=AudaTex Import", "TabSheet8=TabSheet8"}));
    EXPECT_EQ(host.findChild<QPlainTextEdit*>("Memo9"), page->Memo9);
}

TEST_F(DeveloperTestPageTest, TheScrambleStepsGiveTheTextBack)
{
    page->Edit6->setText("abc");
    // Button7 fills Memo4 to Memo7 in one go: 3 characters give 24 bits, 8 per character.
    page->Button7->click();
    const QString bits = page->Memo4->toPlainText();
    EXPECT_EQ(bits, "100111101001110110011100");
    EXPECT_EQ(page->Memo5->toPlainText(), Scramble("abc"));
    // The bits of the scrambled text are those of "abc" as they are.
    EXPECT_EQ(page->Memo6->toPlainText(), "011000010110001001100011");
    EXPECT_EQ(page->Memo7->toPlainText(), "abc");

    // Button21 scrambles the bit text in Memo4, so 24 characters in give 24 characters out.
    page->Button21->click();
    // The scrambled form of the 24 characters "0" and "1": their complements Ï and Î.
    EXPECT_EQ(page->Memo8->toPlainText(), Scramble(bits));
    EXPECT_EQ(page->Memo8->toPlainText(), "ÎÏÏÎÎÎÎÏÎÏÏÎÎÎÏÎÎÏÏÎÎÎÏÏ");
}

TEST_F(DeveloperTestPageTest, ATitleClickSortsTheReportTable)
{
    EXPECT_EQ(reportOrder(), (QStringList{"GA000003", "GA000001", "GA000002"}));
    // The signal is emitted directly for column 0 rather than by a mouse click; the table's sort
    // field becomes that column's name.
    page->DBGrid62->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(session.table(zav::db::kReports).sort(), "GutachtenNr");
    EXPECT_EQ(reportOrder(), (QStringList{"GA000001", "GA000002", "GA000003"}));
    // Column 10 carries the title Bezahlt.
    EXPECT_EQ(page->DBGrid62->model()->headerData(10, Qt::Horizontal).toString(), "Bezahlt");
}

TEST_F(DeveloperTestPageTest, ThePaidFlagTogglesOnlyWhileTheAdminLockIsOpen)
{
    zav::db::Table& reports = session.table(zav::db::kReports);
    // In insertion order the current report is GA000003, which starts unpaid.
    ASSERT_EQ(reports.value("GutachtenNr").toString(), "GA000003");
    dialogs.expectMessage(
        "Den Bezahlt-Status schaltet diese Schaltfläche nur bei geöffneter Administrator-Sperre (F11) um.",
        "Bezahlt umschalten");
    page->Button25->click();
    dialogs.verify();
    EXPECT_FALSE(reports.value("Zahlunsstatus").toBool());

    // Once the lock is open, each click flips the flag, so two clicks bring it back to 0. The SQL
    // query then checks the stored value, not only the table's buffer.
    session.access.AdminUnlocked = true;
    page->Button25->click();
    EXPECT_TRUE(reports.value("Zahlunsstatus").toBool());
    page->Button25->click();
    EXPECT_FALSE(reports.value("Zahlunsstatus").toBool());
    QSqlQuery q = session.database().exec("SELECT Zahlunsstatus FROM gafelder1 WHERE GutachtenNr = 'GA000003'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

// A window with one control of each kind and the zoom over it.
class FontZoomTest : public ::testing::Test {
protected:
    FontZoomTest()
    {
        auto* layout = new QVBoxLayout(&window);
        label = new QLabel("Firma");
        button = new QPushButton("Speichern");
        edit = new QLineEdit;
        memo = new QPlainTextEdit;
        grid = new QTableView;
        auto* model = new QStandardItemModel(2, 2, grid);
        model->setHorizontalHeaderLabels({"Feld", "Wert"});
        grid->setModel(model);
        combo = new QComboBox;
        check = new QCheckBox("Auto-Vorlage");
        pages = new QTabWidget;
        auto* inner = new QWidget;
        innerLabel = new QLabel("auf einer Seite", inner);
        pages->addTab(inner, "Seite");
        for (QWidget* w : std::initializer_list<QWidget*>{label, button, edit, memo, grid, combo, check, pages})
            layout->addWidget(w);
        zoom = new FontZoomPanel(&window);
        layout->addWidget(zoom);
        window.show();
        // base comes from the label after show, and grown() subtracts it from every widget, so it
        // only reads right for controls that start at the label's size.
        base = size(label);
    }

    // pointSize is -1 for a font set in pixels, which is why the first zoom test asserts base is
    // greater than 0.
    static int size(const QWidget* w) { return w->font().pointSize(); }
    int grown(const QWidget* w) const { return size(w) - base; }

    QWidget window;
    QLabel* label;
    QPushButton* button;
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QTableView* grid;
    QComboBox* combo;
    QCheckBox* check;
    QTabWidget* pages;
    QLabel* innerLabel;
    FontZoomPanel* zoom;
    int base = 0;
};

// The label goes 6, 7, 8, then back to 7. The plain text controls, the grid, its header and the
// label on the tab page all end one point up, while the combo box and check box keep their own
// size.
TEST_F(FontZoomTest, UpUpDownLeavesEveryTextControlOnePointLarger)
{
    ASSERT_GT(base, 0);
    EXPECT_EQ(zoom->LB_FontSize->text(), "6");
    EXPECT_EQ(zoom->UpDown6->minimum(), 6);
    EXPECT_EQ(zoom->UpDown6->maximum(), 18);
    const int titleBase = size(grid->horizontalHeader());
    const int comboBase = size(combo);
    const int checkBase = size(check);

    zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
    EXPECT_EQ(grown(grid), 1);
    EXPECT_EQ(size(grid->horizontalHeader()), titleBase + 1);
    zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
    zoom->UpDown6Click(FontZoomPanel::Arrow::Down);

    EXPECT_EQ(zoom->LB_FontSize->text(), "7");
    for (const QWidget* w : std::initializer_list<const QWidget*>{label, button, edit, memo, grid, innerLabel})
        EXPECT_EQ(grown(w), 1) << w->metaObject()->className();
    EXPECT_EQ(size(grid->horizontalHeader()), titleBase + 1);
    EXPECT_EQ(size(combo), comboBase);
    EXPECT_EQ(size(check), checkBase);
}

TEST_F(FontZoomTest, ControlsMadeLaterGetTheZoomAndTheEndsStop)
{
    // Down at the minimum of 6 leaves both the label and the fonts unchanged.
    zoom->UpDown6Click(FontZoomPanel::Arrow::Down);
    EXPECT_EQ(zoom->LB_FontSize->text(), "6");
    EXPECT_EQ(grown(label), 0);

    // From 6, twelve Ups reach the maximum of 18 and the last two stop there, so the growth is 12
    // and not 14.
    for (int i = 0; i < 14; ++i)
        zoom->UpDown6Click(FontZoomPanel::Arrow::Up);
    EXPECT_EQ(zoom->LB_FontSize->text(), "18");
    EXPECT_EQ(grown(label), 12);

    // A page built now, after the clicks, as the start-up builds its pages.
    auto* later = new QWidget;
    auto* laterLabel = new QLabel("später", later);
    auto* laterGrid = new QTableView(later);
    pages->addTab(later, "Später");
    pages->setCurrentWidget(later);
    // The page is added after the zoom changed, and events are processed before checking that its
    // controls already carry the full +12.
    QApplication::processEvents();
    EXPECT_EQ(grown(laterLabel), 12);
    EXPECT_EQ(grown(laterGrid), 12);
    // One Down then shrinks the late controls and the earlier ones alike, to +11.
    zoom->UpDown6Click(FontZoomPanel::Arrow::Down);
    EXPECT_EQ(grown(laterLabel), 11);
    EXPECT_EQ(grown(label), 11);
}

// A desktop that notes the files it is asked to open.
TEST_F(DeveloperTestPageTest, WordButtonMakesTheReportDocumentFromTheTestTemplateAndOpensIt)
{
    // The template folder is created under the fixture root, and the template file keeps its
    // shipped name.
    const QString templates = QDir(base.root()).filePath("template");
    QDir().mkpath(templates);
    // The shipped test template: a template is checked to open before it is copied.
    QFile tpl(QDir(templates).filePath("GA20110726-612-201100127.docx"));
    ASSERT_TRUE(QFile::copy(QDir(ZAV_TEMPLATE_DIR).filePath("GA20110726-612-201100127.docx"), tpl.fileName()));
    zav::test::RecordingDesktop desktop;
    QWidget wordHost;
    new QVBoxLayout(&wordHost);
    // The recording desktop is handed to the page, so opening the new file only records its path
    // in opened.
    auto* wordPage = new DeveloperTestPage(session, &wordHost, &desktop);
    auto* button = wordPage->findChild<QPushButton*>("CallMsWord");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Word");

    const QString target = QDir(base.root()).filePath("Gutachten.docx");
    // The dialogs are queued in the order the button is expected to raise them: the save location,
    // which returns target, then the two messages.
    dialogs.expectFile("Bitte wählen Sie das Verzeichnis zum anlegen der Word-Datei    ", target);
    dialogs.expectMessage("Die Datei wurde angelegt...", "OK");
    dialogs.expectMessage(tpl.fileName(), "Dateipfad quelle :");
    button->click();
    dialogs.verify();
    // The created document is opened exactly once, and its path is stored in WordDatei of the
    // current report.
    EXPECT_EQ(desktop.opened, QStringList{target});
    EXPECT_EQ(session.table(zav::db::kReports).value("WordDatei").toString(), target);
}

}  // namespace

namespace {

TEST_F(DeveloperTestPageTest, TheXmlToolsWorkOnlyWhileTheAdminLockIsOpen)
{
    const QString file = QDir(session.AppDir).filePath("t.xml");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a><b>1</b><EnginePower>85</EnginePower><c>x</c></a>");
    f.close();
    // While the lock is closed, both XML buttons only show this message and write nothing to
    // ImpDatFelder.
    const QString locked = "Die XML-Werkzeuge arbeiten nur bei geöffneter Administrator-Sperre (F11).";
    dialogs.expectMessage(locked, "XML-Test");
    page->Button26->click();
    dialogs.expectMessage(locked, "XML-Test");
    page->Button5->click();
    dialogs.verify();
    QSqlQuery none = session.database().exec("SELECT COUNT(*) FROM ImpDatFelder");
    ASSERT_TRUE(none.next());
    EXPECT_EQ(none.value(0).toInt(), 0);
    none.finish();  // no read stays open through the file dialog

    // With the lock open, Button26 writes one row per leaf element. The name is built from the
    // ancestor chain plus the element's own name, and the value is the element's text, read back
    // ordered by ID.
    session.access.AdminUnlocked = true;
    dialogs.expectFile("XML-Datei öffnen", file);
    page->Button26->click();
    QSqlQuery rows = session.database().exec("SELECT FeldnameSD3 || '=' || FeldwertSD3 FROM ImpDatFelder ORDER BY ID");
    QStringList written;
    while (rows.next())
        written << rows.value(0).toString();
    EXPECT_EQ(written, (QStringList{"-a-b-b=1", "-a-EnginePower-EnginePower=85", "-a-c-c=x"}));

    dialogs.expectFile("XML-Datei öffnen", file);
    // Button5 reports the EnginePower element and its value 85 in two messages. Memo9 then lists
    // every element name in document order, one per line, ending with a newline.
    dialogs.expectMessage("EnginePower", "");
    dialogs.expectMessage("85", "");
    page->Button5->click();
    dialogs.verify();
    EXPECT_EQ(page->Memo9->toPlainText(), "a\nb\nEnginePower\nc\n");
}

}  // namespace
