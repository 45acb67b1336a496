-- Seed rows of a new branch database: configuration that the application core and the case file
-- read but never create. Users, the module visibility entries (X5, X6, X20) and all passwords are
-- set up elsewhere and are deliberately absent here.

-- ---------------------------------------------------------------------------------------------
-- System: internal counters and the picture-database series
-- ---------------------------------------------------------------------------------------------

-- Base name and number of the newest picture database: the first one is gaPic0.mdb.
INSERT INTO "System" ("Feld", "Typ", "WertText", "WertInteger", "Beschreibung", "Label")
VALUES ('DBPIC', 'System1', 'gaPic', 0,
        'Basisname und Nummer der neuesten Bilder-Datenbank (gaPic0.mdb, gaPic1.mdb, ...)', 'Bilder-Datenbank');

-- Report number counter shared by reports (GA), plain cases (VG) and offers (AG); 0 = nothing drawn yet.
INSERT INTO "System" ("Feld", "Typ", "WertInteger", "Beschreibung", "Label")
VALUES ('LAST_GA_NR', 'System1', 0,
        'Zuletzt vergebene laufende Nummer für Gutachten (GA), Vorgänge (VG) und Angebote (AG)', 'Letzte Gutachten-Nr.');

-- ---------------------------------------------------------------------------------------------
-- System: company data (page "Firmendaten"; markers <<uni.Feld>> read any row of this group).
-- Empty until the office enters its own; the demo base gets a sample office (seed/demo).
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('Firma', 'Benutzer-Konfiguration-Firma', '',
   'Name des Sachverständigenbüros; erscheint im Hauptfenster, in Briefköpfen und Rechnungen', 'Firma'),
  ('Vorname', 'Benutzer-Konfiguration-Firma', '',
   'Vorname des Inhabers (Absenderzeile der Rechnungen)', 'Vorname'),
  ('Name', 'Benutzer-Konfiguration-Firma', '',
   'Nachname des Inhabers (Absenderzeile der Rechnungen)', 'Name'),
  ('Nachname', 'Benutzer-Konfiguration-Firma', '',
   'Nachname des Inhabers (Absenderzeile der Mahnschreiben)', 'Nachname'),
  ('Strasse', 'Benutzer-Konfiguration-Firma', '',
   'Straße der Geschäftsadresse', 'Straße'),
  ('Hausnummer', 'Benutzer-Konfiguration-Firma', '',
   'Hausnummer der Geschäftsadresse', 'Hausnummer'),
  ('Postleitzahl', 'Benutzer-Konfiguration-Firma', '',
   'Postleitzahl der Geschäftsadresse', 'Postleitzahl'),
  ('Ort', 'Benutzer-Konfiguration-Firma', '',
   'Ort der Geschäftsadresse', 'Ort'),
  ('Telefon', 'Benutzer-Konfiguration-Firma', '',
   'Telefonnummer des Büros', 'Telefon'),
  ('Telefax', 'Benutzer-Konfiguration-Firma', '',
   'Faxnummer des Büros', 'Telefax'),
  ('Email', 'Benutzer-Konfiguration-Firma', '',
   'E-Mail-Adresse des Büros für Briefköpfe', 'E-Mail'),
  ('Steuernummer', 'Benutzer-Konfiguration-Firma', '',
   'Steuernummer für Rechnungen', 'Steuernummer'),
  ('Bank', 'Benutzer-Konfiguration-Firma', '',
   'Name der Bank für die Bankverbindung auf Rechnungen', 'Bank'),
  ('IBAN', 'Benutzer-Konfiguration-Firma', '',
   'IBAN des Geschäftskontos', 'IBAN'),
  ('BIC', 'Benutzer-Konfiguration-Firma', '',
   'BIC des Geschäftskontos', 'BIC');

-- ---------------------------------------------------------------------------------------------
-- System: calculation program (page "DAT")
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('DAT-Pfad', 'Benutzer-Konfiguration-DAT', '/opt/dat/SilverDAT/autostrt.exe',
   'Programmdatei des DAT-Kalkulationsprogramms (autostrt.exe); Doppelklick wählt die Datei aus', 'DAT-Programm'),
  -- Rewritten with the user's download folder at every start, so it starts out empty.
  ('SD3_Export_Pfad', 'Benutzer-Konfiguration-DAT', '',
   'Ordner der SilverDAT-3-Exporte; wird bei jedem Programmstart auf den Download-Ordner des Benutzers gesetzt', 'SD3-Exportordner');

