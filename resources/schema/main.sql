-- Tables of the main database (ga.mdb). Yes/no columns default to 0: they are never empty.
-- Text compares and sorts ignoring letter case, as users of the program have always known it.

-- Customers (claimants); one row per customer.
CREATE TABLE "Kunden" (
  "KundenNr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Anrede_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Titel_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Vorname_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Nachname_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Firma_AST" TEXT(255) COLLATE NOCASE,
  "Strasse_AST" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_AST" TEXT(255) COLLATE NOCASE,
  "Ort_AST" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_AST" TEXT(255) COLLATE NOCASE,
  "Email_AST" TEXT(255) COLLATE NOCASE,
  "Durchwahl" TEXT(255) COLLATE NOCASE,
  "Faxnummer" TEXT(255) COLLATE NOCASE,
  "Anmerkungen" LONGTEXT COLLATE NOCASE,
  "RecNo" INTEGER
);

-- Reports and plain cases; one row per report number, linked to its customer by KundenNr.
CREATE TABLE "gafelder1" (
  "Nr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GutachtenNr" TEXT(255) COLLATE NOCASE,
  "KundenNr" INTEGER,
  "Aktenzeichen" TEXT(255) COLLATE NOCASE,
  "Auftrag_vom" DATETIME,
  "Druckdatum" DATETIME,
  "Sachverstaendiger" TEXT(255) COLLATE NOCASE,
  "Status" INTEGER,
  "Bearbeitung" TEXT(255) COLLATE NOCASE,
  "InitialDir" TEXT(255) COLLATE NOCASE,
  "WordDatei" TEXT(255) COLLATE NOCASE,
  "Kalkulation" LONGTEXT COLLATE NOCASE,
  "DAT_SZF" LONGTEXT COLLATE NOCASE,
  "Feld1" TEXT(255) COLLATE NOCASE,
  "Anrede_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Vorname_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Nachname_Anspruchsteller_AST" TEXT(255) COLLATE NOCASE,
  "Firma_AST" TEXT(255) COLLATE NOCASE,
  "Strasse_AST" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_AST" TEXT(255) COLLATE NOCASE,
  "Ort_AST" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_AST" TEXT(255) COLLATE NOCASE,
  "Email_AST" TEXT(255) COLLATE NOCASE,
  "Amtliches_Kennzeichen_AST" TEXT(255) COLLATE NOCASE,
  "Anrede_AG" TEXT(255) COLLATE NOCASE,
  "Vorname_AG" TEXT(255) COLLATE NOCASE,
  "Nachname_AG" TEXT(255) COLLATE NOCASE,
  "Firma_AG" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr_AG" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_AG" TEXT(255) COLLATE NOCASE,
  "Ort_AG" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_AG" TEXT(255) COLLATE NOCASE,
  "EmailAdresse_AG" TEXT(255) COLLATE NOCASE,
  "Anrede_VN" TEXT(255) COLLATE NOCASE,
  "Vorname_Versicherungsnehmer_VN" TEXT(255) COLLATE NOCASE,
  "Nachname_Versicherungsnehmer_VN" TEXT(255) COLLATE NOCASE,
  "Firma_VN" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr_Versicherungsnehmer" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_Versicherungsnehmer" TEXT(255) COLLATE NOCASE,
  "Ort_Versicherungsnehmer" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_VN" TEXT(255) COLLATE NOCASE,
  "EmailAdresse_VN" TEXT(255) COLLATE NOCASE,
  "Amtliches_Kennzeichen_VN" TEXT(255) COLLATE NOCASE,
  "Versicherungsnummer" TEXT(255) COLLATE NOCASE,
  "Versicherung" TEXT(255) COLLATE NOCASE,
  "Tel_Versicherung" TEXT(255) COLLATE NOCASE,
  "Email_Versicherung" TEXT(255) COLLATE NOCASE,
  "Schadennummer" TEXT(255) COLLATE NOCASE,
  "Versicherungsfall" TEXT(255) COLLATE NOCASE,
  "Anrede_RA" TEXT(255) COLLATE NOCASE,
  "Vorname_RA" TEXT(255) COLLATE NOCASE,
  "Nachname_RA" TEXT(255) COLLATE NOCASE,
  "Firma_RA" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr_RA" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_RA" TEXT(255) COLLATE NOCASE,
  "Ort_RA" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_RA" TEXT(255) COLLATE NOCASE,
  "EmailAdresse_RA" TEXT(255) COLLATE NOCASE,
  "Anrede_RG" TEXT(255) COLLATE NOCASE,
  "Vorname_RG" TEXT(255) COLLATE NOCASE,
  "Nachname_RG" TEXT(255) COLLATE NOCASE,
  "Firma_RG" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr_RG" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_RG" TEXT(255) COLLATE NOCASE,
  "Ort_RG" TEXT(255) COLLATE NOCASE,
  "Leistungen_RG" LONGTEXT COLLATE NOCASE,
  "Vorname_Halter" TEXT(255) COLLATE NOCASE,
  "Nachname_Halter" TEXT(255) COLLATE NOCASE,
  "Strasse_Halter" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_Halter" TEXT(255) COLLATE NOCASE,
  "Ort_Halter" TEXT(255) COLLATE NOCASE,
  "Ereignis_vom_Unfalltag" TEXT(255) COLLATE NOCASE,
  "Unfallort" TEXT(255) COLLATE NOCASE,
  "Unfallbeschreibung" LONGTEXT COLLATE NOCASE,
  "Anstossbereich" TEXT(255) COLLATE NOCASE,
  "Besichtigungsdatum" TEXT(255) COLLATE NOCASE,
  "Besichtigungsort" TEXT(255) COLLATE NOCASE,
  "AKZ" TEXT(255) COLLATE NOCASE,
  "Reparaturfirma" TEXT(255) COLLATE NOCASE,
  "Hersteller" TEXT(255) COLLATE NOCASE,
  "Modell" TEXT(255) COLLATE NOCASE,
  "Typ" TEXT(255) COLLATE NOCASE,
  "Fahrzeugart" TEXT(255) COLLATE NOCASE,
  "Fz_Ident_Nr" TEXT(255) COLLATE NOCASE,
  "KBA_Nummer" TEXT(255) COLLATE NOCASE,
  "Erstzulassung" TEXT(255) COLLATE NOCASE,
  "Letzte_Zulassung" TEXT(255) COLLATE NOCASE,
  "Hubraum" TEXT(255) COLLATE NOCASE,
  "Leistung_KW" TEXT(255) COLLATE NOCASE,
  "Sitzplaetze" TEXT(255) COLLATE NOCASE,
  "Tueren" TEXT(255) COLLATE NOCASE,
  "Naechste_HU" TEXT(255) COLLATE NOCASE,
  "Naechste_AU" TEXT(255) COLLATE NOCASE,
  "Tachostand" TEXT(255) COLLATE NOCASE,
  "Tacho_Einheit" TEXT(255) COLLATE NOCASE,
  "Entnahmeart_Tachostand" TEXT(255) COLLATE NOCASE,
  "Vorbesitzer" TEXT(255) COLLATE NOCASE,
  "Bereifung" TEXT(255) COLLATE NOCASE,
  "Reifenzustand" TEXT(255) COLLATE NOCASE,
  "Reifenprofil_vl" INTEGER,
  "Reifenprofil_vr" INTEGER,
  "Reifenprofil_hl" INTEGER,
  "Reifenprofil_hr" INTEGER,
  "Reifenprofil_rv" TEXT(255) COLLATE NOCASE,
  "Allgemeinzustand" LONGTEXT COLLATE NOCASE,
  "Karosseriezustand" LONGTEXT COLLATE NOCASE,
  "Lackzustand" LONGTEXT COLLATE NOCASE,
  "Altschaden" LONGTEXT COLLATE NOCASE,
  "Vorschaden" LONGTEXT COLLATE NOCASE,
  "Totalschaden" BOOLEAN DEFAULT 0,
  "Reparaturfreigabe" TEXT(255) COLLATE NOCASE,
  "Fahrfaehig" TEXT(255) COLLATE NOCASE,
  "Beurteilung" LONGTEXT COLLATE NOCASE,
  "Verkehrssicherheit" LONGTEXT COLLATE NOCASE,
  "WB_RP_Dauer" TEXT(255) COLLATE NOCASE,
  "Reparaturkosten_Netto" DOUBLE,
  "Ust" DOUBLE,
  "Gesamtbetrag_Brutto" DOUBLE,
  "Wertverbesserung_Netto" DOUBLE,
  "Wertverbesserung_Ust" DOUBLE,
  "Wertverbesserung_Brutto" DOUBLE,
  "Reparaturkosten_Netto_korrigiert" DOUBLE,
  "Ust_korrigiert" DOUBLE,
  "Gesamtbetrag_Brutto_korrigiert" DOUBLE,
  "Wertminderung" DOUBLE,
  "Wiederbeschaffungswert" DOUBLE,
  "Restwert" TEXT(255) COLLATE NOCASE,
  "Reparaturdauer" INTEGER,
  "Wiederbeschaffungsdauer" INTEGER,
  "Nutzungsausfallgruppe" TEXT(255) COLLATE NOCASE,
  "Nutzungsausfallentschaedigung_pro_Tag" DOUBLE,
  "Gesamt_Nutzungsausfall" DOUBLE,
  "Mietwagengruppe" TEXT(255) COLLATE NOCASE,
  "Abschleppkosten" TEXT(255) COLLATE NOCASE,
  "Unfallpauschale" TEXT(255) COLLATE NOCASE,
  "An_Abmeldepauschale" TEXT(255) COLLATE NOCASE,
  "Sonstige_Kosten_Betrag" TEXT(255) COLLATE NOCASE,
  "Sonstige_Kosten" LONGTEXT COLLATE NOCASE,
  "Firma_StdVS" TEXT(255) COLLATE NOCASE,
  "Restwert_Bieter1" LONGTEXT COLLATE NOCASE,
  "Restwert_Bieter2" LONGTEXT COLLATE NOCASE,
  "Restwert_Bieter3" LONGTEXT COLLATE NOCASE,
  "Restwert1" TEXT(255) COLLATE NOCASE,
  "Restwert2" TEXT(255) COLLATE NOCASE,
  "Restwert3" TEXT(255) COLLATE NOCASE,
  "Entsorgungskosten1" TEXT(255) COLLATE NOCASE,
  "Entsorgungskosten2" TEXT(255) COLLATE NOCASE,
  "Entsorgungskosten3" TEXT(255) COLLATE NOCASE,
  "Rechnungsnummer" INTEGER,
  "Gebuehr_Netto" DOUBLE,
  "Gebuehr_Steuer" DOUBLE,
  "Gebuehr_Brutto" DOUBLE,
  "Feld3" TEXT(255) COLLATE NOCASE,
  "Forderung" DOUBLE,
  "Forderung_zweifelhaft" BOOLEAN DEFAULT 0,
  "Zahlungseingang" DOUBLE,
  "Datum_ZE" DATETIME,
  "Zahlunsstatus" BOOLEAN DEFAULT 0,
  "Bank_ID" INTEGER,
  "Bank_ZE" TEXT(255) COLLATE NOCASE,
  "Feld2" TEXT(255) COLLATE NOCASE,
  "ZE_ManCheck" BOOLEAN DEFAULT 0,
  "SV_Anteil" DOUBLE,
  "SV_Bezahlt" TEXT(255) COLLATE NOCASE,
  "Mahndatum1" DATETIME,
  "Mahndatum2" DATETIME,
  "Mahndatum3" DATETIME,
  "VermittlerID" INTEGER,
  "VermittlerForderung" TEXT(255) COLLATE NOCASE,
  "VermittlerZahlung" TEXT(255) COLLATE NOCASE,
  "VM_RngNr" TEXT(255) COLLATE NOCASE
);
-- Every other table refers to a report by its number, so a number names one report only.
-- Rows still without a number (an empty text) are not held to it. That partial
-- index cannot serve a lookup by a bound number, so a plain one does.
CREATE UNIQUE INDEX "UX_gafelder1_GutachtenNr" ON "gafelder1" ("GutachtenNr") WHERE "GutachtenNr" <> '';
CREATE INDEX "IX_gafelder1_GutachtenNr" ON "gafelder1" ("GutachtenNr");
-- A customer's reports are looked up by customer number.
CREATE INDEX "IX_gafelder1_KundenNr" ON "gafelder1" ("KundenNr");
-- The free invoice numbers of a day are looked up by number.
CREATE INDEX "IX_gafelder1_Rechnungsnummer" ON "gafelder1" ("Rechnungsnummer");
-- The columns the report list is searched by most: a prefix search ignores case
-- beyond ASCII and the grid sorts text by the same folded form, so each index is
-- on the fold function (installed on every connection of the program).
CREATE INDEX "IX_gafelder1_fold_Nachname_AST" ON "gafelder1" (zav_fold("Nachname_Anspruchsteller_AST"));
CREATE INDEX "IX_gafelder1_fold_Vorname_AST" ON "gafelder1" (zav_fold("Vorname_Anspruchsteller_AST"));
CREATE INDEX "IX_gafelder1_fold_Kennzeichen_AST" ON "gafelder1" (zav_fold("Amtliches_Kennzeichen_AST"));
CREATE INDEX "IX_gafelder1_fold_Kennzeichen_VN" ON "gafelder1" (zav_fold("Amtliches_Kennzeichen_VN"));
CREATE INDEX "IX_gafelder1_fold_GutachtenNr" ON "gafelder1" (zav_fold("GutachtenNr"));
CREATE INDEX "IX_gafelder1_fold_Schadennummer" ON "gafelder1" (zav_fold("Schadennummer"));

