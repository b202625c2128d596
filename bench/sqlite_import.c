//===- sqlite_import.c - The price change done with SQLite ----------------===//
//
// The price change done with SQLite, for bench/import_bench.sh: the same
// work as the plug-in's import of one price file, on the shop loaded by
// bench/import_bench_load.sql. Built natively against Debian's libsqlite3.
//
//   sqlite_import [--streaming] DB FILE [ARCHIVE]
//
// In one transaction: read FILE line by line (the reader's rules: header
// lines, at most seven fields an item, the fields cut to the reader's
// widths, the prices in the host's units and rounding) and
//  - by default, put its items in a table, recognise each item in the
//    lowest selected warehouse that knows its code (goods or code table,
//    A-Z folded to a-z), add a journal row per change and apply the prices
//    with one UPDATE ... FROM;
//  - with --streaming, item by item as read: probe the goods and the code
//    table for its code in warehouse order, read the goods' prices, add its
//    journal row and update the goods.
// With ARCHIVE, once committed, FILE is copied into the directory ARCHIVE,
// the copy put on the disk, and FILE removed, as the import archives it.
// Prints the seconds of each step on standard output ("step NAME SECONDS").
//
//===----------------------------------------------------------------------===//
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sqlite3.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { LINE_SIZE = 1024, FIELDS_PER_LINE = 7 };

/* One item line's fields, as wide as the reader keeps them. */
struct item {
    char name[121], code[17], vat[10], unit[10], gross[32], net[32], assortment[10];
};

struct field {
    const char* name;
    size_t offset, size;
};
#define FIELD(text, member) \
    { text, offsetof(struct item, member), sizeof(((struct item*)0)->member) }
static const struct field fields[] = {
    FIELD("Nazwa{", name),
    FIELD("Kod{", code),
    FIELD("VAT{", vat),
    FIELD("JM{", unit),
    FIELD("CenaSp{b", gross),
    FIELD("CenaSp{n", net),
    FIELD("Asortyment{", assortment),
};

static const char* const recognise =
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
static const char* const journal =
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
static const char* const apply =
    "UPDATE goods SET net = last.net, gross = last.gross "
    "FROM (SELECT warehouse, goods, net, gross, max(id) FROM items"
    "      WHERE goods IS NOT NULL AND net > 0 AND gross > 0 GROUP BY warehouse, goods) AS last "
    "WHERE goods.warehouse = last.warehouse AND goods.goods = last.goods";

/* The streaming variant's statements, prepared once. */
static const char* const probe =
    "SELECT warehouse, goods FROM ("
    "  SELECT g.warehouse, g.goods FROM goods g"
    "  WHERE g.code = ?1 COLLATE NOCASE AND +g.warehouse IN (SELECT warehouse FROM selected)"
    "  UNION ALL"
    "  SELECT c.warehouse, c.goods FROM codes c"
    "  WHERE c.code = ?1 COLLATE NOCASE AND +c.warehouse IN (SELECT warehouse FROM selected)"
    ") ORDER BY warehouse LIMIT 1";
static const char* const goods_prices = "SELECT code, net, gross FROM goods WHERE warehouse = ?1 AND goods = ?2";
static const char* const journal_row = "INSERT INTO journal VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Velmoran TOP_40_HZC')";
static const char* const update_prices = "UPDATE goods SET net = ?3, gross = ?4 WHERE warehouse = ?1 AND goods = ?2";

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void fail(sqlite3* db, const char* what) {
    fprintf(stderr, "sqlite_import: %s: %s\n", what, db ? sqlite3_errmsg(db) : "cannot open");
    exit(1);
}

static void run(sqlite3* db, const char* sql) {
    char* why = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &why) != SQLITE_OK) {
        fprintf(stderr, "sqlite_import: %s\n  in: %.60s\n", why ? why : "?", sql);
        exit(1);
    }
}

