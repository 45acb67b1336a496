// zav-screenshot FOLDER [WIDTHxHEIGHT]: draws the start screen, each page of the working
// window and the report tab into FOLDER/mainwindow-start.png,
// mainwindow-<page>.png, report-<page>.png (the report tab's pages),
// page-<page>.png (the pages of the tab controls on those pages),
// report-photo-selected.png (the photo tab with a selected photo and its
// caption) and mainwindow.png, at 1280 x 800 or the size given, on a demo
// base folder with a few customers, reports and events made for the purpose
// in a temporary folder, without a window system (QT_QPA_PLATFORM=offscreen).
// For looking at the window, not a test.
#include "app/login.h"
#include "app/branchchooserpanel.h"
#include "app/germanlocale.h"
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
#include "platform/ui/tabpages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Answers the login with the demo user and passes every other dialog.
class DemoDialogs final : public zav::ui::Dialogs {
public:
    zav::ui::Answer showMessage(const QString&, const QString&, zav::ui::Buttons, zav::ui::Icon) override
    {
        return zav::ui::Answer::Ok;
    }
    QString showInputBox(const QString&, const QString&, const QString& defaultText) override { return defaultText; }
    std::optional<QString> showInput(const QString&, const QString&, const QString&, bool secret) override
    {
        return secret ? QStringLiteral("demo") : QStringLiteral("Demo");
    }
    std::optional<int> showChoice(const QString&, const QString&, const QStringList&, int current) override
    {
        return current;
    }
    QString showOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList showOpenFiles(const QString&, const QString&, const QString&) override { return {}; }
    QString showSaveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString showChooseFolder(const QString&, const QString&) override { return {}; }
    void showError(const QString& text) override { QTextStream(stderr) << text << '\n'; }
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
    zav::app::UseGermanLanguage(app);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    QSize size;
    if (args.size() == 3) {
        const QStringList wh = args.at(2).split(QLatin1Char('x'));
        if (wh.size() == 2)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && size.isEmpty())) {
        err << "Aufruf: zav-screenshot ORDNER [BREITExHÖHE]\n";
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QDir().mkpath(out.path());
    QTemporaryDir base;
    try {
        const QString dbDir = zav::core::CreateDatabaseFolder(base.path(), QStringLiteral("Demo"), {},
                                                              zav::core::SeedRows::Demo);
        zav::db::Database db(QDir(dbDir).filePath(QStringLiteral("ga.mdb")));
        db.exec(QStringLiteral("INSERT INTO System (Feld, WertText, WertInteger, Beschreibung, Label, WertMemo) "
                               "VALUES ('UserName', 'Demo', 2, 'Benutzer', ?, ?)"),
                {zav::app::StoredUserLevel(zav::app::kFirstUserLevel), zav::core::HashPassword(QStringLiteral("demo"))});
        // A few customers, reports and events beside the demo's, so that the grids show how their columns fit.
        for (const char* sql : {
                 "INSERT INTO Kunden (Firma_AST, Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, "
                 "Strasse_AST, Ort_AST, Postleitzahl_AST, Telefonnummer_AST, Email_AST) VALUES "
                 "('Autohaus Sonnenschein GmbH & Co. KG', 'Hans-Joachim', 'Müller-Lüdenscheidt', "
                 "'Hauptstraße 117', 'Mönchengladbach', '41061', '02161 4711-0', 'info@autohaus-sonnenschein.de'), "
                 "('', 'Eva', 'Schmidt', 'Am Ring 3', 'Köln', '50667', '0221 123456', 'eva.schmidt@example.org')",
                 "INSERT INTO gafelder1 (GutachtenNr, KundenNr, Aktenzeichen, Druckdatum, Status, "
                 "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Amtliches_Kennzeichen_AST, "
                 "Schadennummer, Ereignis_vom_Unfalltag, Versicherung, Amtliches_Kennzeichen_VN, Rechnungsnummer, "
                 "Gebuehr_Brutto, Forderung, Nachname_RA, Fz_Ident_Nr, Strasse_AST, Email_AST, Firma_AG, "
                 "Strasse_Nr_AG, EmailAdresse_AG, Strasse_Nr_RA, EmailAdresse_RA, EmailAdresse_VN) VALUES "
                 "('VG000117', (SELECT KundenNr FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Müller-Lüdenscheidt'), "
                 "'AZ 2026/0815', '2026-11-14', 0, 'Hans-Joachim', 'Müller-Lüdenscheidt', "
                 "'MG-AB 1234', 'SN-2026-4711-0815', '14.11.2026', 'Allianz Versicherungs-AG', 'K-XY 987', 261114301, "
                 "1478.3, 678.3, 'Dr. Rechtsanwalt', 'WVWZZZ1KZ6W123456', 'Friedrich-Ebert-Straße 117a', "
                 "'info@autohaus-sonnenschein.de', 'Autohaus Sonnenschein GmbH & Co. KG', 'Hauptstraße 117', "
                 "'buchhaltung@autohaus-sonnenschein.de', 'Konrad-Adenauer-Ufer 21-23', "
                 "'kanzlei@rechtsanwaelte-schmidt.de', 'h.mueller-luedenscheidt@example.org'), "
                 "('GA000118', (SELECT KundenNr FROM Kunden WHERE Nachname_Anspruchsteller_AST = 'Schmidt'), "
                 "'AZ 2026/0816', '2026-12-01', 10, 'Eva', 'Schmidt', 'K-ES 42', 'S-77', "
                 "'01.12.2026', 'HUK-COBURG', 'D-ZZ 1', 261201301, 955.0, 0, '', '', '', '', '', '', '', '', '', '')",
                 "INSERT INTO Regulierungsverlauf (GutachtenNr, Ereignis, Ansprechpartner, Telefon, Versicherung, "
                 "Datum, Frist, Erledigt, AutoDatum) VALUES "
                 "('VG000117', 'Gutachten an Versicherung versandt', 'Frau Dr. Weber', '0221 9876543', "
                 "'Allianz Versicherungs-AG', '2026-11-14', '2026-11-28', 0, '14.11.2026'), "
                 "('VG000117', 'Nachfrage Zahlung', 'Herr Klein', '0221 555', 'Allianz Versicherungs-AG', "
                 "'2026-11-30', '2026-12-14', 0, '30.11.2026')",
                 "INSERT INTO Buchungen_Lexware (Belegdatum, Buchungsdatum, Verwendungszweck, Buchungstext, "
                 "Buchungsbetrag, Sollkonto, Habenkonto, ZTyp, Status, GAZuordnung, Zahlungszuordnung) VALUES "
                 "('2026-12-03', '03.12.2026', 'Allianz Versicherungs-AG', 'GUTSCHRIFT RG 261114301 SN-2026-4711-0815', "
                 "'800,00', '1210', '8400', 'ZE', 1, 'VG000117', 'Teilzahlung'), "
                 "('2026-12-04', '04.12.2026', 'Stadtwerke Köln', 'LASTSCHRIFT Strom Dezember', '-89,50', '4240', "
                 "'1210', 'ZA', 1, '', '')",
                 "INSERT INTO Bankauszug_Text (Zeilennr, Zeilentext, Zeilentext2, Mark) VALUES "
                 "(1, '03.12.2026;03.12.2026;Allianz Versicherungs-AG;GUTSCHRIFT RG 261114301;800,00;EUR', "
                 "'03.12.2026;03.12.2026;Allianz Versicherungs-AG;GUTSCHRIFT RG 261114301;800,00;EUR', 1), "
                 "(2, '05.12.2026;05.12.2026;HUK-COBURG;GUTSCHRIFT RG 261201301;955,00;EUR', "
                 "'05.12.2026;05.12.2026;HUK-COBURG;GUTSCHRIFT RG 261201301;955,00;EUR', 0)"})
            db.exec(QString::fromUtf8(sql));
    } catch (const zav::db::DbError& e) {
        err << e.message() << '\n';
        return 1;
    }

    DemoDialogs dialogs;
    zav::app::MainWindow::Options options;
    options.appDir = base.path();
    options.dialogs = &dialogs;
    zav::app::MainWindow window(options);
    window.resize(size.isValid() ? size : QSize(1280, 800));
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
    // The pages of the tab controls on the pages ("Rechnungsprüfung": "Ausgangsrechnungen",
    // "Bankbuchungen", ...), each shown with the pages above it.
    for (QTabWidget* tabs : window.PageControl1->findChildren<QTabWidget*>()) {
        if (tabs == window.PageControl2 || tabs->window() != &window)
            continue;
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            int index = -1;
            for (QWidget* w = tabs->widget(i); w; w = w->parentWidget()) {
                if (QTabWidget* above = zav::ui::tabControlOf(w, &index))
                    above->setCurrentIndex(index);
            }
            QApplication::processEvents();
            const QString name = tabs->widget(i)->objectName();
            saved = window.grab().save(out.filePath(QStringLiteral("page-%1.png").arg(name))) && saved;
        }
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
