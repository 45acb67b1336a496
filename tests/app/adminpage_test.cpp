#include "core/adminlock.h"
#include "app/adminpage.h"
#include "app/buttonfunctionspanel.h"
#include "app/moduleeditorpanel.h"
#include "app/systemdatapanel.h"
#include "app/login.h"
#include "core/moduleconfig.h"
#include "app/passwordpanel.h"
#include "core/session.h"
#include "core/sqlhelpers.h"
#include "core/systemstore.h"
#include "platform/ui/gridfit.h"
#include "platform/db/database.h"
#include "platform/db/table.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"
#include "support/tempbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zav::app;
using namespace zav::core;
using zav::db::Table;
using zav::test::RecordingProgress;
using zav::test::ScriptedDialogs;
using zav::test::TempBase;

namespace {

QWidget* addPage(QTabWidget* control, const ModulePage& page)
{
    auto* w = new QWidget;
    w->setObjectName(page.name);
    control->addTab(w, page.caption);
    return w;
}

// The main window as far as the admin tab needs it: both page controls with
// their real pages, the invoice page's two buttons and the configuration page
// control with its "Word Auto -Vorlagen" page.
class AdminPageTest : public zav::test::SessionFixture {
protected:
    AdminPageTest()
    {
        session.ConnectDatabase();
        session.CurrentUserLevel = 1000;  // an administrator, not restricted

        window.resize(1200, 900);
        auto* layout = new QVBoxLayout(&window);
        PageControl1 = new QTabWidget;
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        layout->addWidget(PageControl1);
        for (const ModulePage& page : MainModulePages()) {
            QWidget* w = addPage(PageControl1, page);
            if (page.name == u"TBS_Gutachten") {
                PageControl2 = new QTabWidget(w);
                PageControl2->setObjectName(QStringLiteral("PageControl2"));
                for (const ModulePage& reportPage : ReportModulePages()) {
                    QWidget* r = addPage(PageControl2, reportPage);
                    if (reportPage.name == u"TBS_Rechnung") {
                        BT_Payed = new QPushButton(QStringLiteral("Zahlungseingang  manuell verbuchen"), r);
                        BT_Payed->setObjectName(QStringLiteral("BT_Payed"));
                        BT_Payed->hide();
                        BBT_Zahlungserinnerung = new QPushButton(QStringLiteral("Z-Erinnerung Kunde"), r);
                        BBT_Zahlungserinnerung->setObjectName(QStringLiteral("BBT_Zahlungserinnerung"));
                    }
                }
            } else if (page.name == u"TBS_Konfiguration") {
                PC_WinConf = new QTabWidget(w);
                auto* autoTemplates = new QWidget;
                autoTemplates->setObjectName(QStringLiteral("TBS_WordAutoTemplate"));
                PC_WinConf->addTab(new QWidget, QStringLiteral("Word"));
                PC_WinConf->addTab(autoTemplates, QStringLiteral("Word Auto -Vorlagen"));
            }
        }
        admin = new AdminPage(session, PageControl1, PageControl2);
        (new QVBoxLayout(page(kAdminPage)))->addWidget(admin);
        panel = new PasswordPanel(session, PageControl1, &window);
        window.show();
    }

    Table& uni() { return session.system(); }
    QWidget* page(const QString& name) { return PageControl1->findChild<QWidget*>(name); }
    int indexOf(QTabWidget* control, const QString& name) { return control->indexOf(control->findChild<QWidget*>(name)); }
    bool tabShown(QTabWidget* control, const QString& name) { return control->isTabVisible(indexOf(control, name)); }
    QString shownTabs(QTabWidget* control)
    {
        QString flags;
        for (int i = 0; i < control->count(); ++i)
            flags += control->isTabVisible(i) ? u'1' : u'0';
        return flags;
    }
    QStringList memoLines(QPlainTextEdit* memo) { return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts); }

    QWidget window;
    QTabWidget* PageControl1 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QTabWidget* PC_WinConf = nullptr;
    QPushButton* BT_Payed = nullptr;
    QPushButton* BBT_Zahlungserinnerung = nullptr;
    AdminPage* admin = nullptr;
    PasswordPanel* panel = nullptr;
};

// ---- the administrator lock ----

