-- Seed rows of document generation: the footer lines of the Word documents. A new base has no
-- text profile: the office words its own texts (the demo base gets a standard profile, see
-- seed/demo).

-- Footer cells: cell n of the 5 x 5 footer table lies in row (n - 1) / 5 + 1, column (n - 1) % 5 + 1.
INSERT INTO "System" ("Feld", "Typ", "WertInteger", "WertText", "Beschreibung", "Label") VALUES
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 1, 'Kfz-Sachverständigenbüro Südvorstadt', 'Zeile 1, Spalte 1', 'Fußzeile'),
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
