-- Tables of the main database (ga.mdb). Yes/no columns default to 0: they are never empty.

-- Customers (claimants); one row per customer.
CREATE TABLE "Kunden" (
  "KundenNr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Anrede_Anspruchsteller_AST" TEXT(255),
  "Titel_Anspruchsteller_AST" TEXT(255),
  "Vorname_Anspruchsteller_AST" TEXT(255),
  "Nachname_Anspruchsteller_AST" TEXT(255),
  "Firma_AST" TEXT(255),
  "Strasse_AST" TEXT(255),
  "Postleitzahl_AST" TEXT(255),
  "Ort_AST" TEXT(255),
  "Telefonnummer_AST" TEXT(255),
  "Email_AST" TEXT(255),
  "Durchwahl" TEXT(255),
  "Faxnummer" TEXT(255),
  "Anmerkungen" LONGTEXT,
  "RecNo" INTEGER
);

-- Reports and plain cases; one row per report number, linked to its customer by KundenNr.
CREATE TABLE "gafelder1" (
  "Nr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GutachtenNr" TEXT(255),
  "KundenNr" INTEGER,
  "Aktenzeichen" TEXT(255),
  "Auftrag_vom" DATETIME,
  "Druckdatum" DATETIME,
  "Sachverstaendiger" TEXT(255),
  "Status" INTEGER,
  "Bearbeitung" TEXT(255),
  "InitialDir" TEXT(255),
  "WordDatei" TEXT(255),
  "Kalkulation" LONGTEXT,
  "DAT_SZF" LONGTEXT,
  "Feld1" TEXT(255),
  "Anrede_Anspruchsteller_AST" TEXT(255),
  "Vorname_Anspruchsteller_AST" TEXT(255),
  "Nachname_Anspruchsteller_AST" TEXT(255),
  "Firma_AST" TEXT(255),
  "Strasse_AST" TEXT(255),
  "Postleitzahl_AST" TEXT(255),
  "Ort_AST" TEXT(255),
  "Telefonnummer_AST" TEXT(255),
  "Email_AST" TEXT(255),
  "Amtliches_Kennzeichen_AST" TEXT(255),
  "Anrede_AG" TEXT(255),
  "Vorname_AG" TEXT(255),
  "Nachname_AG" TEXT(255),
  "Firma_AG" TEXT(255),
  "Strasse_Nr_AG" TEXT(255),
  "Postleitzahl_AG" TEXT(255),
  "Ort_AG" TEXT(255),
  "Telefonnummer_AG" TEXT(255),
  "EmailAdresse_AG" TEXT(255),
  "Anrede_VN" TEXT(255),
  "Vorname_Versicherungsnehmer_VN" TEXT(255),
  "Nachname_Versicherungsnehmer_VN" TEXT(255),
  "Firma_VN" TEXT(255),
  "Strasse_Nr_Versicherungsnehmer" TEXT(255),
  "Postleitzahl_Versicherungsnehmer" TEXT(255),
  "Ort_Versicherungsnehmer" TEXT(255),
  "Telefonnummer_VN" TEXT(255),
  "EmailAdresse_VN" TEXT(255),
  "Amtliches_Kennzeichen_VN" TEXT(255),
  "Versicherungsnummer" TEXT(255),
  "Versicherung" TEXT(255),
  "Tel_Versicherung" TEXT(255),
  "Email_Versicherung" TEXT(255),
  "Schadennummer" TEXT(255),
  "Versicherungsfall" TEXT(255),
  "Anrede_RA" TEXT(255),
  "Vorname_RA" TEXT(255),
  "Nachname_RA" TEXT(255),
  "Firma_RA" TEXT(255),
  "Strasse_Nr_RA" TEXT(255),
  "Postleitzahl_RA" TEXT(255),
  "Ort_RA" TEXT(255),
  "Telefonnummer_RA" TEXT(255),
  "EmailAdresse_RA" TEXT(255),
  "Anrede_RG" TEXT(255),
  "Vorname_RG" TEXT(255),
  "Nachname_RG" TEXT(255),
  "Firma_RG" TEXT(255),
  "Strasse_Nr_RG" TEXT(255),
  "Postleitzahl_RG" TEXT(255),
  "Ort_RG" TEXT(255),
  "Leistungen_RG" LONGTEXT,
  "Vorname_Halter" TEXT(255),
  "Nachname_Halter" TEXT(255),
  "Strasse_Halter" TEXT(255),
  "Postleitzahl_Halter" TEXT(255),
  "Ort_Halter" TEXT(255),
  "Ereignis_vom_Unfalltag" TEXT(255),
  "Unfallort" TEXT(255),
  "Unfallbeschreibung" LONGTEXT,
  "Anstossbereich" TEXT(255),
  "Besichtigungsdatum" TEXT(255),
  "Besichtigungsort" TEXT(255),
  "AKZ" TEXT(255),
  "Reparaturfirma" TEXT(255),
  "Hersteller" TEXT(255),
  "Modell" TEXT(255),
  "Typ" TEXT(255),
  "Fahrzeugart" TEXT(255),
  "Fz_Ident_Nr" TEXT(255),
  "KBA_Nummer" TEXT(255),
  "Erstzulassung" TEXT(255),
  "Letzte_Zulassung" TEXT(255),
  "Hubraum" TEXT(255),
  "Leistung_KW" TEXT(255),
  "Sitzplaetze" TEXT(255),
  "Tueren" TEXT(255),
  "Naechste_HU" TEXT(255),
  "Naechste_AU" TEXT(255),
  "Tachostand" TEXT(255),
  "Tacho_Einheit" TEXT(255),
  "Entnahmeart_Tachostand" TEXT(255),
  "Vorbesitzer" TEXT(255),
  "Bereifung" TEXT(255),
  "Reifenzustand" TEXT(255),
  "Reifenprofil_vl" INTEGER,
  "Reifenprofil_vr" INTEGER,
  "Reifenprofil_hl" INTEGER,
  "Reifenprofil_hr" INTEGER,
  "Reifenprofil_rv" TEXT(255),
  "Allgemeinzustand" LONGTEXT,
  "Karosseriezustand" LONGTEXT,
  "Lackzustand" LONGTEXT,
  "Altschaden" LONGTEXT,
  "Vorschaden" LONGTEXT,
  "Totalschaden" BOOLEAN DEFAULT 0,
  "Reparaturfreigabe" TEXT(255),
  "Fahrfaehig" TEXT(255),
  "Beurteilung" LONGTEXT,
  "Verkehrssicherheit" LONGTEXT,
  "WB_RP_Dauer" TEXT(255),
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
  "Restwert" TEXT(255),
  "Reparaturdauer" INTEGER,
  "Wiederbeschaffungsdauer" INTEGER,
  "Nutzungsausfallgruppe" TEXT(255),
  "Nutzungsausfallentschaedigung_pro_Tag" DOUBLE,
  "Gesamt_Nutzungsausfall" DOUBLE,
  "Mietwagengruppe" TEXT(255),
  "Abschleppkosten" TEXT(255),
  "Unfallpauschale" TEXT(255),
  "An_Abmeldepauschale" TEXT(255),
  "Sonstige_Kosten_Betrag" TEXT(255),
  "Sonstige_Kosten" LONGTEXT,
  "Firma_StdVS" TEXT(255),
  "Restwert_Bieter1" LONGTEXT,
  "Restwert_Bieter2" LONGTEXT,
  "Restwert_Bieter3" LONGTEXT,
  "Restwert1" TEXT(255),
  "Restwert2" TEXT(255),
  "Restwert3" TEXT(255),
  "Entsorgungskosten1" TEXT(255),
  "Entsorgungskosten2" TEXT(255),
  "Entsorgungskosten3" TEXT(255),
  "Rechnungsnummer" INTEGER,
  "Gebuehr_Netto" DOUBLE,
  "Gebuehr_Steuer" DOUBLE,
  "Gebuehr_Brutto" DOUBLE,
  "Feld3" TEXT(255),
  "Forderung" DOUBLE,
  "Forderung_zweifelhaft" BOOLEAN DEFAULT 0,
  "Zahlungseingang" DOUBLE,
  "Datum_ZE" DATETIME,
  "Zahlunsstatus" BOOLEAN DEFAULT 0,
  "Bank_ID" INTEGER,
  "Bank_ZE" TEXT(255),
  "Feld2" TEXT(255),
  "ZE_ManCheck" BOOLEAN DEFAULT 0,
  "SV_Anteil" DOUBLE,
  "SV_Bezahlt" TEXT(255),
  "Mahndatum1" DATETIME,
  "Mahndatum2" DATETIME,
  "Mahndatum3" DATETIME,
  "VermittlerID" INTEGER,
  "VermittlerForderung" TEXT(255),
  "VermittlerZahlung" TEXT(255),
  "VM_RngNr" TEXT(255)
);
-- Every other table refers to a report by its number, so a number names one report only.
-- Rows still without a number (an empty text) are not held to it. That partial
-- index cannot serve a lookup by a bound number, so a plain one does.
CREATE UNIQUE INDEX "UX_gafelder1_GutachtenNr" ON "gafelder1" ("GutachtenNr") WHERE "GutachtenNr" <> '';
CREATE INDEX "IX_gafelder1_GutachtenNr" ON "gafelder1" ("GutachtenNr");
-- A customer's reports are looked up by customer number.
CREATE INDEX "IX_gafelder1_KundenNr" ON "gafelder1" ("KundenNr");