/* A decimal with a point or a comma, blanks around it; anything else is 0,
 * as the host reads a price. */
static double decimal(const char* text) {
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
static int rate(const char* vat) {
    if (!strcmp(vat, "23") || !strcmp(vat, "8") || !strcmp(vat, "5"))
        return atoi(vat);
    return 0;
}

/* The host's rounding to whole grosze (100 units), halves away from zero. */
static long long grosze(double units) { return llround(units / 100.0) * 100; }

static void parse_item(const char* line, struct item* it) {
    memset(it, 0, sizeof *it);
    const char* p = line + 6;
    for (int k = 0; k < FIELDS_PER_LINE && *p && *p != '\n'; ++k) {
        const char* end = strchr(p, '}');
        if (!end)
            break;
        for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f) {
            size_t name = strlen(fields[f].name);
            if (strncmp(p, fields[f].name, name) == 0 && p + name <= end) {
                size_t n = (size_t)(end - p) - name;
                if (n > fields[f].size - 1)
                    n = fields[f].size - 1;
                char* to = (char*)it + fields[f].offset;
                memcpy(to, p + name, n);
                to[n] = '\0';
                break;
            }
        }
        p = end + 1;
    }
}

static sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = NULL;
    if (sqlite3_prepare_v2(db, sql, -1, &s, NULL) != SQLITE_OK)
        fail(db, "prepare");
    return s;
}

struct streaming {
    sqlite3_stmt *probe, *prices, *journal, *update;
};

/* One item of the streaming variant: recognised, journalled and applied. */
static void change(sqlite3* db, struct streaming* st, const struct item* it, long long net, long long gross) {
    if (!it->code[0] || net <= 0 || gross <= 0)
        return;
    sqlite3_bind_text(st->probe, 1, it->code, -1, SQLITE_STATIC);
    int found = sqlite3_step(st->probe);
    if (found != SQLITE_ROW && found != SQLITE_DONE)
        fail(db, "probe");
    long long warehouse = found == SQLITE_ROW ? sqlite3_column_int64(st->probe, 0) : 0;
    long long goods = found == SQLITE_ROW ? sqlite3_column_int64(st->probe, 1) : 0;
    sqlite3_reset(st->probe);
    if (found != SQLITE_ROW)
        return;
    sqlite3_bind_int64(st->prices, 1, warehouse);
    sqlite3_bind_int64(st->prices, 2, goods);
    int row = sqlite3_step(st->prices);
    if (row == SQLITE_ROW) {
        sqlite3_bind_int64(st->journal, 1, warehouse);
        sqlite3_bind_int64(st->journal, 2, goods);
        sqlite3_bind_value(st->journal, 3, sqlite3_column_value(st->prices, 0));
        sqlite3_bind_int64(st->journal, 4, sqlite3_column_int64(st->prices, 1));
        sqlite3_bind_int64(st->journal, 5, sqlite3_column_int64(st->prices, 2));
        sqlite3_bind_int64(st->journal, 6, net);
        sqlite3_bind_int64(st->journal, 7, gross);
        if (sqlite3_step(st->journal) != SQLITE_DONE)
            fail(db, "journal");
        sqlite3_reset(st->journal);
    } else if (row != SQLITE_DONE) {
        fail(db, "goods");
    }
    sqlite3_reset(st->prices);
    if (row != SQLITE_ROW)
        return;
    sqlite3_bind_int64(st->update, 1, warehouse);
    sqlite3_bind_int64(st->update, 2, goods);
    sqlite3_bind_int64(st->update, 3, net);
    sqlite3_bind_int64(st->update, 4, gross);
    if (sqlite3_step(st->update) != SQLITE_DONE)
        fail(db, "update");
    sqlite3_reset(st->update);
}

