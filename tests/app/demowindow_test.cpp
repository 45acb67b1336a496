// The real main window on the demo base (made by `zav-setup --demo`), driven
// through its pages as a newcomer drives it: the demo statement imported, the
// payments booked, then every report's pages walked and a reminder made. What
// the pages show must be what is stored, and looking at a page must store
// nothing.
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/invoicepage.h"
#include "billing/outgoinginvoicespage.h"
#include "casefile/customerlistpage.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/tablemodel.h"
#include "support/recordingdesktop.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace zav::app {
namespace {

using test::ScriptedDialogs;

// Every stored value of a database: "table|rowid|column" -> typed value, BLOBs by their hash.
using Snapshot = std::map<QString, QString>;

QString typedText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("blob:")
               + QString::fromLatin1(QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex());
    case QMetaType::Double:
        return QStringLiteral("real:") + QString::number(value.toDouble(), 'g', 17);
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("int:") + value.toString();
    default:
        return QStringLiteral("text:") + value.toString();
    }
}

void readDatabase(const QString& file, Snapshot& into)
{
    db::Database database(file);
    const QString name = QFileInfo(file).fileName();
    QStringList tables;
    QSqlQuery list = database.exec(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (list.next())
        tables << list.value(0).toString();
    for (const QString& table : tables) {
        // Table names come from the file itself; quoted as identifiers.
        QString quoted = table;
        quoted.replace(u'"', QStringLiteral("\"\""));
        QSqlQuery rows = database.exec(QStringLiteral("SELECT rowid AS zav_rowid, * FROM \"%1\"").arg(quoted));
        const QSqlRecord record = rows.record();
        while (rows.next()) {
            const QString row = name + u'/' + table + u'|' + rows.value(0).toString() + u'|';
            into[row] = QStringLiteral("row");
            for (int c = 1; c < record.count(); ++c)
                into[row + record.fieldName(c)] = typedText(rows.value(c));
        }
    }
}

// What differs between two snapshots, one line per value.
QStringList differences(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    for (const auto& [key, value] : before) {
        const auto it = after.find(key);
        if (it == after.end())
            out << key + QStringLiteral(": ") + value + QStringLiteral(" -> (gone)");
        else if (it->second != value)
            out << key + QStringLiteral(": ") + value + QStringLiteral(" -> ") + it->second;
    }
    for (const auto& [key, value] : after)
        if (!before.count(key))
            out << key + QStringLiteral(": (new) -> ") + value;
    return out;
}

class DemoWindow : public ::testing::Test {
protected:
    ~DemoWindow() override
    {
        // The window goes before the dialogs it talks through.
        window.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QProcess setup;
        // The year folder of this year, as run.sh makes it.
        const QString year = QString::number(QDate::currentDate().year());
        setup.start(QStringLiteral(ZAV_SETUP_EXE), {"--demo", dir.path(), "Demo", year});
        ASSERT_TRUE(setup.waitForFinished(60000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        dbDir = QDir(dir.path()).filePath(QStringLiteral("DB/Demo/") + year);
        // The shipped letters, beside the program as the installation puts them.
        const QDir shipped(QStringLiteral(ZAV_TEMPLATE_DIR));
        QDir(dir.path()).mkpath(QStringLiteral("template"));
        for (const QString& file : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(file), QDir(dir.path()).filePath(QStringLiteral("template/") + file)));
        // The sample logo, which the installation puts there too.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAV_LOGO_FILE), QDir(dir.path()).filePath(QStringLiteral("template/logo.jpg"))));
        // The demo's sample logo, as run.sh puts it into the demo's database folder.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAV_LOGO_FILE), QDir(dbDir).filePath(QStringLiteral("logo.jpg"))));
        test::AddUser(QDir(dbDir).filePath(QStringLiteral("ga.mdb")), QStringLiteral("Demo"), 2, 1000,
                      QStringLiteral("demo"));

        MainWindow::Options options;
        options.appDir = dir.path();
        options.dialogs = &modal;
        options.desktop = &desktop;
        window = std::make_unique<MainWindow>(options);
        window->resize(1280, 800);
        window->show();
        dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                            QStringLiteral("Demo"));
        dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Passwort eingeben :"),
                            QStringLiteral("demo"));
        choose(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Demo"));
        choose(window->BranchYearBox->CB_Selected_Year, year);
        dialogs.verify();
        ASSERT_TRUE(window->session().isConnected());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    void show(const QString& page)
    {
        QWidget* w = window->page(page);
        ASSERT_NE(w, nullptr) << page.toStdString();
        auto* control = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (control == window->PageControl2)
            window->PageControl1->setCurrentWidget(window->page(QStringLiteral("TBS_Gutachten")));
        ASSERT_NE(control, nullptr);
        control->setCurrentWidget(w);
        settle();
    }

    // README's demo, steps 1 and 2: the statement imported, the payments booked.
    void runDemoChain()
    {
        show(QStringLiteral("TBS_Rechnungspruefung"));
        auto* import = window->findChild<billing::BankImportPage*>();
        ASSERT_NE(import, nullptr);
        dialogs.expectFiles(QStringLiteral("Bankauszug lesen"), {QStringLiteral(ZAV_DEMO_BANK_FILE)})
            .expectMessage(QStringLiteral("6"), billing::kImportCountCaption);
        import->BT_AccountImport->click();
        dialogs.verify();
        auto* invoices = window->findChild<billing::OutgoingInvoicesPage*>();
        ASSERT_NE(invoices, nullptr);
        invoices->Button18->click();
        dialogs.verify();
        settle();
        ASSERT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE Zahlunsstatus = 1")).toInt(), 3);
    }

    // Makes `report` current as the user does: its customer, then the report in the customer list.
    void select(const QString& report)
    {
        show(QStringLiteral("TBS_Kundenliste"));
        auto* list = window->findChild<casefile::CustomerListPage*>();
        ASSERT_NE(list, nullptr);
        list->BitBtn12->click();  // "Filter aus": every customer
        const int customer =
            sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 WHERE GutachtenNr = ?"), {report}).toInt();
        click(list->DBGrid1, QStringLiteral("KundenNr"), customer);
        click(list->DBGrid2, QStringLiteral("GutachtenNr"), report);
        ASSERT_EQ(core::CurrentReportNumber(window->session()), report);
    }

    // Clicks the grid's row whose column `column` holds `value`.
    static void click(QTableView* grid, const QString& column, const QVariant& value)
    {
        QAbstractItemModel* model = grid->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        auto* table = qobject_cast<ui::TableModel*>(model);
        ASSERT_NE(table, nullptr) << grid->objectName().toStdString();
        int col = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (table->fieldName(c).compare(column, Qt::CaseInsensitive) == 0)
                col = c;
        ASSERT_GE(col, 0) << grid->objectName().toStdString() << " " << column.toStdString();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, col);
            if (model->data(index, Qt::EditRole).toString() == value.toString()) {
                grid->setCurrentIndex(index);
                emit grid->clicked(index);
                settle();
                return;
            }
        }
        QStringList seen;
        for (int r = 0; r < model->rowCount(); ++r)
            seen << model->data(model->index(r, col), Qt::EditRole).toString();
        FAIL() << grid->objectName().toStdString() << " (" << seen.join(u',').toStdString() << ") has no row " << value.toString().toStdString();
    }

    QVariant sqlValue(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q = window->session().database().exec(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

    Snapshot stored() const
    {
        Snapshot all;
        for (const QString& file : QDir(dbDir).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name))
            readDatabase(QDir(dbDir).filePath(file), all);
        return all;
    }

    QTemporaryDir dir;
    QString dbDir;
    ScriptedDialogs dialogs;
    // A dialog runs the event loop while it is open, as a modal one does.
    test::ForwardingDialogs modal{dialogs, [](const QString&) { QApplication::processEvents(); }};
    test::RecordingDesktop desktop;
    std::unique_ptr<MainWindow> window;
};

// The editors of `page` a user can put the cursor into, in their order on it;
// the inner line edit of a box counts as the box.
QList<QWidget*> editorsOn(QWidget* page)
{
    QList<QWidget*> out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const bool editor = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)
                            || qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w)
                            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QCheckBox*>(w);
        if (!editor || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent))
            continue;
        out << w;
    }
    return out;
}