TEST_F(AdminPageTest, OnlyTheRightPasswordShowsTheAdminTabAndEveryTryClearsTheEdit)
{
    ASSERT_FALSE(AdminPasswordIsSet(session));
    ASSERT_TRUE(SetAdminPassword(session, QStringLiteral("Sachverständiger1")));
    admin->ApplyModuleConfig();
    PageControl1->setCurrentIndex(indexOf(PageControl1, QStringLiteral("TBS_Texte")));
    ASSERT_TRUE(panel->isHidden());

    struct Try {
        const char* typed;
        bool opens;
    };
    const Try tries[] = {
        {"sachverständiger1", false},  // letter case counts
        {"Sachverständiger1", true},
        {"Sachverständiger", false},  // a wrong password hides the shown tab again
        {"Sachverständiger1", true},
    };
    for (const Try& t : tries) {
        SCOPED_TRACE(t.typed);
        if (!tabShown(PageControl1, kAdminPage)) {
            panel->toggle();  // F11 while the tab is hidden shows the panel
            ASSERT_FALSE(panel->isHidden());
            ASSERT_FALSE(panel->ED_Passwort->isHidden());
        }
        panel->ED_Passwort->setText(QString::fromUtf8(t.typed));
        panel->BBT_PasswortSenden->click();
        EXPECT_EQ(tabShown(PageControl1, kAdminPage), t.opens);
        EXPECT_TRUE(panel->isHidden());
        EXPECT_TRUE(panel->ED_Passwort->text().isEmpty());
        EXPECT_EQ(PageControl1->currentWidget()->objectName(), QStringLiteral("TBS_Texte"));
    }
    // F11 while the tab is shown hides it and leaves the panel hidden.
    panel->toggle();
    EXPECT_FALSE(tabShown(PageControl1, kAdminPage));
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(AdminPageTest, WithoutASetPasswordNothingOpensTheLock)
{
    for (const QString& typed : {QString(), QStringLiteral("admin"), QStringLiteral("User1")}) {
        panel->toggle();
        panel->ED_Passwort->setText(typed);
        panel->BBT_PasswortSenden->click();
        EXPECT_FALSE(tabShown(PageControl1, kAdminPage)) << typed.toStdString();
    }
    EXPECT_FALSE(SetAdminPassword(session, QString()));
    EXPECT_FALSE(AdminPasswordIsSet(session));
}

TEST_F(AdminPageTest, ThePasswordIsChangedOnlyWhenTypedTwiceAlike)
{
    struct Case {
        const char* first;
        const char* second;
        const char* message;
        bool changed;
    };
    const Case cases[] = {
        {"", "", "Das Passwort darf nicht leer sein.", false},
        {"Neu-1", "Neu-2", "Die beiden Passwörter stimmen nicht überein.", false},
        {"Neu-1", "Neu-1", "Das Administrator-Passwort wurde geändert.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.expectMessage(QString::fromUtf8(c.message), QStringLiteral("Passwort ändern"));
        admin->System->ED_NeuesPasswort->setText(QString::fromUtf8(c.first));
        admin->System->ED_NeuesPasswort2->setText(QString::fromUtf8(c.second));
        admin->System->BBT_PasswortAendern->click();
        dialogs.verify();
        EXPECT_TRUE(admin->System->ED_NeuesPasswort->text().isEmpty());
        EXPECT_TRUE(admin->System->ED_NeuesPasswort2->text().isEmpty());
        EXPECT_EQ(AdminPasswordIsSet(session), c.changed);
    }
    EXPECT_TRUE(CheckAdminPassword(session, QStringLiteral("Neu-1")));
    // Only the hash is kept.
    const QString stored =
        GetSystemEntry(uni(), kAdminPasswordFeld, kAdminPasswordTyp, false, WertTextColumn);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Neu-1")));
}

TEST_F(AdminPageTest, AUsersPasswordIsSetOnlyForAnExistingUserAndTypedTwiceAlike)
{
    session.database().exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Label) "
                                           "VALUES ('UserName', 'Bernd', 3, ?)"),
                            {StoredUserLevel(300)});
    ReopenAdoTable(uni());
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        const char* message;
    };
    const Case cases[] = {
        {"Bernd", "", "", "Das Passwort darf nicht leer sein."},
        {"Bernd", "b-1", "b-2", "Die beiden Passwörter stimmen nicht überein."},
        {"Carla", "c-1", "c-1", "Unbekannter Benutzer !"},
        {"Bernd", "b-1", "b-1", "Das Passwort des Benutzers Bernd wurde gesetzt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.expectMessage(QString::fromUtf8(c.message), QStringLiteral("Benutzer-Passwort"));
        admin->System->ED_BenutzerName->setText(QString::fromUtf8(c.name));
        admin->System->ED_BenutzerPasswort->setText(QString::fromUtf8(c.first));
        admin->System->ED_BenutzerPasswort2->setText(QString::fromUtf8(c.second));
        admin->System->BBT_BenutzerPasswort->click();
        dialogs.verify();
        EXPECT_TRUE(admin->System->ED_BenutzerPasswort->text().isEmpty());
        EXPECT_TRUE(admin->System->ED_BenutzerPasswort2->text().isEmpty());
    }
    const zav::db::Filter bernd = SystemKey(QStringLiteral("UserName"))
                                  && zav::db::Filter::eq(QStringLiteral("WertText"), QStringLiteral("Bernd"));
    const QString hash = GetSystemText(uni(), bernd, QStringLiteral("WertMemo"));
    EXPECT_TRUE(VerifyPassword(hash, QStringLiteral("b-1")));
    EXPECT_FALSE(AdminPasswordIsSet(session));
}

