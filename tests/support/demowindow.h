#pragma once
// The real main window on a demo base, for the tests that drive the window
// whole. Only for a test whose target defines ZAV_SETUP_EXE, ZAV_TEMPLATE_DIR
// and ZAV_LOGO_FILE (tests/app/CMakeLists.txt).

#include "app/branchchooserpanel.h"
#include "app/mainwindow.h"
#include "core/session.h"
#include "platform/db/database.h"
#include "support/scripteddialogs.h"
#include "support/sessionfixture.h"

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

namespace zav::test {

// An item of a start-up list, as the user picks it.
inline void ChooseComboText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The demo base of this year made in `folder` as run.sh makes it, the shipped
// letters and the sample logo where the installation puts them, and the window
// opened on it, logged in as "Demo" through `dialogs`; it talks through `modal`.
// `dbDir` gets the year's database folder; `beforeOpening`, when given, gets
// it before the window opens. Check HasFatalFailure() after it.
inline void OpenDemoWindow(const QString& folder, ScriptedDialogs& dialogs, ui::Dialogs& modal,
                           shell::Desktop& desktop, std::unique_ptr<app::MainWindow>& window, QString& dbDir,
                           const std::function<void(const QString& dbDir)>& beforeOpening = {})
{
    QProcess setup;
    const QString year = QString::number(QDate::currentDate().year());
    setup.start(QStringLiteral(ZAV_SETUP_EXE), {"--demo", folder, "Demo", year});
    ASSERT_TRUE(setup.waitForFinished(60000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
    dbDir = QDir(folder).filePath(QStringLiteral("DB/Demo/") + year);
    const QDir shipped(QStringLiteral(ZAV_TEMPLATE_DIR));
    QDir(folder).mkpath(QStringLiteral("template"));
    for (const QString& file : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(file), QDir(folder).filePath(QStringLiteral("template/") + file)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAV_LOGO_FILE), QDir(folder).filePath(QStringLiteral("template/logo.jpg"))));
    // The demo's sample logo, as run.sh puts it into the demo's database folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAV_LOGO_FILE), QDir(dbDir).filePath(QStringLiteral("logo.jpg"))));
    AddUser(QDir(dbDir).filePath(QStringLiteral("ga.mdb")), QStringLiteral("Demo"), 2, 1000, QStringLiteral("demo"));
    if (beforeOpening)
        beforeOpening(dbDir);

    app::MainWindow::Options options;
    options.appDir = folder;
    options.dialogs = &modal;
    options.desktop = &desktop;
    window = std::make_unique<app::MainWindow>(options);
    window->resize(1280, 800);
    window->show();
    dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Benutzernamen eingeben :"),
                        QStringLiteral("Demo"));
    dialogs.expectInput(QStringLiteral("Anmeldung "), QStringLiteral("Bitte Passwort eingeben :"),
                        QStringLiteral("demo"));
    ChooseComboText(window->BranchYearBox->CB_Selected_Filiale, QStringLiteral("Demo"));
    ChooseComboText(window->BranchYearBox->CB_Selected_Year, year);
    dialogs.verify();
    ASSERT_TRUE(window->session().isConnected());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

// More for the lists to show and the writers to write: an open event of
// GA000003, a booking that pays GA000003 (901) and one that pays none (902),
// a bidder "Rest", an invoice of each report's own, an article "Fotos".
inline void AddRowsForTheReportLists(core::Session& s)
{
    s.database().exec(QStringLiteral("INSERT INTO Regulierungsverlauf (GutachtenNr, Typ, Ereignis, Datum, Erledigt) "
                                     "VALUES ('GA000003', 'Sonstiges', 'Anruf Versicherung', '2026-12-01', 0)"));
    s.database().exec(QStringLiteral("INSERT INTO Buchungen_Lexware (ID, Belegdatum, Buchungstext, Buchungsbetrag, "
                                     "GAZuordnung) VALUES (901, '2026-12-02', 'Zahlung Berger', '150,00', "
                                     "'GA000003'), (902, '2026-12-03', 'Miete', '-800,00', '')"));
    s.database().exec(QStringLiteral("INSERT INTO Vermittler (Kennung, Vorname, Nachname, Firma) VALUES "
                                     "('RWA', 'Rudi', 'Rest', 'Restwert Rest GmbH')"));
    s.database().exec(QStringLiteral("UPDATE gafelder1 SET Rechnungsnummer = 261200000 + "
                                     "CAST(substr(GutachtenNr, 3) AS INTEGER)"));
    s.database().exec(QStringLiteral("INSERT INTO Artikel (ArtikelNr, Artikelname, Artikelbeschreibung, "
                                     "Einzelpreis) VALUES ('99', 'Fotos', 'Zusätzlicher Fotosatz', 12.5)"));
    s.table(db::kReports).refresh();
    s.table(db::kBrokers).refresh();
    s.table(db::kArticles).reopen();
}

// A fingerprint of the rows `sources` select, by the value of their first
// column (a report number): each source's SQL and every other column's
// stored value, in order. The walks compare them before and after an action.
inline std::map<QString, QByteArray> RowPrintsByKey(db::Database& database, std::initializer_list<const char*> sources)
{
    std::map<QString, std::unique_ptr<QCryptographicHash>> hashes;
    for (const char* sql : sources) {
        QSqlQuery q = database.exec(QString::fromLatin1(sql));
        const int columns = q.record().count();
        while (q.next()) {
            auto& h = hashes[q.value(0).toString()];
            if (!h)
                h = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
            h->addData(QByteArrayView(sql));
            for (int c = 1; c < columns; ++c) {
                const QVariant v = q.value(c);
                h->addData(v.isNull() ? QByteArray("\x01null") : v.toString().toUtf8());
                h->addData(QByteArray(1, '\0'));
            }
        }
    }
    std::map<QString, QByteArray> out;
    for (const auto& [key, h] : hashes)
        out[key] = h->result();
    return out;
}

}  // namespace zav::test
