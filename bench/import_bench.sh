#!/usr/bin/env bash
# The price-change import end to end against SQLite doing the same work on
# the same data, and the archive copy against cp. Run on demand (not by the
# tests):
#
#   bash bench/import_bench.sh [--dir DIR] [--items N[,N...]] [--runs R]
#                              [--sample S] [--copy-mb M] [--copy-runs R]
#                              [--copy-only]
#
# DIR (default ${TMPDIR:-/tmp}/velmoran-import-bench) keeps the shop of the
# recognition benchmark (30 warehouses of 32,767 goods, a code table of
# 1,000,000 rows) as made, a working copy of it, the same shop in SQLite and
# the price files; about 3.5 GB, made once and reused.
#
# For each N (default 1000000,10000), best of R runs (default 1), each side
# from the same pristine goods:
#  - ours: glavro.exe --unattended run 2 as a whole, the price file in the
#    configured input directory; its peak memory is the process's maximum
#    resident set (wine's own included, shown alone as "host start-up");
#  - SQLite: bench/sqlite_import.c, built natively against Debian's SQLite,
#    on the shop already in indexed tables: read the file, put its items in
#    a table, recognise them, add the journal rows, apply the prices;
#  - both results compared: the journal lines and every goods record's
#    prices must be the same;
#  - our parts, in-process on the same file (import_bench.exe phases).
# Then KopiujPlik of an M MiB file (default 200) against cp, alternating, best
# of the copy runs (default 5): the throughput ratio, goal at least 0.7; a
# plain read-and-write copy (dd) with KopiujPlik's piece size and, under
# Wine, the same pieces with ReadFile and WriteFile alone beside them.
# --copy-only measures the copy alone.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TMPDIR:-/tmp}/velmoran-import-bench"
items="1000000,10000"
runs=1
sample=10000
copy_mb=200
copy_runs=5
copy_only=0
usage() {
    awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --dir) dir="$2"; shift 2 ;;
        --items) items="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --sample) sample="$2"; shift 2 ;;
        --copy-mb) copy_mb="$2"; shift 2 ;;
        --copy-runs) copy_runs="$2"; shift 2 ;;
        --copy-only) copy_only=1; shift ;;
        -h | --help) usage ;;
        *) echo "import_bench: unknown option $1" >&2; usage ;;
    esac
done
for n in ${items//,/ } "$runs" "$sample" "$copy_mb" "$copy_runs"; do
    [[ "$n" =~ ^[0-9]+$ && "$n" -gt 0 ]] || { echo "import_bench: '$n' is not a positive number" >&2; exit 2; }
done

bash "$root/scripts/build.sh"
bin="${VELMORAN_BUILD_DIR:-$root/build}/bin"
export WINEDEBUG=-all
for tool in sqlite3 cc /usr/bin/time winepath; do
    command -v "$tool" >/dev/null || { echo "import_bench: $tool is missing (bash scripts/setup.sh)" >&2; exit 2; }
done

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
# Room for what is not there yet: the shop and its pristine goods, SQLite's
# shop and its working copy, price files, the copies.
need_mb=$((3500 + 3 * copy_mb))
free_mb=$(($(df -Pk "$dir" | awk 'NR == 2 { print $4 }') / 1024))
have_mb=$(($(du -sk "$dir" | cut -f1) / 1024))
if [ $((free_mb + have_mb)) -lt "$need_mb" ]; then
    echo "import_bench: $dir needs about $need_mb MB, $free_mb MB are free" >&2
    exit 2
fi

shop="$dir/shop"
win() { winepath -w "$1"; }
bench_exe() { wine "$bin/import_bench.exe" "$@"; }
glavro=(wine "$bin/glavro.exe" --data "$(win "$shop")")
# Seconds and peak resident KiB of a command: "SECONDS KIB" into file $1.
measure() {
    local out="$1"
    shift
    /usr/bin/time -f "%e %M" -o "$out" "$@"
}
note() { printf '%s\n' "$*" >&2; }

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
field() { awk -v k="$2" '$2 == k { print $3 }' "$1"; }
field0() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }
# Prices as the host's journal writes them: two decimals, or four.
sql_price() { echo "CASE WHEN $1 % 100 = 0 THEN printf('%d.%02d', $1 / 10000, $1 % 10000 / 100) ELSE printf('%d.%04d', $1 / 10000, $1 % 10000) END"; }

