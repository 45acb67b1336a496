-- Seed rows of document generation: the footer lines of the Word documents and a standard text
-- profile with three text blocks for the marker tables Textbaustein1 to Textbaustein3 of the
-- shipped templates.

-- Footer cells: cell n of the 5 x 5 footer table lies in row (n - 1) / 5 + 1, column (n - 1) % 5 + 1.
INSERT INTO "System" ("Feld", "Typ", "WertInteger", "WertText", "Beschreibung", "Label") VALUES
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 1, 'Kfz-Sachverständigenbüro Berger', 'Zeile 1, Spalte 1', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 2, 'Karl-Liebknecht-Straße 12a', 'Zeile 1, Spalte 2', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 3, 'Tel. 0341 2125480', 'Zeile 1, Spalte 3', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 4, 'Commerzbank Leipzig', 'Zeile 1, Spalte 4', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 5, 'Steuernr. 231/245/67890', 'Zeile 1, Spalte 5', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 6, 'Inhaber Thomas Berger', 'Zeile 2, Spalte 1', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 7, '04107 Leipzig', 'Zeile 2, Spalte 2', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 8, 'Fax 0341 2125481', 'Zeile 2, Spalte 3', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 9, 'IBAN DE89 3704 0044 0532 0130 00', 'Zeile 2, Spalte 4', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 10, 'BIC COBADEFFXXX', 'Zeile 2, Spalte 5', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 13, 'info@sv-berger.example', 'Zeile 3, Spalte 3', 'Fußzeile');

-- The standard text profile and its active blocks.
INSERT INTO "GA_Text_Profile" ("Profil_Name", "Bemerkung", "Standard_Profile")
VALUES ('Standard', 'Texte für Haftpflichtschäden', 1);

INSERT INTO "Texte_GA" ("id_Profile", "name", "TTyp", "Aktiv", "Beschreibung", "text", "Schriftart", "Schriftgrad",
                        "Justierung", "Zeilenabstand", "Rand_Links")
SELECT "ID", 'Textbaustein1', 'Textbaustein', 1, 'Auftrag',
       'Der Unterzeichner wurde am <<Auftrag_vom>> von <<gafelder1.Vorname_AG>> <<gafelder1.Nachname_AG>> beauftragt, den Schaden am Fahrzeug mit dem amtlichen Kennzeichen <<Amtliches_Kennzeichen_AST>> festzustellen.',
       'Helvetica', 10, 'block', 12, 0
FROM "GA_Text_Profile" WHERE "Profil_Name" = 'Standard';
INSERT INTO "Texte_GA" ("id_Profile", "name", "TTyp", "Aktiv", "Beschreibung", "text", "Schriftart", "Schriftgrad",
                        "Justierung", "Zeilenabstand", "Rand_Links")
SELECT "ID", 'Textbaustein2', 'Textbaustein', 1, 'Besichtigung',
       'Das Fahrzeug wurde in unbeschädigtem Umfeld bei Tageslicht besichtigt. Die Schäden wurden fotografisch festgehalten; die Lichtbilder sind dem Gutachten beigefügt.',
       'Helvetica', 10, 'block', 12, 0
FROM "GA_Text_Profile" WHERE "Profil_Name" = 'Standard';
INSERT INTO "Texte_GA" ("id_Profile", "name", "TTyp", "Aktiv", "Beschreibung", "text", "Schriftart", "Schriftgrad",
                        "Justierung", "Zeilenabstand", "Rand_Links")
SELECT "ID", 'Textbaustein3', 'Textbaustein', 1, 'Hinweis',
       'Dieses Gutachten wurde nach bestem Wissen und Gewissen erstellt. <<uni.Firma>>, <<uni.Ort>>.',
       'Helvetica', 10, 'block', 12, 0
FROM "GA_Text_Profile" WHERE "Profil_Name" = 'Standard';