// ---- module and button visibility ----

TEST_F(AdminPageTest, StartUpShowsTheStoredPagesAndNeverTheAdminTab)
{
    QSignalSpy account(admin->TBS_ButtonFunktionen, &ButtonFunctionsPanel::accountWindowRequested);
    admin->ApplyModuleConfig();
    // The seed offers every page but "Mahnungen", "Rechnungen" and "Verwaltung";
    // the admin tab stays for the lock to show.
    EXPECT_EQ(shownTabs(PageControl1), QStringLiteral("1101110111001"));
    EXPECT_EQ(shownTabs(PageControl2), QString(16, u'1'));
    EXPECT_EQ(PageControl1->currentIndex(), 0);
    EXPECT_EQ(PageControl2->currentIndex(), 0);
    for (QPushButton* b : {admin->TBS_ButtonFunktionen->BBT_Import_Calc, admin->TBS_ButtonFunktionen->BBT_Man_Import_Calc, admin->TBS_ButtonFunktionen->BBT_DAT_SD2})
        EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
    ASSERT_EQ(account.count(), 1);
    EXPECT_EQ(account.at(0).at(0).toBool(), true);
}

TEST_F(AdminPageTest, StartUpAppliesX5ButNeverShowsTheAdminTab)
{
    // Kundenliste and Texte off; the flag of the admin tab is on.
    SaveTabFlags(uni(), QStringLiteral("X5"), QStringLiteral("0110111111111"));
    admin->ApplyModuleConfig();
    EXPECT_EQ(shownTabs(PageControl1), QStringLiteral("0110111111101"));
    EXPECT_EQ(PageControl1->currentIndex(), 0);
    EXPECT_FALSE(uni().isFiltered());
}