-- Cost offers; same columns as the report table so rows can be copied between them.
CREATE TABLE "Angebote" (
  "Nr" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GutachtenNr" TEXT(255),
  "KundenNr" INTEGER,
  "Aktenzeichen" TEXT(255),
  "Auftrag_vom" DATETIME,
  "Druckdatum" DATETIME,
  "Sachverstaendiger" TEXT(255),
  "Status" INTEGER,
  "Bearbeitung" TEXT(255),
  "InitialDir" TEXT(255),
  "WordDatei" TEXT(255),
  "Kalkulation" LONGTEXT,
  "DAT_SZF" LONGTEXT,
  "Feld1" TEXT(255),
  "Anrede_Anspruchsteller_AST" TEXT(255),
  "Vorname_Anspruchsteller_AST" TEXT(255),
  "Nachname_Anspruchsteller_AST" TEXT(255),
  "Firma_AST" TEXT(255),
  "Strasse_AST" TEXT(255),
  "Postleitzahl_AST" TEXT(255),
  "Ort_AST" TEXT(255),
  "Telefonnummer_AST" TEXT(255),
  "Email_AST" TEXT(255),
  "Amtliches_Kennzeichen_AST" TEXT(255),
  "Anrede_AG" TEXT(255),
  "Vorname_AG" TEXT(255),
  "Nachname_AG" TEXT(255),
  "Firma_AG" TEXT(255),
  "Strasse_Nr_AG" TEXT(255),
  "Postleitzahl_AG" TEXT(255),
  "Ort_AG" TEXT(255),
  "Telefonnummer_AG" TEXT(255),
  "EmailAdresse_AG" TEXT(255),
  "Anrede_VN" TEXT(255),
  "Vorname_Versicherungsnehmer_VN" TEXT(255),
  "Nachname_Versicherungsnehmer_VN" TEXT(255),
  "Firma_VN" TEXT(255),
  "Strasse_Nr_Versicherungsnehmer" TEXT(255),
  "Postleitzahl_Versicherungsnehmer" TEXT(255),
  "Ort_Versicherungsnehmer" TEXT(255),
  "Telefonnummer_VN" TEXT(255),
  "EmailAdresse_VN" TEXT(255),
  "Amtliches_Kennzeichen_VN" TEXT(255),
  "Versicherungsnummer" TEXT(255),
  "Versicherung" TEXT(255),
  "Tel_Versicherung" TEXT(255),
  "Email_Versicherung" TEXT(255),
  "Schadennummer" TEXT(255),
  "Versicherungsfall" TEXT(255),
  "Anrede_RA" TEXT(255),
  "Vorname_RA" TEXT(255),
  "Nachname_RA" TEXT(255),
  "Firma_RA" TEXT(255),
  "Strasse_Nr_RA" TEXT(255),
  "Postleitzahl_RA" TEXT(255),
  "Ort_RA" TEXT(255),
  "Telefonnummer_RA" TEXT(255),
  "EmailAdresse_RA" TEXT(255),
  "Anrede_RG" TEXT(255),
  "Vorname_RG" TEXT(255),
  "Nachname_RG" TEXT(255),
  "Firma_RG" TEXT(255),
  "Strasse_Nr_RG" TEXT(255),
  "Postleitzahl_RG" TEXT(255),
  "Ort_RG" TEXT(255),
  "Leistungen_RG" LONGTEXT,
  "Vorname_Halter" TEXT(255),
  "Nachname_Halter" TEXT(255),
  "Strasse_Halter" TEXT(255),
  "Postleitzahl_Halter" TEXT(255),
  "Ort_Halter" TEXT(255),
  "Ereignis_vom_Unfalltag" TEXT(255),
  "Unfallort" TEXT(255),
  "Unfallbeschreibung" LONGTEXT,
  "Anstossbereich" TEXT(255),
  "Besichtigungsdatum" TEXT(255),
  "Besichtigungsort" TEXT(255),
  "AKZ" TEXT(255),
  "Reparaturfirma" TEXT(255),
  "Hersteller" TEXT(255),
  "Modell" TEXT(255),
  "Typ" TEXT(255),
  "Fahrzeugart" TEXT(255),
  "Fz_Ident_Nr" TEXT(255),
  "KBA_Nummer" TEXT(255),
  "Erstzulassung" TEXT(255),
  "Letzte_Zulassung" TEXT(255),
  "Hubraum" TEXT(255),
  "Leistung_KW" TEXT(255),
  "Sitzplaetze" TEXT(255),
  "Tueren" TEXT(255),
  "Naechste_HU" TEXT(255),
  "Naechste_AU" TEXT(255),
  "Tachostand" TEXT(255),
  "Tacho_Einheit" TEXT(255),
  "Entnahmeart_Tachostand" TEXT(255),
  "Vorbesitzer" TEXT(255),
  "Bereifung" TEXT(255),
  "Reifenzustand" TEXT(255),
  "Reifenprofil_vl" INTEGER,
  "Reifenprofil_vr" INTEGER,
  "Reifenprofil_hl" INTEGER,
  "Reifenprofil_hr" INTEGER,
  "Reifenprofil_rv" TEXT(255),
  "Allgemeinzustand" LONGTEXT,
  "Karosseriezustand" LONGTEXT,
  "Lackzustand" LONGTEXT,
  "Altschaden" LONGTEXT,
  "Vorschaden" LONGTEXT,
  "Totalschaden" BOOLEAN DEFAULT 0,
  "Reparaturfreigabe" TEXT(255),
  "Fahrfaehig" TEXT(255),
  "Beurteilung" LONGTEXT,
  "Verkehrssicherheit" LONGTEXT,
  "WB_RP_Dauer" TEXT(255),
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
  "Restwert" TEXT(255),
  "Reparaturdauer" INTEGER,
  "Wiederbeschaffungsdauer" INTEGER,
  "Nutzungsausfallgruppe" TEXT(255),
  "Nutzungsausfallentschaedigung_pro_Tag" DOUBLE,
  "Gesamt_Nutzungsausfall" DOUBLE,
  "Mietwagengruppe" TEXT(255),
  "Abschleppkosten" TEXT(255),
  "Unfallpauschale" TEXT(255),
  "An_Abmeldepauschale" TEXT(255),
  "Sonstige_Kosten_Betrag" TEXT(255),
  "Sonstige_Kosten" LONGTEXT,
  "Firma_StdVS" TEXT(255),
  "Restwert_Bieter1" LONGTEXT,
  "Restwert_Bieter2" LONGTEXT,
  "Restwert_Bieter3" LONGTEXT,
  "Restwert1" TEXT(255),
  "Restwert2" TEXT(255),
  "Restwert3" TEXT(255),
  "Entsorgungskosten1" TEXT(255),
  "Entsorgungskosten2" TEXT(255),
  "Entsorgungskosten3" TEXT(255),
  "Rechnungsnummer" INTEGER,
  "Gebuehr_Netto" DOUBLE,
  "Gebuehr_Steuer" DOUBLE,
  "Gebuehr_Brutto" DOUBLE,
  "Feld3" TEXT(255),
  "Forderung" DOUBLE,
  "Forderung_zweifelhaft" BOOLEAN DEFAULT 0,
  "Zahlungseingang" DOUBLE,
  "Datum_ZE" DATETIME,
  "Zahlunsstatus" BOOLEAN DEFAULT 0,
  "Bank_ID" INTEGER,
  "Bank_ZE" TEXT(255),
  "Feld2" TEXT(255),
  "ZE_ManCheck" BOOLEAN DEFAULT 0,
  "SV_Anteil" DOUBLE,
  "SV_Bezahlt" TEXT(255),
  "Mahndatum1" DATETIME,
  "Mahndatum2" DATETIME,
  "Mahndatum3" DATETIME,
  "VermittlerID" INTEGER,
  "VermittlerForderung" TEXT(255),
  "VermittlerZahlung" TEXT(255),
  "VM_RngNr" TEXT(255)
);