report="$dir/report.txt"
: > "$report"
out() { printf '%s\n' "$*" | tee -a "$report"; }
status=0

pristine="$dir/pristine"
input="$dir/in"
sqlite_dir="$dir/sqlite"
sqlite_import="$dir/sqlite_import"
# Every side starts from the goods as the shop was made, on the disk.
fresh_shop() {
    mkdir -p "$shop"
    cp "$pristine"/MMM*.MGR "$shop/"
    [ -f "$shop/codes.tab" ] || cp "$pristine/codes.tab" "$shop/"
    rm -rf "$input" "${input}_arch" "$shop/journal.csv" "$shop/phases_in" "$shop/phases_in_arch"
    mkdir -p "$input"
    sync
}
fresh_db() {
    cp "$sqlite_dir/shop.db" "$dir/run.db"
    sync
}
# The shop as the generator makes it, kept as it is (the runs work on a
# copy); the same shop in SQLite; SQLite's side built; the configuration;
# the host's own start-up.
prepare() {
    note "== the shop in $pristine"
    mkdir -p "$pristine"
    bench_exe shop "$(win "$pristine")"
    if [ ! -f "$sqlite_dir/shop.db" ]; then
        note "== the same shop in SQLite"
        rm -rf "$sqlite_dir"
        mkdir -p "$sqlite_dir"
        bench_exe tables "$(win "$pristine")" "$(win "$sqlite_dir")"
        (cd "$sqlite_dir" && sqlite3 -bail shop.db.tmp < "$root/bench/import_bench_load.sql" && mv shop.db.tmp shop.db)
        rm -f "$sqlite_dir"/*.csv
    fi
    if [ ! -x "$sqlite_import" ] || [ "$root/bench/sqlite_import.c" -nt "$sqlite_import" ]; then
        cc -O2 -Wall -o "$sqlite_import" "$root/bench/sqlite_import.c" -lsqlite3 -lm
    fi
    fresh_shop
    bench_exe config "$(win "$shop")" "$(win "$input")"
    note "== host start-up (glavro.exe --unattended menu, best of 3)"
    startup=""
    for _ in 1 2 3; do
        measure "$dir/t" "${glavro[@]}" --unattended menu >/dev/null
        read -r s k < "$dir/t"
        startup="$(min "$startup" "$s")"
        startup_kib="$k"
    done
}

[ "$copy_only" -eq 1 ] && items=""
[ -z "$items" ] || prepare

for n in ${items//,/ }; do
    prices="$dir/prices-$n.txt"
    [ -f "$prices" ] || bench_exe prices "$(win "$prices")" "$n"
    ours="" ours_kib="" theirs="" theirs_kib=""
    for r in $(seq 1 "$runs"); do
        note "== $n items, run $r of $runs: glavro.exe --unattended run 2"
        fresh_shop
        cp "$prices" "$input/"
        if ! measure "$dir/t" "${glavro[@]}" --unattended run 2 > "$dir/ours-$n.out" 2>&1; then
            note "glavro.exe failed; see $dir/ours-$n.out"
            exit 1
        fi
        read -r s k < "$dir/t"
        ours="$(min "$ours" "$s")"
        ours_kib="$k"
        if [ -n "$(ls -A "$input")" ] || [ ! -f "${input}_arch/$(basename "$prices")" ]; then
            note "the price file was not archived; see $dir/ours-$n.out"
            exit 1
        fi
        note "== $n items, run $r of $runs: SQLite"
        fresh_db
        measure "$dir/t" "$sqlite_import" "$dir/run.db" "$prices" > "$dir/sqlite-$n.out"
        read -r s k < "$dir/t"
        theirs="$(min "$theirs" "$s")"
        theirs_kib="$k"
    done

    note "== $n items: both results compared"
    tail -n +2 "$shop/journal.csv" > "$dir/journal-ours.csv"
    sqlite3 "$dir/run.db" "SELECT warehouse || ';' || goods || ';' || code || ';' || $(sql_price old_net) || ';' ||
        $(sql_price old_gross) || ';' || $(sql_price new_net) || ';' || $(sql_price new_gross) || ';' || description
        FROM journal ORDER BY rowid" > "$dir/journal-sqlite.csv"
    bench_exe prices-of "$(win "$shop")" > "$dir/prices-ours.csv"
    sqlite3 "$dir/run.db" "SELECT warehouse || ';' || goods || ';' || net || ';' || gross FROM goods
        ORDER BY warehouse, goods" > "$dir/prices-sqlite.csv"
    same="the same journal ($(wc -l < "$dir/journal-ours.csv") lines) and goods prices"
    if ! cmp -s "$dir/journal-ours.csv" "$dir/journal-sqlite.csv"; then
        same="DIFFERENT journals (diff $dir/journal-ours.csv $dir/journal-sqlite.csv)"
        status=1
    elif ! cmp -s "$dir/prices-ours.csv" "$dir/prices-sqlite.csv"; then
        same="DIFFERENT goods prices (diff $dir/prices-ours.csv $dir/prices-sqlite.csv)"
        status=1
    fi

    note "== $n items: our parts, in-process"
    fresh_shop
    bench_exe phases "$(win "$shop")" "$(win "$prices")" "$sample" > "$dir/phases-$n.out"
    p="$dir/phases-$n.out"
    q="$dir/sqlite-$n.out"
    reading="$(field "$p" reading)" recognition="$(field "$p" recognition)"
    applying="$(field "$p" applying)" archiving="$(field "$p" archiving)"
    parts="$(awk -v a="$reading" -v b="$recognition" -v c="$applying" -v d="$archiving" 'BEGIN { print a + b + c + d }')"
    d() { awk -v k="$1" '$1 == "detail" && $2 == k { print $3 }' "$p"; }
    recognised="$(d recognised)"

    out ""
    out "price change of $n items over 30 warehouses of 32,767 goods and a code table of 1,000,000 rows"
    out "$(printf '  %-34s %14s %14s %10s' "" "ours" "SQLite" "ours/SQLite")"
    out "$(printf '  %-34s %12s s %12s s %10s' "time, best of $runs" "$ours" "$theirs" "$(ratio "$ours" "$theirs")")"
    out "$(printf '  %-34s %14s %14s' "peak memory (max resident set)" "$(mib "$ours_kib")" "$(mib "$theirs_kib")")"
    out "$(printf '  %-34s %14s' "  of which our item list" "$(mib "$(($(d item-list-bytes) / 1024))")")"
    out "  result: $same"
    out "  where our time goes (import_bench.exe phases, in-process, same file):"
    out "$(printf '    %-44s %9.3f s' "reading" "$reading")"
    out "$(printf '    %-44s %9.3f s' "recognition ($(d warehouses-walked) index builds)" "$recognition")"
    out "$(printf '      %-42s %9.3f s  (%s records)' "host cursor walks of those builds" "$(d cursor-walk-s)" "$(d cursor-records)")"
    out "$(printf '      %-42s %9.3f s' "the same bytes read raw, 1 MiB blocks" "$(d raw-read-s)")"
    out "$(printf '      %-42s %9.3f s' "the same records copied from a mapping" "$(d mapped-copy-s)")"
    out "$(printf '      %-42s %9.3f s' "index memory of those builds" "$(d index-memory-s)")"
    out "$(printf '    %-44s %9.3f s  (%s changes)' "applying" "$applying" "$recognised")"
    out "$(printf '      %-42s %9.1f us' "per change: goods_record(-1) read" "$(d goods-read-us)")"
    out "$(printf '      %-42s %9.1f us' "per change: register_price_change" "$(d journal-us)")"
    out "$(printf '      %-42s %9.1f us' "  of which the line shown (transcript)" "$(d shown-line-us)")"
    out "$(printf '      %-42s %9.1f us' "per change: goods_record(2) write" "$(d goods-write-us)")"
    out "$(printf '      %-42s %9.1f us  (over %s changes)' "a bare 1 KiB write + FlushFileBuffers" "$(d bare-durable-write-us)" "$(d sample-changes)")"
    out "$(printf '    %-44s %9.3f s' "archiving" "$archiving")"
    out "$(printf '    %-44s %9.3f s' "sum of the parts" "$parts")"
    out "$(printf '    %-44s %9.3f s  (%s)' "host start-up, plug-in load, stop" "$startup" "$(mib "$startup_kib")")"
    out "  SQLite's steps: $(awk '$1 == "step" { printf "%s%s %s s", sep, $2, $3; sep = ", " }' "$q")"
done

note "== archive copy: KopiujPlik against cp, $copy_mb MiB, best of $copy_runs"
copies="$dir/copy"
mkdir -p "$copies"
src="$copies/source.bin"
if [ "$(stat -c %s "$src" 2>/dev/null || echo 0)" -ne $((copy_mb * 1024 * 1024)) ]; then
    head -c $((copy_mb * 1024 * 1024)) /dev/urandom > "$src"
fi
cat "$src" > /dev/null
# Seconds of a command by the wall clock.
seconds() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
cp_best="" cps_best="" dd_best="" ours_best="" win32_best=""
for _ in $(seq 1 "$copy_runs"); do
    rm -f "$copies"/by-*.bin
    sync
    cp_best="$(min "$cp_best" "$(seconds cp "$src" "$copies/by-cp.bin")")"
    rm -f "$copies/by-cp.bin"
    sync
    # The same copy put on the disk before it counts as done, as the
    # archive's is (the input file is removed after it).
    cps_best="$(min "$cps_best" "$(seconds sh -c 'cp "$1" "$2" && sync "$2"' sh "$src" "$copies/by-cp.bin")")"
    rm -f "$copies/by-cp.bin"
    sync
    # A plain read and write through one buffer of KopiujPlik's piece size.
    dd_best="$(min "$dd_best" "$(seconds dd if="$src" of="$copies/by-dd.bin" bs=1038336 status=none)")"
    rm -f "$copies/by-dd.bin"
    sync
    bench_exe copy "$(win "$src")" "$(win "$copies/by-plugin.bin")" > "$dir/t"
    cmp -s "$src" "$copies/by-plugin.bin" || { note "KopiujPlik's copy differs from its source"; exit 1; }
    ours_best="$(min "$ours_best" "$(field0 "$dir/t" copy)")"
    win32_best="$(min "$win32_best" "$(field0 "$dir/t" copy-win32)")"
done
rm -f "$copies"/by-*.bin
copy_ratio="$(awk -v a="$cp_best" -v b="$ours_best" 'BEGIN { printf "%.2f", a / b }')"
durable_ratio="$(awk -v a="$cps_best" -v b="$ours_best" 'BEGIN { printf "%.2f", a / b }')"
out ""
out "archive copy of $copy_mb MiB, best of $copy_runs (source in the page cache; KopiujPlik's copy is on the disk"
out "when its last file_close answers, cp's only with sync)"
out "$(printf '  %-34s %9.3f s %9.0f MiB/s' "cp" "$cp_best" "$(awk -v s="$cp_best" -v m="$copy_mb" 'BEGIN { print m / s }')")"
out "$(printf '  %-34s %9.3f s %9.0f MiB/s' "cp, then sync of the copy" "$cps_best" "$(awk -v s="$cps_best" -v m="$copy_mb" 'BEGIN { print m / s }')")"
out "$(printf '  %-34s %9.3f s %9.0f MiB/s' "dd bs=1038336 (read and write)" "$dd_best" "$(awk -v s="$dd_best" -v m="$copy_mb" 'BEGIN { print m / s }')")"
out "$(printf '  %-34s %9.3f s %9.0f MiB/s' "ReadFile/WriteFile, same pieces" "$win32_best" "$(awk -v s="$win32_best" -v m="$copy_mb" 'BEGIN { print m / s }')")"
out "$(printf '  %-34s %9.3f s %9.0f MiB/s' "KopiujPlik" "$ours_best" "$(awk -v s="$ours_best" -v m="$copy_mb" 'BEGIN { print m / s }')")"
out "  KopiujPlik's throughput / cp's: $copy_ratio (goal at least 0.70); / cp and sync's: $durable_ratio"
note "(this report is also in $report)"
exit "$status"