-- Configuration entries: settings, templates, counters and users, grouped by Typ.
CREATE TABLE "System" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Feld" TEXT(50) COLLATE NOCASE,
  "WertText" TEXT(255) COLLATE NOCASE,
  "WertMemo" LONGTEXT COLLATE NOCASE,
  "WertInteger" INTEGER,
  "Typ" TEXT(50) COLLATE NOCASE,
  "Beschreibung" TEXT(255) COLLATE NOCASE,
  "Label" TEXT(50) COLLATE NOCASE
);

-- Insurance companies with address and contact person (reference list).
CREATE TABLE "Versicherungen" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Versicherung" TEXT(255) COLLATE NOCASE,
  "Strasse VG" TEXT(255) COLLATE NOCASE,
  "Hausnummer VG" TEXT(255) COLLATE NOCASE,
  "Postleitzahl VG" TEXT(255) COLLATE NOCASE,
  "Ort VG" TEXT(255) COLLATE NOCASE,
  "Telefonnummer VG" TEXT(50) COLLATE NOCASE,
  "EmailAdresse VG" TEXT(50) COLLATE NOCASE,
  "Vorname Kontaktperson" TEXT(50) COLLATE NOCASE,
  "Nachname Kontaktperson" TEXT(50) COLLATE NOCASE,
  "Bemerkung" LONGTEXT COLLATE NOCASE
);

