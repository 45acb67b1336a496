-- ---------------------------------------------------------------------------------------------
-- System: the ports of the two mail accounts (587 submission with STARTTLS, 465 SMTPS) and the
-- office's mailboxes: EmailSendBox1 is the sender of report mails and gets a copy of every mail,
-- EmailSendBox2 is the sender of payment reminders and insurer inquiries. The mailboxes are empty
-- until the office enters its own.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('EmailPORT1', 'Benutzer-Konfiguration-Email', '587',
   'Port des SMTP-Servers von Mailkonto 1 (587: STARTTLS, 465: TLS)', 'Port Konto 1'),
  ('EmailPORT2', 'Benutzer-Konfiguration-Email', '587',
   'Port des SMTP-Servers von Mailkonto 2 (587: STARTTLS, 465: TLS)', 'Port Konto 2'),
  ('EmailSendBox1', 'Benutzer-Konfiguration-Email', '',
   'Absender der Gutachten-Mails; erhält eine Kopie jeder gesendeten Mail', 'Postfach Gutachten'),
  ('EmailSendBox2', 'Benutzer-Konfiguration-Email', '',
   'Absender der Zahlungserinnerungen und Versicherungsanfragen', 'Postfach Buchhaltung');

-- ---------------------------------------------------------------------------------------------
-- System: the texts of the report mails, the reminders, the hourly-rate inquiry and the New
-- Year greeting; "<<…>>" markers are filled from the report, the customer or the company.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertMemo", "Beschreibung", "Label") VALUES
  ('MailToCustomer', 'Email-Texte',
   'Sehr geehrte(r) <<Anrede_Anspruchsteller_AST>> <<Vorname_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>,' || char(10) || char(10) ||
   'anbei erhalten Sie unser Gutachten <<GutachtenNr>> als PDF-Datei.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen' || char(10) || '<<uni.Firma>>',
   'Text der Gutachten-Mail an den Kunden', 'Mail an Kunden'),
  ('MailToInsurance', 'Email-Texte',
   'Sehr geehrte Damen und Herren,' || char(10) || char(10) ||
   'anbei erhalten Sie unser Gutachten <<GutachtenNr>> zum Schaden von <<Anrede_Anspruchsteller_AST>> <<Vorname_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>, <<Strasse_AST>>, <<Postleitzahl_AST>> <<Ort_AST>>.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen' || char(10) || '<<uni.Firma>>',
   'Text der Gutachten-Mail an die Versicherung', 'Mail an Versicherung'),
  ('MailToAnwalt', 'Email-Texte',
   'Sehr geehrte Damen und Herren,' || char(10) || char(10) ||
   'anbei erhalten Sie unser Gutachten <<GutachtenNr>> zu Ihrem Mandanten <<Nachname_Anspruchsteller_AST>>.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen' || char(10) || '<<uni.Firma>>',
   'Text der Gutachten-Mail an den Rechtsanwalt', 'Mail an Anwalt'),
  ('MailToRWA', 'Email-Texte',
   'Sehr geehrte Damen und Herren,' || char(10) || char(10) ||
   'bitte nennen Sie uns Ihr Restwertgebot für das Fahrzeug im beigefügten Gutachten.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen',
   'Text der Restwertanfrage an die Restwertbörsen', 'Restwertanfrage'),
  ('MailToSTDVRA', 'Email-Texte',
   'Sehr geehrte Damen und Herren,' || char(10) || char(10) ||
   'bitte nennen Sie uns Ihre aktuellen Stundenverrechnungssätze für:' || char(10) || '##ExternText##' || char(10) || char(10) ||
   'Mit freundlichen Grüßen',
   'Text der Anfrage der Stundenverrechnungssätze an Werkstätten', 'Anfrage Werkstatt'),
  ('MailToCustomerZE', 'Email-Texte',
   'Sehr geehrte(r) <<Anrede_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>,' || char(10) || char(10) ||
   'zu unserem Gutachten <<GutachtenNr>> ist noch ein Betrag offen. Bitte gleichen Sie ihn aus.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen',
   'Text der Zahlungserinnerung an den Kunden', 'Erinnerung Kunde'),
  ('MailToInsuranceInquiry', 'Email-Texte',
   'Sehr geehrte Damen und Herren,' || char(10) || char(10) ||
   'zu unserem Gutachten <<GutachtenNr>> (Schaden-Nr. <<Schadennummer>>) ist noch ein Betrag offen. Bitte teilen Sie uns den Stand der Regulierung mit.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen',
   'Text der Anfrage an die Versicherung zu offenen Forderungen', 'Erinnerung Versicherung'),
  ('MailToCustomerHPN', 'Email-Texte',
   'Liebe(r) <<Anrede_Anspruchsteller_AST>> <<Vorname_Anspruchsteller_AST>> <<Nachname_Anspruchsteller_AST>>,' || char(10) || char(10) ||
   'wir wünschen Ihnen einen gesunden Start ins neue Jahr.' || char(10) || char(10) ||
   'Mit freundlichen Grüßen',
   'Text des Neujahrsgrußes an alle Kunden', 'Neujahrsgruß');
