-- Demo rows of document generation: a standard text profile with the paragraphs of a damage
-- report, one block per marker table Textbaustein1 to Textbaustein9 of the report template.
-- The markers take the report's and the company's values when a document is made.

INSERT INTO "GA_Text_Profile" ("Profil_Name", "Bemerkung", "Standard_Profile")
VALUES ('Haftpflicht', 'Texte für Haftpflichtschäden', 1);

INSERT INTO "Texte_GA" ("id_Profile", "name", "TTyp", "Aktiv", "Beschreibung", "text", "Schriftart", "Schriftgrad",
                        "Justierung", "Zeilenabstand", "Rand_Links")
SELECT p."ID", b."name", 'Textbaustein', 1, b."Beschreibung", b."text", 'Helvetica', 10, 'block', 12, 25
FROM "GA_Text_Profile" AS p,
  (SELECT 1 AS "n", 'Textbaustein1' AS "name", 'Vorbemerkung' AS "Beschreibung",
          'Dieses Gutachten wurde im Auftrag von <<Vorname_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>> erstellt. Es stellt Umfang und Höhe des Schadens am Fahrzeug mit dem amtlichen Kennzeichen <<Amtliches_Kennzeichen_AST>> aus dem Schadenereignis vom <<Ereignis_vom_Unfalltag>> fest und dient der Regulierung gegenüber dem Haftpflichtversicherer.' AS "text"
   UNION ALL SELECT 2, 'Textbaustein2', 'Auftrag',
          'Der Auftrag wurde am <<Auftrag_vom>> erteilt. Zu begutachten war der Schaden aus dem Ereignis vom <<Ereignis_vom_Unfalltag>> in <<Unfallort>>. Die Schadennummer der <<Versicherung>> lautet <<Schadennummer>>.'
   UNION ALL SELECT 3, 'Textbaustein3', 'Besichtigung',
          'Das Fahrzeug wurde am <<Besichtigungsdatum>> in <<Besichtigungsort>> bei ausreichendem Tageslicht in unzerlegtem Zustand besichtigt. Die Schäden wurden fotografisch festgehalten; die Lichtbilder sind Bestandteil dieses Gutachtens.'
   UNION ALL SELECT 4, 'Textbaustein4', 'Fahrzeugbeschreibung',
          'Es handelt sich um einen <<Hersteller>> <<Typ>> mit der Fahrzeug-Identifizierungsnummer <<Fz_Ident_Nr>>, erstmals zugelassen am <<Erstzulassung>>. Der abgelesene Tachostand betrug <<Tachostand>> <<Tacho_Einheit>>. Allgemeinzustand: <<Allgemeinzustand>>; Bereifung: <<Reifenzustand>>.'
   UNION ALL SELECT 5, 'Textbaustein5', 'Schadenbeschreibung',
          'Der Anstoß erfolgte im Bereich <<Anstossbereich>>. <<Unfallbeschreibung>> Die beschädigten und zu erneuernden Teile sind in der beigefügten Reparaturkostenkalkulation einzeln aufgeführt. Vorschäden: <<Vorschaden>>.'
   UNION ALL SELECT 6, 'Textbaustein6', 'Reparaturweg',
          'Die Instandsetzung ist nach den Vorgaben des Herstellers in einer Fachwerkstatt durchzuführen. Die Reparaturkosten betragen <<Reparaturkosten_Netto>> netto und <<Gesamtbetrag_Brutto>> einschließlich Umsatzsteuer. Die Reparaturdauer beträgt voraussichtlich <<Reparaturdauer>> Arbeitstage.'
   UNION ALL SELECT 7, 'Textbaustein7', 'Wertminderung',
          'Auch nach fachgerechter Instandsetzung gilt das Fahrzeug auf dem Gebrauchtwagenmarkt als Unfallfahrzeug. Unter Berücksichtigung von Alter, Laufleistung und Schadenumfang wird die merkantile Wertminderung mit <<Wertminderung>> bemessen.'
   UNION ALL SELECT 8, 'Textbaustein8', 'Restwert',
          'Der Wiederbeschaffungswert des Fahrzeugs beträgt <<Wiederbeschaffungswert>>. Der Restwert wurde auf dem regionalen Markt ermittelt und beträgt <<Restwert>>; die Angebote der Bieter liegen dem Gutachten bei.'
   UNION ALL SELECT 9, 'Textbaustein9', 'Schlussbemerkung',
          'Das Gutachten wurde nach bestem Wissen und Gewissen unparteiisch erstellt. Bei Rückfragen erreichen Sie uns unter <<uni.Telefon>>. <<uni.Firma>>, <<uni.Ort>>'
  ) AS b
WHERE p."Profil_Name" = 'Haftpflicht'
ORDER BY b."n";

-- A second profile for the payment receipt, not the standard one: the receipt prints every block
-- of the standard profile, so an office marks this profile as standard while it prints receipts.
-- Its block is inactive, so that Word documents made meanwhile take none of it.
INSERT INTO "GA_Text_Profile" ("Profil_Name", "Bemerkung", "Standard_Profile")
VALUES ('Quittung', 'Zahlungsbestätigung', 0);

INSERT INTO "Texte_GA" ("id_Profile", "name", "TTyp", "Aktiv", "Beschreibung", "text", "Schriftart", "Schriftgrad",
                        "Justierung", "Zeilenabstand", "Rand_Links")
SELECT p."ID", 'Textbaustein10', 'Textbaustein', 0, 'Zahlungsbestätigung',
       'Zahlungsbestätigung' || char(10) || char(10) ||
       'Für unser Gutachten <<GutachtenNr>> (Rechnung Nr. <<Rechnungsnummer>>) bestätigen wir den Eingang Ihrer Zahlung. Vielen Dank!' || char(10) || char(10) ||
       '<<uni.Firma>>, <<uni.Strasse>> <<uni.Hausnummer>>, <<uni.Postleitzahl>> <<uni.Ort>>',
       'Helvetica', 11, 'linksbündig', 14, 50
FROM "GA_Text_Profile" AS p
WHERE p."Profil_Name" = 'Quittung';
