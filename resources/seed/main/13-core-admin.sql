-- Seed rows of the administration settings: which pages and optional controls an installation
-- offers, and the administrator password. X5, X6 and X20 are kept in the program's scrambled byte
-- form (each byte the complement of the plain byte), written here as the raw bytes.

-- Pages of the main page control, eight stored bytes per flag: "1101110111011", every page offered
-- but "Mahnungen", "Rechnungen" and "Verwaltung" (the 3rd, 7th and 11th flag), which the program puts
-- nothing on. Only a new base gets this row; the administrator shows them under "Haupt-Module".
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label")
VALUES ('X5', 'System3',
        X'CECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECECECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECECECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECECECECFCFCECECECFCECECFCFCECECECF',
        'Angezeigte Seiten des Hauptfensters (verschleiert gespeichert; Admin > Haupt-Module)', 'Haupt-Module');

-- Pages of the report page control: 16 flags "1".
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label")
VALUES ('X6', 'System3',
        X'CECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECFCECECFCFCECECECF',
        'Angezeigte Seiten der Gutachten-Registerkarte (verschleiert gespeichert; Admin > Gutachten Module)', 'Gutachten Module');

-- Optional controls, one flag per box: the SD2 import, the payments grid of the customer list, the
-- manual import and DAT SD2, all on ("1111").
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label")
VALUES ('X20', 'System3', X'CECECECE',
        'Optionale Schaltflächen (verschleiert gespeichert; Admin > Button Funktionen)', 'Button Funktionen');

-- Administrator password: only its Argon2id hash is kept. Empty until the first start sets it
-- when the first user is created; there is no built-in password.
INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label")
VALUES ('AdminPasswortHash', 'System3', '',
        'Hash des Administrator-Passworts (wird beim ersten Start gesetzt)', 'Administrator-Passwort');
