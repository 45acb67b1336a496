/*
 * Drives the line import panel and the calculation page against the fixture's session, its
 * database and a scratch application folder, with `dialogs` scripting each expected prompt and its
 * answer. SetUp writes one export file holding two cases, plus two export folders. The panel tests
 * walk from opening through export and case choice to import or cancel. The other tests type into
 * the three loss-of-use edits by emitting textEdited and then editingFinished, and read back from
 * gafelder1 the computed total, that untouched edits or a changed current report store nothing,
 * and that malformed numbers are refused.
 */
#include "calcimport/calculationpage.h"
#include "calcimport/lineimportpanel.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::calcimport;

namespace {

// Builds one case record as CRLF-terminated, tab-separated lines: a DATRKAKT block with the case
// number `name` in quotes and two amounts with German decimal commas, then a DATRKADK block with
// one numbered line item; SetUp puts two of these in one file.
QByteArray caseText(const char* name)
{
    return QByteArray("DATRKAKT-START\r\nKAKT_AKTENZ\t\"") + name +
           "\"\r\nKAFZ_VWE_END_EB\t8000,00\t\tKAFZ_EWE_END_EB\t1,00\r\n"
           "DATRKADK-START\r\nKADK_LNR\t1\r\nKADK_TYP\t2\r\nKADK_BLOCK\t99\r\nKADK_ZEILE\t1\r\n"
           "KADK_BEZ\t\"Reparaturkosten netto\"\r\nKADK_WERT\t\"1.000,00\"\r\nDATRKADK-ENDE\r\n";
}

class LineImportPanelTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        // The database must be connected before any test reads gafelder1 or the System rows.
        session.ConnectDatabase();
        const QString root = QDir(session.AppDir).filePath(QStringLiteral("DAT-Export"));
        // The first test expects choosing Export1 to list two cases with GA000043 second, the
        // order written here.
        zav::test::WriteFile(root + QStringLiteral("/Export1.SZF"), caseText("GA000042") + caseText("GA000043"));
        // Exactly two export folders, so the export combo holds two entries with Export1 first;
        // Export2 is the one FillFolderCombo later matches with "2".
        QDir().mkpath(root + QStringLiteral("/Export1"));
        QDir().mkpath(root + QStringLiteral("/Export2"));
        // The case folder of GA000043 is made ahead of the first test's import, whose only
        // scripted prompt is the value-reduction input.
        QDir().mkpath(QStringLiteral("%1/GA/20261201-GA000043/GA000043").arg(session.AppDir));
    }
    QWidget window;
};

