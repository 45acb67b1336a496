// The real main window on the demo base (made by `zav-setup --demo`), driven
// through its pages as a newcomer drives it: the demo statement imported, the
// payments booked, then every report's pages walked and a reminder made. What
// the pages show must be what is stored, and looking at a page must store
// nothing.
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "billing/bankbookingspage.h"
#include "billing/bankimport.h"
#include "billing/bankimportpage.h"
#include "billing/invoicepage.h"
#include "billing/outgoinginvoicespage.h"
#include "billing/paymentmatching.h"
#include "app/developertestpage.h"
#include "app/quicksearchpanel.h"
#include "app/residualvaluepage.h"
#include "casefile/customerlistpage.h"
#include "casefile/historypage.h"
#include "casefile/partiespage.h"
#include "casefile/reportrecord.h"
#include "casefile/settlementhistory.h"
#include "casefile/statuspage.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "documents/documentfile.h"
#include "documents/templatechoicepanel.h"
#include "mail/mailpage.h"
#include "photos/phototabspage.h"
#include "platform/db/database.h"
#include "platform/db/filter.h"
#include "platform/ui/fieldbinding.h"
#include "platform/ui/qtdialogs.h"
#include "platform/ui/tablemodel.h"
#include "support/boxfit.h"
#include "support/demowindow.h"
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
#include <QGroupBox>
#include <QPointer>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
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

void showPageOf(QWidget* w);

class DemoWindow : public ::testing::Test {
protected:
    ~DemoWindow() override
    {
        // The window goes before the dialogs it talks through.
        window.reset();
    }

    // Every box the window showed could be read whole on a screen of 1024 x 768.
    void TearDown() override
    {
        const QStringList tooLarge = test::BoxesThatDoNotFit(dialogs.shown());
        EXPECT_TRUE(tooLarge.isEmpty()) << tooLarge.join(u'\n').toStdString();
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::OpenDemoWindow(dir.path(), dialogs, modal, desktop, window, dbDir);
        if (HasFatalFailure())
            return;
        settle();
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

    // One photo of `size` imported for the current report with "Bild Neu", its grid built.
    void importPhoto(photos::PhotoTabsPage& photos, QSize size)
    {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("Schaden_01.jpg"));
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 140));
        ASSERT_TRUE(image.save(file, "JPG"));
        showPageOf(photos.BitBtn47);
        dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {file});
        dialogs.expectMessage(QStringLiteral("Es wurde 1 Bild übernommen."), QStringLiteral("Bild Neu"));
        photos.BitBtn47->click();
        photos.finishThumbnails();
        settle();
        dialogs.verify();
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
    // A dialog runs the event loop while it is open, as a modal one does;
    // `whileOpen`, when set, is the time the user takes to answer it.
    std::function<void(const QString& text)> whileOpen;
    test::ForwardingDialogs modal{dialogs, [this](const QString& text) {
                                      QApplication::processEvents();
                                      if (whileOpen)
                                          whileOpen(text);
                                  }};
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

// The page that holds `w` becomes the current page of every tab control above it.
void showPageOf(QWidget* w)
{
    for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget()) {
        // A tab control's page sits in its stacked widget.
        if (auto* tabs = qobject_cast<QTabWidget*>(child->parentWidget() ? child->parentWidget()->parentWidget()
                                                                          : nullptr);
            tabs && tabs->indexOf(child) >= 0)
            tabs->setCurrentWidget(child);
    }
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// "Rep.-Bestätigung" on a document that LibreOffice holds open: a question
// box with its two answers, "Abbrechen" the default, that fits the screen
// with its text whole; answered "Abbrechen", the document stays as it was.
TEST_F(DemoWindow, TheWarningAboutADocumentOpenInWriterIsAQuestionThatFitsTheScreen)
{
    select(QStringLiteral("GA000005"));
    auto* button = window->findChild<QPushButton*>(QStringLiteral("CallWord4RepBest"));
    ASSERT_NE(button, nullptr);
    showPageOf(button);
    const QString caption =
        QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei");
    const QString document = QDir(dir.path()).filePath(QStringLiteral("GA000005") + documents::kRepairConfirmationSuffix);
    const QString source = QDir(dir.path()).filePath(QStringLiteral("template/") + documents::kRepairConfirmationTemplate);
    dialogs.expectFile(caption, document)
        .expectMessage(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"))
        .expectMessage(source, QStringLiteral("Dateipfad quelle :"));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    dialogs.verify();
    ASSERT_EQ(desktop.opened, QStringList{document});
    QFile made(document);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray before = made.readAll();
    made.close();

    const QString lock = QDir(dir.path()).filePath(QStringLiteral(".~lock.") + QFileInfo(document).fileName() + u'#');
    QFile lockFile(lock);
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write("Bea Beispiel,bea,pc-bea,16.12.2026 10:12,file:///home/bea/.config/libreoffice/4;");
    lockFile.close();
    dialogs.expectFile(caption, document)
        .expectMessage(document, QStringLiteral("Die Datei existiert bereits"))
        .expectMessage(source, QStringLiteral("Dateipfad quelle :"))
        .expectQuestion(QStringLiteral("Das Dokument ") + document
                            + QStringLiteral(" ist in einem Textprogramm geöffnet (von Bea Beispiel (bea) auf pc-bea). "
                                             "Schließen Sie es dort und versuchen Sie es dann noch einmal: sonst "
                                             "schreibt das Textprogramm beim Speichern die alten Werte zurück. Das "
                                             "Dokument bleibt, wie es ist.\n\nDas sagt die Sperrdatei ")
                            + lock
                            + QStringLiteral(". Ist das Dokument nirgends mehr geöffnet (das Textprogramm wurde "
                                             "abgebrochen), bleibt sie liegen: dann wählen Sie \"Trotzdem "
                                             "überschreiben\"."),
                        QStringLiteral("Rep.-Bestätigung"), QStringLiteral("Trotzdem überschreiben"),
                        QStringLiteral("Abbrechen"), ui::Answer::No, ui::Icon::Warning);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    dialogs.verify();
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), before);
    EXPECT_EQ(desktop.opened, QStringList{document});
    // The fixture's end measures the question with the other boxes.
}

// A number the invoice number edit refuses, still in the edit when a report
// document is made: the refusal is told before the document's writes, and
// the stored number stays.
TEST_F(DemoWindow, ARefusedInvoiceNumberIsToldBeforeTheDocumentIsMade)
{
    select(QStringLiteral("GA000005"));
    auto* button = window->findChild<QPushButton*>(QStringLiteral("CallWord4RepBest"));
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("DBEdit54"));
    ASSERT_TRUE(button && edit);
    showPageOf(button);
    const QVariant stored = sqlValue(QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = 'GA000005'"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12,50"));
    ASSERT_TRUE(edit->hasFocus());
    dialogs.expectMessage(QStringLiteral("Die Zahl \"12,50\" ist ungültig. Bitte geben Sie eine ganze Zahl ein."),
                          QStringLiteral("Eingabefehler"), ui::Buttons::Ok, ui::Answer::Ok, ui::Icon::Warning)
        .expectFile(QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als Word-Datei"),
                    QString());
    // Activated without taking the focus, as a shortcut does.
    button->click();
    settle();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = 'GA000005'")), stored);
}