-- Claim settlement history: events of a report, and general to-dos (GutachtenNr "ToDo").
CREATE TABLE "Regulierungsverlauf" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GutachtenNr" TEXT(50) COLLATE NOCASE,
  "Notiz" LONGTEXT COLLATE NOCASE,
  "Ereignis" TEXT(50) COLLATE NOCASE,
  "Ansprechpartner" TEXT(50) COLLATE NOCASE,
  "Telefon" TEXT(50) COLLATE NOCASE,
  "Versicherung" TEXT(50) COLLATE NOCASE,
  "Datum" DATETIME,
  "Frist" DATETIME,
  "AutoDatum" TEXT(10) COLLATE NOCASE,
  "Erledigt" BOOLEAN DEFAULT 0,
  "Typ" TEXT(50) COLLATE NOCASE
);
-- Selecting a report shows its history.
CREATE INDEX "IX_Regulierungsverlauf_GutachtenNr" ON "Regulierungsverlauf" ("GutachtenNr");

-- Document files attached to a claim history event (id = the event's id).
CREATE TABLE "Dokumente" (
  "DokumentID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id" INTEGER,
  "Dokumentpfad" TEXT(255) COLLATE NOCASE
);
-- ... and the documents of its first event.
CREATE INDEX "IX_Dokumente_id" ON "Dokumente" ("id");

-- Address book of lawyers from which a report's lawyer is taken over.
CREATE TABLE "Anwalt" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Vorname_RA" TEXT(255) COLLATE NOCASE,
  "Nachname_RA" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr_RA" TEXT(255) COLLATE NOCASE,
  "Postleitzahl_RA" TEXT(255) COLLATE NOCASE,
  "Ort_RA" TEXT(255) COLLATE NOCASE,
  "Anrede_RA" TEXT(255) COLLATE NOCASE,
  "Telefonnummer_RA" TEXT(255) COLLATE NOCASE,
  "EmailAdresse_RA" TEXT(255) COLLATE NOCASE,
  "Bemerkung_RA" TEXT(255) COLLATE NOCASE,
  "Firma_RA" TEXT(255) COLLATE NOCASE
);