TEST_F(LineImportPanelTest, ChoosesExportAndCaseThenImportsAndCloses)
{
    LineImportPanel panel(session, dialogs, ReportFollowUps(), &window);
    QSignalSpy imported(&panel, &LineImportPanel::imported);
    // The panel starts hidden; the import click shows it with only the export combo visible, while
    // the case combo and its label wait for an export to be chosen.
    EXPECT_TRUE(panel.isHidden());
    panel.BBT_Import_CalcClick(false);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_FALSE(panel.CB_ImpDatSelect->isHidden());
    EXPECT_TRUE(panel.CB_ImpGaSelect->isHidden());
    EXPECT_TRUE(panel.LB_ImpGaSelect->isHidden());
    ASSERT_EQ(panel.CB_ImpDatSelect->count(), 2);
    EXPECT_EQ(panel.CB_ImpDatSelect->itemText(0), QStringLiteral("Export1"));

    panel.CB_ImpDatSelect->setCurrentIndex(0);
    // The selection handler is called directly after setting the index, and fills the case combo
    // with both cases.
    panel.CB_ImpDatSelectSelect();
    ASSERT_EQ(panel.CB_ImpGaSelect->count(), 2);
    EXPECT_EQ(panel.CB_ImpGaSelect->itemText(1), QStringLiteral("GA000043"));
    EXPECT_TRUE(panel.DatStartImport->isHidden());
    panel.CB_ImpGaSelect->setCurrentIndex(1);
    panel.CB_ImpGaSelectSelect();
    EXPECT_FALSE(panel.DatStartImport->isHidden());

    dialogs.expectInput(QStringLiteral("Bitte geben Sie die berechnete Wertminderung ein ! "),
                        QStringLiteral("Wertminderung :"), QStringLiteral("0,00"));
    // One click imports only the chosen case: the panel hides, imported fires once, GA000043
    // becomes current, and GROUP_CONCAT over gafelder1 yields just "GA000043", so GA000042 from
    // the same file was not stored.
    panel.DatStartImport->click();
    dialogs.verify();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(imported.count(), 1);
    EXPECT_EQ(session.CurrentGutachtenNr, QStringLiteral("GA000043"));
    QSqlQuery q = session.database().exec("SELECT GROUP_CONCAT(GutachtenNr) FROM gafelder1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("GA000043"));
}

TEST_F(LineImportPanelTest, CancelClosesAndFillFolderComboAppends)
{
    LineImportPanel panel(session, dialogs, {}, &window);
    panel.BBT_Import_CalcClick(false);
    panel.DatImportCancel->click();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(session.database().exec("SELECT COUNT(*) FROM gafelder1").next(), true);

    QComboBox combo;
    combo.addItem(QStringLiteral("vorher"));
    const QString root = QDir(session.AppDir).filePath(QStringLiteral("DAT-Export"));
    // FillFolderCombo keeps existing items and appends the folders the text matches: with "2" only
    // Export2 is added after "vorher", and the return value 1 is the number appended.
    EXPECT_EQ(LineImportPanel::FillFolderCombo(root, QStringLiteral("2"), &combo), 1);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Export2"));
}

TEST_F(LineImportPanelTest, LeavingALossOfUseEditComputesTheTotal)
{
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Reparaturdauer, Wiederbeschaffungsdauer) "
                            "VALUES ('GA000100', 0, 0)");
    // The row was inserted with SQL, so the table is reopened to see it before the page binds to
    // it.
    session.table(zav::db::kReports).reopen();
    CalculationPage page(session, dialogs);
    struct Step {
        QLineEdit* edit;
        const char* typed;
        double total;
    };
    const QString rate = QStringLiteral("43,00");  // the entry form: a German amount
    // Expected totals: 5 repair days with no daily rate give 0, the rate 43,00 then gives 5 × 43 =
    // 215, and 10 replacement days give 10 × 43 = 430.
    const Step steps[] = {{page.DBEdit71, "5", 0.0}, {page.DBEdit68, nullptr, 215.0}, {page.DBEdit134, "10", 430.0}};
    for (const Step& s : steps) {
        // As the user types and leaves the edit.
        s.edit->setText(s.typed ? QString::fromLatin1(s.typed) : rate);
        // textEdited marks the edit as typed into; the next test shows editingFinished alone
        // stores nothing.
        emit s.edit->textEdited(s.edit->text());
        emit s.edit->editingFinished();
        EXPECT_EQ(session.table(zav::db::kReports).value(QStringLiteral("Gesamt_Nutzungsausfall")).toDouble(),
                  s.total);
    }
}

