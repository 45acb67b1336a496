-- Standard assignment of the DAT line-format export keys to report columns.
-- The eight keys the reader takes from their own lines: the case description, plate, power,
-- displacement, the tyre tread depths and the vehicle's replacement and residual values.
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Anstossbereich', 'KAKT_BESCHR');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Amtliches_Kennzeichen_AST', 'KAFH_AMTL_KZ_VN');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Leistung_KW', 'KAFH_KILOWATT');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Hubraum', 'KAFH_CCM');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Reifenprofil_vl', 'KARE_ZUS_LI_AUS');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Reifenprofil_vr', 'KARE_ZUS_RE_AUS');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Wiederbeschaffungswert', 'KAFZ_VWE_END_LB');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Restwert', 'KAFZ_EWE_END_LB');
-- The result blocks of the export (their names as the demo export in DAT-Export writes them).
-- Further keys are assigned on the page "DAT Import" of the test tab (see src/calcimport/README.md).
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES
  ('GutachtenNr', 'Gutachtennummer'),
  ('Anrede_Anspruchsteller_AST', 'Anspruchsteller Anrede'),
  ('Vorname_Anspruchsteller_AST', 'Anspruchsteller Vorname'),
  ('Nachname_Anspruchsteller_AST', 'Anspruchsteller Name'),
  ('Firma_AST', 'Anspruchsteller Firma'),
  ('Strasse_AST', 'Anspruchsteller Strasse'),
  ('Postleitzahl_AST', 'Anspruchsteller PLZ'),
  ('Ort_AST', 'Anspruchsteller Ort'),
  ('Telefonnummer_AST', 'Anspruchsteller Telefon'),
  ('Email_AST', 'Anspruchsteller E-Mail'),
  ('Vorname_Halter', 'Halter Vorname'),
  ('Nachname_Halter', 'Halter Name'),
  ('Strasse_Halter', 'Halter Strasse'),
  ('Postleitzahl_Halter', 'Halter PLZ'),
  ('Ort_Halter', 'Halter Ort'),
  ('Hersteller', 'Hersteller'),
  ('Modell', 'Modell'),
  ('Fz_Ident_Nr', 'Fahrzeugidentnummer'),
  ('Erstzulassung', 'Erstzulassung'),
  ('Reparaturkosten_Netto', 'Reparaturkosten netto'),
  ('Ust', 'Mehrwertsteuer'),
  ('Gesamtbetrag_Brutto', 'Reparaturkosten brutto'),
  ('Wertverbesserung_Netto', 'Wertverbesserung netto'),
  ('Wertverbesserung_Ust', 'Wertverbesserung MwSt'),
  ('Wertverbesserung_Brutto', 'Wertverbesserung brutto'),
  ('Reparaturdauer', 'Reparaturdauer');

-- Where the line-format exports lie and how their files end (the endings follow the export format,
-- so they are not on the configuration page). A relative export folder counts
-- from the program's folder: the demo export is installed there as DAT-Export.
INSERT INTO "System" ("Feld", "Typ", "WertMemo", "Beschreibung", "Label") VALUES
  ('DAT_Imp_Path', 'UserConfig', 'DAT-Export',
   'Ordner, in den das DAT-Programm seine Exporte schreibt (je Export ein Ordner und die SZF-Datei daneben)',
   'DAT-Exportordner');
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('DAT_SZF_EXTENSION', 'DAT-Import', '.SZF',
   'Endung der SZF-Datei neben dem Exportordner', 'SZF-Endung'),
  ('DAT_CALC_EXTENSION', 'DAT-Import', '.txt',
   'Endung des Kalkulationsausdrucks im Exportordner', 'Endung Kalkulationstext'),
  ('DAT_CALC_EXTENSION1', 'DAT-Import', '.htm',
   'Zweite Endung des Kalkulationsausdrucks, wenn die erste Datei keinen Titel hat', 'Endung Kalkulationstext 2');