-- Configuration entries: settings, templates, counters and users, grouped by Typ.
CREATE TABLE "System" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Feld" TEXT(50),
  "WertText" TEXT(255),
  "WertMemo" LONGTEXT,
  "WertInteger" INTEGER,
  "Typ" TEXT(50),
  "Beschreibung" TEXT(255),
  "Label" TEXT(50)
);

-- Insurance companies with address and contact person (reference list).
CREATE TABLE "Versicherungen" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Versicherung" TEXT(255),
  "Strasse VG" TEXT(255),
  "Hausnummer VG" TEXT(255),
  "Postleitzahl VG" TEXT(255),
  "Ort VG" TEXT(255),
  "Telefonnummer VG" TEXT(50),
  "EmailAdresse VG" TEXT(50),
  "Vorname Kontaktperson" TEXT(50),
  "Nachname Kontaktperson" TEXT(50),
  "Bemerkung" LONGTEXT
);

-- Claim settlement history: events of a report, and general to-dos (GutachtenNr "ToDo").
CREATE TABLE "Regulierungsverlauf" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "GutachtenNr" TEXT(50),
  "Notiz" LONGTEXT,
  "Ereignis" TEXT(50),
  "Ansprechpartner" TEXT(50),
  "Telefon" TEXT(50),
  "Versicherung" TEXT(50),
  "Datum" DATETIME,
  "Frist" DATETIME,
  "AutoDatum" TEXT(10),
  "Erledigt" BOOLEAN DEFAULT 0,
  "Typ" TEXT(50)
);

