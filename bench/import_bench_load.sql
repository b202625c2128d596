-- The shop in SQLite, loaded once from goods.csv and codes.csv (written by
-- import_bench.exe tables from the shop's own table files). Not timed.
-- Prices are whole numbers in the host's units (the price times 10000).
CREATE TABLE goods (
    warehouse INTEGER NOT NULL,
    goods INTEGER NOT NULL,
    code TEXT NOT NULL,
    name TEXT NOT NULL,
    unit TEXT NOT NULL,
    vat1 INTEGER NOT NULL,
    vat2 INTEGER NOT NULL,
    net INTEGER NOT NULL,
    gross INTEGER NOT NULL,
    PRIMARY KEY (warehouse, goods)
) WITHOUT ROWID;
CREATE TABLE codes (
    code TEXT NOT NULL,
    warehouse INTEGER NOT NULL,
    goods INTEGER NOT NULL
);
CREATE TABLE journal (
    warehouse INTEGER NOT NULL,
    goods INTEGER NOT NULL,
    code TEXT NOT NULL,
    old_net INTEGER NOT NULL,
    old_gross INTEGER NOT NULL,
    new_net INTEGER NOT NULL,
    new_gross INTEGER NOT NULL,
    description TEXT NOT NULL
);
-- The warehouses the configuration selects.
CREATE TABLE selected (warehouse INTEGER PRIMARY KEY);
WITH RECURSIVE w(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM w WHERE n < 29)
INSERT INTO selected SELECT n FROM w;

.mode csv
.separator ";"
.import --skip 1 goods.csv goods
.import --skip 1 codes.csv codes
-- Codes compare with A-Z folded to a-z: NOCASE folds exactly those.
CREATE INDEX goods_by_code ON goods (code COLLATE NOCASE, warehouse);
CREATE INDEX codes_by_code ON codes (code COLLATE NOCASE, warehouse);
ANALYZE;
