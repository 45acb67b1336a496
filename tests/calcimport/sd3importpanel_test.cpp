#include "calcimport/sd3importpanel.h"

#include "core/session.h"
#include "platform/db/database.h"
#include "support/scratchfolder.h"
#include "support/sessionfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zav::calcimport;

namespace {

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class Sd3ImportPanelTest : public zav::test::SessionFixture {
protected:
    void SetUp() override
    {
        session.ConnectDatabase();
        root = QDir(session.AppDir).filePath(QStringLiteral("Downloads"));
        QDir().mkpath(root);
        session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'SD3_Export_Pfad'"), {root});
    }
    QString root;
    QWidget window;
    std::vector<QString> stepped;
    Sd3ImportSteps steps{[this](const QString&, const QString& n) { stepped.push_back(QStringLiteral("Bilder ") + n); },
                         [this](const QString&, const QString& n) { stepped.push_back(QStringLiteral("PDF ") + n); }};
};

TEST_F(Sd3ImportPanelTest, WithoutExportsTheListSaysSoAndTheManualLoadStays)
{
    Sd3ImportPanel panel(session, dialogs, {}, steps, &window);
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.objectName(), QStringLiteral("PANEL_ImportSelectSD3"));
    panel.BBT_AutoImport_SD3Click();
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(lines(panel.LB_ImpGaSelectSD3),
              QStringList({"Keine XML-Importdatei vorhanden im Verzeichnis ", root, "Suchen Sie manuell eine XML-Datei !"}));
    EXPECT_TRUE(panel.CB_ImpDatSelectSD3->isHidden());
    EXPECT_FALSE(panel.BBT_Load_XML_manually->isHidden());
    EXPECT_EQ(panel.BBT_Load_XML_manually->text(), QStringLiteral("XML Importdatei  manuell suchen"));

    // The manual load: Cancel in the file dialog changes nothing.
    dialogs.expectFile(QStringLiteral("Bitte wählen für den Daten-Import eine DAT3-XML-Datei aus"), QString());
    panel.BBT_Load_XML_manually->click();
    dialogs.verify();
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(Sd3ImportPanelTest, ChoosesFolderAndFileShowsTheNumberAndARefusedStartImportsNothing)
{
    zav::test::WriteFile(root + QStringLiteral("/Export1/sub/dossier.xml"),
          "<ns2:Dossier><ns2:Description>GA12345</ns2:Description></ns2:Dossier>");
    zav::test::WriteFile(root + QStringLiteral("/Export1/notes.txt"), "x");
    Sd3ImportPanel panel(session, dialogs, {}, steps, &window);
    QSignalSpy imported(&panel, &Sd3ImportPanel::imported);
    panel.BBT_AutoImport_SD3Click();
    ASSERT_EQ(panel.CB_ImpDatSelectSD3->count(), 1);
    EXPECT_FALSE(panel.CB_ImpDatSelectSD3->isHidden());
    panel.CB_ImpDatSelectSD3->setCurrentIndex(0);
    panel.CB_ImpDatSelectSD3Select();
    ASSERT_EQ(panel.CB_ImpGaSelectSD3->count(), 1);
    EXPECT_EQ(panel.CB_ImpGaSelectSD3->itemText(0), root + QStringLiteral("/Export1/sub/dossier.xml"));
    EXPECT_TRUE(panel.DatStartImportSD3->isHidden());

    panel.CB_ImpGaSelectSD3->setCurrentIndex(0);
    panel.CB_ImpGaSelectSD3Select();
    EXPECT_EQ(panel.LB_XML_GA_Select->text(), QStringLiteral("GA12345"));
    EXPECT_EQ(lines(panel.LB_ImpGaSelectSD3),
              QStringList({"Sie haben das Gutachten ", "GA12345", " zum Import ausgewählt."}));
    EXPECT_FALSE(panel.DatStartImportSD3->isHidden());
    EXPECT_EQ(session.GlobalPaths.Sd3ReportNr, QStringLiteral("GA12345"));

    dialogs.expectMessage(QStringLiteral("Die XML-Datei nennt keine gültige Gutachtennummer (GA und sechs Ziffern): "
                                         "\"GA12345\". Es wird nichts importiert."),
                          QStringLiteral("Importfehler"));
    panel.DatStartImportSD3->click();
    dialogs.verify();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.LB_XML_GA_Select->text(), QString());
    EXPECT_TRUE(stepped.empty());
    EXPECT_EQ(imported.count(), 0);
    EXPECT_TRUE(QDir(session.AppDir + QStringLiteral("/GA")).isEmpty());
}

}  // namespace