/* FILE copied into the directory archive and on the disk, then removed. */
static void archive(const char* file, const char* archive_dir) {
    const char* base = strrchr(file, '/');
    base = base ? base + 1 : file;
    char to[4096];
    snprintf(to, sizeof to, "%s/%s", archive_dir, base);
    if (mkdir(archive_dir, 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "sqlite_import: %s cannot be made\n", archive_dir);
        exit(1);
    }
    int from = open(file, O_RDONLY), copy = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (from < 0 || copy < 0) {
        fprintf(stderr, "sqlite_import: %s cannot be copied to %s\n", file, to);
        exit(1);
    }
    static char block[1 << 20];
    for (ssize_t n; (n = read(from, block, sizeof block)) != 0;)
        if (n < 0 || write(copy, block, (size_t)n) != n) {
            fprintf(stderr, "sqlite_import: %s cannot be copied to %s\n", file, to);
            exit(1);
        }
    if (fsync(copy) != 0 || close(copy) != 0 || close(from) != 0 || unlink(file) != 0) {
        fprintf(stderr, "sqlite_import: %s cannot be archived\n", file);
        exit(1);
    }
}

int main(int argc, char** argv) {
    int streaming = argc > 1 && strcmp(argv[1], "--streaming") == 0;
    argv += streaming;
    argc -= streaming;
    if (argc != 3 && argc != 4) {
        fputs("usage: sqlite_import [--streaming] DB FILE [ARCHIVE]\n", stderr);
        return 2;
    }
    const char* archive_dir = argc == 4 ? argv[3] : NULL;
    FILE* in = fopen(argv[2], "rb");
    if (!in) {
        fprintf(stderr, "sqlite_import: %s cannot be opened\n", argv[2]);
        return 1;
    }
    double t0 = now();
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        fail(db, argv[1]);
    run(db,
        "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY; BEGIN;"
        "CREATE TEMP TABLE items (id INTEGER PRIMARY KEY, name TEXT, code TEXT, vat TEXT, unit TEXT,"
        " net INTEGER, gross INTEGER, warehouse INTEGER, goods INTEGER)");
    sqlite3_stmt* insert =
        prepare(db, "INSERT INTO items (id, name, code, vat, unit, net, gross) VALUES (?, ?, ?, ?, ?, ?, ?)");
    struct streaming st = {NULL, NULL, NULL, NULL};
    if (streaming)
        st = (struct streaming){prepare(db, probe), prepare(db, goods_prices), prepare(db, journal_row),
                                prepare(db, update_prices)};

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
        if (streaming) {
            change(db, &st, &it, net, gross);
            continue;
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
    sqlite3_finalize(st.probe);
    sqlite3_finalize(st.prices);
    sqlite3_finalize(st.journal);
    sqlite3_finalize(st.update);
    double t1 = now();
    if (other_type) {
        /* Not a price change: nothing of it is applied. */
        run(db, "ROLLBACK");
        sqlite3_close(db);
        printf("step read %.3f\nstep total %.3f\nnot a price change\n", t1 - t0, now() - t0);
        return 0;
    }
    double t2 = t1, t3 = t1, t4 = t1;
    if (!streaming) {
        run(db, recognise);
        t2 = now();
        run(db, journal);
        t3 = now();
        run(db, apply);
        t4 = now();
    }
    run(db, "COMMIT");
    double t5 = now();
    if (sqlite3_close(db) != SQLITE_OK)
        fail(db, "close");
    if (archive_dir)
        archive(argv[2], archive_dir);
    double t6 = now();
    if (streaming)
        printf("step read-recognise-apply %.3f\n", t1 - t0);
    else
        printf("step read %.3f\nstep recognition %.3f\nstep journal %.3f\nstep prices %.3f\n", t1 - t0, t2 - t1,
               t3 - t2, t4 - t3);
    printf("step commit %.3f\n", t5 - t4);
    if (archive_dir)
        printf("step archive %.3f\n", t6 - t5);
    printf("step total %.3f\n", t6 - t0);
    return 0;
}