-- Document files attached to a claim history event (id = the event's id).
CREATE TABLE "Dokumente" (
  "DokumentID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id" INTEGER,
  "Dokumentpfad" TEXT(255)
);

-- Address book of lawyers from which a report's lawyer is taken over.
CREATE TABLE "Anwalt" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Vorname_RA" TEXT(255),
  "Nachname_RA" TEXT(255),
  "Strasse_Nr_RA" TEXT(255),
  "Postleitzahl_RA" TEXT(255),
  "Ort_RA" TEXT(255),
  "Anrede_RA" TEXT(255),
  "Telefonnummer_RA" TEXT(255),
  "EmailAdresse_RA" TEXT(255),
  "Bemerkung_RA" TEXT(255),
  "Firma_RA" TEXT(255)
);

-- Partners: brokers (Kennung "VM") and residual-value bidders (Kennung "RWA").
CREATE TABLE "Vermittler" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "VermittlerID" INTEGER,
  "Kennung" TEXT(255),
  "Anrede" TEXT(255),
  "Vorname" TEXT(255),
  "Nachname" TEXT(255),
  "Firma" TEXT(255),
  "Strasse_Nr" TEXT(255),
  "Postleitzahl" TEXT(255),
  "Ort" TEXT(255),
  "Telefonnummer" TEXT(255),
  "EmailAdresse" TEXT(255),
  "ProvisionEingang" DOUBLE,
  "ProvisionAusgang" DOUBLE,
  "Inquiry" BOOLEAN DEFAULT 0,
  "Preset" BOOLEAN DEFAULT 0
);