// Leaving an input untouched stores nothing, also when the edit showed
// another report's value before (the edit then finishes editing on leaving);
// typing for one report computes nothing for another.
TEST_F(LineImportPanelTest, LeavingALossOfUseEditUntouchedStoresNothing)
{
    // GA000100's stored total 250 differs from 6 × 43 = 258, so any recompute on leaving would
    // show; GA000101 has no values.
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Nutzungsausfallentschaedigung_pro_Tag, "
                            "Reparaturdauer, Gesamt_Nutzungsausfall) VALUES ('GA000100', 43, 6, 250), "
                            "('GA000101', NULL, NULL, NULL)");
    zav::db::Table& report = session.table(zav::db::kReports);
    report.reopen();
    CalculationPage page(session, dialogs);
    // Each report's total ordered by number, "leer" for NULL, e.g. "250|leer" when nothing
    // changed.
    const auto totals = [this] {
        QStringList out;
        QSqlQuery q = session.database().exec("SELECT ifnull(Gesamt_Nutzungsausfall, 'leer') FROM gafelder1 "
                                              "ORDER BY GutachtenNr");
        while (q.next())
            out << q.value(0).toString();
        return out.join(u'|').toStdString();
    };
    // Switching 101, 100, 101 leaves each edit showing the other report's values before it
    // finishes editing.
    for (const char* nr : {"GA000101", "GA000100", "GA000101"}) {
        ASSERT_TRUE(report.locate(QStringLiteral("GutachtenNr"), QString::fromLatin1(nr)));
        for (QLineEdit* e : {page.DBEdit68, page.DBEdit71, page.DBEdit134})
            emit e->editingFinished();
        EXPECT_EQ(totals(), "250|leer") << nr;
    }
    // Typed on GA000101, left once GA000100 is current.
    page.DBEdit71->setText(QStringLiteral("3"));
    emit page.DBEdit71->textEdited(page.DBEdit71->text());
    // Typed while GA000101 was current, left after GA000100 became current: neither total is
    // computed.
    ASSERT_TRUE(report.locate(QStringLiteral("GutachtenNr"), QStringLiteral("GA000100")));
    emit page.DBEdit71->editingFinished();
    EXPECT_EQ(totals(), "250|leer");
}

// The loss-of-use edits read what is typed in their form: a wrong text is
// refused with the entry message, not the database's, and stores nothing.
TEST_F(LineImportPanelTest, TypedLossOfUseValuesAreReadInTheirForm)
{
    session.database().exec("INSERT INTO gafelder1 (GutachtenNr, Nutzungsausfallentschaedigung_pro_Tag, "
                            "Reparaturdauer, Wiederbeschaffungsdauer) VALUES ('GA000100', 43, 6, 9)");
    session.table(zav::db::kReports).reopen();
    CalculationPage page(session, dialogs);
    const QString badNumber = QStringLiteral("Die Zahl \"%1\" ist ungültig. Bitte geben Sie eine ganze Zahl ein.");
    const QString badAmount =
        QStringLiteral("Der Betrag \"%1\" ist ungültig. Bitte geben Sie ihn in Euro ein, z.B. 1.234,56.");
    struct Case {
        QLineEdit* edit;
        const char* column;
        const char* bad;
        const QString* refusal;
        const char* good;
        double stored;
    };
    // Each edit gets a malformed text, then a valid one: "-1000.50" and "drei" are no whole
    // numbers, "43,5,0" has two decimal commas, and "1.043,50" in German form is stored as 1043.5.
    const Case cases[] = {
        {page.DBEdit134, "Wiederbeschaffungsdauer", "-1000.50", &badNumber, "12", 12},
        {page.DBEdit71, "Reparaturdauer", "drei", &badNumber, "4", 4},
        {page.DBEdit68, "Nutzungsausfallentschaedigung_pro_Tag", "43,5,0", &badAmount, "1.043,50", 1043.5},
    };
    const auto stored = [this](const char* column) {
        QSqlQuery q = session.database().exec(QStringLiteral("SELECT %1 FROM gafelder1").arg(QString::fromLatin1(column)));
        return q.next() ? q.value(0).toDouble() : -1.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const double before = stored(c.column);
        const auto type = [&](const char* text) {
            c.edit->setText(QString::fromUtf8(text));
            emit c.edit->textEdited(c.edit->text());
            emit c.edit->editingFinished();
        };
        // The refusal is a warning titled "Eingabefehler" quoting the bad text, answered with OK.
        dialogs.expectMessage(c.refusal->arg(QString::fromUtf8(c.bad)), QStringLiteral("Eingabefehler"),
                              zav::ui::Buttons::Ok, zav::ui::Answer::Ok, zav::ui::Icon::Warning);
        type(c.bad);
        dialogs.verify();
        EXPECT_EQ(stored(c.column), before);
        type(c.good);
        dialogs.verify();
        EXPECT_EQ(stored(c.column), c.stored);
    }
}

}  // namespace