// The routes that make another report current, and the pages that show
// report data: after each route, the report grid's row, the session's
// numbers and every page tell of one report, the one the route chose.
class CurrentReportRoutes : public DemoWindow {
protected:
    void SetUp() override
    {
        DemoWindow::SetUp();
        if (HasFatalFailure())
            return;
        // A statement of GA000004, whose lawyer is the addressee.
        window->session().database().exec(
            QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Typ, Ereignis, Notiz, Datum) "
                           "VALUES ('GA000004', 'Stellungnahme', 'Brief A', 'Text A', '2026-11-30')"));
        list = window->findChild<casefile::CustomerListPage*>();
        status = window->findChild<casefile::StatusPage*>();
        broker = window->findChild<casefile::BrokerPage*>();
        ASSERT_TRUE(list && status && broker);
    }

    // The report the user works on, as each place tells it.
    void expectEverywhere(const QString& report, const std::string& route)
    {
        core::Session& s = window->session();
        EXPECT_EQ(s.CurrentGutachtenNr, report) << route;
        EXPECT_EQ(core::CurrentReportNumber(s), report) << route;
        EXPECT_EQ(s.CurrentKundenNr,
                  sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 WHERE GutachtenNr = ?"), {report}).toInt())
            << route;
        // The status page lists this report's events of the type only.
        auto* events = qobject_cast<ui::TableModel*>(status->DBGrid4->model());
        ASSERT_NE(events, nullptr);
        db::Table& history = events->table();
        const int column = history.fieldIndex(QStringLiteral("GutachtenNr"));
        QStringList listed;
        for (int r = 0; r < history.recordCount(); ++r)
            listed << history.valueAt(r, column).toString();
        EXPECT_EQ(listed.size(),
                  sqlValue(QStringLiteral("SELECT count(*) FROM Regulierungsverlauf WHERE GutachtenNr = ? AND Typ = ?"),
                           {report, casefile::kStatementType})
                      .toInt())
            << route << " lists " << listed.join(u',').toStdString();
        EXPECT_TRUE(listed.filter(report).size() == listed.size()) << route << " lists " << listed.join(u',').toStdString();
        // The statement goes to this report's lawyer.
        const QString lawyer =
            sqlValue(QStringLiteral("SELECT coalesce(Firma_RA, '') FROM gafelder1 WHERE GutachtenNr = ?"), {report})
                .toString();
        EXPECT_EQ(status->LB_AdressTo->text().section(u'\n', 0, 0), lawyer) << route;
        // The broker page, once shown, shows this report's broker (a page
        // not on the screen is brought up to date when it is shown).
        showPageOf(broker);
        const QString firm = sqlValue(QStringLiteral("SELECT coalesce(v.Firma, '') FROM gafelder1 g LEFT JOIN "
                                                     "Vermittler v ON v.VermittlerID = g.VermittlerID AND "
                                                     "g.VermittlerID <> 0 WHERE g.GutachtenNr = ?"),
                                      {report})
                                 .toString();
        EXPECT_EQ(broker->Edit1->text(), firm) << route;
        // The customer list's status is this report's.
        EXPECT_EQ(list->LB_Regulierungsstatus->text(),
                  casefile::ReportStatusText(
                      sqlValue(QStringLiteral("SELECT Status FROM gafelder1 WHERE GutachtenNr = ?"), {report}).toInt()))
            << route;
    }

    // GA000004 current, its status page open on statements to the lawyer.
    void startOnStatement()
    {
        select(QStringLiteral("GA000004"));
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        chooseItem(status->CB_RegulierungDocType, casefile::kStatementType);
        chooseItem(status->CB_toAdressEvent, QStringLiteral("Anwalt"));
        settle();
        show(QStringLiteral("TBS_Vermittler"));
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        expectEverywhere(QStringLiteral("GA000004"), "start");
    }

    // The item "N=<text>" of a start-up list, as the user picks it.
    static void chooseItem(QComboBox* combo, const QString& text)
    {
        int index = -1;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).section(u'=', 1) == text)
                index = i;
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Types `text` into the main search edit after a click on the title `column` of the report grid.
    void quickSearch(const QString& column, const QString& text)
    {
        show(QStringLiteral("TBS_Kundenliste"));
        auto* model = qobject_cast<ui::TableModel*>(list->DBGrid2->model());
        int section = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldName(c) == column)
                section = c;
        ASSERT_GE(section, 0) << column.toStdString();
        emit list->DBGrid2->horizontalHeader()->sectionClicked(section);
        window->searchPanel->SuchEditFeld->setText(text);
    }

    void waitForSearch()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->searchPanel->isSearching(); }, 10000));
        settle();
    }

    casefile::CustomerListPage* list = nullptr;
    casefile::StatusPage* status = nullptr;
    casefile::BrokerPage* broker = nullptr;
};

TEST_F(CurrentReportRoutes, EveryPageFollowsEveryRoute)
{
    const struct Route {
        const char* name;
        std::function<void()> run;
        QString expected;  // the report current afterwards
    } routes[] = {
        {"grid click",
         [&] {
             show(QStringLiteral("TBS_Kundenliste"));
             list->BitBtn12->click();
             click(list->DBGrid2, QStringLiteral("GutachtenNr"), QStringLiteral("GA000003"));
         },
         QStringLiteral("GA000003")},
        {"quick search",
         [&] {
             quickSearch(QStringLiteral("Nachname_Anspruchsteller_AST"), QStringLiteral("Berger"));
             waitForSearch();
         },
         QStringLiteral("GA000002")},
        {"quick search emptied",
         [&] {
             quickSearch(QStringLiteral("Nachname_Anspruchsteller_AST"), QStringLiteral("Berger"));
             waitForSearch();
             window->searchPanel->SuchEditFeld->setText(QString());
             waitForSearch();
         },
         QStringLiteral("GA000002")},
        {"Filter aus",
         [&] {
             show(QStringLiteral("TBS_Kundenliste"));
             list->BitBtn12->click();
             settle();
         },
         QStringLiteral("GA000005")},
        {"customer click",
         [&] {
             show(QStringLiteral("TBS_Kundenliste"));
             list->BitBtn12->click();
             click(list->DBGrid1, QStringLiteral("KundenNr"), 3);
         },
         QStringLiteral("GA000003")},
        {"Ausgangsrechnungen",
         [&] {
             auto* invoices = window->findChild<billing::OutgoingInvoicesPage*>();
             ASSERT_NE(invoices, nullptr);
             showPageOf(invoices);
         },
         QStringLiteral("GA000004")},
        {"F12",
         [&] {
             dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                                 QStringLiteral("Demo"));
             dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Passwort eingeben :"),
                                 QStringLiteral("demo"));
             window->FormKeyDown(Qt::Key_F12);
             settle();
         },
         QStringLiteral("GA000004")},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        startOnStatement();
        route.run();
        dialogs.verify();
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        expectEverywhere(route.expected, route.name);
        // Leave the search for the next route.
        window->searchPanel->SuchEditFeld->clear();
        waitForSearch();
    }
}

// A held arrow key in the customer list's report grid chooses at every step;
// every page of the report tab shown afterwards names the report the walk
// ended on: the report's number, its history with the addressee of its
// statement, its broker and its fee.
TEST_F(CurrentReportRoutes, AfterAHeldKeyEveryPageShownNamesTheCurrentReport)
{
    startOnStatement();
    show(QStringLiteral("TBS_Kundenliste"));
    list->BitBtn12->click();  // every report, the last one current
    settle();
    list->DBGrid2->setFocus();
    QStringList steps;
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(list->DBGrid2, &press);
        steps << window->session().CurrentGutachtenNr;
    }
    settle();
    ASSERT_EQ(steps, QStringList({QStringLiteral("GA000004"), QStringLiteral("GA000003"), QStringLiteral("GA000002")}));
    const QString report = QStringLiteral("GA000002");
    auto* invoice = window->findChild<billing::InvoicePage*>();
    ASSERT_NE(invoice, nullptr);
    QStringList shown;
    int numberEdits = 0;
    show(QStringLiteral("TBS_Gutachten"));
    forEachPage(window->PageControl2, [&](QWidget* page) {
        shown << page->objectName();
        SCOPED_TRACE(page->objectName().toStdString());
        ASSERT_EQ(core::CurrentReportNumber(window->session()), report);
        // Every edit of a report number shows the report's.
        for (ui::FieldBinding* binding : page->findChildren<ui::FieldBinding*>()) {
            auto* edit = qobject_cast<QLineEdit*>(binding->editor());
            if (edit && edit->isVisible()
                && binding->fieldName().compare(QStringLiteral("GutachtenNr"), Qt::CaseInsensitive) == 0) {
                EXPECT_EQ(edit->text(), report) << edit->objectName().toStdString();
                ++numberEdits;
            }
        }
        if (page->objectName() == QStringLiteral("TBS_Rechnung")) {
            EXPECT_EQ(invoice->DBE_Nettobetrag->text(),
                      ui::fieldText(sqlValue(QStringLiteral("SELECT Gebuehr_Netto FROM gafelder1 WHERE GutachtenNr = ?"),
                                             {report})));
        }
    });
    EXPECT_TRUE(shown.contains(QStringLiteral("TBS_Rechnung")));
    EXPECT_TRUE(shown.contains(QStringLiteral("TBS_Vermittler")));
    EXPECT_GT(numberEdits, 0);
    show(QStringLiteral("TBS_Regulierungsverlauf"));
    expectEverywhere(report, "held key");
}

// "Export" after the quick search chose another report: the letter, the
// addressee and the stamp go to the report shown, and GA000004's rows stay.
TEST_F(CurrentReportRoutes, ExportWritesIntoTheReportShown)
{
    startOnStatement();
    const QVariant eventA = sqlValue(QStringLiteral("SELECT id FROM Regulierungsverlauf WHERE Ereignis = 'Brief A'"));
    quickSearch(QStringLiteral("Nachname_Anspruchsteller_AST"), QStringLiteral("Berger"));
    waitForSearch();
    show(QStringLiteral("TBS_Regulierungsverlauf"));
    ASSERT_EQ(core::CurrentReportNumber(window->session()), QStringLiteral("GA000002"));
    const QString letter = QDir(dir.path()).filePath(QStringLiteral("GA000002-Standard-Stellungnahme1.docx"));
    dialogs.expectFile(QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei"),
                       letter);
    dialogs.expectMessage(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"))
        .expectMessage(QDir(dir.path()).filePath(QStringLiteral("template/Vorlage-QEP-Standard-Stellungnahme.docx")),
                       QStringLiteral("Dateipfad quelle :"));
    status->BBT_Stellungnahme->click();
    settle();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT GutachtenNr FROM Regulierungsverlauf WHERE id = ?"), {eventA}).toString(),
              QStringLiteral("GA000004"));
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Regulierungsverlauf WHERE GutachtenNr = 'GA000002' AND "
                                      "Typ = 'Stellungnahme'"))
                  .toInt(),
              1);
    EXPECT_FALSE(sqlValue(QStringLiteral("SELECT Feld1 FROM gafelder1 WHERE GutachtenNr = 'GA000002'"))
                     .toString()
                     .contains(QStringLiteral("Krüger")));
}

// A status chosen in the report tab's list and confirmed is the status the
// customer list's label shows: the label names the report's stored state.
TEST_F(CurrentReportRoutes, AChangedStatusIsTheOneTheLabelShows)
{
    select(QStringLiteral("GA000003"));
    auto* combo = list->CB_Status;
    showPageOf(combo);
    ASSERT_TRUE(combo->isVisible());
    dialogs.expectMessage(QStringLiteral("Wollen Sie den Regulierungsstatus wirklich ändern ??"),
                          QStringLiteral("Regulierungsstatus"), ui::Buttons::YesNo, ui::Answer::Yes);
    combo->setCurrentIndex(5);
    emit combo->activated(5);
    settle();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000003'")).toInt(), 5);
    EXPECT_EQ(list->LB_Regulierungsstatus->text().toStdString(), casefile::ReportStatusText(5).toStdString());
    EXPECT_EQ(combo->currentIndex(), 5);
}

