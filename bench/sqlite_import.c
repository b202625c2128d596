//===- sqlite_import.c - The price change done with SQLite ----------------===//
//
// The price change done with SQLite, for bench/import_bench.sh: the same
// work as the plug-in's import of one price file, on the shop loaded by
// bench/import_bench_load.sql. Built natively against Debian's libsqlite3.
//
//   sqlite_import DB FILE
//
// In one transaction: read FILE line by line and put its items in a table
// (the reader's rules: header lines, at most seven fields an item, the
// fields cut to the reader's widths, the prices in the host's units and
// rounding), recognise each item in the lowest selected warehouse that knows
// its code (goods or code table, A-Z folded to a-z), add a journal row per
// change and apply the prices with one UPDATE ... FROM. Prints the seconds
// of each step on standard output ("step NAME SECONDS").
//
//===----------------------------------------------------------------------===//
#include <ctype.h>
#include <math.h>
#include <sqlite3.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { LINE_SIZE = 1024, FIELDS_PER_LINE = 7 };

/* One item line's fields, as wide as the reader keeps them. */
struct item {
    char name[121], code[17], vat[10], unit[10], gross[32], net[32], assortment[10];
};

struct field {
    const char *name;
    size_t offset, size;
};
#define FIELD(text, member) {text, offsetof(struct item, member), sizeof(((struct item *)0)->member)}
static const struct field fields[] = {
    FIELD("Nazwa{", name),  FIELD("Kod{", code),       FIELD("VAT{", vat),
    FIELD("JM{", unit),     FIELD("CenaSp{b", gross),  FIELD("CenaSp{n", net),
    FIELD("Asortyment{", assortment),
};

static const char *const recognise =
    "UPDATE items SET (warehouse, goods) = ("
    "  SELECT warehouse, goods FROM ("
    "    SELECT g.warehouse, g.goods FROM goods g"
    "    WHERE g.code = items.code COLLATE NOCASE AND +g.warehouse IN (SELECT warehouse FROM selected)"
    "    UNION ALL"
    "    SELECT c.warehouse, c.goods FROM codes c"
    "    WHERE c.code = items.code COLLATE NOCASE AND +c.warehouse IN (SELECT warehouse FROM selected)"
    "  ) ORDER BY warehouse LIMIT 1)"
    "WHERE code <> ''";
/* The old prices of a change are those the goods had before the file, or
 * those of the item before it on the same goods. */
static const char *const journal =
    "INSERT INTO journal "
    "SELECT i.warehouse, i.goods, g.code,"
    "  coalesce(lag(i.net) OVER same, g.net), coalesce(lag(i.gross) OVER same, g.gross),"
    "  i.net, i.gross, 'Velmoran TOP_40_HZC' "
    "FROM items i JOIN goods g ON g.warehouse = i.warehouse AND g.goods = i.goods "
    "WHERE i.net > 0 AND i.gross > 0 "
    "WINDOW same AS (PARTITION BY i.warehouse, i.goods ORDER BY i.id) "
    "ORDER BY i.id";
/* Of two items on the same goods the later one's prices stay: the bare
 * columns come from the row of max(id). */
static const char *const apply =
    "UPDATE goods SET net = last.net, gross = last.gross "
    "FROM (SELECT warehouse, goods, net, gross, max(id) FROM items"
    "      WHERE goods IS NOT NULL AND net > 0 AND gross > 0 GROUP BY warehouse, goods) AS last "
    "WHERE goods.warehouse = last.warehouse AND goods.goods = last.goods";

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void fail(sqlite3 *db, const char *what) {
    fprintf(stderr, "sqlite_import: %s: %s\n", what, db ? sqlite3_errmsg(db) : "cannot open");
    exit(1);
}

static void run(sqlite3 *db, const char *sql) {
    char *why = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &why) != SQLITE_OK) {
        fprintf(stderr, "sqlite_import: %s\n  in: %.60s\n", why ? why : "?", sql);
        exit(1);
    }
}

/* A decimal with a point or a comma, blanks around it; anything else is 0,
 * as the host reads a price. */
static double decimal(const char *text) {
    char plain[32], *end;
    size_t n = 0;
    while (*text == ' ')
        ++text;
    for (; *text && n + 1 < sizeof plain; ++text)
        plain[n++] = *text == ',' ? '.' : *text;
    while (n && plain[n - 1] == ' ')
        --n;
    plain[n] = '\0';
    if (!n || !(isdigit((unsigned char)plain[0]) || plain[0] == '-' || plain[0] == '+' || plain[0] == '.'))
        return 0;
    double v = strtod(plain, &end);
    return *end ? 0 : v;
}

