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