// "Gutachten löschen" asked while a quick search is pending, answered after a
// moment: the report the question was about goes, the search's rows wait.
TEST_F(CurrentReportRoutes, TheQuestionsTargetIsTheRowItWasAskedAbout)
{
    show(QStringLiteral("TBS_Kundenliste"));
    list->BitBtn12->click();
    settle();
    quickSearch(QStringLiteral("Versicherung"), QString());
    click(list->DBGrid2, QStringLiteral("GutachtenNr"), QStringLiteral("GA000004"));
    window->searchPanel->SuchEditFeld->setText(QStringLiteral("A"));
    ASSERT_TRUE(window->searchPanel->isSearching());
    whileOpen = [](const QString& text) {
        if (text == QStringLiteral("Wollen Sie dieses Gutachten löschen ?"))
            QTest::qWait(800);
    };
    dialogs.expectMessage(QStringLiteral("Wollen Sie dieses Gutachten löschen ?"), QString(), ui::Buttons::YesNo,
                          ui::Answer::Yes);
    list->DeleteCurrentGA->click();
    whileOpen = nullptr;
    waitForSearch();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE GutachtenNr = 'GA000004'")).toInt(), 0);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1")).toInt(), 4);
    EXPECT_EQ(window->session().CurrentGutachtenNr, core::CurrentReportNumber(window->session()));
}

// "Vorgang Neu" asked while a customer search is pending: the case is made
// for the customer named in the question.
TEST_F(CurrentReportRoutes, ANewCaseIsMadeForTheCustomerAsked)
{
    show(QStringLiteral("TBS_Kundenliste"));
    list->BitBtn12->click();
    settle();
    click(list->DBGrid1, QStringLiteral("KundenNr"), 3);
    auto* model = qobject_cast<ui::TableModel*>(list->DBGrid1->model());
    int section = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c) == QStringLiteral("Ort_AST"))
            section = c;
    ASSERT_GE(section, 0);
    emit list->DBGrid1->horizontalHeader()->sectionClicked(section);
    window->searchPanel->SuchEditFeld->setText(QStringLiteral("zzz"));
    whileOpen = [](const QString& text) {
        if (text.startsWith(QStringLiteral(" Möchten Sie für den folgenden Kunden")))
            QTest::qWait(800);
    };
    dialogs.expectMessage(QStringLiteral(" Möchten Sie für den folgenden Kunden ein neuen Vorgang oder "
                                         "Gutachten/Rechnung anlegen : Elektro Wagner GmbHWagner"),
                          QStringLiteral("??????"), ui::Buttons::YesNo, ui::Answer::Yes);
    list->BT_NewGA->click();
    whileOpen = nullptr;
    waitForSearch();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 ORDER BY Nr DESC LIMIT 1")).toInt(), 3);
    EXPECT_EQ(window->session().CurrentGutachtenNr, core::CurrentReportNumber(window->session()));
}


// The lists that move the report grid's row besides the customer list: after
// a click or a key in any of them the report it stands on is the one every
// page shows and every writer writes into (none for a booking that pays none).
class ReportListRoutes : public CurrentReportRoutes {
protected:
    void SetUp() override
    {
        CurrentReportRoutes::SetUp();
        if (HasFatalFailure())
            return;
        core::Session& s = window->session();
        test::AddRowsForTheReportLists(s);
        // Every report names another lawyer than the address book's, and no bidder.
        s.database().exec(QStringLiteral("UPDATE gafelder1 SET Nachname_RA = 'Alt', Restwert_Bieter1 = NULL, "
                                         "Restwert_Bieter2 = NULL, Restwert_Bieter3 = NULL"));
        s.table(db::kReports).refresh();
        history = window->findChild<casefile::HistoryPage*>();
        bank = window->findChild<billing::BankBookingsPage*>();
        lawyers = window->findChild<casefile::LawyerPage*>();
        residual = window->findChild<ResidualValuePage*>();
        developer = window->findChild<DeveloperTestPage*>();
        invoice = window->findChild<billing::InvoicePage*>();
        ASSERT_TRUE(history && bank && lawyers && residual && developer && invoice);
    }

    // Every report listed, `report` chosen in the customer list's report grid,
    // the status page on statements to the lawyer.
    void startOn(const QString& report)
    {
        show(QStringLiteral("TBS_Kundenliste"));
        list->BitBtn12->click();
        click(list->DBGrid2, QStringLiteral("GutachtenNr"), report);
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        chooseItem(status->CB_RegulierungDocType, casefile::kStatementType);
        chooseItem(status->CB_toAdressEvent, QStringLiteral("Anwalt"));
        settle();
        ASSERT_EQ(window->session().CurrentGutachtenNr, report);
    }

    // The grid gets the focus and the key, as the user presses it.
    static void key(QTableView* grid, Qt::Key key)
    {
        showPageOf(grid);
        grid->setFocus();
        QTest::keyClick(grid, key);
        settle();
    }

    // The bookings tab visited anew: every booking listed.
    void visitBookings()
    {
        auto* import = window->findChild<billing::BankImportPage*>();
        ASSERT_NE(import, nullptr);
        showPageOf(import->Lexware_Buchungen);
        import->PageControl5->setCurrentIndex(import->PageControl5->indexOf(import->Lexware_Buchungen) == 0 ? 1 : 0);
        import->PageControl5->setCurrentWidget(import->Lexware_Buchungen);
        settle();
    }

    QString reportOfRow() { return core::CurrentReportNumber(window->session()); }

    int count(const QString& sql, const QString& report)
    {
        return sqlValue(sql, {report}).toInt();
    }

    // "Neu" on the status page adds an event to the report shown, and to no other.
    void addEventGoesTo(const QString& report)
    {
        const QString events = QStringLiteral("SELECT count(*) FROM Regulierungsverlauf WHERE GutachtenNr = ?");
        const int before = count(events, report);
        const int all = sqlValue(QStringLiteral("SELECT count(*) FROM Regulierungsverlauf")).toInt();
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        status->StatusEventAdd->click();
        settle();
        EXPECT_EQ(count(events, report), before + 1) << report.toStdString();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Regulierungsverlauf")).toInt(), all + 1);
    }

