-- The demo's sample office: its company data, footer cells and mail accounts. A new base has
-- these rows with empty values, which the office fills in on the configuration tab.

UPDATE "System" SET "WertText" = CASE "Feld"
    WHEN 'Firma' THEN 'Kfz-Sachverständigenbüro Südvorstadt'
    WHEN 'Vorname' THEN 'Thomas'
    WHEN 'Name' THEN 'Berger'
    WHEN 'Nachname' THEN 'Berger'
    WHEN 'Strasse' THEN 'Karl-Liebknecht-Straße'
    WHEN 'Hausnummer' THEN '12a'
    WHEN 'Postleitzahl' THEN '04107'
    WHEN 'Ort' THEN 'Leipzig'
    WHEN 'Telefon' THEN '0341 2125480'
    WHEN 'Telefax' THEN '0341 2125481'
    WHEN 'Email' THEN 'info@sv-berger.example'
    WHEN 'Steuernummer' THEN '231/245/67890'
    WHEN 'Bank' THEN 'Commerzbank Leipzig'
    WHEN 'IBAN' THEN 'DE89 3704 0044 0532 0130 00'
    WHEN 'BIC' THEN 'COBADEFFXXX'
  END
WHERE "Typ" = 'Benutzer-Konfiguration-Firma'
  AND "Feld" IN ('Firma', 'Vorname', 'Name', 'Nachname', 'Strasse', 'Hausnummer', 'Postleitzahl', 'Ort',
                 'Telefon', 'Telefax', 'Email', 'Steuernummer', 'Bank', 'IBAN', 'BIC');

-- Cell n of the 5 x 5 footer table.
UPDATE "System" SET "WertText" = CASE "WertInteger"
    WHEN 1 THEN 'Kfz-Sachverständigenbüro Südvorstadt'
    WHEN 2 THEN 'Karl-Liebknecht-Straße 12a'
    WHEN 3 THEN 'Tel. 0341 2125480'
    WHEN 4 THEN 'Commerzbank Leipzig'
    WHEN 5 THEN 'Steuernr. 231/245/67890'
    WHEN 6 THEN 'Inhaber Thomas Berger'
    WHEN 7 THEN '04107 Leipzig'
    WHEN 8 THEN 'Fax 0341 2125481'
    WHEN 9 THEN 'IBAN DE89 3704 0044 0532 0130 00'
    WHEN 10 THEN 'BIC COBADEFFXXX'
    WHEN 13 THEN 'info@sv-berger.example'
  END
WHERE "Feld" = 'Fusszeile' AND "Typ" = 'Benutzer-Konfiguration-Word' AND "WertInteger" IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13);

UPDATE "System" SET "WertText" = CASE "Feld"
    WHEN 'EmailHOST1' THEN 'smtp.sv-berger.example'
    WHEN 'EmailUID1' THEN 'gutachten@sv-berger.example'
    WHEN 'EmailHOST2' THEN 'smtp.sv-berger.example'
    WHEN 'EmailUID2' THEN 'buchhaltung@sv-berger.example'
    WHEN 'EmailSendBox1' THEN 'gutachten@sv-berger.example'
    WHEN 'EmailSendBox2' THEN 'buchhaltung@sv-berger.example'
  END
WHERE "Typ" = 'Benutzer-Konfiguration-Email'
  AND "Feld" IN ('EmailHOST1', 'EmailUID1', 'EmailHOST2', 'EmailUID2', 'EmailSendBox1', 'EmailSendBox2');
