-- Demo rows of the case file and billing: the five reports that the demo bank statement
-- (demo/Bankauszug/Kontoauszug_Demo.csv) pays, with their customers, fees, invoice items and
-- invoice addresses. The invoices are dated in November 2026, before every line of the statement
-- (01.12. to 08.12.2026): the payment matching takes only payments booked after the invoice date,
-- and both sides are fixed dates, so a demo set up on any later day matches the same way.
-- Each invoice number carries the day it was drawn (yymmdd, user 1, counter 01), the day the order
-- came in. The fees are what "Gebühr berechnen" gives from the fee table and the items (GA000004:
-- a net fee typed by hand).

-- Articles of the invoice items.
INSERT INTO "Artikel" ("ID", "ArtikelNr", "Artikelname", "Artikelbeschreibung", "Einzelpreis") VALUES
  (1, '1', 'Lichtbilder', 'Lichtbilder je Stück', 2.50),
  (2, '2', 'Fahrtkosten', 'Fahrtkosten je km', 0.70),
  (3, '3', 'Porto/Telefon', 'Porto- und Telefonkosten pauschal', 25.00);

INSERT INTO "Kunden" ("KundenNr", "Anrede_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST",
                      "Nachname_Anspruchsteller_AST", "Firma_AST", "Strasse_AST", "Postleitzahl_AST", "Ort_AST",
                      "Telefonnummer_AST", "Email_AST") VALUES
  (1, 'Herr', 'Markus', 'Hoffmann', '', 'Gohliser Straße 17', '04155', 'Leipzig', '0341 5566778',
   'm.hoffmann@example.org'),
  (2, 'Frau', 'Anna', 'Berger', '', 'Waldstraße 42', '04105', 'Leipzig', '0341 9012345', 'anna.berger@example.org'),
  (3, 'Herr', 'Frank', 'Wagner', 'Elektro Wagner GmbH', 'Dieselstraße 5', '04347', 'Leipzig', '0341 2430980',
   'info@elektro-wagner.example'),
  (4, 'Herr', 'Jens', 'Krüger', '', 'Karl-Heine-Straße 88', '04229', 'Leipzig', '0341 4801122',
   'jens.krueger@example.org'),
  (5, 'Frau', 'Petra', 'Schulz', '', 'Eisenbahnstraße 120', '04315', 'Leipzig', '0341 6879001',
   'petra.schulz@example.org');

-- The reports, their claimant columns taken from the customer.
INSERT INTO "gafelder1" ("GutachtenNr", "KundenNr", "Aktenzeichen", "Auftrag_vom", "Druckdatum", "Status",
                         "Sachverstaendiger", "Anrede_Anspruchsteller_AST", "Vorname_Anspruchsteller_AST",
                         "Nachname_Anspruchsteller_AST", "Firma_AST", "Strasse_AST", "Postleitzahl_AST", "Ort_AST",
                         "Telefonnummer_AST", "Email_AST", "Amtliches_Kennzeichen_AST", "Versicherung",
                         "Schadennummer", "Versicherungsfall", "Vorname_Versicherungsnehmer_VN",
                         "Nachname_Versicherungsnehmer_VN", "Amtliches_Kennzeichen_VN", "Ereignis_vom_Unfalltag",
                         "Unfallort", "Besichtigungsdatum", "Besichtigungsort", "Hersteller", "Typ", "Fz_Ident_Nr",
                         "Erstzulassung", "Reparaturkosten_Netto", "Ust", "Gesamtbetrag_Brutto", "Wertminderung",
                         "Wiederbeschaffungswert", "Rechnungsnummer", "Gebuehr_Netto", "Gebuehr_Steuer",
                         "Gebuehr_Brutto", "Feld3", "Forderung", "Zahlungseingang")
SELECT r."nr", k."KundenNr", r."az", r."auftrag", r."druck", r."status", 'Thomas Berger',
       k."Anrede_Anspruchsteller_AST", k."Vorname_Anspruchsteller_AST", k."Nachname_Anspruchsteller_AST",
       k."Firma_AST", k."Strasse_AST", k."Postleitzahl_AST", k."Ort_AST", k."Telefonnummer_AST", k."Email_AST",
       r."kz", r."vs", r."schaden", r."fall", r."vn_vorname", r."vn_name", r."vn_kz", r."unfalltag", r."unfallort",
       r."besichtigt", r."besichtigungsort", r."hersteller", r."typ", r."fin", r."ez", r."rep_netto",
       round(r."rep_netto" * 0.19, 2), round(r."rep_netto" * 1.19, 2), r."wm", r."wbw", r."rng", r."fee",
       r."steuer", r."brutto", r."netto_gesamt", r."brutto", 0