// Every page of a tab control, the pages of tab controls on them included.
void forEachPage(QTabWidget* control, const std::function<void(QWidget*)>& visit)
{
    for (int i = 0; i < control->count(); ++i) {
        if (!control->isTabVisible(i) || !control->isTabEnabled(i))
            continue;
        control->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* page = control->widget(i);
        visit(page);
        for (QTabWidget* inner : page->findChildren<QTabWidget*>())
            if (inner->isVisible())
                forEachPage(inner, visit);
    }
}

// Editors whose leaving stores a value although nothing was typed, and why.
const std::set<QString> kLeavingStores = {};

// Every page of the current report, nested tabs included: each enabled editor
// gets the focus in turn and loses it, nothing typed. Returns the editors' names.
QStringList walkReportPages(MainWindow& window, const std::function<void(QWidget* page)>& after = {})
{
    QStringList walked;
    window.PageControl1->setCurrentWidget(window.page(QStringLiteral("TBS_Gutachten")));
    QApplication::processEvents();
    forEachPage(window.PageControl2, [&](QWidget* page) {
        for (QWidget* editor : editorsOn(page)) {
            if (kLeavingStores.count(editor->objectName()))
                continue;
            editor->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            walked << editor->objectName();
        }
        window.PageControl2->tabBar()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        if (after)
            after(page);
    });
    return walked;
}

