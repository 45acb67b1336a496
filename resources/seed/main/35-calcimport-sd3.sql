-- The DAT3 XML import: which export folders and files the panel "Import  SD3" lists. The export
-- root "SD3_Export_Pfad" is the user's download folder (set at every start); an export is a
-- folder there with the XML file, "Static" (photos) and "PDF" (calculation*.pdf).
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('SD3_Export_Folder', 'Benutzer-Konfiguration-DAT', '',
   'Text, den der Name eines SD3-Exportordners enthalten muss (leer: jeder Ordner)', 'SD3-Exportordner enthält'),
  ('SD3_Export_FileName', 'Benutzer-Konfiguration-DAT', '.xml',
   'Text, den der Pfad der XML-Datei im Exportordner enthalten muss (leer: jede Datei)', 'SD3-Exportdatei enthält');

-- Element paths of the DAT3 export (as the reader names its rows) to report columns, for the
-- export layout of the demo and the tests. Other exports are assigned on the configuration page
-- "SD3 Mapping" (see src/calcimport/README.md). A column keeps its one mapping row: a second
-- row of the same column would empty the line format's value.
INSERT INTO "FieldMapping" ("FeldName")
  SELECT c FROM (
    SELECT 'GutachtenNr' AS c UNION ALL SELECT 'Amtliches_Kennzeichen_AST' UNION ALL SELECT 'Hersteller'
    UNION ALL SELECT 'Modell' UNION ALL SELECT 'Fz_Ident_Nr' UNION ALL SELECT 'Erstzulassung'
    UNION ALL SELECT 'Leistung_KW' UNION ALL SELECT 'Vorname_Anspruchsteller_AST'
    UNION ALL SELECT 'Nachname_Anspruchsteller_AST' UNION ALL SELECT 'Strasse_AST'
    UNION ALL SELECT 'Postleitzahl_AST' UNION ALL SELECT 'Ort_AST' UNION ALL SELECT 'Ereignis_vom_Unfalltag'
    UNION ALL SELECT 'Wiederbeschaffungswert' UNION ALL SELECT 'Restwert'
    UNION ALL SELECT 'Reparaturkosten_Netto' UNION ALL SELECT 'Ust' UNION ALL SELECT 'Gesamtbetrag_Brutto')
  WHERE NOT EXISTS (SELECT 1 FROM "FieldMapping" m WHERE m."FeldName" = c);
UPDATE "FieldMapping" SET "SDAT3_Zuordnung_Feld" = CASE "FeldName"
    WHEN 'GutachtenNr' THEN '-ns2:Dossier-ns2:Description-ns2:Description'
    WHEN 'Amtliches_Kennzeichen_AST' THEN '-ns2:Dossier-ns2:Vehicle-ns2:LicenseNumber-ns2:LicenseNumber'
    WHEN 'Hersteller' THEN '-ns2:Dossier-ns2:Vehicle-ns2:Manufacturer-ns2:Manufacturer'
    WHEN 'Modell' THEN '-ns2:Dossier-ns2:Vehicle-ns2:Model-ns2:Model'
    WHEN 'Fz_Ident_Nr' THEN '-ns2:Dossier-ns2:Vehicle-ns2:VIN-ns2:VIN'
    WHEN 'Erstzulassung' THEN '-ns2:Dossier-ns2:Vehicle-ns2:InitialRegistration-ns2:InitialRegistration'
    WHEN 'Leistung_KW' THEN '-ns2:Dossier-ns2:Vehicle-ns2:PowerKW-ns2:PowerKW'
    WHEN 'Vorname_Anspruchsteller_AST' THEN '-ns2:Dossier-ns2:Claimant-ns2:FirstName-ns2:FirstName'
    WHEN 'Nachname_Anspruchsteller_AST' THEN '-ns2:Dossier-ns2:Claimant-ns2:LastName-ns2:LastName'
    WHEN 'Strasse_AST' THEN '-ns2:Dossier-ns2:Claimant-ns2:Street-ns2:Street'
    WHEN 'Postleitzahl_AST' THEN '-ns2:Dossier-ns2:Claimant-ns2:Zip-ns2:Zip'
    WHEN 'Ort_AST' THEN '-ns2:Dossier-ns2:Claimant-ns2:City-ns2:City'
    WHEN 'Ereignis_vom_Unfalltag' THEN '-ns2:Dossier-ns2:Accident-ns2:Date-ns2:Date'
    WHEN 'Wiederbeschaffungswert' THEN '-ns2:Dossier-ns2:Valuation-ns2:ReplacementValue-ns2:ReplacementValue'
    WHEN 'Restwert' THEN '-ns2:Dossier-ns2:Valuation-ns2:ResidualValue-ns2:ResidualValue'
    WHEN 'Reparaturkosten_Netto' THEN '-ns2:Dossier-ns2:RepairCalculation-ns2:TotalNet-ns2:TotalNet'
    WHEN 'Ust' THEN '-ns2:Dossier-ns2:RepairCalculation-ns2:VAT-ns2:VAT'
    WHEN 'Gesamtbetrag_Brutto' THEN '-ns2:Dossier-ns2:RepairCalculation-ns2:TotalGross-ns2:TotalGross'
  END
  WHERE "FeldName" IN ('GutachtenNr', 'Amtliches_Kennzeichen_AST', 'Hersteller', 'Modell', 'Fz_Ident_Nr',
    'Erstzulassung', 'Leistung_KW', 'Vorname_Anspruchsteller_AST', 'Nachname_Anspruchsteller_AST', 'Strasse_AST',
    'Postleitzahl_AST', 'Ort_AST', 'Ereignis_vom_Unfalltag', 'Wiederbeschaffungswert', 'Restwert',
    'Reparaturkosten_Netto', 'Ust', 'Gesamtbetrag_Brutto');