FROM "Kunden" AS k JOIN (
  SELECT 1 AS "kunde", 'GA000001' AS "nr", 'SV 2026/101' AS "az", '2026-11-09' AS "auftrag",
         '2026-11-16' AS "druck", 7 AS "status", 'L-MH 417' AS "kz", 'HUK-COBURG' AS "vs",
         '2026/481516' AS "schaden", 'Haftpflicht' AS "fall", 'Stefan' AS "vn_vorname", 'Richter' AS "vn_name",
         'L-SR 88' AS "vn_kz", '02.11.2026' AS "unfalltag", 'Leipzig, Jahnallee' AS "unfallort",
         '10.11.2026' AS "besichtigt", 'Leipzig' AS "besichtigungsort", 'Volkswagen' AS "hersteller",
         'Golf 1.5 eTSI' AS "typ", 'WVWZZZCDZMW123456' AS "fin", '14.03.2021' AS "ez", 12450.00 AS "rep_netto",
         750.00 AS "wm", 21500.00 AS "wbw", 261109101 AS "rng", 975.00 AS "fee", 190.00 AS "steuer",
         1190.00 AS "brutto", '1000,00' AS "netto_gesamt"
  UNION ALL SELECT 2, 'GA000002', 'SV 2026/102', '2026-11-10', '2026-11-17', 4, 'L-AB 242', 'AXA Versicherung AG',
         'AX-26-77102', 'Kasko', 'Anna', 'Berger', 'L-AB 242', '05.11.2026', 'Leipzig, Waldstraße',
         '11.11.2026', 'Leipzig', 'Opel', 'Corsa 1.2', 'W0VPC5HN1NS123456', '22.07.2022', 10390.50,
         500.00, 16800.00, 261110101, 905.00, 190.00, 1190.00, '1000,00'
  UNION ALL SELECT 3, 'GA000003', 'SV 2026/103', '2026-11-12', '2026-11-19', 7, 'L-EW 55', 'Allianz Versicherungs-AG',
         '2026-0815', 'Haftpflicht', 'Martin', 'Vogel', 'DD-MV 310', '07.11.2026', 'Leipzig, Torgauer Straße',
         '13.11.2026', 'Leipzig', 'Mercedes-Benz', 'Sprinter 315 CDI', 'W1V9076331P123456', '03.05.2020', 1612.40,
         0.00, 28900.00, 261112101, 405.00, 85.50, 535.50, '450,00'
  UNION ALL SELECT 4, 'GA000004', 'SV 2026/104', '2026-11-16', '2026-11-23', 6, 'L-JK 1960',
         'R+V Allgemeine Versicherung AG', 'RV-2026-55913', 'Haftpflicht', 'Ulrich', 'Sommer', 'L-US 77',
         '11.11.2026', 'Leipzig, Karl-Heine-Straße', '17.11.2026', 'Leipzig', 'BMW', '320d Touring',
         'WBA8H91070K123456', '09.09.2019', 3650.00, 250.00, 24500.00, 261116101, 617.23, 117.27, 734.50, '617,23'
  UNION ALL SELECT 5, 'GA000005', 'SV 2026/105', '2026-11-18', '2026-11-25', 8, 'L-PS 812', 'HUK-COBURG',
         '2026/502211', 'Haftpflicht', 'Horst', 'Neumann', 'L-HN 4', '14.11.2026', 'Leipzig, Eisenbahnstraße',
         '19.11.2026', 'Leipzig, Autohaus Lange', 'Skoda', 'Fabia 1.0 TSI', 'TMBJR6NJ0LZ123456', '30.01.2020',
         2480.00, 0.00, 11200.00, 261118101, 470.00, 89.30, 559.30, '470,00'
) AS r ON r."kunde" = k."KundenNr"
ORDER BY r."nr";

-- "Kunden ist Auftraggeber": the claimant ordered the report, and the invoice goes to the claimant.
UPDATE "gafelder1" SET
  "Firma_AG" = "Firma_AST", "Anrede_AG" = "Anrede_Anspruchsteller_AST", "Vorname_AG" = "Vorname_Anspruchsteller_AST",
  "Nachname_AG" = "Nachname_Anspruchsteller_AST", "Strasse_Nr_AG" = "Strasse_AST", "Postleitzahl_AG" = "Postleitzahl_AST",
  "Ort_AG" = "Ort_AST", "Telefonnummer_AG" = "Telefonnummer_AST", "EmailAdresse_AG" = "Email_AST",
  "Firma_RG" = "Firma_AST", "Anrede_RG" = "Anrede_Anspruchsteller_AST", "Vorname_RG" = "Vorname_Anspruchsteller_AST",
  "Nachname_RG" = "Nachname_Anspruchsteller_AST", "Strasse_Nr_RG" = "Strasse_AST", "Postleitzahl_RG" = "Postleitzahl_AST",
  "Ort_RG" = "Ort_AST"
