-- Photo tables, in the main database and in every picture database and its template.

-- Residual-value photos and archive document pages; in the main database the working set loaded since start-up.
-- Its twin tblBilderBLOB2ktmp, with its trigger, is made from it when a database is created (schema.cpp).
CREATE TABLE "tblBilderBLOB2k" (
  "BildID" INTEGER,
  "Bildbeschriftung" TEXT(255) COLLATE NOCASE,
  "Bildbeschriftung1" TEXT(255) COLLATE NOCASE,
  "BildBLOB" BLOB,
  "ImageFileExtension" TEXT(3) COLLATE NOCASE,
  "Ganummer" TEXT(50) COLLATE NOCASE,
  "BildOrder" INTEGER
);

-- Repair photos (key: report number + "RP"); only the picture databases use it.
CREATE TABLE "tblBilderReparatur" (
  "BildID" INTEGER,
  "Bildbeschriftung" TEXT(255) COLLATE NOCASE,
  "Bildbeschriftung1" TEXT(255) COLLATE NOCASE,
  "BildBLOB" BLOB,
  "ImageFileExtension" TEXT(3) COLLATE NOCASE,
  "Ganummer" TEXT(50) COLLATE NOCASE,
  "BildOrder" INTEGER
);

-- Unscaled imported photos and the photos collected for one document.
CREATE TABLE "tblBilderUC" (
  "BildID" INTEGER,
  "Bildbeschriftung" TEXT(255) COLLATE NOCASE,
  "Bildbeschriftung1" TEXT(255) COLLATE NOCASE,
  "BildBLOB" BLOB,
  "ImageFileExtension" TEXT(3) COLLATE NOCASE,
  "Ganummer" TEXT(50) COLLATE NOCASE,
  "BildOrder" INTEGER
);

-- Every lookup of a report's photos goes by Ganummer; without the index it reads
-- through every stored picture. The twin's index is made with the twin (schema.cpp).
CREATE INDEX "IX_tblBilderBLOB2k_Ganummer" ON "tblBilderBLOB2k" ("Ganummer");
CREATE INDEX "IX_tblBilderReparatur_Ganummer" ON "tblBilderReparatur" ("Ganummer");
CREATE INDEX "IX_tblBilderUC_Ganummer" ON "tblBilderUC" ("Ganummer");

-- BildID numbers rows like an auto number but is not unique: photos copied between
-- picture databases keep their number. A row without one gets the next free number.
CREATE TRIGGER "tblBilderBLOB2k_BildID" AFTER INSERT ON "tblBilderBLOB2k" WHEN NEW."BildID" IS NULL
BEGIN
  UPDATE "tblBilderBLOB2k" SET "BildID" = (SELECT coalesce(max("BildID"), 0) + 1 FROM "tblBilderBLOB2k") WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER "tblBilderReparatur_BildID" AFTER INSERT ON "tblBilderReparatur" WHEN NEW."BildID" IS NULL
BEGIN
  UPDATE "tblBilderReparatur" SET "BildID" = (SELECT coalesce(max("BildID"), 0) + 1 FROM "tblBilderReparatur") WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER "tblBilderUC_BildID" AFTER INSERT ON "tblBilderUC" WHEN NEW."BildID" IS NULL
BEGIN
  UPDATE "tblBilderUC" SET "BildID" = (SELECT coalesce(max("BildID"), 0) + 1 FROM "tblBilderUC") WHERE rowid = NEW.rowid;
END;
