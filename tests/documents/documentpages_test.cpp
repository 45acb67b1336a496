/*
 * Tests the document widgets: TemplateChoicePanel, which switches between automatic and
 * hand-picked Word templates, FooterLinesPage, which edits the footer cells kept in System, and
 * BuildDocumentPages, which places both into a host's named pages. The fixture writes three footer
 * cells out of number order and two hand-picked templates, Kurz and Lang, before the session
 * connects. TwoPagesHost hands the builder its two tab pages by object name.
 */
#include "documents/documentpages.h"
#include "documents/footerlinespage.h"
#include "documents/templatechoicepanel.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "platform/ui/pagehost.h"
#include "support/recordingdesktop.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace zav;
using namespace zav::documents;

namespace {

class DocumentPagesTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        {
            db::Database db(base.mainDb());
            db.exec("DELETE FROM System WHERE Typ = 'Benutzer-Konfiguration-Word'");
            // Cells 10, 2 and 1 go in out of order so the page's numeric order can be checked; as
            // text, 10 would sort before 2.
            for (int cell : {10, 2, 1})
                db.exec("INSERT INTO System (Feld, Typ, WertInteger, WertText) VALUES ('Fusszeile', "
                        "'Benutzer-Konfiguration-Word', ?, ?)",
                        {cell, QString("Zelle %1").arg(cell)});
            db.exec("DELETE FROM System WHERE Feld = 'Word-Vorlage'");
            db.exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', 'Word-Template', "
                    "'Kurz', 'kurz.docx'), ('Word-Vorlage', 'Word-Template', 'Lang', 'lang.docx')");
        }
        session.ConnectDatabase();
    }
};

TEST_F(DocumentPagesTest, AutoTemplateSwitchesTheButtonsAndThePickedLabelShowsItsPath)
{
    TemplateChoicePanel panel(session, dialogs);
    panel.show();
    // Checked, the panel shows the two call buttons; unchecked, the combo, the path label and
    // BBT_UNI_Word1 show instead, and session.documents.AutoTemplate follows the box.
    EXPECT_TRUE(panel.CB_Auto_Vorlage->isChecked());
    EXPECT_EQ(panel.CB_Auto_Vorlage->text(), "Auto-Vorlage");
    const auto shown = [&] {
        return QList<bool>{panel.CallWordGA->isVisible(), panel.CallWord4Invoice->isVisible(),
                           panel.ComboBox1->isVisible(), panel.LB_PathWordTemplate->isVisible(),
                           panel.BBT_UNI_Word1->isVisible()};
    };
    EXPECT_EQ(shown(), (QList<bool>{true, true, false, false, false}));
    panel.CB_Auto_Vorlage->click();
    EXPECT_EQ(shown(), (QList<bool>{false, false, true, true, true}));
    EXPECT_FALSE(session.documents.AutoTemplate);
    panel.CB_Auto_Vorlage->click();
    EXPECT_EQ(shown(), (QList<bool>{true, true, false, false, false}));
    EXPECT_TRUE(session.documents.AutoTemplate);

    // The start-up's fill chooses entry 0 for the generators; the label keeps its caption.
    panel.ComboBox1->addItems({"0=Kurz", "1=Lang"});
    // Setting the index in code already sets the chosen label from the entry, but leaves the path
    // label at Templatepath.
    panel.ComboBox1->setCurrentIndex(0);
    EXPECT_EQ(session.documents.ChosenTemplateLabel, "Kurz");
    EXPECT_EQ(panel.LB_PathWordTemplate->text(), "Templatepath");
    // The user picks.
    panel.CB_Auto_Vorlage->click();
    panel.ComboBox1->setCurrentIndex(1);
    // Only the activated signal, as from a user's pick, sets the caption to the template's file.
    emit panel.ComboBox1->activated(1);
    EXPECT_EQ(session.documents.ChosenTemplateLabel, "Lang");
    EXPECT_EQ(panel.LB_PathWordTemplate->text(), "Word-Vorlage: lang.docx");
    dialogs.expectMessage("Aktuell eingestellte Wordvorlage : Word-Vorlage: lang.docx", "Lang");
    // A click on the path label shows its caption in a message along with the label.
    QTest::mouseClick(panel.LB_PathWordTemplate, Qt::LeftButton);
}

// A label holding its own position and "=" is found again: only the entry's
// leading position is taken off.
TEST_F(DocumentPagesTest, APickedLabelHoldingItsPositionFindsItsTemplate)
{
    // Both extra labels contain "=" and a digit matching a position, the case TemplateLabelOfEntry
    // must not cut into.
    session.database().exec("INSERT INTO System (Feld, Typ, Label, WertText) VALUES ('Word-Vorlage', "
                            "'Word-Template', 'A1=B', 'ab.docx'), ('Word-Vorlage', 'Word-Template', 'Kfz 2=Typ', "
                            "'kfz-typ.docx')");
    TemplateChoicePanel panel(session, dialogs);
    panel.show();
    // Auto is switched off first so the combo is shown for picking.
    panel.CB_Auto_Vorlage->click();
    panel.ComboBox1->addItems({"0=Kurz", "1=A1=B", "2=Kfz 2=Typ"});
    const struct {
        int position;
        const char* label;
        const char* caption;
    } picks[] = {{1, "A1=B", "Word-Vorlage: ab.docx"}, {2, "Kfz 2=Typ", "Word-Vorlage: kfz-typ.docx"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.label);
        panel.ComboBox1->setCurrentIndex(pick.position);
        emit panel.ComboBox1->activated(pick.position);
        EXPECT_EQ(session.documents.ChosenTemplateLabel, pick.label);
        EXPECT_EQ(panel.LB_PathWordTemplate->text(), pick.caption);
    }
}