-- Partners: brokers (Kennung "VM") and residual-value bidders (Kennung "RWA").
CREATE TABLE "Vermittler" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "VermittlerID" INTEGER,
  "Kennung" TEXT(255) COLLATE NOCASE,
  "Anrede" TEXT(255) COLLATE NOCASE,
  "Vorname" TEXT(255) COLLATE NOCASE,
  "Nachname" TEXT(255) COLLATE NOCASE,
  "Firma" TEXT(255) COLLATE NOCASE,
  "Strasse_Nr" TEXT(255) COLLATE NOCASE,
  "Postleitzahl" TEXT(255) COLLATE NOCASE,
  "Ort" TEXT(255) COLLATE NOCASE,
  "Telefonnummer" TEXT(255) COLLATE NOCASE,
  "EmailAdresse" TEXT(255) COLLATE NOCASE,
  "ProvisionEingang" DOUBLE,
  "ProvisionAusgang" DOUBLE,
  "Inquiry" BOOLEAN DEFAULT 0,
  "Preset" BOOLEAN DEFAULT 0
);

-- Repair workshops with their hourly labour rates and surcharges.
CREATE TABLE "Tbl_Werkstatt" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Hersteller" TEXT(255) COLLATE NOCASE,
  "Firma" TEXT(255) COLLATE NOCASE,
  "Feld1" TEXT(255) COLLATE NOCASE,
  "Strasse" TEXT(255) COLLATE NOCASE,
  "Hausnummer" TEXT(255) COLLATE NOCASE,
  "Postleitzahl" TEXT(255) COLLATE NOCASE,
  "Ort" TEXT(255) COLLATE NOCASE,
  "Telefonnummer" TEXT(255) COLLATE NOCASE,
  "EmailAdresse" TEXT(255) COLLATE NOCASE,
  "Mechanik1" DOUBLE,
  "Mechanik2" DOUBLE,
  "Mechanik3" DOUBLE,
  "Karosserie1" DOUBLE,
  "Karosserie2" DOUBLE,
  "Karosserie3" DOUBLE,
  "Elektrik" DOUBLE,
  "Lack1" DOUBLE,
  "Lack_Material" DOUBLE,
  "Lack_Materia_MP" DOUBLE,
  "Verbringungskosten" DOUBLE,
  "Ersatzteilzuschlag" DOUBLE,
  "Datum" DATETIME,
  "Mark" BOOLEAN DEFAULT 0
);

