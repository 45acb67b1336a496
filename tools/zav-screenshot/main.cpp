// zav-screenshot FOLDER: draws the start screen, each page of the working
// window and the report tab into FOLDER/mainwindow-start.png,
// mainwindow-<page>.png, report-<page>.png (the report tab's pages) and mainwindow.png, on a demo base folder
// made for the purpose in a temporary folder, without a window system
// (QT_QPA_PLATFORM=offscreen). For looking at the window, not a test.
#include "app/login.h"
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "core/passwordhash.h"
#include "core/setup.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Answers the login with the demo user and passes every other dialog.
class DemoDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer message(const QString&, const QString&, zav::ui::Buttons, zav::ui::Icon) override
    {
        return zav::ui::Answer::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool secret) override
    {
        return secret ? QStringLiteral("demo") : QStringLiteral("Demo");
    }
    std::optional<int> choose(const QString&, const QString&, const QStringList&, int current) override
    {
        return current;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    void error(const QString& text) override { QTextStream(stderr) << text << '\n'; }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "Aufruf: zav-screenshot ORDNER\n";
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QDir().mkpath(out.path());
    QTemporaryDir base;
    try {
        const QString dbDir = zav::core::CreateDatabaseFolder(base.path(), QStringLiteral("Demo"), {},
                                                              zav::core::SeedRows::Demo);
        zav::db::Database(QDir(dbDir).filePath(QStringLiteral("ga.mdb")))
            .exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Beschreibung, Label, WertMemo) "
                                 "VALUES ('UserName', 'Demo', 2, 'Benutzer', ?, ?)"),
                  {zav::app::StoredUserLevel(zav::app::kFirstUserLevel),
                   zav::core::HashPassword(QStringLiteral("demo"))});
    } catch (const zav::db::DbError& e) {
        err << e.message() << '\n';
        return 1;
    }

    DemoDialogs dialogs;
    zav::app::MainWindow::Options options;
    options.appDir = base.path();
    options.dialogs = &dialogs;
    zav::app::MainWindow window(options);
    window.show();
    QApplication::processEvents();
    bool saved = window.grab().save(out.filePath(QStringLiteral("mainwindow-start.png")));

    QComboBox* branches = window.BranchYearBox->CB_Selected_Filiale;
    branches->setCurrentIndex(0);
    emit branches->activated(0);
    // Every page of the working window, then the report tab as the main picture.
    for (int i = 0; i < window.PageControl1->count(); ++i) {
        if (!window.PageControl1->isTabVisible(i))
            continue;
        window.PageControl1->setCurrentIndex(i);
        QApplication::processEvents();  // the layouts settle
        const QString name = window.PageControl1->widget(i)->objectName();
        saved = window.grab().save(out.filePath(QStringLiteral("mainwindow-%1.png").arg(name))) && saved;
    }
    window.PageControl1->setCurrentIndex(1);
    // The report tab's own pages.
    for (int i = 0; i < window.PageControl2->count(); ++i) {
        if (!window.PageControl2->isTabVisible(i))
            continue;
        window.PageControl2->setCurrentIndex(i);
        QApplication::processEvents();
        const QString name = window.PageControl2->widget(i)->objectName();
        saved = window.grab().save(out.filePath(QStringLiteral("report-%1.png").arg(name))) && saved;
    }
    window.PageControl2->setCurrentIndex(0);
    QApplication::processEvents();
    saved = window.grab().save(out.filePath(QStringLiteral("mainwindow.png"))) && saved;
    if (!saved) {
        err << "Die Bilder konnten nicht in " << out.path() << " geschrieben werden.\n";
        return 1;
    }
    QTextStream(stdout) << out.filePath(QStringLiteral("mainwindow.png")) << '\n';
    return 0;
}