TEST_F(DocumentPagesTest, FooterCellsInNumberOrderWithTheirDrawingAndCompanyValues)
{
    // The footer drawing is looked for as Fusszeile.jpg in the template folder.
    const QString drawing = QDir(session.layout().templateFolder()).filePath("Fusszeile.jpg");
    QDir().mkpath(QDir(session.layout().templateFolder()).path());
    QImage(40, 20, QImage::Format_RGB32).save(drawing, "JPEG");
    db::Table& uni = session.system();
    // The page orders its own view; the shared System table must keep the sort it had.
    const QString sharedSort = uni.sort();

    FooterLinesPage page(session, dialogs);
    page.show();
    QAbstractItemModel* model = page.DBGrid49->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Zelle Fußzeile");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Inhalt Zelle");
    // Rows come in numeric order 1, 2, 10.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "1");
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), "10");
    EXPECT_FALSE(page.Image_Fusszeile->pixmap().isNull());
    EXPECT_EQ(uni.sort(), sharedSort);  // the shared component keeps its order

    page.ComboBox2->addItem("0341 2125480");
    // With the content column of row 1 (cell 2) current, Button14 appends the combo text and a
    // space to WertText, giving "Zelle 2" followed by the number and a space.
    page.DBGrid49->setCurrentIndex(model->index(1, 1));
    page.Button14->click();
    EXPECT_EQ(page.footerRows().value("WertText").toString(), "Zelle 2" "0341 2125480 ");
    page.DBGrid49->setCurrentIndex(model->index(1, 0));
    // With the number column current, the cell still holds number 2 afterwards.
    page.Button14->click();
    EXPECT_EQ(page.footerRows().value("WertInteger").toInt(), 2);

    // Removing the drawing and showing the page again reports it missing and leaves an empty
    // pixmap, so the drawing is loaded on each show.
    QFile::remove(drawing);
    dialogs.expectMessage("Fusszeile.jpg nicht gefunden", "Fehler ...");
    page.hide();
    page.show();
    EXPECT_TRUE(page.Image_Fusszeile->pixmap().isNull());
}

// The two tab pages the builder builds into, as the window has them.
class TwoPagesHost final : public ui::PageHost {
public:
    // Builds the names the builder looks for: TBS_Kundenliste holding the PN_WordTemplate place,
    // and TBS_Word holding PC_WinConf with one tab already present.
    TwoPagesHost(core::Session& session, ui::Dialogs& dialogs) : m_session(session), m_dialogs(dialogs)
    {
        customers->setObjectName("TBS_Kundenliste");
        auto* place = new QWidget(customers);
        place->setObjectName("PN_WordTemplate");
        word->setObjectName("TBS_Word");
        auto* pages = new QTabWidget(word);
        pages->setObjectName("PC_WinConf");
        pages->addTab(new QWidget, "Word Benutzer-Vorlagen");
        // addTab reparents both pages to tabs, which deletes them with itself.
        tabs.addTab(customers, "Kunden");
        tabs.addTab(word, "Word");
    }
    core::Session& session() const override { return m_session; }
    ui::Dialogs& dialogs() const override { return m_dialogs; }
    shell::Desktop& desktop() const override { return m_desktop; }
    QWidget* page(const QString& name) const override
    {
        // Any other name gives null.
        return name == "TBS_Kundenliste" ? customers : name == "TBS_Word" ? word : nullptr;
    }
    // The accessor is const but must return a mutable widget, hence the const_cast.
    QWidget* window() const override { return const_cast<QTabWidget*>(&tabs); }
    QPushButton* waitNotice() const override { return nullptr; }

    QTabWidget tabs;
    QWidget* customers = new QWidget;
    QWidget* word = new QWidget;

private:
    core::Session& m_session;
    ui::Dialogs& m_dialogs;
    // mutable so the const desktop() can hand out a non-const reference.
    mutable test::RecordingDesktop m_desktop;
};

TEST_F(DocumentPagesTest, TheBuilderPlacesTheTemplateChoiceAndTheFooterPageWithTheirFills)
{
    TwoPagesHost host(session, dialogs);
    ui::PageHooks hooks;
    BuildDocumentPages(host, hooks);
    EXPECT_NE(host.customers->findChild<QCheckBox*>("CB_Auto_Vorlage"), nullptr);
    EXPECT_NE(host.customers->findChild<QComboBox*>("ComboBox1"), nullptr);
    auto* pages = host.word->findChild<QTabWidget*>("PC_WinConf");
    // The footer page is appended after the existing tab, as tab 1.
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(1), "Fusszeilen");
    EXPECT_EQ(pages->widget(1)->objectName(), "TabSheet35");
    QStringList fills;
    for (const ui::PageHooks::Fill& fill : hooks.fills())
        fills << fill.target;
    // The builder registers fills for the template combo and the footer combo, in this order.
    EXPECT_EQ(fills, (QStringList{"ComboBox1", "ComboBox2"}));

    // "Rechnung" makes the fee invoice of the current report; here there is none.
    auto* invoice = host.customers->findChild<QPushButton*>("CallWord4Invoice");
    ASSERT_NE(invoice, nullptr);
    EXPECT_EQ(invoice->toolTip(), "Rechnung mit Word  aufrufen und drucken");
    // With no report row at all, the invoice button only shows a message.
    dialogs.expectMessage("Es ist kein Gutachten ausgewählt.", "Word-Dokument");
    invoice->click();
    dialogs.verify();
}

}  // namespace