/* The VAT rate in whole percents: 23, 8, 5, 0 and zw; no or another rate 0. */
static int rate(const char *vat) {
    if (!strcmp(vat, "23") || !strcmp(vat, "8") || !strcmp(vat, "5"))
        return atoi(vat);
    return 0;
}

/* The host's rounding to whole grosze (100 units), halves away from zero. */
static long long grosze(double units) { return llround(units / 100.0) * 100; }

static void parse_item(const char *line, struct item *it) {
    memset(it, 0, sizeof *it);
    const char *p = line + 6;
    for (int k = 0; k < FIELDS_PER_LINE && *p && *p != '\n'; ++k) {
        const char *end = strchr(p, '}');
        if (!end)
            break;
        for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f) {
            size_t name = strlen(fields[f].name);
            if (strncmp(p, fields[f].name, name) == 0 && p + name <= end) {
                size_t n = (size_t)(end - p) - name;
                if (n > fields[f].size - 1)
                    n = fields[f].size - 1;
                char *to = (char *)it + fields[f].offset;
                memcpy(to, p + name, n);
                to[n] = '\0';
                break;
            }
        }
        p = end + 1;
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: sqlite_import DB FILE\n", stderr);
        return 2;
    }
    FILE *in = fopen(argv[2], "rb");
    if (!in) {
        fprintf(stderr, "sqlite_import: %s cannot be opened\n", argv[2]);
        return 1;
    }
    double t0 = now();
    sqlite3 *db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        fail(db, argv[1]);
    run(db, "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY; BEGIN;"
            "CREATE TEMP TABLE items (id INTEGER PRIMARY KEY, name TEXT, code TEXT, vat TEXT, unit TEXT,"
            " net INTEGER, gross INTEGER, warehouse INTEGER, goods INTEGER)");
    sqlite3_stmt *insert = NULL;
    if (sqlite3_prepare_v2(db, "INSERT INTO items (id, name, code, vat, unit, net, gross) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, NULL) != SQLITE_OK)
        fail(db, "prepare");

    char line[LINE_SIZE], type[LINE_SIZE] = "";
    long id = 0;
    int other_type = 0;
    while (!other_type && fgets(line, sizeof line, in)) {
        size_t n = strlen(line);
        if (n && line[n - 1] != '\n' && !feof(in)) {
            /* The rest of an overlong line is not a line of its own. */
            int c;
            while ((c = fgetc(in)) != EOF && c != '\n') {
            }
        }
        if (n > 1 && line[n - 2] == '\r' && line[n - 1] == '\n') {
            line[n - 2] = '\n';
            line[n - 1] = '\0';
        }
        ++id;
        if (strncmp(line, "Linia:", 6) != 0) {
            if (strncmp(line, "TypDok:", 7) == 0) {
                strcpy(type, line + 7);
                type[strcspn(type, "\n")] = '\0';
            }
            continue;
        }
        if (strcmp(type, "HZC_ZMIANA") != 0) {
            other_type = 1;
            break;
        }
        struct item it;
        parse_item(line, &it);
        int r = rate(it.vat);
        long long gross, net;
        if (it.gross[0]) {
            gross = grosze(decimal(it.gross) * 10000.0);
            net = grosze((double)gross * 100.0 / (100 + r));
        } else {
            net = grosze(decimal(it.net) * 10000.0);
            gross = grosze((double)net * (100 + r) / 100.0);
        }
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, it.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, it.code, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, it.vat, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, it.unit, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 6, net);
        sqlite3_bind_int64(insert, 7, gross);
        if (sqlite3_step(insert) != SQLITE_DONE)
            fail(db, "insert");
        sqlite3_reset(insert);
    }
    fclose(in);
    sqlite3_finalize(insert);
    double t1 = now();
    if (other_type) {
        /* Not a price change: nothing of it is applied. */
        run(db, "ROLLBACK");
        sqlite3_close(db);
        printf("step read %.3f\nstep total %.3f\nnot a price change\n", t1 - t0, now() - t0);
        return 0;
    }
    run(db, recognise);
    double t2 = now();
    run(db, journal);
    double t3 = now();
    run(db, apply);
    double t4 = now();
    run(db, "COMMIT");
    double t5 = now();
    if (sqlite3_close(db) != SQLITE_OK)
        fail(db, "close");
    printf("step read %.3f\nstep recognition %.3f\nstep journal %.3f\nstep prices %.3f\nstep commit %.3f\n"
           "step total %.3f\n",
           t1 - t0, t2 - t1, t3 - t2, t4 - t3, t5 - t4, now() - t0);
    return 0;
}
