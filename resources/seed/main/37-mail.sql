-- ---------------------------------------------------------------------------------------------
-- System: the ports of the two mail accounts (587 submission with STARTTLS, 465 SMTPS) and the
-- office's mailboxes: EmailSendBox1 is the sender of report mails and gets a copy of every mail,
-- EmailSendBox2 is the sender of payment reminders and insurer inquiries.
-- ---------------------------------------------------------------------------------------------

INSERT INTO "System" ("Feld", "Typ", "WertText", "Beschreibung", "Label") VALUES
  ('EmailPORT1', 'Benutzer-Konfiguration-Email', '587',
   'Port des SMTP-Servers von Mailkonto 1 (587: STARTTLS, 465: TLS)', 'Port Konto 1'),
  ('EmailPORT2', 'Benutzer-Konfiguration-Email', '587',
   'Port des SMTP-Servers von Mailkonto 2 (587: STARTTLS, 465: TLS)', 'Port Konto 2'),
  ('EmailSendBox1', 'Benutzer-Konfiguration-Email', 'gutachten@sv-berger.example',
   'Absender der Gutachten-Mails; erhält eine Kopie jeder gesendeten Mail', 'Postfach Gutachten'),
  ('EmailSendBox2', 'Benutzer-Konfiguration-Email', 'buchhaltung@sv-berger.example',
   'Absender der Zahlungserinnerungen und Versicherungsanfragen', 'Postfach Buchhaltung');