-- Repair workshops with their hourly labour rates and surcharges.
CREATE TABLE "Tbl_Werkstatt" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Hersteller" TEXT(255),
  "Firma" TEXT(255),
  "Feld1" TEXT(255),
  "Strasse" TEXT(255),
  "Hausnummer" TEXT(255),
  "Postleitzahl" TEXT(255),
  "Ort" TEXT(255),
  "Telefonnummer" TEXT(255),
  "EmailAdresse" TEXT(255),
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
  "FeldName" TEXT(50),
  "Tabs" LONGTEXT,
  "Function1" TEXT(50),
  "Function2" TEXT(50),
  "Function3" TEXT(50),
  "Function4" TEXT(50),
  "DAT_Zuordnung_Feld" TEXT(50),
  "AUD_Zuordnung_Feld" TEXT(50),
  "DAT_Wert" TEXT(50),
  "AUD_Wert" TEXT(50),
  "SDAT3_Zuordnung_Feld" TEXT(255),
  "SDAT3_Zuordnung_Wert" TEXT(255)
);

-- Import scratch table: the key/value pairs of the calculation export read last.
CREATE TABLE "ImpDatFelder" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Feldname" TEXT(50),
  "Feldwert" TEXT(255),
  "FeldnameAuda" TEXT(255),
  "FeldwertAuda" TEXT(255),
  "FeldnameSD3" TEXT(255),
  "FeldwertSD3" TEXT(255)
);