    // The lawyer page's "Übernehmen ?" writes the lawyer into the report shown only.
    void lawyerGoesTo(const QString& report)
    {
        show(QStringLiteral("TBS_Rechtsanwalt"));
        click(lawyers->DBGrid9, QStringLiteral("Nachname_RA"), QStringLiteral("O'Neill"));
        dialogs.expectMessage(QStringLiteral("O'Neill"), QStringLiteral("Übernehmen ?"), ui::Buttons::YesNo,
                              ui::Answer::Yes);
        lawyers->Button9->click();
        settle();
        dialogs.verify();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT group_concat(GutachtenNr) FROM gafelder1 WHERE Nachname_RA <> 'Alt'"))
                      .toString(),
                  report);
        window->session().database().exec(QStringLiteral("UPDATE gafelder1 SET Nachname_RA = 'Alt'"));
        window->session().table(db::kReports).refresh();
    }

    // A bidder taken over on "Restwert" fills a slot of the report shown only.
    void bidderGoesTo(const QString& report)
    {
        show(QStringLiteral("TBS_Restwertanfrage"));
        residual->PageControlRestwert->setCurrentWidget(residual->TabRestwertanfrage);
        settle();
        click(residual->DBGrid26, QStringLiteral("Nachname"), QStringLiteral("Rest"));
        dialogs.expectMessage(QStringLiteral("Rest"), QStringLiteral("Übernehmen ?"), ui::Buttons::YesNo,
                              ui::Answer::Yes);
        emit residual->DBGrid26->doubleClicked(residual->DBGrid26->currentIndex());
        settle();
        dialogs.verify();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT group_concat(GutachtenNr) FROM gafelder1 WHERE "
                                          "Restwert_Bieter1 IS NOT NULL"))
                      .toString(),
                  report);
        window->session().database().exec(QStringLiteral("UPDATE gafelder1 SET Restwert_Bieter1 = NULL"));
        window->session().table(db::kReports).refresh();
    }

    // An article taken onto the invoice lands on the invoice of the report shown only.
    void itemGoesTo(const QString& report)
    {
        const QString items = QStringLiteral("SELECT count(*) FROM Rechnungsdetails WHERE Rechnungsnummer = "
                                             "(SELECT Rechnungsnummer FROM gafelder1 WHERE GutachtenNr = ?)");
        const int before = count(items, report);
        const int all = sqlValue(QStringLiteral("SELECT count(*) FROM Rechnungsdetails")).toInt();
        show(QStringLiteral("TBS_Rechnung"));
        invoice->BBT_AddArticle->click();
        click(invoice->DBG_Artikel, QStringLiteral("Artikelname"), QStringLiteral("Fotos"));
        invoice->BBT_ChooseArticle->click();
        settle();
        EXPECT_EQ(count(items, report), before + 1) << report.toStdString();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Rechnungsdetails")).toInt(), all + 1);
    }

    // "Bild Neu" on the accident photos imports the photo into the report shown
    // only (its camera original is kept under the report's number).
    void photoGoesTo(const QString& report)
    {
        auto* photos = window->findChild<photos::PhotoTabsPage*>();
        ASSERT_NE(photos, nullptr);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("route.jpg"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 140));
        ASSERT_TRUE(image.save(file, "JPG"));
        const QString originals = QStringLiteral("SELECT count(*) FROM tblBilderUC WHERE Ganummer = ?");
        const int before = count(originals, report);
        const int all = sqlValue(QStringLiteral("SELECT count(*) FROM tblBilderUC")).toInt();
        showPageOf(photos->BitBtn47);
        dialogs.expectFiles(QStringLiteral("Bitte wählen Sie die Bilder aus"), {file});
        dialogs.expectMessage(QStringLiteral("Es wurde 1 Bild übernommen."), QStringLiteral("Bild Neu"));
        photos->BitBtn47->click();
        photos->finishThumbnails();
        settle();
        dialogs.verify();
        EXPECT_EQ(count(originals, report), before + 1) << report.toStdString();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM tblBilderUC")).toInt(), all + 1);
    }

    // "Export" of a statement to the lawyer: the letter's addressee is noted in
    // the report shown and its event stamped there; no other report is touched.
    void exportGoesTo(const QString& report)
    {
        core::Session& s = window->session();
        s.database().exec(QStringLiteral("UPDATE gafelder1 SET Feld1 = NULL"));
        s.table(db::kReports).refresh();
        const QString others = QStringLiteral("SELECT group_concat(id || '|' || ifnull(Typ, '') || '|' || "
                                              "ifnull(Datum, '')) FROM Regulierungsverlauf WHERE GutachtenNr <> ?");
        const QString before = sqlValue(others, {report}).toString();
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        const QString letter =
            QDir(dir.path()).filePath(QStringLiteral("%1-Stellungnahme-%2.docx").arg(report).arg(++exports));
        dialogs.expectFile(
            QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtens als Word-Datei"), letter);
        dialogs.expectMessage(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"))
            .expectMessage(QDir(dir.path()).filePath(QStringLiteral("template/Vorlage-QEP-Standard-Stellungnahme.docx")),
                           QStringLiteral("Dateipfad quelle :"));
        status->BBT_Stellungnahme->click();
        settle();
        dialogs.verify();
        EXPECT_TRUE(QFileInfo(letter).isFile()) << letter.toStdString();
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT group_concat(GutachtenNr) FROM gafelder1 WHERE Feld1 IS NOT NULL"))
                      .toString(),
                  report);
        EXPECT_GE(count(QStringLiteral("SELECT count(*) FROM Regulierungsverlauf WHERE GutachtenNr = ? AND "
                                       "Typ = 'Stellungnahme'"),
                        report),
                  1);
        EXPECT_EQ(sqlValue(others, {report}).toString(), before);
    }

    // A mail composed ("Kunde" on the mail tab) is a draft of the report shown only.
    void mailGoesTo(const QString& report)
    {
        auto* mails = window->findChild<mail::MailPage*>();
        ASSERT_NE(mails, nullptr);
        const QString drafts = QStringLiteral("FROM EmailSentTemp WHERE Datum IS NULL OR Datum = ''");
        window->session().database().exec(QStringLiteral("DELETE ") + drafts);
        window->session().table(db::kMailForm).refresh();
        showPageOf(mails->BitBtn2);
        // The report's PDF not made yet is told; that is all that may be asked.
        dialogs.declineUnexpected(true);
        mails->BitBtn2->click();
        settle();
        dialogs.declineUnexpected(false);
        EXPECT_EQ(sqlValue(QStringLiteral("SELECT group_concat(GANr) ") + drafts).toString(), report);
    }

    casefile::HistoryPage* history = nullptr;
    billing::InvoicePage* invoice = nullptr;
    billing::BankBookingsPage* bank = nullptr;
    casefile::LawyerPage* lawyers = nullptr;
    ResidualValuePage* residual = nullptr;
    DeveloperTestPage* developer = nullptr;
    int exports = 0;
};

TEST_F(ReportListRoutes, AClickOrKeyInAnyReportListChoosesTheReportEveryWriterWritesInto)
{
    const struct Route {
        const char* name;
        QString start;
        std::function<void()> run;
        QString expected;
    } routes[] = {
        {"Verlauf: report grid click", QStringLiteral("GA000001"),
         [&] {
             showPageOf(history->DBGrid21);
             click(history->DBGrid21, QStringLiteral("GutachtenNr"), QStringLiteral("GA000004"));
         },
         QStringLiteral("GA000004")},
        // Showing the open events chose the first event's report (GA000004's statement), the one the grid lists.
        {"Verlauf: report grid key", QStringLiteral("GA000001"), [&] { key(history->DBGrid21, Qt::Key_Down); },
         QStringLiteral("GA000004")},
        {"Verlauf: open event click", QStringLiteral("GA000001"),
         [&] {
             showPageOf(history->DBGrid20);
             click(history->DBGrid20, QStringLiteral("Ereignis"), QStringLiteral("Anruf Versicherung"));
         },
         QStringLiteral("GA000003")},
        {"Vermittler: broker click", QStringLiteral("GA000001"),
         [&] {
             show(QStringLiteral("TBS_Vermittler"));
             click(broker->DBG_Vermittler, QStringLiteral("Nachname"), QStringLiteral("Lange"));
         },
         QStringLiteral("GA000005")},
        {"Vermittler: report grid key", QStringLiteral("GA000001"), [&] { key(broker->DBGrid10, Qt::Key_Down); },
         QStringLiteral("GA000002")},
        {"Bankbuchungen: booking click", QStringLiteral("GA000001"),
         [&] {
             visitBookings();
             click(bank->DBGrid18, QStringLiteral("ID"), 901);
         },
         QStringLiteral("GA000003")},
        {"Bankbuchungen: report list click", QStringLiteral("GA000001"),
         [&] {
             showPageOf(bank->DBGrid23);
             click(bank->DBGrid23, QStringLiteral("GutachtenNr"), QStringLiteral("GA000004"));
         },
         QStringLiteral("GA000004")},
        {"Bankbuchungen: report list key", QStringLiteral("GA000002"), [&] { key(bank->DBGrid23, Qt::Key_Down); },
         QStringLiteral("GA000003")},
        {"Bankbuchungen: report list double click", QStringLiteral("GA000001"),
         [&] {
             visitBookings();
             click(bank->DBGrid18, QStringLiteral("ID"), 901);
             emit bank->DBGrid23->doubleClicked(bank->DBGrid23->currentIndex());
             settle();
         },
         QStringLiteral("GA000003")},
        {"Test: report grid key", QStringLiteral("GA000003"), [&] { key(developer->DBGrid62, Qt::Key_Up); },
         QStringLiteral("GA000002")},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        startOn(route.start);
        route.run();
        dialogs.verify();
        EXPECT_EQ(reportOfRow(), route.expected);
        show(QStringLiteral("TBS_Regulierungsverlauf"));
        expectEverywhere(route.expected, route.name);
        addEventGoesTo(route.expected);
        lawyerGoesTo(route.expected);
        bidderGoesTo(route.expected);
        itemGoesTo(route.expected);
        photoGoesTo(route.expected);
        mailGoesTo(route.expected);
        exportGoesTo(route.expected);
    }
}

// A booking that pays no report leaves none current, and the window names none;
// the writers have no report to write into.
TEST_F(ReportListRoutes, AnUnassignedBookingLeavesNoReportCurrent)
{
    startOn(QStringLiteral("GA000002"));
    showPageOf(bank->DBGrid18);
    click(bank->DBGrid18, QStringLiteral("ID"), 902);
    core::Session& s = window->session();
    EXPECT_EQ(s.CurrentGutachtenNr, QString());
    EXPECT_EQ(s.CurrentKundenNr, 0);
    EXPECT_EQ(reportOfRow(), QString());
    EXPECT_EQ(list->LB_Regulierungsstatus->text(), QStringLiteral("Status"));
    // The bookings list stays as the user goes through it.
    EXPECT_EQ(bank->DBGrid18->model()->rowCount(), s.table(db::kBookings).recordCount());
    EXPECT_GE(s.table(db::kBookings).recordCount(), 2);
    lawyers->Button9->click();
    settle();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE Nachname_RA <> 'Alt'")).toInt(), 0);
}