-- ---------------------------------------------------------------------------------------------
-- System: Word templates and logo (pages "Word Benutzer-Vorlagen", "Word Auto -Vorlagen", "Logo")
-- ---------------------------------------------------------------------------------------------

-- Logo file name in the folder template; empty until the user chooses a logo on the page "Logo".
INSERT INTO "System" ("Feld", "Typ", "WertMemo", "Beschreibung", "Label")
VALUES ('UserDocLogo', 'Word-Template', '',
        'Dateiname des Firmenlogos im Ordner template (verkleinerte Kopie: Scaled_ + Dateiname)', 'Firmenlogo');

-- User templates offered in the template choice of the customer list.
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('Word-Vorlage', 'Word-Template', 'Vorlage-QEP-Standard-Reparaturfall.docx',
   'Standard-Gutachten für den Reparaturfall', 'Gutachten Reparaturfall'),
  ('Word-Vorlage', 'Word-Template', 'Vorlage-QEP-Standard-Totalschaden.docx',
   'Standard-Gutachten für den wirtschaftlichen Totalschaden', 'Gutachten Totalschaden');

-- Automatic templates: Label is the document role that the generators ask for.
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Reparaturfall.docx',
   'Gutachten, wenn kein Totalschaden vorliegt', 'Standard-Gutachten-Reparaturfall'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Totalschaden.docx',
   'Gutachten bei Totalschaden', 'Standard-Gutachten-Totalschaden'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Stellungnahme.docx',
   'Stellungnahme zum Schadenfall aus dem Regulierungsverlauf', 'Standard-Stellungnahme1'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Mahnschreiben-1.docx',
   'Erstes postalisches Mahnschreiben', 'Standard-Mahnschreiben1'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Mahnschreiben-2.docx',
   'Zweites postalisches Mahnschreiben', 'Standard-Mahnschreiben2'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-Mahnschreiben-3.docx',
   'Drittes postalisches Mahnschreiben', 'Standard-Mahnschreiben3'),
  ('Word-Vorlage-Auto', 'Word-Template', 'Vorlage-QEP-Standard-RA-Auftrag.docx',
   'Auftrag an den Rechtsanwalt', 'Standard-RA-Auftrag1');

-- ---------------------------------------------------------------------------------------------
-- System: rows of other subsystems that the configuration pages "Email-Account", "Bilder" and
-- "Rechnungen" list. Keep a single copy per Feld if another seed file inserts the same row.
-- The SMTP passwords are not stored in this table: their rows (EmailPW1, EmailPW2) keep an empty
-- WertText so that the account page lists them; the password itself goes to the desktop's
-- secret service. Server and user are empty until the office enters its own accounts.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('EmailHOST1', 'Benutzer-Konfiguration-Email', '',
   'SMTP-Server des Mailkontos 1 (Gutachten, Anfragen)', 'SMTP-Server Konto 1'),
  ('EmailUID1', 'Benutzer-Konfiguration-Email', '',
   'Benutzername des Mailkontos 1', 'Benutzer Konto 1'),
  ('EmailPW1', 'Benutzer-Konfiguration-Email', '',
   'Passwort des Mailkontos 1 (liegt im Schlüsselbund des Desktops, nicht in der Datenbank)', 'Passwort Konto 1'),
  ('EmailHOST2', 'Benutzer-Konfiguration-Email', '',
   'SMTP-Server des Mailkontos 2 (Zahlungserinnerungen, Versicherungsanfragen)', 'SMTP-Server Konto 2'),
  ('EmailUID2', 'Benutzer-Konfiguration-Email', '',
   'Benutzername des Mailkontos 2', 'Benutzer Konto 2'),
  ('EmailPW2', 'Benutzer-Konfiguration-Email', '',
   'Passwort des Mailkontos 2 (liegt im Schlüsselbund des Desktops, nicht in der Datenbank)', 'Passwort Konto 2');