-- Text profiles; exactly one may be the standard profile whose blocks go into documents.
CREATE TABLE "GA_Text_Profile" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Profil_Name" TEXT(50),
  "Bemerkung" TEXT(50),
  "Standard_Profile" BOOLEAN DEFAULT 0
);

-- User texts: the text blocks of the profiles, condition texts, notes and photo captions.
CREATE TABLE "Texte_GA" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id_Profile" INTEGER,
  "name" TEXT(50),
  "text" LONGTEXT,
  "TTyp" TEXT(50),
  "Schriftart" TEXT(50),
  "Schriftgrad" INTEGER,
  "Justierung" TEXT(50),
  "Zeilenabstand" INTEGER,
  "Textfarbe" TEXT(50),
  "Rahmen" BOOLEAN DEFAULT 0,
  "Rand_Links" INTEGER,
  "Rand_Rechts" INTEGER,
  "Aktiv" BOOLEAN DEFAULT 0,
  "Beschreibung" TEXT(255),
  "Feld2" TEXT(255),
  "Feld3" TEXT(255)
);

-- Spare copy of the user texts, same layout as Texte_GA; kept, not used.
CREATE TABLE "Texte_GA_All" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "id_Profile" INTEGER,
  "name" TEXT(50),
  "text" LONGTEXT,
  "TTyp" TEXT(50),
  "Schriftart" TEXT(50),
  "Schriftgrad" INTEGER,
  "Justierung" TEXT(50),
  "Zeilenabstand" INTEGER,
  "Textfarbe" TEXT(50),
  "Rahmen" BOOLEAN DEFAULT 0,
  "Rand_Links" INTEGER,
  "Rand_Rechts" INTEGER,
  "Aktiv" BOOLEAN DEFAULT 0,
  "Beschreibung" TEXT(255),
  "Feld2" TEXT(255),
  "Feld3" TEXT(255)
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
  "ArtikelNr" TEXT(50),
  "Menge" DOUBLE,
  "Stueckpreis" CURRENCY,
  "Artikelbeschreibung" TEXT(255),
  "Rabatt" DOUBLE,
  "Summe_pos" CURRENCY,
  "Steuersatz" DOUBLE,
  "Beschreibung" LONGTEXT
);

-- Article list from which invoice items are taken.
CREATE TABLE "Artikel" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "ArtikelNr" TEXT(50),
  "Artikelname" TEXT(50),
  "Artikelbeschreibung" TEXT(255),
  "Einzelpreis" CURRENCY,
  "Kategorie-Nr" INTEGER,
  "LieferantenNr" INTEGER,
  "Seriennummer" TEXT(255),
  "Lagerbestand" INTEGER,
  "EinheitenVorrat" INTEGER,
  "Mindestbestand" INTEGER,
  "Auslaufartikel" BOOLEAN DEFAULT 0,
  "Entwicklungszeit" TEXT(255),
  "Beschreibung" LONGTEXT
);