WHERE "GutachtenNr" IN ('GA000001', 'GA000002', 'GA000003', 'GA000005');

-- GA000004: the claimant's lawyers ordered the report and receive its invoice.
UPDATE "gafelder1" SET
  "Firma_RA" = 'Rechtsanwälte Krüger & O''Neill', "Anrede_RA" = 'Frau', "Vorname_RA" = 'Claudia',
  "Nachname_RA" = 'O''Neill', "Strasse_Nr_RA" = 'Martin-Luther-Ring 3', "Postleitzahl_RA" = '04109',
  "Ort_RA" = 'Leipzig', "Telefonnummer_RA" = '0341 3085560', "EmailAdresse_RA" = 'kanzlei@krueger-oneill.example',
  "Firma_AG" = 'Rechtsanwälte Krüger & O''Neill', "Anrede_AG" = 'Frau', "Vorname_AG" = 'Claudia',
  "Nachname_AG" = 'O''Neill', "Strasse_Nr_AG" = 'Martin-Luther-Ring 3', "Postleitzahl_AG" = '04109',
  "Ort_AG" = 'Leipzig', "Telefonnummer_AG" = '0341 3085560', "EmailAdresse_AG" = 'kanzlei@krueger-oneill.example',
  "Firma_RG" = 'Rechtsanwälte Krüger & O''Neill', "Anrede_RG" = 'Frau', "Vorname_RG" = 'Claudia',
  "Nachname_RG" = 'O''Neill', "Strasse_Nr_RG" = 'Martin-Luther-Ring 3', "Postleitzahl_RG" = '04109',
  "Ort_RG" = 'Leipzig'
WHERE "GutachtenNr" = 'GA000004';

INSERT INTO "Anwalt" ("Firma_RA", "Anrede_RA", "Vorname_RA", "Nachname_RA", "Strasse_Nr_RA", "Postleitzahl_RA",
                      "Ort_RA", "Telefonnummer_RA", "EmailAdresse_RA", "Bemerkung_RA")
VALUES ('Rechtsanwälte Krüger & O''Neill', 'Frau', 'Claudia', 'O''Neill', 'Martin-Luther-Ring 3', '04109', 'Leipzig',
        '0341 3085560', 'kanzlei@krueger-oneill.example', 'Verkehrsrecht');

-- GA000005 came through a broker, whose commission the statement pays out.
INSERT INTO "Vermittler" ("ID", "VermittlerID", "Kennung", "Anrede", "Vorname", "Nachname", "Firma", "Strasse_Nr",
                          "Postleitzahl", "Ort", "Telefonnummer", "EmailAdresse")
VALUES (1, 1, 'VM', 'Herr', 'Rainer', 'Lange', 'Autohaus Lange', 'Riesaer Straße 60', '04328', 'Leipzig',
        '0341 2512340', 'service@autohaus-lange.example');
UPDATE "gafelder1" SET "VermittlerID" = 1, "VermittlerForderung" = '120,00' WHERE "GutachtenNr" = 'GA000005';

-- Invoice items beside the fee; the article's ID is the item's ArtikelNr.
INSERT INTO "Rechnungsdetails" ("Rechnungsnummer", "ArtikelNr", "Menge", "Stueckpreis", "Artikelbeschreibung",
                                "Summe_pos") VALUES
  (261109101, '3', 1, 25.00, 'Porto- und Telefonkosten pauschal', 25.00),
  (261110101, '1', 28, 2.50, 'Lichtbilder je Stück', 70.00),
  (261110101, '3', 1, 25.00, 'Porto- und Telefonkosten pauschal', 25.00),
  (261112101, '1', 8, 2.50, 'Lichtbilder je Stück', 20.00),
  (261112101, '3', 1, 25.00, 'Porto- und Telefonkosten pauschal', 25.00);

-- The five report numbers are drawn: the next report is GA000006.
UPDATE "System" SET "WertInteger" = 5 WHERE "Feld" = 'LAST_GA_NR';