TEST_F(AdminPageTest, ReportPagesFollowX6AndAMissingOrInvalidEntryShowsEveryPage)
{
    struct Case {
        const char* name;
        QVariant stored;  // null: the row is deleted
        QString shown;
    };
    const Case cases[] = {
        {"flags 1101", QVariant(ToWindows1252(EncodeTabFlags(QStringLiteral("1101")))),
         QStringLiteral("1101000000000000")},
        {"invalid character", QVariant(ToWindows1252(EncodeTabFlags(QStringLiteral("1121")))), QString(16, u'1')},
        {"empty", QVariant(QString()), QString(16, u'1')},
        {"missing row", QVariant(), QString(16, u'1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.isNull() && !c.stored.isValid())
            session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld = 'X6'"));
        else
            session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE Feld = 'X6'"), {c.stored});
        ReopenAdoTable(uni());
        PageControl2->setCurrentIndex(5);
        admin->ApplyModuleConfig();
        EXPECT_EQ(shownTabs(PageControl2), c.shown);
        EXPECT_EQ(PageControl2->currentIndex(), 0);
    }
}

TEST_F(AdminPageTest, X20FlagsTickTheOptionalBoxesInComponentOrder)
{
    SaveButtonFlags(uni(), QStringLiteral("1000"));
    QSignalSpy account(admin->TBS_ButtonFunktionen, &ButtonFunctionsPanel::accountWindowRequested);
    admin->ApplyModuleConfig();
    EXPECT_TRUE(admin->TBS_ButtonFunktionen->EN_CB_CTR2->isChecked());
    EXPECT_FALSE(admin->TBS_ButtonFunktionen->BBT_Import_Calc->isHidden());
    EXPECT_TRUE(admin->TBS_ButtonFunktionen->BBT_Man_Import_Calc->isHidden());
    EXPECT_TRUE(admin->TBS_ButtonFunktionen->BBT_DAT_SD2->isHidden());
    ASSERT_EQ(account.count(), 1);
    EXPECT_EQ(account.at(0).at(0).toBool(), false);  // the customer list without the payments grid

    // The boxes apply at once; "Speichern" stores what they show, "zeigen" restores it.
    admin->TBS_ButtonFunktionen->EN_CB_CTR4->click();
    EXPECT_FALSE(admin->TBS_ButtonFunktionen->BBT_DAT_SD2->isHidden());
    admin->TBS_ButtonFunktionen->BBT_SaveConfigButtons->click();
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1001"));
    EXPECT_EQ(admin->ED_X6->text(), Scramble(QStringLiteral("1001")));
    admin->TBS_ButtonFunktionen->EN_CB_CTR2->click();
    admin->TBS_ButtonFunktionen->BBT_ShowButtons->click();
    EXPECT_TRUE(admin->TBS_ButtonFunktionen->EN_CB_CTR2->isChecked());
    EXPECT_FALSE(admin->TBS_ButtonFunktionen->BBT_Import_Calc->isHidden());
}

TEST_F(AdminPageTest, TheMainEditorShowsSavesAndFreesItsBoxes)
{
    session.access.AdminUnlocked = true;  // the administrator is at work
    admin->ApplyModuleConfig();
    admin->TBS_Module->BBT_ShowModules->click();
    const QList<QCheckBox*> boxes = admin->TBS_Module->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 13);
    auto box = [&](const QString& name) {
        return admin->TBS_Module->findChild<QCheckBox*>(QStringLiteral("MOD_") + name);
    };
    ASSERT_NE(box(QStringLiteral("HelpPage")), nullptr);
    EXPECT_EQ(box(QStringLiteral("HelpPage"))->text(), QStringLiteral("HelpPage"));
    EXPECT_TRUE(box(kAdminPage)->isChecked());
    EXPECT_TRUE(admin->TBS_ModuleGA->findChildren<QCheckBox*>().isEmpty());

    // A new base offers every page but "Mahnungen", "Rechnungen" and "Verwaltung".
    EXPECT_FALSE(box(QStringLiteral("TBS_Mahnungen"))->isChecked());
    EXPECT_TRUE(box(QStringLiteral("TBS_Texte"))->isChecked());
    box(QStringLiteral("TBS_Texte"))->setChecked(false);
    box(QStringLiteral("TBS_Test"))->setChecked(false);
    admin->TBS_Module->BBT_SaveConfig->click();
    const QString flags = QStringLiteral("1100110011011");
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), flags);
    EXPECT_FALSE(tabShown(PageControl1, QStringLiteral("TBS_Texte")));
    EXPECT_FALSE(tabShown(PageControl1, QStringLiteral("TBS_Test")));
    EXPECT_TRUE(tabShown(PageControl1, kAdminPage));
    EXPECT_EQ(admin->ED_X5->text(), flags);
    EXPECT_EQ(memoLines(admin->Memo10),
              (QStringList{QStringLiteral("X5:"), flags, EncodeTabFlags(flags)}));

    // Only the lock decides the admin tab: unticking its box cannot lock the
    // administrator out of the page that would tick it again.
    box(kAdminPage)->setChecked(false);
    admin->TBS_Module->BBT_SaveConfig->click();
    EXPECT_TRUE(tabShown(PageControl1, kAdminPage));

    admin->TBS_Module->BBT_HideModules->click();
    EXPECT_TRUE(admin->TBS_Module->findChildren<QCheckBox*>().isEmpty());
    dialogs.expectMessage(QStringLiteral("Bitte zuerst mit \"zeigen\" die Module anzeigen."), QString());
    admin->TBS_Module->BBT_SaveConfig->click();
    dialogs.verify();
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QStringLiteral("1100110011001"));
}