// After the demo chain, every report's pages walked: no stored value changes,
// and the net fee edit shows each report's stored fee.
TEST_F(DemoWindow, LookingAtEveryReportsPagesStoresNothing)
{
    runDemoChain();
    const Snapshot before = stored();
    QStringList reports;
    QSqlQuery q = window->session().database().exec(QStringLiteral("SELECT GutachtenNr FROM gafelder1 ORDER BY Nr"));
    while (q.next())
        reports << q.value(0).toString();
    ASSERT_EQ(reports.size(), 5);

    auto* invoice = window->findChild<billing::InvoicePage*>();
    ASSERT_NE(invoice, nullptr);
    QStringList walked;
    for (const QString& report : reports) {
        select(report);
        walked << walkReportPages(*window, [&](QWidget* page) {
            if (page->objectName() != QStringLiteral("TBS_Rechnung"))
                return;
            const QVariant fee =
                sqlValue(QStringLiteral("SELECT Gebuehr_Netto FROM gafelder1 WHERE GutachtenNr = ?"), {report});
            EXPECT_EQ(invoice->DBE_Nettobetrag->text(), ui::fieldText(fee)) << report.toStdString();
        });
        ASSERT_EQ(core::CurrentReportNumber(window->session()), report);
    }
    dialogs.verify();
    EXPECT_TRUE(walked.contains(QStringLiteral("DBE_Nettobetrag")));
    EXPECT_GT(walked.size(), 100);
    const QStringList changed = differences(before, stored());
    EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
}

// The PDF writer's test page on the installed base: the current report's PDF
// with the installed logo, and no error box.
TEST_F(DemoWindow, DruckTest1MakesThePdfWithTheInstalledLogo)
{
    select(QStringLiteral("GA000005"));
    const QString pdf = QDir(window->session().GlobalPaths.PrintDir)
                            .filePath(QStringLiteral("GA000005-Rng-%1.pdf")
                                          .arg(sqlValue(QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 "
                                                                       "WHERE GutachtenNr = 'GA000005'"))
                                                   .toInt()));
    window->DruckTest1->click();
    settle();
    dialogs.verify();
    QFile made(pdf);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_TRUE(made.readAll().startsWith("%PDF-"));
}

// "Mahnung" on the open GA000005 makes the first reminder: its date is stored
// and shows under "Mahnung 1".
TEST_F(DemoWindow, TheFirstReminderShowsItsDate)
{
    runDemoChain();
    select(QStringLiteral("GA000005"));
    show(QStringLiteral("TBS_Rechnung"));
    auto* invoice = window->findChild<billing::InvoicePage*>();
    ASSERT_NE(invoice, nullptr);
    EXPECT_TRUE(invoice->DBEdit179->text().isEmpty());
    const QString letter = QDir(dir.path()).filePath(QStringLiteral("GA000005-Mahnung1.docx"));
    dialogs.expectFile(QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei"),
                       letter);
    dialogs.expectMessage(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"))
        .expectMessage(QDir(dir.path()).filePath(QStringLiteral("template/Vorlage-QEP-Standard-Mahnschreiben-1.docx")),
                       QStringLiteral("Dateipfad quelle :"));
    QTest::mouseClick(invoice->BBT_Mahnung, Qt::LeftButton);
    settle();
    dialogs.verify();
    ASSERT_EQ(desktop.opened, QStringList{letter});
    const QDate today = window->session().now().date();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Mahndatum1 FROM gafelder1 WHERE GutachtenNr = 'GA000005'")).toDate(),
              today);
    EXPECT_EQ(invoice->DBEdit179->text(), today.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(invoice->DBEdit180->text().isEmpty());
}

}  // namespace
}  // namespace zav::app