// "Rechnung" over the assigned bookings prints the invoice of each listed
// booking's report; the report list ends past its last row, on the report
// printed last. That row is the report the window names afterwards, in every
// place: the report shown before is no longer listed.
TEST_F(ReportListRoutes, PrintingTheListedInvoicesEndsOnTheLastReportPrinted)
{
    startOn(QStringLiteral("GA000002"));
    visitBookings();
    QTest::mouseClick(bank->CB_Gazugeordnet, Qt::LeftButton);
    settle();
    ASSERT_EQ(window->session().table(db::kBookings).recordCount(), 1);
    QTest::mouseClick(bank->BBT_ARechnungsdruck, Qt::LeftButton);
    settle();
    dialogs.verify();
    core::Session& s = window->session();
    EXPECT_EQ(reportOfRow().toStdString(), "GA000003");
    EXPECT_EQ(s.CurrentGutachtenNr.toStdString(), "GA000003");
    EXPECT_EQ(s.CurrentKundenNr,
              sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 WHERE GutachtenNr = 'GA000003'")).toInt());
    EXPECT_EQ(list->LB_Regulierungsstatus->text().toStdString(),
              casefile::ReportStatusText(
                  sqlValue(QStringLiteral("SELECT Status FROM gafelder1 WHERE GutachtenNr = 'GA000003'")).toInt())
                  .toStdString());
}

// "Gutachten löschen" after the history page's report grid chose another report:
// the report shown goes, the one chosen before stays.
TEST_F(ReportListRoutes, DeletingAfterTheHistoryGridDeletesTheReportShown)
{
    startOn(QStringLiteral("GA000001"));
    showPageOf(history->DBGrid21);
    click(history->DBGrid21, QStringLiteral("GutachtenNr"), QStringLiteral("GA000004"));
    show(QStringLiteral("TBS_Kundenliste"));
    dialogs.expectMessage(QStringLiteral("Wollen Sie dieses Gutachten löschen ?"), QString(), ui::Buttons::YesNo,
                          ui::Answer::Yes);
    list->DeleteCurrentGA->click();
    settle();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE GutachtenNr = 'GA000004'")).toInt(), 0);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM gafelder1 WHERE GutachtenNr = 'GA000001'")).toInt(), 1);
    EXPECT_EQ(window->session().CurrentGutachtenNr, reportOfRow());
}