TEST_F(AdminPageTest, TheReportEditorWorksOnPageControl2WithSlotsOfItsOwn)
{
    admin->ApplyModuleConfig();
    admin->TBS_Module->BBT_ShowModules->click();
    admin->TBS_ModuleGA->BBT_ShowModules->click();
    EXPECT_EQ(admin->TBS_ModuleGA->findChildren<QCheckBox*>().size(), 16);
    EXPECT_EQ(admin->TBS_Module->findChildren<QCheckBox*>().size(), 13);
    admin->TBS_ModuleGA->findChild<QCheckBox*>(QStringLiteral("MOD_TBS_Versicherung"))->setChecked(false);
    admin->TBS_ModuleGA->BBT_SaveConfig->click();
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X6")), QStringLiteral("1110111111111111"));
    EXPECT_EQ(admin->ED_X6->text(), QStringLiteral("1110111111111111"));
    EXPECT_EQ(memoLines(admin->Memo10).value(0), QStringLiteral("X6:"));
    EXPECT_EQ(ReadTabFlags(uni(), QStringLiteral("X5")), QStringLiteral("1101110111011"));  // as the seed left it
    admin->TBS_ModuleGA->BBT_HideModules->click();
    EXPECT_TRUE(admin->TBS_ModuleGA->findChildren<QCheckBox*>().isEmpty());
    EXPECT_EQ(admin->TBS_Module->findChildren<QCheckBox*>().size(), 13);
}

TEST_F(AdminPageTest, CheckBoxesOfTheButtonPageGovernTheirControls)
{
    ASSERT_TRUE(BT_Payed->isHidden());
    ASSERT_FALSE(session.billing.CashPaymentEnabled);
    admin->TBS_ButtonFunktionen->CheckBox8->click();
    EXPECT_FALSE(BT_Payed->isHidden());
    EXPECT_TRUE(session.billing.CashPaymentEnabled);  // the cash payment itself asks this switch
    admin->TBS_ButtonFunktionen->CheckBox11->click();
    EXPECT_FALSE(BT_Payed->isHidden());
    admin->TBS_ButtonFunktionen->CheckBox11->click();
    EXPECT_TRUE(BT_Payed->isHidden());
    EXPECT_FALSE(session.billing.CashPaymentEnabled);
    admin->TBS_ButtonFunktionen->CheckBox10->click();
    EXPECT_FALSE(BBT_Zahlungserinnerung->isHidden());
    admin->TBS_ButtonFunktionen->CheckBox10->click();
    EXPECT_TRUE(BBT_Zahlungserinnerung->isHidden());
    admin->TBS_ButtonFunktionen->CB_TBS_WordAutoTemplate->click();
    EXPECT_FALSE(PC_WinConf->isTabVisible(1));
    admin->TBS_ButtonFunktionen->CheckBox22->click();  // reads the tick of CB_TBS_WordAutoTemplate
    EXPECT_FALSE(PC_WinConf->isTabVisible(1));
}

// ---- the page "System" ----

TEST_F(AdminPageTest, TheTypFilterListsEachTypOnceAndFiltersTheSharedTable)
{
    admin->ReadSystemTypList();
    const QStringList types = SystemTypList(uni());
    ASSERT_FALSE(types.isEmpty());
    ASSERT_EQ(admin->System->CB_FilterSysData->count(), types.size());
    EXPECT_TRUE(types.contains(QStringLiteral("System3")));

    admin->System->BBT_ReadSystemDataTyp->click();
    admin->System->BBT_ReadSystemDataTyp->click();
    EXPECT_EQ(memoLines(admin->System->Memo14), types + types);

    const int i = admin->System->CB_FilterSysData->findText(QStringLiteral("System3"));
    admin->System->CB_FilterSysData->setCurrentIndex(i);
    emit admin->System->CB_FilterSysData->activated(i);
    EXPECT_TRUE(uni().isFiltered());
    EXPECT_EQ(uni().recordCount(), 4);  // X5, X6, X20 and the password hash
    admin->System->Button36->click();
    EXPECT_FALSE(uni().isFiltered());
    EXPECT_GT(uni().recordCount(), 4);
}