-- Field mapping: one row per report column with the export key of each calculation kind that feeds it and its last imported value.
CREATE TABLE "FieldMapping" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "FeldName" TEXT(50) COLLATE NOCASE,
  "Tabs" LONGTEXT COLLATE NOCASE,
  "Function1" TEXT(50) COLLATE NOCASE,
  "Function2" TEXT(50) COLLATE NOCASE,
  "Function3" TEXT(50) COLLATE NOCASE,
  "Function4" TEXT(50) COLLATE NOCASE,
  "DAT_Zuordnung_Feld" TEXT(50) COLLATE NOCASE,
  "AUD_Zuordnung_Feld" TEXT(50) COLLATE NOCASE,
  "DAT_Wert" TEXT(50) COLLATE NOCASE,
  "AUD_Wert" TEXT(50) COLLATE NOCASE,
  "SDAT3_Zuordnung_Feld" TEXT(255) COLLATE NOCASE,
  "SDAT3_Zuordnung_Wert" TEXT(255) COLLATE NOCASE
);

-- Import scratch table: the key/value pairs of the calculation export read last.
CREATE TABLE "ImpDatFelder" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Feldname" TEXT(50) COLLATE NOCASE,
  "Feldwert" TEXT(255) COLLATE NOCASE,
  "FeldnameAuda" TEXT(255) COLLATE NOCASE,
  "FeldwertAuda" TEXT(255) COLLATE NOCASE,
  "FeldnameSD3" TEXT(255) COLLATE NOCASE,
  "FeldwertSD3" TEXT(255) COLLATE NOCASE
);

-- Text profiles; exactly one may be the standard profile whose blocks go into documents.
CREATE TABLE "GA_Text_Profile" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Profil_Name" TEXT(50) COLLATE NOCASE,
  "Bemerkung" TEXT(50) COLLATE NOCASE,
  "Standard_Profile" BOOLEAN DEFAULT 0
);

-- User texts: the text blocks of the profiles, condition texts, notes and photo captions.
-- Its spare copy Texte_GA_All is made from it when a database is created (schema.cpp).
CREATE TABLE "Texte_GA" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id_Profile" INTEGER,
  "name" TEXT(50) COLLATE NOCASE,
  "text" LONGTEXT COLLATE NOCASE,
  "TTyp" TEXT(50) COLLATE NOCASE,
  "Schriftart" TEXT(50) COLLATE NOCASE,
  "Schriftgrad" INTEGER,
  "Justierung" TEXT(50) COLLATE NOCASE,
  "Zeilenabstand" INTEGER,
  "Textfarbe" TEXT(50) COLLATE NOCASE,
  "Rahmen" BOOLEAN DEFAULT 0,
  "Rand_Links" INTEGER,
  "Rand_Rechts" INTEGER,
  "Aktiv" BOOLEAN DEFAULT 0,
  "Beschreibung" TEXT(255) COLLATE NOCASE,
  "Feld2" TEXT(255) COLLATE NOCASE,
  "Feld3" TEXT(255) COLLATE NOCASE
);

-- Report fee classes, entered in ascending order of their upper bound.
CREATE TABLE "GA_Gebuehr" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Reparaturkosten_Brutto" DOUBLE,
  "Gutachtengebuehr_Netto" DOUBLE,
  "Gutachtengebuehr_Brutto" DOUBLE
);