// Lists whose rows belong to several reports, with what edits their row beside
// them: the open events of "Verlauf" (the note, the contact cells) and the
// bank bookings (their text cells).
class EveryReportsRows : public ReportListRoutes {
protected:
    void SetUp() override
    {
        ReportListRoutes::SetUp();
        if (HasFatalFailure())
            return;
        // Open events of GA000004 (the statement), GA000003, GA000001; a done one of GA000005.
        window->session().database().exec(
            QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Typ, Ereignis, Datum, Erledigt) VALUES "
                           "('GA000001', 'Sonstiges', 'Rückruf Kunde', '2026-12-04', 0), "
                           "('GA000005', 'Sonstiges', 'Gutachten nachgereicht', '2026-12-05', 1)"));
    }

    // The memo gets the focus and the text, as the user types it, and loses
    // the focus again, which hands the text over.
    static void typeInto(QPlainTextEdit* memo, const QString& text)
    {
        memo->setFocus();
        QTest::keyClicks(memo, text);
        memo->clearFocus();
        settle();
    }

    // The cell of `column` in the grid's current row, typed into as the user
    // does: F2, the text, Enter. Nothing happens where the cell edits nothing.
    void typeIntoCell(QTableView* grid, const QString& column, const QString& text)
    {
        auto* model = qobject_cast<ui::TableModel*>(grid->model());
        ASSERT_NE(model, nullptr);
        int col = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldName(c).compare(column, Qt::CaseInsensitive) == 0)
                col = c;
        ASSERT_GE(col, 0) << column.toStdString();
        const int row = grid->currentIndex().row();
        if (row < 0)
            return;
        grid->setFocus();
        grid->setCurrentIndex(model->index(row, col));  // the same row: no move
        // The key goes down in the grid and comes up where the focus then is: in the editor it opened.
        QTest::keyPress(grid, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QTest::keyRelease(editor ? editor : grid, Qt::Key_F2);
        if (editor && editor != grid && grid->isAncestorOf(editor)) {
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        settle();
    }

    // The reports whose note holds `text`.
    QStringList notedIn(const QString& text)
    {
        QStringList out;
        QSqlQuery q = window->session().database().exec(
            QStringLiteral("SELECT GutachtenNr FROM Regulierungsverlauf WHERE instr(Notiz, ?) > 0 ORDER BY id"), {text});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Every stored value of a report's row, its events and the bookings that pay it, by report number.
    std::map<QString, QByteArray> reportPrints()
    {
        std::map<QString, QByteArray> out = test::RowPrintsByKey(window->session().database(),
                                                           {"SELECT GutachtenNr, * FROM gafelder1",
                                                            "SELECT GutachtenNr, * FROM Regulierungsverlauf",
                                                            "SELECT GAZuordnung, * FROM Buchungen_Lexware"});
        std::erase_if(out, [](const auto& entry) {
            return entry.first.isEmpty() || entry.first.compare(casefile::kToDo, Qt::CaseInsensitive) == 0;
        });
        return out;
    }

    // The reports whose prints differ.
    static QStringList changed(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
    {
        std::set<QString> all;
        for (const auto& [report, print] : before)
            all.insert(report);
        for (const auto& [report, print] : after)
            all.insert(report);
        QStringList out;
        for (const QString& report : all) {
            const auto a = before.find(report);
            const auto b = after.find(report);
            if (a == before.end() || b == after.end() || a->second != b->second)
                out << report;
        }
        return out;
    }

    // The open events' page shown anew.
    void visitOpenEvents()
    {
        show(QStringLiteral("TBS_Kundenliste"));
        showPageOf(history->DBGrid20);
    }

    void titleClick(QTableView* grid, const QString& column)
    {
        auto* model = qobject_cast<ui::TableModel*>(grid->model());
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldName(c).compare(column, Qt::CaseInsensitive) == 0)
                emit grid->horizontalHeader()->sectionClicked(c);
        settle();
    }
};

// A note typed beside the open events goes into an event of the report the
// window names, or nowhere: after a move of the list, which chooses its
// event's report, and after a report chosen elsewhere, which leaves the list
// on an event whose note then edits nothing.
TEST_F(EveryReportsRows, ANoteBesideTheOpenEventsGoesIntoTheReportTheWindowNames)
{
    const struct Route {
        const char* name;
        std::function<void()> run;
        QString lands;  // the report whose event gets the note; empty: none
    } routes[] = {
        {"an event of GA000001 clicked, Ctrl+Home",
         [&] {
             visitOpenEvents();
             click(history->DBGrid20, QStringLiteral("Ereignis"), QStringLiteral("Rückruf Kunde"));
             ASSERT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000001"));
             history->DBGrid20->setFocus();
             QTest::keyClick(history->DBGrid20, Qt::Key_Home, Qt::ControlModifier);
             settle();
         },
         QStringLiteral("GA000004")},
        {"an event of GA000003 clicked, \"Nur Offene Vorgänge zeigen\" ticked",
         [&] {
             visitOpenEvents();
             click(history->DBGrid20, QStringLiteral("Ereignis"), QStringLiteral("Anruf Versicherung"));
             ASSERT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000003"));
             history->CB_Offene_Regulierung->click();
             settle();
         },
         QStringLiteral("GA000001")},
        {"an event of GA000003 clicked, GA000005 chosen in the page's report grid",
         [&] {
             visitOpenEvents();
             click(history->DBGrid20, QStringLiteral("Ereignis"), QStringLiteral("Anruf Versicherung"));
             titleClick(history->DBGrid21, QStringLiteral("GutachtenNr"));
             window->searchPanel->SuchEditFeld->setText(QStringLiteral("GA000005"));
             waitForSearch();
             click(history->DBGrid21, QStringLiteral("GutachtenNr"), QStringLiteral("GA000005"));
             ASSERT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000005"));
         },
         QString()},
        {"customer GA000003, \"Neu\", customer GA000001, \"Verlauf\"",
         [&] {
             select(QStringLiteral("GA000003"));
             show(QStringLiteral("TBS_Regulierungsverlauf"));
             status->StatusEventAdd->click();
             settle();
             show(QStringLiteral("TBS_Kundenliste"));
             list->BitBtn12->click();  // "Filter aus": every customer
             click(list->DBGrid1, QStringLiteral("KundenNr"),
                   sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 WHERE GutachtenNr = 'GA000001'")));
             ASSERT_EQ(window->session().CurrentGutachtenNr, QStringLiteral("GA000001"));
             showPageOf(history->DBGrid20);
         },
         QStringLiteral("GA000004")},
    };
    int n = 0;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        startOn(QStringLiteral("GA000002"));
        route.run();
        if (HasFatalFailure())
            return;
        const QString note = QStringLiteral("Notiz %1").arg(++n);
        typeInto(history->DBMemo22, note);
        dialogs.verify();
        const QString named = window->session().CurrentGutachtenNr;
        EXPECT_EQ(notedIn(note), route.lands.isEmpty() ? QStringList() : QStringList{route.lands})
            << "the window names " << named.toStdString();
        if (!route.lands.isEmpty()) {
            EXPECT_EQ(named, route.lands);
        }
    }
}

// Going through the bank bookings chooses each booking's report, while the
// bank list still lists every booking; the customer list's "Zahlungseingang"
// then lists that report's bookings only.
TEST_F(EveryReportsRows, ThePaymentsGridAfterTheBankBookingsListsTheReportsBookingsOnly)
{
    startOn(QStringLiteral("GA000001"));
    visitBookings();
    core::Session& s = window->session();
    const int every = sqlValue(QStringLiteral("SELECT count(*) FROM Buchungen_Lexware")).toInt();
    ASSERT_EQ(bank->DBGrid18->model()->rowCount(), every);
    click(bank->DBGrid18, QStringLiteral("ID"), 901);
    key(bank->DBGrid18, Qt::Key_Down);
    key(bank->DBGrid18, Qt::Key_Up);
    ASSERT_EQ(s.CurrentGutachtenNr, QStringLiteral("GA000003"));
    EXPECT_EQ(bank->DBGrid18->model()->rowCount(), every);
    show(QStringLiteral("TBS_Kundenliste"));
    auto* payments = qobject_cast<ui::TableModel*>(list->DBGrid17->model());
    ASSERT_NE(payments, nullptr);
    while (payments->canFetchMore({}))
        payments->fetchMore({});
    int column = -1;
    for (int c = 0; c < payments->columnCount(); ++c)
        if (payments->fieldName(c) == QLatin1String("GAZuordnung"))
            column = c;
    ASSERT_GE(column, 0);
    QStringList listed;
    for (int r = 0; r < payments->rowCount(); ++r)
        listed << payments->data(payments->index(r, column), Qt::EditRole).toString();
    EXPECT_EQ(listed, QStringList{QStringLiteral("GA000003")});
    // Another report chosen there: its payments, none here.
    list->BitBtn12->click();
    click(list->DBGrid2, QStringLiteral("GutachtenNr"), QStringLiteral("GA000002"));
    EXPECT_EQ(list->DBGrid17->model()->rowCount(), 0);
}

// Every kind of move of a list of every report's rows, each followed by typing
// into every memo and cell beside it: only the report the window names changes.
TEST_F(EveryReportsRows, TypingBesideAListAfterAnyMoveChangesOnlyTheReportTheWindowNames)
{
    auto* invoices = window->findChild<billing::OutgoingInvoicesPage*>();
    ASSERT_NE(invoices, nullptr);
    const auto keyWith = [&](QTableView* grid, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        grid->setFocus();
        QTest::keyClick(grid, k, modifiers);
        settle();
    };
    const struct List {
        const char* name;
        QTableView* grid;
        std::function<void()> show;
        std::vector<std::pair<const char*, std::function<void()>>> moves;
        QPlainTextEdit* memo;
        QStringList cells;
    } lists[] = {
        {"open events", history->DBGrid20, [&] { visitOpenEvents(); },
         {
             {"page shown", [] {}},
             {"click on the last row",
              [&] {
                  QTableView* g = history->DBGrid20;
                  const QModelIndex index = g->model()->index(g->model()->rowCount() - 1, 1);
                  g->setCurrentIndex(index);
                  emit g->clicked(index);
                  settle();
              }},
             {"Up", [&] { keyWith(history->DBGrid20, Qt::Key_Up); }},
             {"Down", [&] { keyWith(history->DBGrid20, Qt::Key_Down); }},
             {"Home", [&] { keyWith(history->DBGrid20, Qt::Key_Home); }},
             {"End", [&] { keyWith(history->DBGrid20, Qt::Key_End); }},
             {"Ctrl+Home", [&] { keyWith(history->DBGrid20, Qt::Key_Home, Qt::ControlModifier); }},
             {"Ctrl+End", [&] { keyWith(history->DBGrid20, Qt::Key_End, Qt::ControlModifier); }},
             {"PageUp", [&] { keyWith(history->DBGrid20, Qt::Key_PageUp); }},
             {"PageDown", [&] { keyWith(history->DBGrid20, Qt::Key_PageDown); }},
             {"check box",
              [&] {
                  history->CB_Offene_Regulierung->click();
                  settle();
              }},
             {"title GA Nr.", [&] { titleClick(history->DBGrid20, QStringLiteral("GutachtenNr")); }},
             {"title Ereignis", [&] { titleClick(history->DBGrid20, QStringLiteral("Ereignis")); }},
             {"another report found in the report grid beside it",
              [&] {
                  titleClick(history->DBGrid21, QStringLiteral("GutachtenNr"));
                  window->searchPanel->SuchEditFeld->setText(QStringLiteral("GA000002"));
                  waitForSearch();
                  click(history->DBGrid21, QStringLiteral("GutachtenNr"), QStringLiteral("GA000002"));
              }},
             {"another report in the customer list",
              [&] {
                  show(QStringLiteral("TBS_Kundenliste"));
                  list->BitBtn12->click();
                  click(list->DBGrid2, QStringLiteral("GutachtenNr"), QStringLiteral("GA000002"));
                  showPageOf(history->DBGrid21);
                  history->PageControl10->setCurrentWidget(history->TabSheet9);
                  settle();
              }},
         },
         history->DBMemo22,
         {QStringLiteral("Ansprechpartner"), QStringLiteral("Telefon"), QStringLiteral("Versicherung")}},
        {"bank bookings", bank->DBGrid18, [&] { visitBookings(); },
         {
             {"page shown", [] {}},
             {"click on the first row",
              [&] {
                  QTableView* g = bank->DBGrid18;
                  const QModelIndex index = g->model()->index(0, 0);
                  g->setCurrentIndex(index);
                  emit g->clicked(index);
                  settle();
              }},
             {"Down", [&] { keyWith(bank->DBGrid18, Qt::Key_Down); }},
             {"Up", [&] { keyWith(bank->DBGrid18, Qt::Key_Up); }},
             {"Ctrl+End", [&] { keyWith(bank->DBGrid18, Qt::Key_End, Qt::ControlModifier); }},
             {"Ctrl+Home", [&] { keyWith(bank->DBGrid18, Qt::Key_Home, Qt::ControlModifier); }},
             {"PageDown", [&] { keyWith(bank->DBGrid18, Qt::Key_PageDown); }},
             {"filter \"GA zugeordnet\"",
              [&] {
                  QTest::mouseClick(bank->CB_Gazugeordnet, Qt::LeftButton);
                  settle();
              }},
             {"filter \"GA nicht zugeordnet\"",
              [&] {
                  QTest::mouseClick(bank->CB_GaNzugeordnet, Qt::LeftButton);
                  settle();
              }},
             {"another report in the page's report list",
              [&] {
                  // A double click lists every report again where the list shows one booking's.
                  if (window->session().table(db::kReports).isFiltered()) {
                      emit bank->DBGrid23->doubleClicked(bank->DBGrid23->currentIndex());
                      settle();
                  }
                  click(bank->DBGrid23, QStringLiteral("GutachtenNr"), QStringLiteral("GA000002"));
              }},
             {"another report in the customer list",
              [&] {
                  show(QStringLiteral("TBS_Kundenliste"));
                  list->BitBtn12->click();
                  click(list->DBGrid2, QStringLiteral("GutachtenNr"), QStringLiteral("GA000004"));
                  showPageOf(bank->DBGrid18);
              }},
         },
         nullptr,
         {QStringLiteral("Verwendungszweck"), QStringLiteral("Buchungstext")}},
        {"history beside the outgoing invoices", invoices->DBGrid51, [&] { showPageOf(invoices->DBGrid51); },
         {
             {"page shown", [] {}},
             {"no report chosen: the invoice list emptied by its years",
              [&] {
                  invoices->E_Jahr_Von->setValue(2099);
                  settle();
                  ASSERT_EQ(window->session().CurrentGutachtenNr, QString());
              }},
         },
         nullptr,
         {QStringLiteral("Ansprechpartner"), QStringLiteral("Telefon")}},
    };
    // A click may ask (an event marked done); every box is declined.
    dialogs.declineUnexpected(true);
    int n = 0;
    for (const List& l : lists) {
        startOn(QStringLiteral("GA000001"));
        l.show();
        for (const auto& [move, run] : l.moves) {
            const std::string where = std::string(l.name) + ", " + move;
            run();
            if (HasFatalFailure())
                return;
            const QString named = window->session().CurrentGutachtenNr;
            const auto before = reportPrints();
            const QString text = QStringLiteral("Walk %1").arg(++n);
            if (l.memo)
                typeInto(l.memo, text);
            for (const QString& cell : l.cells)
                typeIntoCell(l.grid, cell, text);
            // A key in the list chooses its row's report, as every key does.
            const QString now = window->session().CurrentGutachtenNr;
            const QStringList touched = changed(before, reportPrints());
            EXPECT_TRUE(touched.isEmpty() || touched == QStringList{now})
                << where << ": written into " << touched.join(u',').toStdString() << " while the window names "
                << now.toStdString() << " (before the typing " << named.toStdString() << ")";
        }
    }
    dialogs.declineUnexpected(false);
}

// Every grid of every page, clicked on its first and last row and moved with
// the arrow keys: after each action the report grid's row, the session's
// report and the customer list's status name one report, from the login on.
TEST_F(DemoWindow, EveryGridOfEveryPageKeepsTheCurrentReportInOnePlace)
{
    core::Session& s = window->session();
    db::Table& reports = s.table(db::kReports);
    auto* list = window->findChild<casefile::CustomerListPage*>();
    ASSERT_NE(list, nullptr);
    const auto expectOnePlace = [&](const std::string& where) {
        const QString row = core::CurrentReportNumber(s);
        EXPECT_EQ(s.CurrentGutachtenNr, row) << where;
        const int customer = reports.hasCurrentRow() ? reports.value(QStringLiteral("KundenNr")).toInt() : 0;
        EXPECT_EQ(s.CurrentKundenNr, customer) << where;
        const QString status = row.isEmpty() ? QStringLiteral("Status")
                                              : casefile::ReportStatusText(reports.value(QStringLiteral("Status")).toInt());
        EXPECT_EQ(list->LB_Regulierungsstatus->text(), status) << where;
    };
    expectOnePlace("after the login");
    EXPECT_FALSE(s.CurrentGutachtenNr.isEmpty());

    // Clicks may ask (a customer without reports); every box is declined.
    dialogs.declineUnexpected(true);
    int walked = 0;
    forEachPage(window->PageControl1, [&](QWidget* page) {
        for (QTableView* grid : page->findChildren<QTableView*>()) {
            if (!grid->isVisible() || !qobject_cast<ui::TableModel*>(grid->model()))
                continue;
            QAbstractItemModel* model = grid->model();
            if (model->rowCount() == 0 || model->columnCount() == 0)
                continue;
            const std::string name = page->objectName().toStdString() + "/" + grid->objectName().toStdString();
            ++walked;
            for (const int row : {0, model->rowCount() - 1}) {
                const QModelIndex index = model->index(row, 0);
                grid->setCurrentIndex(index);
                emit grid->clicked(index);
                settle();
                expectOnePlace(name + " click row " + std::to_string(row));
            }
            for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Down}) {
                grid->setFocus();
                QTest::keyClick(grid, k);
                settle();
                expectOnePlace(name + " key");
            }
        }
    });
    dialogs.declineUnexpected(false);
    EXPECT_GT(walked, 20);
}