// The administrator password's hash is neither shown nor editable on the page.
TEST_F(AdminPageTest, TheSystemPageNeverShowsOrEditsThePasswordHash)
{
    ASSERT_TRUE(SetAdminPassword(session, QStringLiteral("geheim")));
    uni().reopen();
    QTableView* grid = admin->System->DBGrid27;
    QAbstractItemModel* model = grid->model();
    int hashRow = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == kAdminPasswordFeld)
            hashRow = row;
    }
    ASSERT_GE(hashRow, 0);
    EXPECT_TRUE(grid->isRowHidden(hashRow));
    EXPECT_FALSE(grid->isRowHidden(hashRow == 0 ? 1 : 0));
    EXPECT_FALSE(model->flags(model->index(hashRow, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->setData(model->index(hashRow, 1), QStringLiteral("anders")));
    EXPECT_TRUE(model->flags(model->index(hashRow == 0 ? 1 : 0, 1)).testFlag(Qt::ItemIsEditable));

    auto* wert = admin->System->findChild<QLineEdit*>(QStringLiteral("DBE_WertText"));
    ASSERT_NE(wert, nullptr);
    ASSERT_TRUE(uni().locate(QStringLiteral("Feld"), kAdminPasswordFeld));
    EXPECT_EQ(wert->text(), QString());
    EXPECT_FALSE(wert->isEnabled());
    admin->System->BitBtn5->click();
    EXPECT_EQ(admin->System->Edit11->text(), QString());
    EXPECT_TRUE(CheckAdminPassword(session, QStringLiteral("geheim")));

    ASSERT_TRUE(uni().locate(QStringLiteral("Feld"), QStringLiteral("Firma")));
    EXPECT_TRUE(wert->isEnabled());
    EXPECT_EQ(wert->text(), SystemFieldText(uni(), QStringLiteral("WertText")));
}

// A grid column needs the width of its title or widest value, up to 400
// pixels; the free width is shared out by those needs, the last column
// taking no more than its share.
TEST_F(AdminPageTest, TheSystemGridsColumnsFitTheirValues)
{
    session.database().exec(QStringLiteral("UPDATE System SET WertText = ? WHERE ID = (SELECT min(ID) FROM System)"),
                            {QString(300, u'W')});
    PageControl1->setCurrentWidget(page(kAdminPage));
    admin->PC_ModuleControl->setCurrentWidget(admin->System);
    uni().reopen();
    QTableView* grid = admin->System->DBGrid27;
    QHeaderView* header = grid->horizontalHeader();
    const zav::ui::GridFit* fit = zav::ui::GridFit::of(grid);
    ASSERT_EQ(header->count(), 5);
    EXPECT_EQ(fit->neededWidth(1), 400);  // "Wert"
    EXPECT_GE(header->sectionSize(1), 400);
    const QFontMetrics metrics(grid->font());
    EXPECT_GE(header->sectionSize(0), metrics.horizontalAdvance(grid->model()->index(0, 0).data().toString()));
    EXPECT_LE(fit->neededWidth(0), 400);
    EXPECT_GE(header->sectionSize(3), metrics.horizontalAdvance(QStringLiteral("Zahl")));
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_LE(header->sectionSize(4) - fit->neededWidth(4), header->sectionSize(1) - fit->neededWidth(1))
        << "the last column's share is not larger than the widest column's";
    int total = 0;
    for (int i = 0; i < header->count(); ++i)
        total += header->sectionSize(i);
    EXPECT_GE(total, grid->viewport()->width());
}

// A save that stores nothing (the row is missing) says so.
TEST_F(AdminPageTest, AFailedSaveOfTheModuleConfigurationSaysSo)
{
    session.database().exec(QStringLiteral("DELETE FROM System WHERE Feld IN ('X5', 'X20')"));
    admin->TBS_Module->BBT_ShowModules->click();
    dialogs.expectMessage(
        QStringLiteral("Die Einstellung X5 wurde nicht gespeichert: es gibt keinen System-Eintrag X5 mit dem Typ System3."),
        QString());
    admin->TBS_Module->BBT_SaveConfig->click();
    dialogs.expectMessage(
        QStringLiteral("Die Einstellung X20 wurde nicht gespeichert: es gibt keinen System-Eintrag X20 mit dem Typ "
                       "System3."),
        QString());
    admin->TBS_ButtonFunktionen->BBT_SaveConfigButtons->click();
    dialogs.verify();
    EXPECT_EQ(admin->Memo10->toPlainText(), QString());
    EXPECT_EQ(admin->ED_X5->text(), QString());
    EXPECT_EQ(admin->ED_X6->text(), QString());
}

TEST_F(AdminPageTest, TheScrambleToolsTurnAValueAndBackWithoutWriting)
{
    ASSERT_TRUE(uni().locate(QStringLiteral("Feld"), QStringLiteral("Firma")));
    const QString value = SystemFieldText(uni(), QStringLiteral("WertText"));
    admin->System->BitBtn5->click();
    EXPECT_EQ(admin->System->Edit11->text(), Scramble(value));
    admin->System->BitBtn36->click();
    EXPECT_EQ(admin->System->Edit14->text(), value);

    // A stored scrambled value shows its plain text.
    ASSERT_TRUE(uni().locate(QStringLiteral("Feld"), QStringLiteral("X20")));
    admin->System->BitBtn5->click();
    EXPECT_EQ(admin->System->Edit11->text(), QStringLiteral("1111"));
    EXPECT_EQ(ReadButtonFlags(uni()), QStringLiteral("1111"));
}

}  // namespace
