-- Demo rows of the photo tabs: the caption texts offered when a photo is selected, in the order
-- an appraiser photographs a damaged car. A choice becomes "Abbildung <n>: <text>".

INSERT INTO "Texte_GA" ("TTyp", "text") VALUES
  ('Bildbeschreibung', 'Front links'),
  ('Bildbeschreibung', 'Front rechts'),
  ('Bildbeschreibung', 'Front'),
  ('Bildbeschreibung', 'Seite links'),
  ('Bildbeschreibung', 'Seite rechts'),
  ('Bildbeschreibung', 'Heck links'),
  ('Bildbeschreibung', 'Heck rechts'),
  ('Bildbeschreibung', 'Heck'),
  ('Bildbeschreibung', 'Schaden Übersicht'),
  ('Bildbeschreibung', 'Schaden Detail'),
  ('Bildbeschreibung', 'Vorschaden'),
  ('Bildbeschreibung', 'Innenraum'),
  ('Bildbeschreibung', 'Tachostand'),
  ('Bildbeschreibung', 'Fahrzeugschein'),
  ('Bildbeschreibung', 'Typschild'),
  ('Bildbeschreibung', 'Fahrzeug-Identifizierungsnummer'),
  ('Bildbeschreibung', 'Reifen vorne links'),
  ('Bildbeschreibung', 'Reifen vorne rechts'),
  ('Bildbeschreibung', 'Reifen hinten links'),
  ('Bildbeschreibung', 'Reifen hinten rechts'),
  ('Bildbeschreibung', 'Motorraum'),
  ('Bildbeschreibung', 'Kofferraum'),
  ('Bildbeschreibung', 'Reparatur abgeschlossen');