// A held arrow key walks the report grid of the customer list: at every
// step the photo preview beside the payments and the photo grid show the
// photos of the report the window names or none, and once the key is let go
// the report it stands on with its photo.
TEST_F(DemoWindow, AHeldArrowKeyShowsNoOtherReportsPhotoAndTheLastOnesOnceLetGo)
{
    select(QStringLiteral("GA000003"));
    auto* photos = window->findChild<photos::PhotoTabsPage*>();
    auto* list = window->findChild<casefile::CustomerListPage*>();
    ASSERT_NE(photos, nullptr);
    ASSERT_NE(list, nullptr);
    importPhoto(*photos, QSize(400, 300));
    if (HasFatalFailure())
        return;
    show(QStringLiteral("TBS_Kundenliste"));
    list->BitBtn12->click();  // "Filter aus": the report grid lists every report
    settle();
    QTableView* grid = list->DBGrid2;
    ASSERT_GT(grid->model()->rowCount(), 3);
    grid->setFocus();

    core::Session& session = window->session();
    const auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(grid, &down);
        QApplication::sendEvent(grid, &up);
        QApplication::processEvents();
        const photos::PhotoSet& set = photos->photoSet();
        EXPECT_TRUE(set.rows.empty() || set.key == session.CurrentGutachtenNr)
            << set.key.toStdString() << " shown, " << session.CurrentGutachtenNr.toStdString() << " current";
        EXPECT_TRUE(!photos->Image1->isVisible() || set.key == session.CurrentGutachtenNr);
    };
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    settle();
    for (int i = 0; i + 1 < grid->model()->rowCount(); ++i)
        press(Qt::Key_Down);
    for (int i = 0; i < grid->model()->rowCount() && session.CurrentGutachtenNr != QStringLiteral("GA000003"); ++i)
        press(Qt::Key_Up);
    ASSERT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000003"));
    QTRY_VERIFY(photos->Image1->isVisible());
    EXPECT_EQ(photos->photoSet().key, QStringLiteral("GA000003"));
    EXPECT_EQ(photos->photoSet().rows.size(), 1u);
}

// What a new office meets on the real window, one test per thing.

// At 1024 x 768, a report with photos current (its first photo previewed
// beside the payments) and its payments booked, no page of the window asks
// for more room than the screen has, in our test font and in a desktop's
// (10 points), with the Word template chosen automatically ("Rechnung" shown)
// or by hand (a long path shown): the close button, "Rechnung" and the last
// columns of the lists stay on the screen.
TEST_F(DemoWindow, EveryPageFitsA1024By768Screen)
{
    runDemoChain();
    select(QStringLiteral("GA000003"));
    auto* photos = window->findChild<photos::PhotoTabsPage*>();
    ASSERT_NE(photos, nullptr);
    importPhoto(*photos, QSize(1600, 1200));
    if (HasFatalFailure())
        return;
    show(QStringLiteral("TBS_Kundenliste"));
    ASSERT_TRUE(photos->Image1->isVisible());

    window->session().database().exec(
        QStringLiteral("UPDATE System SET WertText = '/home/buero/Dokumente/Sachverständigenbüro/Vorlagen/"
                       "Gutachten und Rechnungen/' || WertText WHERE Feld = 'Word-Vorlage'"));
    auto* templates = window->findChild<documents::TemplateChoicePanel*>();
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(templates->CB_Auto_Vorlage->isChecked());

    // The footer page shows the footer drawing.
    QImage footer(400, 40, QImage::Format_RGB32);
    footer.fill(Qt::white);
    const QDir templateFolder(window->session().layout().templateFolder());
    ASSERT_TRUE(footer.save(templateFolder.filePath(QStringLiteral("Fusszeile.jpg"))));

    const QSize screen(ui::kSmallestScreenWidth, ui::kSmallestScreenHeight);
    const QFont testFont = QApplication::font();
    for (const bool automatic : {true, false}) {
        if (!automatic) {
            show(QStringLiteral("TBS_Kundenliste"));
            templates->CB_Auto_Vorlage->click();
            ASSERT_GE(templates->ComboBox1->count(), 1);
            test::ChooseComboText(templates->ComboBox1, templates->ComboBox1->itemText(0));
            ASSERT_GT(templates->LB_PathWordTemplate->text().size(), 80);
        }
        for (const qreal points : {testFont.pointSizeF(), 10.0}) {
            QFont font = testFont;
            font.setPointSizeF(points);
            QApplication::setFont(font);
            settle();
            QStringList tooLarge;
            for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
                if (tabs->window() != window.get())
                    continue;
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setTabVisible(i, true);  // the pages a user level or the modules hide too
                    showPageOf(tabs->widget(i));
                    window->resize(screen);
                    settle();
                    const QSize needed = window->minimumSizeHint();
                    if (needed.width() > screen.width() || needed.height() > screen.height())
                        tooLarge << QStringLiteral("%1: needs %2 x %3")
                                        .arg(tabs->widget(i)->objectName())
                                        .arg(needed.width())
                                        .arg(needed.height());
                }
            }
            EXPECT_TRUE(tooLarge.isEmpty())
                << points << " points, chosen automatically " << automatic << ":\n" << tooLarge.join(u'\n').toStdString();
        }
    }
    QApplication::setFont(testFont);
}

// After the login the customer list stands on the current report's customer,
// here the last customer, not the first the list starts on.
TEST_F(DemoWindow, AfterTheLoginTheCustomerListStandsOnTheReportsCustomer)
{
    QTemporaryDir office;
    ASSERT_TRUE(office.isValid());
    QString officeDb;
    window.reset();
    test::OpenDemoWindow(office.path(), dialogs, modal, desktop, window, officeDb, [](const QString& folder) {
        db::Database(QDir(folder).filePath(QStringLiteral("ga.mdb")))
            .exec(QStringLiteral("UPDATE gafelder1 SET KundenNr = (SELECT max(KundenNr) FROM Kunden)"));
    });
    ASSERT_FALSE(HasFatalFailure());
    settle();
    core::Session& s = window->session();
    ASSERT_NE(s.CurrentKundenNr, sqlValue(QStringLiteral("SELECT min(KundenNr) FROM Kunden")).toInt());
    ASSERT_FALSE(core::CurrentReportNumber(s).isEmpty());
    ASSERT_NE(s.CurrentKundenNr, 0);
    const db::Table& customers = s.table(db::kCustomers);
    ASSERT_TRUE(customers.hasCurrentRow());
    EXPECT_EQ(customers.value(QStringLiteral("KundenNr")).toInt(), s.CurrentKundenNr);
    EXPECT_EQ(customers.value(QStringLiteral("KundenNr")).toInt(),
              sqlValue(QStringLiteral("SELECT KundenNr FROM gafelder1 WHERE GutachtenNr = ?"),
                       {core::CurrentReportNumber(s)})
                  .toInt());
    auto* list = window->findChild<casefile::CustomerListPage*>();
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<ui::TableModel*>(list->DBGrid1->model());
    ASSERT_NE(model, nullptr);
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c).compare(QStringLiteral("KundenNr"), Qt::CaseInsensitive) == 0)
            column = c;
    ASSERT_GE(column, 0);
    const QModelIndex shown = list->DBGrid1->currentIndex();
    ASSERT_TRUE(shown.isValid());
    EXPECT_EQ(model->data(model->index(shown.row(), column), Qt::EditRole).toInt(), s.CurrentKundenNr);
}