-- Further invoice items, tied to a report or offer by its invoice number.
CREATE TABLE "Rechnungsdetails" (
  "RechnungsdetailNr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Rechnungsnummer" INTEGER,
  "BestellNr" INTEGER,
  "ArtikelNr" TEXT(50) COLLATE NOCASE,
  "Menge" DOUBLE,
  "Stueckpreis" CURRENCY,
  "Artikelbeschreibung" TEXT(255) COLLATE NOCASE,
  "Rabatt" DOUBLE,
  "Summe_pos" CURRENCY,
  "Steuersatz" DOUBLE,
  "Beschreibung" LONGTEXT COLLATE NOCASE
);
-- ... and its invoice items.
CREATE INDEX "IX_Rechnungsdetails_Rechnungsnummer" ON "Rechnungsdetails" ("Rechnungsnummer");

-- Article list from which invoice items are taken.
CREATE TABLE "Artikel" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "ArtikelNr" TEXT(50) COLLATE NOCASE,
  "Artikelname" TEXT(50) COLLATE NOCASE,
  "Artikelbeschreibung" TEXT(255) COLLATE NOCASE,
  "Einzelpreis" CURRENCY,
  "Kategorie-Nr" INTEGER,
  "LieferantenNr" INTEGER,
  "Seriennummer" TEXT(255) COLLATE NOCASE,
  "Lagerbestand" INTEGER,
  "EinheitenVorrat" INTEGER,
  "Mindestbestand" INTEGER,
  "Auslaufartikel" BOOLEAN DEFAULT 0,
  "Entwicklungszeit" TEXT(255) COLLATE NOCASE,
  "Beschreibung" LONGTEXT COLLATE NOCASE
);

-- Bank statement lines of the last reading run, before they are taken over.
CREATE TABLE "Bankauszug_tmp" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Zeilennr" INTEGER,
  "Zeilentext" LONGTEXT COLLATE NOCASE,
  "Mark" BOOLEAN DEFAULT 0,
  "ToTransfer" BOOLEAN DEFAULT 0,
  "Zeilentext2" TEXT(255) COLLATE NOCASE
);

-- Lasting store of bank statement lines, each distinct line once; Mark = already booked.
CREATE TABLE "Bankauszug_Text" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Zeilennr" INTEGER,
  "Zeilentext" LONGTEXT COLLATE NOCASE,
  "Mark" BOOLEAN DEFAULT 0,
  "ToTransfer" BOOLEAN DEFAULT 0,
  "Zeilentext2" TEXT(255) COLLATE NOCASE
);
-- The statement lines open in line-number order.
CREATE INDEX "IX_Bankauszug_Text_Zeilennr" ON "Bankauszug_Text" ("Zeilennr");
-- A take-over finds a line among those that begin alike (with the same day), an import the
-- lines not yet booked, without reading every stored line.
CREATE INDEX "IX_Bankauszug_Text_Anfang" ON "Bankauszug_Text" (substr("Zeilentext", 1, 10));
CREATE INDEX "IX_Bankauszug_Text_Unbooked" ON "Bankauszug_Text" ("id") WHERE NOT COALESCE("Mark", 0);