-- Bank statement lines of the last reading run, before they are taken over.
CREATE TABLE "Bankauszug_tmp" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Zeilennr" INTEGER,
  "Zeilentext" LONGTEXT,
  "Mark" BOOLEAN DEFAULT 0,
  "ToTransfer" BOOLEAN DEFAULT 0,
  "Zeilentext2" TEXT(255)
);

-- Lasting store of bank statement lines, each distinct line once; Mark = already booked.
CREATE TABLE "Bankauszug_Text" (
  "id" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Zeilennr" INTEGER,
  "Zeilentext" LONGTEXT,
  "Mark" BOOLEAN DEFAULT 0,
  "ToTransfer" BOOLEAN DEFAULT 0,
  "Zeilentext2" TEXT(255)
);
-- The statement lines open in line-number order.
CREATE INDEX "IX_Bankauszug_Text_Zeilennr" ON "Bankauszug_Text" ("Zeilennr");

-- Bank and cash bookings laid out for the Lexware booking import, with their processing state.
CREATE TABLE "Buchungen_Lexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Belegdatum" DATETIME,
  "Buchungsdatum" TEXT(10),
  "Belegnummernkreis" TEXT(3),
  "Belegnummer" TEXT(6),
  "Verwendungszweck" TEXT(255),
  "Buchungstext" TEXT(255),
  "Buchungsbetrag" TEXT(50),
  "Sollkonto" TEXT(5),
  "Habenkonto" TEXT(5),
  "Steuerschluessel" TEXT(1),
  "Kostenstelle1" TEXT(5),
  "Kostenstelle2" TEXT(5),
  "Währung" TEXT(5),
  "Zahlungszuordnung" TEXT(50),
  "ZTyp" TEXT(2),
  "GAZuordnung" TEXT(50),
  "Status" SMALLINT,
  "Saldo" DOUBLE,
  "ZE_ManCheck" BOOLEAN DEFAULT 0
);
-- Bookings open in report-assignment order and are looked up by report number.
CREATE INDEX "IX_Buchungen_Lexware_GAZuordnung_ZTyp" ON "Buchungen_Lexware" ("GAZuordnung", "ZTyp");
-- Index order used after a statement import.
CREATE INDEX "IX_Buchungen_Lexware_Buchungsdatum" ON "Buchungen_Lexware" ("Buchungsdatum");

-- Sample bookings: a typical purpose text per recurring kind of payment with its accounts and tax key.
CREATE TABLE "Musterbuchungen_Lexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Verwendungszweck" TEXT(255),
  "Sollkonto" TEXT(5),
  "Habenkonto" TEXT(5),
  "Steuerschluessel" TEXT(1),
  "Kostenstelle 1" TEXT(5),
  "Kostenstelle 2" TEXT(5),
  "Währung" TEXT(5)
);

-- Recognition words of the sample bookings; ID_Buchung -1 marks a removed word.
CREATE TABLE "Musterbuchung_Kriterium" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "ID_Buchung" INTEGER,
  "Kriterium" TEXT(255)
);

-- Chart of accounts SKR03.
CREATE TABLE "SKR03" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Kontonummer" TEXT(5),
  "USt neu" TEXT(10),
  "Name" TEXT(255)
);

-- Which statement column(s) fill which booking column on import.
CREATE TABLE "FieldmappingLexware" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "FeldName" TEXT(255),
  "Feldzuordnung" TEXT(255),
  "Wertzuordnung" TEXT(255)
);

-- Column names of the bank statement in column order, with a sample value.
CREATE TABLE "ImpLexwareFelder" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "FeldName" TEXT(255),
  "Feldwert" TEXT(255)
);

-- Mail form: the outgoing mail being prepared (also greeting register and reply store).
CREATE TABLE "EmailSentTemp" (
  "ID1" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Von" TEXT(255),
  "An" TEXT(255),
  "CC" TEXT(255),
  "subject" TEXT(255),
  "body" LONGTEXT,
  "Attachment" LONGTEXT,
  "Datum" DATETIME,
  "GANr" TEXT(255)
);

-- Log of every message the mail server accepted.
CREATE TABLE "EmailSent" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Von" TEXT(255),
  "An" TEXT(255),
  "subject" TEXT(255),
  "body" LONGTEXT,
  "Attachment" LONGTEXT,
  "Datum" DATETIME,
  "GANr" TEXT(255)
);
