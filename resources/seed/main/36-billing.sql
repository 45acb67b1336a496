-- Seed rows of billing: the fee table (the tax rate Steuersatz1 is seeded with the company data).

-- Fee classes of the report fee, in ascending order of their bound: a damage amount (gross) below
-- the bound gives the class's fee. Values in the range of the customary appraisers' fee surveys;
-- each office adjusts them on the configuration page "BVSK".
INSERT INTO "GA_Gebuehr" ("Reparaturkosten_Brutto", "Gutachtengebuehr_Netto", "Gutachtengebuehr_Brutto") VALUES
  (500, 265, 315.35),
  (750, 292, 347.48),
  (1000, 323, 384.37),
  (1250, 354, 421.26),
  (1500, 381, 453.39),
  (1750, 405, 481.95),
  (2000, 428, 509.32),
  (2250, 449, 534.31),
  (2500, 470, 559.30),
  (2750, 490, 583.10),
  (3000, 508, 604.52),
  (3500, 540, 642.60),
  (4000, 570, 678.30),
  (4500, 598, 711.62),
  (5000, 625, 743.75),
  (6000, 672, 799.68),
  (7000, 715, 850.85),
  (8000, 755, 898.45),
  (9000, 792, 942.48),
  (10000, 828, 985.32),
  (12500, 905, 1076.95),
  (15000, 975, 1160.25),
  (17500, 1040, 1237.60),
  (20000, 1100, 1309.00),
  (25000, 1210, 1439.90),
  (30000, 1310, 1558.90),
  (40000, 1490, 1773.10),
  (50000, 1650, 1963.50),
  (75000, 1960, 2332.40),
  (100000, 2230, 2653.70),
  (150000, 2650, 3153.50);

-- Chart of accounts: an excerpt of the standard chart SKR03 with the accounts the booking
-- operations, the sample bookings and the balances use (cash 1000, bank 1200/1210, manual
-- booking 1530, broker commission 1800, revenue 8400) and the ones an appraiser's office books
-- most. "USt neu" notes the tax of an automatic account. The accountant extends it in the
-- bookkeeping program; this table is only read here.
INSERT INTO "SKR03" ("Kontonummer", "USt neu", "Name") VALUES
  ('0320', '', 'Pkw'),
  ('0420', '', 'Technische Anlagen und Maschinen'),
  ('0480', '', 'Geringwertige Wirtschaftsgüter'),
  ('0650', '', 'Büroeinrichtung'),
  ('1000', '', 'Kasse'),
  ('1200', '', 'Bank'),
  ('1210', '', 'Bank 1'),
  ('1220', '', 'Bank 2'),
  ('1360', '', 'Geldtransit'),
  ('1400', '', 'Forderungen aus Lieferungen und Leistungen'),
  ('1530', '', 'Forderungen gegen Personal aus Lohn- und Gehaltsabrechnung'),
  ('1571', 'VSt 7 %', 'Abziehbare Vorsteuer 7 %'),
  ('1576', 'VSt 19 %', 'Abziehbare Vorsteuer 19 %'),
  ('1590', '', 'Durchlaufende Posten'),
  ('1600', '', 'Verbindlichkeiten aus Lieferungen und Leistungen'),
  ('1740', '', 'Verbindlichkeiten aus Lohn und Gehalt'),
  ('1771', 'USt 7 %', 'Umsatzsteuer 7 %'),
  ('1776', 'USt 19 %', 'Umsatzsteuer 19 %'),
  ('1780', '', 'Umsatzsteuer-Vorauszahlungen'),
  ('1800', '', 'Privatentnahmen allgemein'),
  ('1890', '', 'Privateinlagen'),
  ('3100', 'VSt 19 %', 'Fremdleistungen'),
  ('4120', '', 'Gehälter'),
  ('4130', '', 'Gesetzliche soziale Aufwendungen'),
  ('4210', '', 'Miete'),
  ('4360', '', 'Versicherungen'),
  ('4380', '', 'Beiträge'),
  ('4520', 'VSt 19 %', 'Kfz-Reparaturen'),
  ('4530', 'VSt 19 %', 'Laufende Kfz-Betriebskosten'),
  ('4600', 'VSt 19 %', 'Werbekosten'),
  ('4760', 'VSt 19 %', 'Verkaufsprovisionen'),
  ('4806', 'VSt 19 %', 'Wartungskosten für Hard- und Software'),
  ('4910', '', 'Porto'),
  ('4920', 'VSt 19 %', 'Telefon'),
  ('4930', 'VSt 19 %', 'Bürobedarf'),
  ('4940', 'VSt 7 %', 'Zeitschriften, Bücher'),
  ('4950', 'VSt 19 %', 'Rechts- und Beratungskosten'),
  ('4955', 'VSt 19 %', 'Buchführungskosten'),
  ('4970', '', 'Nebenkosten des Geldverkehrs'),
  ('8300', 'USt 7 %', 'Erlöse 7 % USt'),
  ('8400', 'USt 19 %', 'Erlöse 19 % USt'),
  ('8900', 'USt 19 %', 'Unentgeltliche Wertabgaben');

-- Sample bookings: the purpose text a recurring kind of payment typically carries on the bank
-- statement, and the accounts it gets. Incoming payments for a report (from the insurer, the
-- customer, the lawyer) go from bank 1210 to revenue 8400, as the cash payment books to 8400;
-- the broker commission paid out is 1800 against 1000 as the broker payment writes it.
INSERT INTO "Musterbuchungen_Lexware" ("ID", "Verwendungszweck", "Sollkonto", "Habenkonto", "Steuerschluessel",
                                       "Kostenstelle 1", "Kostenstelle 2", "Währung") VALUES
  (1, 'HUK-COBURG Schaden-Nr. 2026/123456 Gutachtenkosten GA000123 Rechnung 260305101', '1210', '8400', '', '0', '0', 'EUR'),
  (2, 'Allianz Versicherungs-AG Sachverstaendigenkosten Schaden 2026-7788 GA000124', '1210', '8400', '', '0', '0', 'EUR'),
  (3, 'Max Mustermann Rechnung 260305102 Gutachten GA000125', '1210', '8400', '', '0', '0', 'EUR'),
  (4, 'Rechtsanwaelte Dr. Weber und Partner Mandant Schulz SV-Kosten GA000126', '1210', '8400', '', '0', '0', 'EUR'),
  (5, 'Vermittlerprovision Autohaus Kramer GA000127', '1800', '1000', '', '0', '0', 'EUR'),
  (6, 'Entgelte Kontofuehrung Abrechnung 31.03.2026', '4970', '1210', '', '0', '0', 'EUR'),
  (7, 'Bareinzahlung Kasse', '1210', '1000', '', '0', '0', 'EUR');

-- Recognition words of the sample bookings, as the sample page lists them.
INSERT INTO "Musterbuchung_Kriterium" ("ID_Buchung", "Kriterium") VALUES
  (1, 'HUK-COBURG'),
  (1, 'Schaden-Nr.'),
  (2, 'Allianz'),
  (3, 'Rechnung'),
  (4, 'Rechtsanwaelte'),
  (4, 'Mandant'),
  (5, 'Vermittlerprovision'),
  (6, 'Entgelte'),
  (7, 'Bareinzahlung');
