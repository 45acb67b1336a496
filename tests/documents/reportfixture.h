#pragma once

// A session with the shipped templates in its template folder, a logo, and
// one report (GA000123) as the document tests fill it, with a standard text
// profile of three blocks.

#include "platform/db/database.h"
#include "platform/db/schema.h"
#include "platform/db/table.h"
#include "support/sampleoffice.h"
#include "support/sessionfixture.h"
#include "wordfixture.h"

#include "../platform/docx/docxtestsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace zav::test {

class ReportFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        templates = QDir(base.root()).filePath("template");
        QDir().mkpath(templates);
        for (const QString& name : QDir(ZAV_TEMPLATE_DIR).entryList({"*.docx"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(ZAV_TEMPLATE_DIR).filePath(name), QDir(templates).filePath(name)));
        QFile logo(QDir(templates).filePath("Firmenlogo.jpg"));
        ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
        logo.write(makePicture(300, 100, 150));
        logo.close();
        {
            db::Database db(base.mainDb());
            // The documents name an office: the demo's.
            AddSampleOffice(db);
            db.exec("UPDATE System SET WertMemo = 'Firmenlogo.jpg' WHERE Feld = 'UserDocLogo'");
            db.exec("INSERT INTO gafelder1 (GutachtenNr, Auftrag_vom, Druckdatum, Anrede_Anspruchsteller_AST, "
                    "Vorname_Anspruchsteller_AST, Nachname_Anspruchsteller_AST, Strasse_AST, Postleitzahl_AST, "
                    "Ort_AST, Amtliches_Kennzeichen_AST, Hersteller, Typ, Versicherung, Schadennummer, "
                    "Ereignis_vom_Unfalltag, Gesamtbetrag_Brutto, Wiederbeschaffungswert, Vorname_AG, Nachname_AG) "
                    "VALUES ('GA000123', '2026-03-02', '2026-03-09', 'Herr', 'Jürgen', 'O''Brien', 'Weißdornweg 3', "
                    "'04107', 'Leipzig', 'L-AB 123', 'Volkswagen', 'Golf VIII', 'Allianz', 'S-4711', '01.03.2026', "
                    "4321.5, 12500, 'Maria', 'Schäfer')");
            // A new base has no text profile: the office's own, for the first three marker tables.
            db.exec("INSERT INTO GA_Text_Profile (ID, Profil_Name, Standard_Profile) VALUES (1, 'Standard', 1)");
            db.exec("INSERT INTO Texte_GA (id_Profile, name, TTyp, Aktiv, Beschreibung, text) VALUES "
                    "(1, 'Textbaustein1', 'Textbaustein', 1, 'Auftrag', 'Der Unterzeichner wurde am <<Auftrag_vom>> "
                    "von <<gafelder1.Vorname_AG>> <<gafelder1.Nachname_AG>> beauftragt, den Schaden am Fahrzeug mit "
                    "dem amtlichen Kennzeichen <<Amtliches_Kennzeichen_AST>> festzustellen.'), "
                    "(1, 'Textbaustein2', 'Textbaustein', 1, 'Besichtigung', 'Das Fahrzeug wurde in unbeschädigtem "
                    "Umfeld bei Tageslicht besichtigt.'), "
                    "(1, 'Textbaustein3', 'Textbaustein', 1, 'Hinweis', 'Dieses Gutachten wurde nach bestem Wissen "
                    "und Gewissen erstellt. <<uni.Firma>>, <<uni.Ort>>.')");
        }
        session.ConnectDatabase();
    }

    // The demo base's rows (its reports, customers and text profiles) in
    // place of this fixture's text profile.
    void useDemoRows()
    {
        session.database().exec("DELETE FROM Texte_GA");
        session.database().exec("DELETE FROM GA_Text_Profile");
        db::seedDemoRows(session.database());
    }

    // An invoice address for the current report, other than its client's.
    void fillInvoiceAddress()
    {
        session.table(zav::db::kReports).editRecord({{"Firma_RG", "Autohaus Krause GmbH"},
                                               {"Anrede_RG", "Herr"},
                                               {"Vorname_RG", "Peter"},
                                               {"Nachname_RG", "Krause"},
                                               {"Strasse_Nr_RG", "Lindenallee 4"},
                                               {"Postleitzahl_RG", "04109"},
                                               {"Ort_RG", "Leipzig"}});
    }
    // How the shipped letters print that address, line by line.
    static constexpr const char* kInvoiceAddressLines =
        "Autohaus Krause GmbH\nHerr Peter Krause\nLindenallee 4\n04109 Leipzig\n";

    GermanLocale locale;
    QString templates;
};

}  // namespace zav::test
