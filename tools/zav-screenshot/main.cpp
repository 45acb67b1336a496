// zav-screenshot FOLDER: draws the start screen, each page of the working
// window and the report tab into FOLDER/mainwindow-start.png,
// mainwindow-<page>.png, report-<page>.png (the report tab's pages),
// report-photo-selected.png (the photo tab with a selected photo and its
// caption) and mainwindow.png, at 1280 x 800, on a demo base folder with one
// customer and report made for the purpose in a temporary folder, without a
// window system (QT_QPA_PLATFORM=offscreen). For looking at the window, not a test.
#include "app/login.h"
#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "core/currentreport.h"
#include "core/session.h"
#include "core/passwordhash.h"
#include "core/setup.h"
#include "photos/photoimport.h"
#include "photos/phototabspage.h"
#include "platform/db/database.h"
#include "platform/jpeg/jpeg.h"
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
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

// A drawn car photo for the demo report: sky, road and a car in one of a few colours.
QByteArray demoPhoto(int n)
{
    const QColor colours[] = {QColor(170, 30, 30), QColor(40, 70, 140), QColor(90, 90, 90), QColor(220, 220, 225)};
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 800, 380, QColor(150, 190, 225));
    p.fillRect(0, 380, 800, 220, QColor(110, 110, 105));
    p.setPen(Qt::NoPen);
    p.setBrush(colours[n % 4]);
    const int x = 120 + (n % 3) * 40;
    p.drawRoundedRect(x, 300, 520, 130, 40, 40);
    p.drawRoundedRect(x + 110, 220, 300, 110, 50, 50);
    p.setBrush(QColor(25, 25, 25));
    p.drawEllipse(x + 70, 390, 100, 100);
    p.drawEllipse(x + 350, 390, 100, 100);
    p.end();
    return zav::jpeg::encode(image);
}

// The photo tab of the current report with eight imported photos, two of them
// captioned from the demo's caption list, the second selected.
bool drawSelectedPhoto(zav::app::MainWindow& window, const QDir& scratch, const QString& file)
{
    zav::core::Session& session = window.session();
    const QString key = zav::core::CurrentReportNumber(session);
    auto* photos = window.findChild<zav::photos::PhotoTabsPage*>();
    auto* photoTab = window.PageControl2->findChild<QWidget*>(QStringLiteral("TBS_Fahrzeugbilder"));
    if (key.isEmpty() || !photos || !photoTab)
        return false;
    QStringList files;
    for (int n = 0; n < 8; ++n) {
        QFile photo(scratch.filePath(QStringLiteral("Foto%1.jpg").arg(n + 1)));
        if (!photo.open(QIODevice::WriteOnly) || photo.write(demoPhoto(n)) < 0)
            return false;
        files << photo.fileName();
    }
    zav::photos::ImportPhotoFiles(session, zav::photos::PhotoKind::Accident, key, files);
    window.PageControl1->setCurrentIndex(1);
    window.PageControl2->setCurrentWidget(photoTab);
    photos->Fahrzeugbilder_Show();
    photos->finishThumbnails();
    for (const int n : {0, 1}) {  // "Front links", "Front rechts"
        photos->SelectPicture(n);
        photos->CB_AuswahlBildbeschreibungSelect(n);
        photos->SavePicDescription(n);
    }
    photos->SelectPicture(0);
    photos->SelectPicture(1);
    QApplication::processEvents();
    return window.grab().save(file);
}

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
        zav::db::Database demo(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        demo.exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Beschreibung, Label, WertMemo) "
                                 "VALUES ('UserName', 'Demo', 2, 'Benutzer', ?, ?)"),
                  {zav::app::StoredUserLevel(zav::app::kFirstUserLevel),
                   zav::core::HashPassword(QStringLiteral("demo"))});
        demo.exec(QStringLiteral("INSERT INTO Kunden (KundenNr, Anrede_Anspruchsteller_AST, Vorname_Anspruchsteller_AST, "
                                 "Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, Ort_AST) "
                                 "VALUES (1, 'Herr', 'Max', 'Mustermann', 'Hauptstraße 1', '12345', 'Musterstadt')"));
        demo.exec(QStringLiteral("INSERT INTO gafelder1 (GutachtenNr, KundenNr, Anrede_Anspruchsteller_AST, "
                                 "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Amtliches_Kennzeichen_AST) "
                                 "VALUES ('GA000001', 1, 'Herr', 'Max', 'Mustermann', 'M-ZA 123')"));
    } catch (const zav::db::DbError& e) {
        err << e.message() << '\n';
        return 1;
    }

    DemoDialogs dialogs;
    zav::app::MainWindow::Options options;
    options.appDir = base.path();
    options.dialogs = &dialogs;
    zav::app::MainWindow window(options);
    window.resize(1280, 800);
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
    try {
        if (!drawSelectedPhoto(window, QDir(base.path()), out.filePath(QStringLiteral("report-photo-selected.png"))))
            err << "Die Fotoseite mit ausgewähltem Foto konnte nicht gezeichnet werden.\n";
    } catch (const std::exception& e) {
        err << "Die Fotos des Beispielgutachtens konnten nicht angelegt werden: " << e.what() << '\n';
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
