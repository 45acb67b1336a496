-- Seed rows of document generation: the footer lines of the Word documents. A new base has no
-- text profile: the office words its own texts (the demo base gets a standard profile, see
-- seed/demo).

-- Footer cells: cell n of the 5 x 5 footer table lies in row (n - 1) / 5 + 1, column (n - 1) % 5 + 1.
-- Empty until the office words its own footer (the demo's sample office fills them, see seed/demo).
INSERT INTO "System" ("Feld", "Typ", "WertInteger", "WertText", "Beschreibung", "Label") VALUES
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 1, '', 'Zeile 1, Spalte 1', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 2, '', 'Zeile 1, Spalte 2', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 3, '', 'Zeile 1, Spalte 3', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 4, '', 'Zeile 1, Spalte 4', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 5, '', 'Zeile 1, Spalte 5', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 6, '', 'Zeile 2, Spalte 1', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 7, '', 'Zeile 2, Spalte 2', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 8, '', 'Zeile 2, Spalte 3', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 9, '', 'Zeile 2, Spalte 4', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 10, '', 'Zeile 2, Spalte 5', 'Fußzeile'),
  ('Fusszeile', 'Benutzer-Konfiguration-Word', 13, '', 'Zeile 3, Spalte 3', 'Fußzeile');
