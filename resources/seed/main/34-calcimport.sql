-- Standard assignment of the DAT line-format export keys to report columns.
-- The report number comes from the case description; vehicle data and tyre tread depths from the vehicle and tyre sections.
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('GutachtenNr', 'KAKT_BESCHR');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Amtliches_Kennzeichen_AST', 'KAFH_AMTL_KZ_VN');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Leistung_KW', 'KAFH_KILOWATT');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Hubraum', 'KAFH_CCM');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Reifenprofil_vl', 'KARE_ZUS_LI_AUS');
INSERT INTO "FieldMapping" ("FeldName", "DAT_Zuordnung_Feld") VALUES ('Reifenprofil_vr', 'KARE_ZUS_RE_AUS');
