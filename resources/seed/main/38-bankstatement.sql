-- Seed rows of the bank chain: the layout of the office's statement files (field count and
-- column pattern), their column names in place order, and which statement column fills which
-- booking column. They describe the demo statement (demo/Bankauszug); an office with another
-- bank sets them anew on "CVS Import Einstellungen".

INSERT INTO "System" ("Feld", "Typ", "WertInteger", "WertMemo", "Beschreibung", "Label")
VALUES ('Pattern1_Bankauszug', '', 9, 'D;D;A;A;A;A;A;A;A;',
        'Aufbau einer Bankauszugszeile: Anzahl der Felder und Spaltenmuster (D; Datum, A; sonstiges)',
        'Bankauszug');

INSERT INTO "ImpLexwareFelder" ("FeldName", "Feldwert", "Position") VALUES
  ('Buchungstag', '01.12.2026', 1),
  ('Valuta', '01.12.2026', 2),
  ('Buchungstext', 'GUTSCHRIFT', 3),
  ('Auftraggeber/Empfänger', 'Allianz Versicherungs-AG', 4),
  ('Verwendungszweck', 'Schaden 4711-AB Gutachten GA000001; RE 261201101', 5),
  ('IBAN', 'DE02120300000000202051', 6),
  ('Soll', '', 7),
  ('Haben', '1.190,00', 8),
  ('Währung', 'EUR', 9);

-- Booking columns in the order of the accounting program's record; the amount is debit and
-- credit joined (one of the two is always empty), its sign going into ZTyp later.
INSERT INTO "FieldmappingLexware" ("FeldName", "Feldzuordnung", "Wertzuordnung") VALUES
  ('Belegdatum', 'Buchungstag', ''),
  ('Buchungsdatum', 'Valuta', ''),
  ('Belegnummernkreis', '', ''),
  ('Belegnummer', '', ''),
  ('Buchungstext', 'Buchungstext+Verwendungszweck', ''),  -- the matching's numbers stand in the purpose
  ('Buchungsbetrag', 'Soll+Haben', ''),
  ('Sollkonto', '', ''),
  ('Habenkonto', '', ''),
  ('Steuerschluessel', '', ''),
  ('Kostenstelle1', '', ''),
  ('Kostenstelle2', '', ''),
  ('Währung', 'Währung', ''),
  ('Verwendungszweck', 'Verwendungszweck', '');


-- The statement column with "S" (Soll) or "H" (Haben) where a bank writes amounts without a
-- sign; no booking column. Empty here, since the demo statement signs its amounts.
INSERT INTO "FieldmappingLexware" ("FeldName", "Feldzuordnung", "Wertzuordnung") VALUES
  ('Soll/Haben', '', '');