-- Bank and cash bookings laid out for the Lexware booking import, with their processing state.
CREATE TABLE "Buchungen_Lexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Belegdatum" DATETIME,
  "Buchungsdatum" TEXT(10) COLLATE NOCASE,
  "Belegnummernkreis" TEXT(3) COLLATE NOCASE,
  "Belegnummer" TEXT(6) COLLATE NOCASE,
  "Verwendungszweck" TEXT(255) COLLATE NOCASE,
  "Buchungstext" TEXT(255) COLLATE NOCASE,
  "Buchungsbetrag" TEXT(50) COLLATE NOCASE,
  "Sollkonto" TEXT(5) COLLATE NOCASE,
  "Habenkonto" TEXT(5) COLLATE NOCASE,
  "Steuerschluessel" TEXT(1) COLLATE NOCASE,
  "Kostenstelle1" TEXT(5) COLLATE NOCASE,
  "Kostenstelle2" TEXT(5) COLLATE NOCASE,
  "Währung" TEXT(5) COLLATE NOCASE,
  "Zahlungszuordnung" TEXT(50) COLLATE NOCASE,
  "ZTyp" TEXT(2) COLLATE NOCASE,
  "GAZuordnung" TEXT(50) COLLATE NOCASE,
  "Status" SMALLINT,
  "Saldo" DOUBLE,
  "ZE_ManCheck" BOOLEAN DEFAULT 0
);
-- Bookings open in report-assignment order and are looked up by report number.
CREATE INDEX "IX_Buchungen_Lexware_GAZuordnung_ZTyp" ON "Buchungen_Lexware" ("GAZuordnung", "ZTyp");
-- Selecting a report shows the bookings whose assignment begins with its number
-- (a prefix of the folded text, as the quick search asks it).
CREATE INDEX "IX_Buchungen_Lexware_fold_GAZuordnung" ON "Buchungen_Lexware" (zav_fold("GAZuordnung"));
-- Index order used after a statement import.
CREATE INDEX "IX_Buchungen_Lexware_Buchungsdatum" ON "Buchungen_Lexware" ("Buchungsdatum");
-- The bookings open sorted by Belegdatum, and an import leaves them so; an import looks for a
-- repeated booking among those of its day (the texts that begin with it).
CREATE INDEX "IX_Buchungen_Lexware_Belegdatum" ON "Buchungen_Lexware" ("Belegdatum");
-- The account assignment finds the new bookings without reading every booking.
CREATE INDEX "IX_Buchungen_Lexware_New" ON "Buchungen_Lexware" ("ID") WHERE "Status" IS NULL OR "Status" NOT IN (1, 2);
-- An unassigned booking holds an empty assignment, never NULL. Triggers rather
-- than a column constraint, so that a base of an older version gets the same
-- rule through the upgrade (SQLite cannot add a constraint to a column).
CREATE TRIGGER "TR_Buchungen_Lexware_GAZuordnung_Empty" AFTER INSERT ON "Buchungen_Lexware"
  WHEN NEW."GAZuordnung" IS NULL
  BEGIN UPDATE "Buchungen_Lexware" SET "GAZuordnung" = '' WHERE rowid = NEW.rowid; END;
CREATE TRIGGER "TR_Buchungen_Lexware_GAZuordnung_NotNull" BEFORE UPDATE OF "GAZuordnung" ON "Buchungen_Lexware"
  WHEN NEW."GAZuordnung" IS NULL
  BEGIN SELECT RAISE(ABORT, 'Buchungen_Lexware.GAZuordnung darf nicht NULL sein'); END;
-- The number index of the assignments: the numbers found in each booking's GAZuordnung (every
-- place where two letters stand before digits, folded: zav_numbers), so that selecting a report
-- finds the bookings whose assignment holds its number anywhere by looking the number up, not by
-- reading every assignment. It holds every such number, not only those of existing reports, so a
-- report made or renumbered later finds its bookings too. Triggers keep it on every write of an
-- assignment, by the program, another workstation or another tool (which loads zav_fold).
-- It may hold more than the assignments do, never less: the search keeps only the bookings whose
-- assignment holds the text. A booking that INSERT OR REPLACE replaces leaves its numbers behind
-- (SQLite fires no delete trigger for it), since a trigger that removed them before the insert
-- would also remove them when OR IGNORE or an upsert keeps the old booking. For the same reason
-- the index is not unique: a number left behind and named again must not fail the write (an
-- outer OR ABORT would override an OR IGNORE in the trigger).
CREATE TABLE "Buchungen_GANummern" (
  "Nummer" TEXT NOT NULL,
  "ID" INTEGER NOT NULL
);
CREATE INDEX "IX_Buchungen_GANummern_Nummer_ID" ON "Buchungen_GANummern" ("Nummer", "ID");
CREATE TRIGGER "TR_Buchungen_Lexware_GANummern_Insert" AFTER INSERT ON "Buchungen_Lexware"
  WHEN NEW."GAZuordnung" <> ''
  BEGIN
    INSERT INTO "Buchungen_GANummern" ("Nummer", "ID")
      SELECT DISTINCT "value", NEW."ID" FROM json_each(zav_numbers(NEW."GAZuordnung"));
  END;
CREATE TRIGGER "TR_Buchungen_Lexware_GANummern_Update" AFTER UPDATE OF "GAZuordnung", "ID" ON "Buchungen_Lexware"
  WHEN OLD."GAZuordnung" IS NOT NEW."GAZuordnung" COLLATE BINARY OR OLD."ID" IS NOT NEW."ID"
  BEGIN
    DELETE FROM "Buchungen_GANummern" WHERE "ID" = OLD."ID"
      AND "Nummer" IN (SELECT "value" FROM json_each(zav_numbers(OLD."GAZuordnung")));
    INSERT INTO "Buchungen_GANummern" ("Nummer", "ID")
      SELECT DISTINCT "value", NEW."ID" FROM json_each(zav_numbers(NEW."GAZuordnung"));
  END;