// Escape takes the input panel away with nothing saved, Enter saves it, on
// "Kunde Neu" as on "Ändern", as on a box.
TEST_F(DemoWindow, EscapeCancelsAndEnterConfirmsTheInputPanels)
{
    auto* list = window->findChild<casefile::CustomerListPage*>();
    ASSERT_NE(list, nullptr);
    show(QStringLiteral("TBS_Kundenliste"));
    const QString customers = QStringLiteral("SELECT count(*) FROM Kunden");
    const int before = sqlValue(customers).toInt();
    auto openBox = [&](QPushButton* caller) -> QPointer<QGroupBox> {
        QTest::mouseClick(caller, Qt::LeftButton);
        settle();
        QPointer<QGroupBox> box;
        for (QGroupBox* b : window->findChildren<QGroupBox*>(QStringLiteral("UserInputBox")))
            if (b->isVisible())
                box = b;
        return box;
    };
    auto closed = [](const QPointer<QGroupBox>& box) { return !box || !box->isVisible(); };

    QPointer<QGroupBox> box = openBox(list->BBT_AddCustomer);
    ASSERT_TRUE(box);
    QList<QLineEdit*> edits = box->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 8);
    edits[3]->setText(QStringLiteral("Escape-Kunde"));
    QTest::keyClick(edits[3], Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closed(box));
    EXPECT_TRUE(list->BBT_AddCustomer->isEnabled());
    EXPECT_EQ(sqlValue(customers).toInt(), before);

    box = openBox(list->BBT_AddCustomer);
    ASSERT_TRUE(box);
    edits = box->findChildren<QLineEdit*>();
    edits[3]->setText(QStringLiteral("Enter-Kunde"));
    QTest::keyClick(edits[3], Qt::Key_Return);
    settle();
    EXPECT_TRUE(closed(box));
    EXPECT_EQ(sqlValue(customers).toInt(), before + 1);
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT count(*) FROM Kunden WHERE Nachname_Anspruchsteller_AST = "
                                      "'Enter-Kunde'"))
                  .toInt(),
              1);

    auto* change = window->findChild<QPushButton*>(QStringLiteral("BBT_ChangeEmailEntry"));
    ASSERT_NE(change, nullptr);
    showPageOf(change);
    const QString system = QStringLiteral("SELECT group_concat(coalesce(WertText, '') || '|' || coalesce(Label, ''), "
                                          "';') FROM System");
    const QString stored = sqlValue(system).toString();
    box = openBox(change);
    ASSERT_TRUE(box);
    edits = box->findChildren<QLineEdit*>();
    ASSERT_FALSE(edits.isEmpty());
    edits[0]->setText(QStringLiteral("nicht gespeichert"));
    QTest::keyClick(edits[0], Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closed(box));
    EXPECT_TRUE(change->isEnabled());
    EXPECT_EQ(sqlValue(system).toString(), stored);
    dialogs.verify();
}

// The year chooser of the start: Enter takes the year it shows; on the branch
// list, which shows none, Enter opens the list.
TEST(BranchChooser, EnterTakesTheYearShown)
{
    BranchChooserPanel panel;
    QStringList branches, years;
    QObject::connect(&panel, &BranchChooserPanel::branchChosen, [&](const QString& b) { branches << b; });
    QObject::connect(&panel, &BranchChooserPanel::yearChosen, [&](const QString& y) { years << y; });
    panel.setBranches({QStringLiteral("Demo"), QStringLiteral("Nord")});
    panel.show();
    QTest::keyClick(panel.CB_Selected_Filiale, Qt::Key_Return);
    EXPECT_TRUE(branches.isEmpty());
    EXPECT_TRUE(panel.CB_Selected_Filiale->view()->isVisible());
    panel.CB_Selected_Filiale->hidePopup();
    panel.setYears({QStringLiteral("2026"), QStringLiteral("2025")});
    EXPECT_EQ(panel.CB_Selected_Year->currentText(), QStringLiteral("2026"));
    QTest::keyClick(panel.CB_Selected_Year, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(years, QStringList{QStringLiteral("2026")});
    QTest::keyClick(panel.CB_Selected_Year, Qt::Key_Return);
    EXPECT_EQ(years, (QStringList{QStringLiteral("2026"), QStringLiteral("2026")}));
}

// Konfiguration › "SD3 Mapping": a title of the mapping grid clicked, the
// search edit filters the mapping by that column, not the import table.
TEST_F(DemoWindow, TheSd3SearchLooksInTheGridWhoseColumnWasChosen)
{
    auto* mapping = window->findChild<QTableView*>(QStringLiteral("DBG_SD3_Mapping"));
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("SuchEditFeld5"));
    ASSERT_NE(mapping, nullptr);
    ASSERT_NE(edit, nullptr);
    showPageOf(mapping);
    window->session().database().exec(
        QStringLiteral("UPDATE FieldMapping SET SDAT3_Zuordnung_Feld = 'Fahrzeug.Kennzeichen' WHERE rowid IN "
                       "(SELECT rowid FROM FieldMapping ORDER BY rowid LIMIT 2)"));
    window->session().table(db::kFieldMapping).refresh();
    auto* model = qobject_cast<ui::TableModel*>(mapping->model());
    ASSERT_NE(model, nullptr);
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c) == u"SDAT3_Zuordnung_Feld")
            column = c;
    ASSERT_GE(column, 0);
    emit mapping->horizontalHeader()->sectionClicked(column);
    settle();
    edit->setText(QStringLiteral("Kennzeichen"));
    settle();
    dialogs.verify();
    const int matching = sqlValue(QStringLiteral("SELECT count(*) FROM FieldMapping WHERE SDAT3_Zuordnung_Feld LIKE "
                                                 "'%Kennzeichen%'"))
                             .toInt();
    EXPECT_GE(matching, 2);
    EXPECT_TRUE(window->session().table(db::kFieldMapping).isFiltered());
    EXPECT_EQ(window->session().table(db::kFieldMapping).recordCount(), matching);
    EXPECT_FALSE(window->session().table(db::kCalcImportFields).isFiltered());
    edit->clear();
    settle();
    EXPECT_FALSE(window->session().table(db::kFieldMapping).isFiltered());
}

// Without a logo name of its own the document looks for the database
// folder's logo.jpg; when it is missing the message names that file.
TEST_F(DemoWindow, TheMissingLogoMessageNamesTheFileLookedFor)
{
    select(QStringLiteral("GA000005"));
    window->session().database().exec(QStringLiteral("UPDATE System SET WertMemo = '' WHERE Feld = 'UserDocLogo'"));
    ASSERT_TRUE(QFile::remove(QDir(dbDir).filePath(QStringLiteral("logo.jpg"))));
    auto* button = window->findChild<QPushButton*>(QStringLiteral("CallWord4RepBest"));
    ASSERT_NE(button, nullptr);
    showPageOf(button);
    const QString document = QDir(dir.path()).filePath(QStringLiteral("GA000005") + documents::kRepairConfirmationSuffix);
    const QString source = QDir(dir.path()).filePath(QStringLiteral("template/") + documents::kRepairConfirmationTemplate);
    dialogs
        .expectFile(QStringLiteral("Bitte wählen Sie das Verzeichnis zum speichern des Gutachtendokuments als "
                                   "Word-Datei"),
                    document)
        .expectMessage(QStringLiteral("Die Datei wurde angelegt..."), QStringLiteral("OK"))
        .expectMessage(source, QStringLiteral("Dateipfad quelle :"))
        .expectMessage(QDir(dbDir).filePath(QStringLiteral("logo.jpg")), QStringLiteral("Logo-Datei nicht gefunden !!"));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    dialogs.verify();
}

// "Neu" of the status page with no report current, and the automatic booking
// that books nothing: each says why.
TEST_F(DemoWindow, StatusNeuWithoutReportAndAnAutomaticBookingOfNoneSayWhy)
{
    core::Session& s = window->session();
    auto* status = window->findChild<casefile::StatusPage*>();
    ASSERT_NE(status, nullptr);
    show(QStringLiteral("TBS_Regulierungsverlauf"));
    // The report list lists none, as after a to-do of no report.
    core::SetFilterAndCount(s.table(db::kReports), db::Filter::eq(QStringLiteral("GutachtenNr"), QStringLiteral("-")));
    settle();
    ASSERT_EQ(core::CurrentReportNumber(s), QString());
    const QString events = QStringLiteral("SELECT count(*) FROM Regulierungsverlauf");
    const int before = sqlValue(events).toInt();
    dialogs.expectMessage(casefile::kNoReportNoEvent, QStringLiteral("Regulierungsverlauf"));
    QTest::mouseClick(status->StatusEventAdd, Qt::LeftButton);
    settle();
    dialogs.verify();
    EXPECT_EQ(sqlValue(events).toInt(), before);

    // A payment naming an open report, booked on its invoice date: not after it.
    QSqlQuery open = s.database().exec(QStringLiteral(
        "SELECT GutachtenNr, substr(Druckdatum, 1, 10) FROM gafelder1 WHERE NOT ifnull(Zahlunsstatus, 0) AND "
        "ifnull(Druckdatum, '') <> '' ORDER BY rowid LIMIT 1"));
    ASSERT_TRUE(open.next());
    const QString report = open.value(0).toString();
    const QString printed = open.value(1).toString();
    open = QSqlQuery();
    s.database().exec(QStringLiteral("DELETE FROM Buchungen_Lexware"));
    auto* invoices = window->findChild<billing::OutgoingInvoicesPage*>();
    ASSERT_NE(invoices, nullptr);
    show(QStringLiteral("TBS_Rechnungspruefung"));
    const QString none = QStringLiteral("Es wurde kein Zahlungseingang gebucht: ");
    dialogs.expectMessage(none + QStringLiteral("Es gibt keinen Zahlungseingang, der noch keinem Gutachten "
                                                "zugeordnet ist."),
                          billing::kMatchingCaption);
    QTest::mouseClick(invoices->Button18, Qt::LeftButton);
    settle();
    dialogs.verify();
    s.database().exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungstext, Buchungsbetrag, "
                                     "ZTyp, GAZuordnung) VALUES (950, ?, ?, '100,00', 'ZE', '')"),
                      {printed, QStringLiteral("Zahlung ") + report});
    dialogs.expectMessage(none + QStringLiteral("Zahlungseingänge, die ein Gutachten mit offener Rechnung nennen, "
                                                "aber nicht nach dessen Rechnungsdatum gebucht sind: 1."),
                          billing::kMatchingCaption);
    QTest::mouseClick(invoices->Button18, Qt::LeftButton);
    settle();
    dialogs.verify();
    EXPECT_EQ(sqlValue(QStringLiteral("SELECT ifnull(GAZuordnung, '') FROM Buchungen_Lexware WHERE ID = 950"))
                  .toString(),
              QString());
}

}  // namespace
}  // namespace zav::app