INSERT INTO "System" ("Feld", "Typ", "WertInteger", "Beschreibung", "Label") VALUES
  ('IMG_WIDTH_FOR_WORD', 'Benutzer-Konfiguration-Bilder', 800,
   'Breite in Pixeln, auf die Fotos für Word-Dokumente verkleinert werden', 'Bildbreite Word'),
  ('Steuersatz1', 'Benutzer-Konfiguration-Rechnung', 19,
   'Umsatzsteuersatz in Prozent für Gutachtengebühr und Rechnungen', 'MwSt.-Satz');

-- ---------------------------------------------------------------------------------------------
-- Texte_GA: standard blocks for the condition and assessment texts of a report. They belong to no
-- text profile, so id_Profile stays empty.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "Texte_GA" ("name", "TTyp", "text") VALUES
  ('Beurteilung 1', 'Beurteilung',
   'Das Fahrzeug ist nach den Feststellungen des Unterzeichners technisch und wirtschaftlich reparaturwürdig; die Reparaturkosten liegen unter dem Wiederbeschaffungswert. Die Instandsetzung ist nach den Vorgaben des Herstellers in einer Fachwerkstatt unter Verwendung von Original-Ersatzteilen durchzuführen. Art und Umfang der erforderlichen Arbeiten ergeben sich aus der beigefügten Reparaturkostenkalkulation.'),
  ('Beurteilung 2', 'Beurteilung',
   'Die voraussichtlichen Reparaturkosten übersteigen den Wiederbeschaffungswert des Fahrzeugs. Eine Instandsetzung ist wirtschaftlich nicht sinnvoll; es liegt ein wirtschaftlicher Totalschaden vor. Die Abrechnung erfolgt auf der Grundlage des Wiederbeschaffungswertes abzüglich des ermittelten Restwertes; die eingeholten Restwertangebote sind dem Gutachten beigefügt.'),
  ('Verkehrssicherheit 1', 'Verkehrssicherheit',
   'Das Fahrzeug ist nach dem Schadenereignis verkehrssicher und fahrbereit. Die Verkehrssicherheit wird durch den vorliegenden Schaden nicht beeinträchtigt; eine Weiterbenutzung bis zur Reparatur ist möglich.'),
  ('Verkehrssicherheit 2', 'Verkehrssicherheit',
   'Die Verkehrssicherheit des Fahrzeugs ist durch den Unfallschaden beeinträchtigt. Von einer Weiterbenutzung im öffentlichen Straßenverkehr wird abgeraten.'),
  ('Allgemeinzustand 2', 'Allgemeinzustand',
   'Der Allgemeinzustand des Fahrzeugs entspricht dem Alter und der Laufleistung. Über den gewöhnlichen Gebrauch hinausgehende Verschleißerscheinungen wurden nicht festgestellt.'),
  ('Karosseriezustand 2', 'Karosseriezustand',
   'Die Karosserie befindet sich außerhalb des Schadenbereichs in einem altersgemäßen Zustand ohne erkennbare Durchrostungen.'),
  ('Lackzustand 2', 'Lackzustand',
   'Die Lackierung weist außerhalb des Schadenbereichs altersübliche Gebrauchsspuren wie leichte Kratzer und Steinschläge auf.'),
  ('Altschäden 1', 'Altschaden',
   'Unreparierte Altschäden wurden bei der Besichtigung nicht festgestellt.'),
  ('Vorschäden 1', 'Vorschaden',
   'Reparierte Vorschäden sind nicht bekannt und wurden bei der Besichtigung nicht festgestellt.');

-- ---------------------------------------------------------------------------------------------
-- DEMO DATA (user data, not configuration): a few insurance companies for the insurance list.
-- Drop this section for a production installation.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "Versicherungen" ("Versicherung", "Strasse VG", "Hausnummer VG", "Postleitzahl VG", "Ort VG", "Bemerkung") VALUES
  ('Allianz Versicherungs-AG', 'Königinstraße', '28', '80802', 'München', 'Demo-Eintrag'),
  ('HUK-COBURG Haftpflicht-Unterstützungs-Kasse', 'Bahnhofsplatz', '', '96444', 'Coburg', 'Demo-Eintrag'),
  ('AXA Versicherung AG', 'Colonia-Allee', '10-20', '51067', 'Köln', 'Demo-Eintrag'),
  ('R+V Allgemeine Versicherung AG', 'Raiffeisenplatz', '1', '65189', 'Wiesbaden', 'Demo-Eintrag');