CREATE TRIGGER "TR_Buchungen_Lexware_GANummern_Delete" AFTER DELETE ON "Buchungen_Lexware"
  WHEN OLD."GAZuordnung" <> ''
  BEGIN
    DELETE FROM "Buchungen_GANummern" WHERE "ID" = OLD."ID"
      AND "Nummer" IN (SELECT "value" FROM json_each(zav_numbers(OLD."GAZuordnung")));
  END;

-- Sample bookings: a typical purpose text per recurring kind of payment with its accounts and tax key.
CREATE TABLE "Musterbuchungen_Lexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Verwendungszweck" TEXT(255) COLLATE NOCASE,
  "Sollkonto" TEXT(5) COLLATE NOCASE,
  "Habenkonto" TEXT(5) COLLATE NOCASE,
  "Steuerschluessel" TEXT(1) COLLATE NOCASE,
  "Kostenstelle 1" TEXT(5) COLLATE NOCASE,
  "Kostenstelle 2" TEXT(5) COLLATE NOCASE,
  "Währung" TEXT(5) COLLATE NOCASE
);

-- Recognition words of the sample bookings; ID_Buchung -1 marks a removed word.
CREATE TABLE "Musterbuchung_Kriterium" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "ID_Buchung" INTEGER,
  "Kriterium" TEXT(255) COLLATE NOCASE
);

-- Chart of accounts SKR03.
CREATE TABLE "SKR03" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Kontonummer" TEXT(5) COLLATE NOCASE,
  "USt neu" TEXT(10) COLLATE NOCASE,
  "Name" TEXT(255) COLLATE NOCASE
);

-- Which statement column(s) fill which booking column on import.
CREATE TABLE "FieldmappingLexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "FeldName" TEXT(255) COLLATE NOCASE,
  "Feldzuordnung" TEXT(255) COLLATE NOCASE,
  "Wertzuordnung" TEXT(255) COLLATE NOCASE
);

-- Column names of the bank statement with a sample value; Position is the
-- column's place in a statement line (1 = first), the order the import pairs
-- names with fields in.
CREATE TABLE "ImpLexwareFelder" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "FeldName" TEXT(255) COLLATE NOCASE,
  "Feldwert" TEXT(255) COLLATE NOCASE,
  "Position" INTEGER
);

-- Mail form: the outgoing mail being prepared (also greeting register and reply store).
-- MailKind says who the mail is for (0..6; 5 and 6 go through mail account 2), ReminderMode
-- whether it goes out as a payment reminder or insurer inquiry.
CREATE TABLE "EmailSentTemp" (
  "ID1" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Von" TEXT(255) COLLATE NOCASE,
  "An" TEXT(255) COLLATE NOCASE,
  "CC" TEXT(255) COLLATE NOCASE,
  "subject" TEXT(255) COLLATE NOCASE,
  "body" LONGTEXT COLLATE NOCASE,
  "Attachment" LONGTEXT COLLATE NOCASE,
  "Datum" DATETIME,
  "GANr" TEXT(255) COLLATE NOCASE,
  "MailKind" INTEGER DEFAULT 0,
  "ReminderMode" BOOLEAN DEFAULT 0
);

-- Log of every message the mail server accepted.
CREATE TABLE "EmailSent" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Von" TEXT(255) COLLATE NOCASE,
  "An" TEXT(255) COLLATE NOCASE,
  "subject" TEXT(255) COLLATE NOCASE,
  "body" LONGTEXT COLLATE NOCASE,
  "Attachment" LONGTEXT COLLATE NOCASE,
  "Datum" DATETIME,
  "GANr" TEXT(255) COLLATE NOCASE
);
-- Selecting a report shows the mails sent about it.
CREATE INDEX "IX_EmailSent_GANr" ON "EmailSent" ("GANr");

-- Photos a user deletes, each recorded in a short transaction of its own before the first of
-- its copies goes. The camera original in tblBilderUC goes only through such a record, once no
-- picture database holds a copy: a copy that is missing for any other reason (a picture
-- database put back from an older backup, or replaced by an empty one) never takes the
-- original with it. The key compares ignoring case, the path exactly; Art is the kind of the
-- photo (0 accident, 1 repair). An import of the photo drops its record.
CREATE TABLE "tblBilderLoeschung" (
  "Ganummer" TEXT(50) COLLATE NOCASE NOT NULL,
  "Bildbeschriftung1" TEXT(255) NOT NULL,
  "Art" INTEGER NOT NULL
);
CREATE UNIQUE INDEX "IX_tblBilderLoeschung_Bild" ON "tblBilderLoeschung" ("Ganummer", "Bildbeschriftung1", "Art");
