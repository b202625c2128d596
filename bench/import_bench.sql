-- The price change in SQLite, timed as a whole: the same work as the
-- plug-in's import of prices.txt (in the working directory) on the shop
-- loaded by import_bench_load.sql. One transaction.
.bail on
BEGIN;

-- Read the file: one row per line, the bytes as they are.
CREATE TEMP TABLE lines (line TEXT);
.mode ascii
.separator "\037" "\n"
.import prices.txt lines
.mode list

-- The items of the file, its fields cut to the widths the reader keeps.
-- Only a file whose type is the command's has items.
CREATE TEMP TABLE items (
    id INTEGER PRIMARY KEY,
    name TEXT, code TEXT, vat TEXT, unit TEXT,
    net INTEGER, gross INTEGER,
    warehouse INTEGER, goods INTEGER
);
WITH
line AS (
    SELECT rowid AS id, substr(rtrim(line, char(13)), 7) AS fields
    FROM lines
    WHERE substr(line, 1, 6) = 'Linia:'
      AND (SELECT rtrim(substr(line, 8), char(13)) FROM lines
           WHERE substr(line, 1, 7) = 'TypDok:' ORDER BY rowid DESC LIMIT 1) = 'HZC_ZMIANA'
),
tail AS (
    SELECT id,
        CASE WHEN instr(fields, 'Nazwa{') THEN substr(fields, instr(fields, 'Nazwa{') + 6) END AS name,
        CASE WHEN instr(fields, 'Kod{') THEN substr(fields, instr(fields, 'Kod{') + 4) END AS code,
        CASE WHEN instr(fields, 'VAT{') THEN substr(fields, instr(fields, 'VAT{') + 4) END AS vat,
        CASE WHEN instr(fields, 'JM{') THEN substr(fields, instr(fields, 'JM{') + 3) END AS unit,
        CASE WHEN instr(fields, 'CenaSp{b') THEN substr(fields, instr(fields, 'CenaSp{b') + 8) END AS gross,
        CASE WHEN instr(fields, 'CenaSp{n') THEN substr(fields, instr(fields, 'CenaSp{n') + 8) END AS net
    FROM line
),
field AS (
    SELECT id,
        substr(substr(name, 1, instr(name, '}') - 1), 1, 120) AS name,
        substr(substr(code, 1, instr(code, '}') - 1), 1, 16) AS code,
        substr(substr(vat, 1, instr(vat, '}') - 1), 1, 9) AS vat,
        substr(substr(unit, 1, instr(unit, '}') - 1), 1, 9) AS unit,
        substr(substr(gross, 1, instr(gross, '}') - 1), 1, 31) AS gross,
        substr(substr(net, 1, instr(net, '}') - 1), 1, 31) AS net
    FROM tail
),
-- Amounts as the host rounds them: to whole grosze (100 units), the net
-- price from the gross one by whole percents (or the reverse).
price AS (
    SELECT id, name, code, vat, unit, 100 + CAST(coalesce(vat, '') AS INTEGER) AS rate,
        CASE WHEN gross <> '' THEN CAST(round(CAST(gross AS REAL) * 100) AS INTEGER) * 100 END AS gross,
        CASE WHEN coalesce(gross, '') = '' THEN CAST(round(CAST(coalesce(net, '') AS REAL) * 100) AS INTEGER) * 100 END AS net
    FROM field
)
INSERT INTO items (id, name, code, vat, unit, net, gross)
SELECT id, name, code, vat, unit,
    coalesce(net, CAST(round(gross * 100.0 / rate / 100) AS INTEGER) * 100),
    coalesce(gross, CAST(round(net * rate / 100.0 / 100) AS INTEGER) * 100)
FROM price;

-- Recognition: the lowest selected warehouse that knows the code, by a
-- goods code or a further code of the code table.
UPDATE items SET (warehouse, goods) = (
    SELECT warehouse, goods FROM (
        SELECT g.warehouse, g.goods FROM goods g
        WHERE g.code = items.code COLLATE NOCASE AND g.warehouse IN (SELECT warehouse FROM selected)
        UNION ALL
        SELECT c.warehouse, c.goods FROM codes c
        WHERE c.code = items.code COLLATE NOCASE AND c.warehouse IN (SELECT warehouse FROM selected)
    ) ORDER BY warehouse LIMIT 1)
WHERE code <> '';

-- A journal row per change, in the file's order: the old prices are those
-- the goods had before it, or those of the item before on the same goods.
INSERT INTO journal
SELECT i.warehouse, i.goods, g.code,
    coalesce(lag(i.net) OVER same, g.net), coalesce(lag(i.gross) OVER same, g.gross),
    i.net, i.gross, 'Velmoran TOP_40_HZC'
FROM items i JOIN goods g ON g.warehouse = i.warehouse AND g.goods = i.goods
WINDOW same AS (PARTITION BY i.warehouse, i.goods ORDER BY i.id)
ORDER BY i.id;

-- The prices, in one statement; of two items on the same goods the later
-- one's stay (the bare columns come from the row of max(id)).
UPDATE goods SET net = last.net, gross = last.gross
FROM (SELECT warehouse, goods, net, gross, max(id) FROM items WHERE goods IS NOT NULL
      GROUP BY warehouse, goods) AS last
WHERE goods.warehouse = last.warehouse AND goods.goods = last.goods;

COMMIT;
