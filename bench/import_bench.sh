#!/usr/bin/env bash
# The price-change import end to end against SQLite doing the same work on
# the same data, and the archive copy against cp. Run on demand (not by the
# tests):
#
#   bash bench/import_bench.sh [--dir DIR] [--items N[,N...]] [--runs R]
#                              [--sample S] [--copy-mb M] [--copy-runs R]
#                              [--files F] [--held-mib H] [--copy-only]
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
#    on the shop already in indexed tables, two ways: the items put in a
#    table, recognised, journalled and applied by set statements; and
#    streaming, item by item (probe, journal row, update); each then
#    archives the file (a copy on the disk, the file removed). Ours is
#    compared with the faster;
#  - the results compared: the journal lines and every goods record's
#    prices of each SQLite variant must be ours;
#  - ours again with --set call-times: the host's share of the run;
#  - our parts, in-process on the same file (import_bench.exe phases),
#    plain and with each part's host calls timed.
# Then F one-item files (default 200) against one file of F items on a
# small shop (4 warehouses of 25,000 goods), the index build against the
# bare cursor walk (recognition_bench.exe), the reader against bare
# file_gets (price_reader_bench.exe; the item list's memory alone beside
# it). Each goal is reported with its bound,
# "met" or "not met"; H (default 32) is the host's bound on held writes in
# MiB, which the memory goal allows for.
# Then KopiujPlik of an M MiB file (default 200) against cp, alternating, best
# of the copy runs (default 5): the throughput ratio to cp followed by a sync
# of the copy, goal at least 0.9; a
# plain read-and-write copy (dd) with KopiujPlik's piece size and, under
# Wine, the same pieces with ReadFile and WriteFile alone beside them.
# --copy-only measures the copy alone.
# Every Windows process of the bench runs under one wine server, held up
# from the start to the end, so no run times the server's own start.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${TMPDIR:-/tmp}/velmoran-import-bench"
items="1000000,10000"
runs=1
sample=10000
copy_mb=200
copy_runs=5
copy_only=0
files=200
held_mib=32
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
        --files) files="$2"; shift 2 ;;
        --held-mib) held_mib="$2"; shift 2 ;;
        --copy-only) copy_only=1; shift ;;
        -h | --help) usage ;;
        *) echo "import_bench: unknown option $1" >&2; usage ;;
    esac
done
for n in ${items//,/ } "$runs" "$sample" "$copy_mb" "$copy_runs" "$files" "$held_mib"; do
    [[ "$n" =~ ^[0-9]+$ && "$n" -gt 0 ]] || { echo "import_bench: '$n' is not a positive number" >&2; exit 2; }
done

bash "$root/scripts/build.sh"
bin="${VELMORAN_BUILD_DIR:-$root/build}/bin"
export WINEDEBUG=-all
for tool in sqlite3 cc /usr/bin/time winepath; do
    command -v "$tool" >/dev/null || { echo "import_bench: $tool is missing (bash scripts/setup.sh)" >&2; exit 2; }
done

# Wine's server and its services start with the first Windows process and
# stop three seconds after the last one ends, so a run after a longer pause
# (a shop copied, SQLite's turn) would time their start-up as well: one
# process holds them up from here to the end.
coproc HOLD { exec wine "$bin/import_bench.exe" hold > /dev/null; }
hold_in="${HOLD[1]}" hold_pid="$HOLD_PID"
release_hold() {
    exec {hold_in}>&-
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$hold_pid" 2> /dev/null || return 0
        sleep 0.5
    done
    kill "$hold_pid" 2> /dev/null || true
}
trap release_hold EXIT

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
# Goals: "NAME|FIGURE|BOUND|met" lines, listed together at the end.
goals="$dir/goals.txt"
: > "$goals"
# goal NAME VALUE le|ge BOUND: "met" or "not met", noted.
goal() {
    local verdict
    verdict="$(awk -v v="$2" -v op="$3" -v b="$4" 'BEGIN { ok = op == "le" ? v + 0 <= b + 0 : v + 0 >= b + 0; print ok ? "met" : "not met" }')"
    printf '%s|%s|%s %s|%s\n' "$1" "$2" "$([ "$3" = le ] && echo "<=" || echo ">=")" "$4" "$verdict" >> "$goals"
    echo "$verdict"
}
# The seconds of the host's calls in a call-times file (outermost calls),
# less the timing's own part in each: the least time a call of a service
# called 100,000 times or more took (one that only answers, such as
# current_warehouse), or nothing when none was.
timing_s() { awk '$1 != "all" && $1 != "timed" && $2 >= 100000 { c = $3 / $2; if (m == "" || c < m) m = c } END { print m + 0 }' "$1"; }
host_s() { awk -v c="$(timing_s "$1")" '$1 == "all" { v = $3 - $2 * c; printf "%.3f", (v > 0 ? v : 0) }' "$1"; }
# The services of a call-times file that took most, "name calls s" by ", ".
top_services() { sort -k3 -g -r "$1" | awk '$1 != "all" && $1 != "timed" && n < 4 { printf "%s%s %s %.3f s", sep, $1, $2, $3; sep = ", "; ++n }'; }
# The least and the most of a list of numbers: "A-B", or "A" when one.
range() { tr ' ' '\n' <<< "$1" | awk 'NF { if (lo == "" || $1 < lo) lo = $1; if (hi == "" || $1 > hi) hi = $1 } END { print (lo == hi ? lo : lo "-" hi) }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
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
sqlite_in="$dir/sqlite_in"
# SQLite's run starts so too, the price file in an input directory of its own.
fresh_db() {
    cp "$sqlite_dir/shop.db" "$dir/run.db"
    rm -rf "$sqlite_in" "${sqlite_in}_arch"
    mkdir -p "$sqlite_in"
    cp "$1" "$sqlite_in/"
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
    ours="" ours_kib="" tables="" tables_kib="" streaming="" streaming_kib="" ours_all="" tables_all="" streaming_all=""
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
        ours_kib="$k" ours_all="$ours_all $s"
        if [ -n "$(ls -A "$input")" ] || [ ! -f "${input}_arch/$(basename "$prices")" ]; then
            note "the price file was not archived; see $dir/ours-$n.out"
            exit 1
        fi
        for variant in tables streaming; do
            note "== $n items, run $r of $runs: SQLite, $variant"
            fresh_db "$prices"
            flag=()
            [ "$variant" = streaming ] && flag=(--streaming)
            measure "$dir/t" "$sqlite_import" "${flag[@]}" "$dir/run.db" "$sqlite_in/$(basename "$prices")" \
                "${sqlite_in}_arch" > "$dir/sqlite-$variant-$n.out"
            read -r s k < "$dir/t"
            if [ "$variant" = tables ]; then
                tables="$(min "$tables" "$s")" tables_kib="$k" tables_all="$tables_all $s"
            else
                streaming="$(min "$streaming" "$s")" streaming_kib="$k" streaming_all="$streaming_all $s"
            fi
            [ -f "${sqlite_in}_arch/$(basename "$prices")" ] && [ -z "$(ls -A "$sqlite_in")" ] ||
                { note "SQLite's side did not archive the price file"; exit 1; }
            cp "$dir/run.db" "$dir/run-$variant.db"
        done
    done
    theirs="$(min "$tables" "$streaming")"
    if [ "$theirs" = "$tables" ]; then faster=tables theirs_kib="$tables_kib"; else faster=streaming theirs_kib="$streaming_kib"; fi

    note "== $n items: the results compared"
    tail -n +2 "$shop/journal.csv" > "$dir/journal-ours.csv"
    bench_exe prices-of "$(win "$shop")" > "$dir/prices-ours.csv"
    same=""
    for variant in tables streaming; do
        db="$dir/run-$variant.db"
        sqlite3 "$db" "SELECT warehouse || ';' || goods || ';' || code || ';' || $(sql_price old_net) || ';' ||
            $(sql_price old_gross) || ';' || $(sql_price new_net) || ';' || $(sql_price new_gross) || ';' || description
            FROM journal ORDER BY rowid" > "$dir/journal-$variant.csv"
        sqlite3 "$db" "SELECT warehouse || ';' || goods || ';' || net || ';' || gross FROM goods
            ORDER BY warehouse, goods" > "$dir/prices-$variant.csv"
        if ! cmp -s "$dir/journal-ours.csv" "$dir/journal-$variant.csv"; then
            same="$same${same:+; }$variant: DIFFERENT journals (diff $dir/journal-ours.csv $dir/journal-$variant.csv)"
            status=1
        elif ! cmp -s "$dir/prices-ours.csv" "$dir/prices-$variant.csv"; then
            same="$same${same:+; }$variant: DIFFERENT goods prices (diff $dir/prices-ours.csv $dir/prices-$variant.csv)"
            status=1
        fi
    done
    [ -n "$same" ] || same="both SQLite variants: the same journal ($(wc -l < "$dir/journal-ours.csv") lines) and goods prices as ours"
    rm -f "$dir"/run-*.db

    note "== $n items: ours with every host call timed"
    fresh_shop
    cp "$prices" "$input/"
    times="$dir/times-$n.txt"
    rm -f "$times"
    measure "$dir/t" "${glavro[@]}" --set "call-times=$(win "$times")" --unattended run 2 > "$dir/profile-$n.out" 2>&1 ||
        { note "glavro.exe failed; see $dir/profile-$n.out"; exit 1; }
    read -r profiled _ < "$dir/t"
    host="$(host_s "$times")"
    host_calls="$(awk '$1 == "all" { print $2 }' "$times")"
    # The plug-in's own: the untimed run less the start-up and the host's
    # calls (their time net of the timing's cost).
    plugin="$(awk -v w="$ours" -v s="$startup" -v h="$host" 'BEGIN { printf "%.3f", w - s - h }')"
    timing_ns="$(awk -v c="$(timing_s "$times")" 'BEGIN { printf "%.0f", c * 1e9 }')"

    note "== $n items: our parts, in-process"
    fresh_shop
    bench_exe phases "$(win "$shop")" "$(win "$prices")" "$sample" > "$dir/phases-$n.out"
    note "== $n items: our parts, in-process, each part's host calls timed"
    fresh_shop
    rm -f "$dir/part-$n"-*.txt
    bench_exe phases "$(win "$shop")" "$(win "$prices")" 0 "$(win "$dir/part-$n")" > "$dir/phases-timed-$n.out"
    p="$dir/phases-$n.out"
    reading="$(field "$p" reading)" recognition="$(field "$p" recognition)"
    applying="$(field "$p" applying)" archiving="$(field "$p" archiving)"
    parts="$(awk -v a="$reading" -v b="$recognition" -v c="$applying" -v d="$archiving" 'BEGIN { print a + b + c + d }')"
    d() { awk -v k="$1" '$1 == "detail" && $2 == k { print $3 }' "$p"; }
    recognised="$(d recognised)"
    once="$(awk -v a="$(d raw-read-goods-s)" -v b="$(d raw-read-codes-once-s)" 'BEGIN { print a + b }')"
    # Memory: ours above wine's own start-up against SQLite's with what
    # only ours holds.
    ours_mib="$(awk -v k="$ours_kib" -v s="$startup_kib" 'BEGIN { printf "%.0f", (k - s) / 1024 }')"
    allowed_mib="$(awk -v t="$theirs_kib" -v l="$(d item-list-bytes)" -v h="$held_mib" -v x="$(d kept-after-recognition-bytes)" \
        'BEGIN { printf "%.0f", t / 1024 + l / 1048576 + h + (x > 0 ? x : 0) / 1048576 }')"

    out ""
    out "price change of $n items over 30 warehouses of 32,767 goods and a code table of 1,000,000 rows"
    out "$(printf '  %-34s %12s %12s %12s' "" "ours" "SQLite" "SQLite")"
    out "$(printf '  %-34s %12s %12s %12s %10s' "" "" "tables" "streaming" "ours/faster")"
    out "$(printf '  %-34s %10s s %10s s %10s s %10s' "time, best of $runs (with archiving)" "$ours" "$tables" "$streaming" "$(ratio "$ours" "$theirs")")"
    out "$(printf '  %-34s %12s %12s %12s' "  every run" "$(range "$ours_all")" "$(range "$tables_all")" "$(range "$streaming_all")")"
    out "$(printf '  %-34s %12s %12s %12s' "peak memory (max resident set)" "$(mib "$ours_kib")" "$(mib "$tables_kib")" "$(mib "$streaming_kib")")"
    out "  result: $same"
    case "$n" in
        1000000) out "  goal: ours <= 1.0x the faster SQLite ($faster): $(ratio "$ours" "$theirs"), $(goal "1,000,000 items: ours / faster SQLite" "$(ratio "$ours" "$theirs")" le 1.0)" ;;
        10000)
            out "  goal: ours <= 3x the faster SQLite ($faster): $(ratio "$ours" "$theirs"), $(goal "10,000 items: ours / faster SQLite" "$(ratio "$ours" "$theirs")" le 3)"
            out "  goal: recognition (its index builds) <= 1.5x the goods files and the code table read once raw:"
            out "        $recognition s / $once s = $(ratio "$recognition" "$once"), $(goal "10,000 items: index builds / raw read once" "$(ratio "$recognition" "$once")" le 1.5)" ;;
    esac
    out "  goal: peak memory above wine's start-up ($ours_mib MiB) <= SQLite's ($(mib "$theirs_kib")) + item list"
    out "        ($(mib "$(($(d item-list-bytes) / 1024))")) + held writes ($held_mib MiB) + indexes kept ($(mib "$(($(d kept-after-recognition-bytes) / 1024))")) = $allowed_mib MiB: $(goal "$n items: peak memory MiB" "$ours_mib" le "$allowed_mib")"
    out "  plug-in or host, of the $ours s (a rerun with every host call timed: $profiled s, $host_calls outermost"
    out "  calls, $timing_ns ns of timing inside each taken off):"
    out "$(printf '    %-44s %9.3f s' "host start-up, plug-in load, stop" "$startup")"
    out "$(printf '    %-44s %9.3f s' "inside host services" "$host")"
    out "$(printf '    %-44s %9.3f s' "the plug-in's own (the rest)" "$plugin")"
    out "    services that took most: $(top_services "$times")"
    out "  where our time goes (import_bench.exe phases, in-process, same file; the host's share from a"
    out "  rerun with each part's host calls timed, the plug-in's the rest):"
    for part in reading recognition applying archiving; do
        t="$(field "$p" "$part")" h="$(host_s "$dir/part-$n-$part.txt")"
        out "$(printf '    %-20s %9.3f s:  host %8.3f s, plug-in %8.3f s  (timed rerun %.3f s)' "$part" "$t" "$h" "$(minus "$t" "$h")" "$(field "$dir/phases-timed-$n.out" "$part")")"
        out "      host: $(top_services "$dir/part-$n-$part.txt")"
    done
    out "$(printf '    %-44s %9.3f s  (%s index builds)' "recognition" "$recognition" "$(d warehouses-walked)")"
    out "$(printf '      %-42s %9.3f s  (%s records)' "host cursor walks of those builds" "$(d cursor-walk-s)" "$(d cursor-records)")"
    out "$(printf '      %-42s %9.3f s' "the same bytes read raw, 1 MiB blocks" "$(d raw-read-s)")"
    out "$(printf '      %-42s %9.3f s' "goods files and code table read raw once" "$once")"
    out "$(printf '      %-42s %9.3f s' "the same records copied from a mapping" "$(d mapped-copy-s)")"
    out "$(printf '      %-42s %9.3f s' "index memory of those builds" "$(d index-memory-s)")"
    out "$(printf '    %-44s %9.3f s  (%s changes)' "applying" "$applying" "$recognised")"
    out "$(printf '      %-42s %9.1f us' "per change: goods_record(-1) read" "$(d goods-read-us)")"
    out "$(printf '      %-42s %9.1f us' "per change: register_price_change" "$(d journal-us)")"
    out "$(printf '      %-42s %9.1f us' "  of which the line shown (transcript)" "$(d shown-line-us)")"
    out "$(printf '      %-42s %9.1f us' "per change: goods_record(2) write" "$(d goods-write-us)")"
    out "$(printf '      %-42s %9.1f us  (over %s changes)' "a bare 1 KiB write + FlushFileBuffers" "$(d bare-durable-write-us)" "$(d sample-changes)")"
    out "$(printf '    %-44s %9.3f s' "sum of the parts" "$parts")"
    for variant in tables streaming; do
        out "  SQLite's steps, $variant: $(awk '$1 == "step" { printf "%s%s %s s", sep, $2, $3; sep = ", " }' "$dir/sqlite-$variant-$n.out")"
    done
done

if [ -n "$items" ]; then
    note "== $files one-item files against one file of $files items, small shop"
    small="$dir/small-pristine"
    if [ ! -f "$small/made" ]; then
        rm -rf "$small"
        bench_exe small-shop "$(win "$small")"
        touch "$small/made"
    fi
    small_shop="$dir/small" small_in="$dir/small_in"
    small_glavro=(wine "$bin/glavro.exe" --data "$(win "$small_shop")")
    rm -rf "$dir/small-files-many" "$dir/small-files-one"
    bench_exe files "$(win "$dir/small-files-many")" "$files" 1
    bench_exe files "$(win "$dir/small-files-one")" 1 "$files"
    # One case on a fresh small shop: seconds into $2; extra glavro.exe arguments after.
    small_case() {
        local from="$1" to="$2"
        shift 2
        rm -rf "$small_shop" "$small_in" "${small_in}_arch"
        mkdir -p "$small_shop" "$small_in"
        cp "$small"/MMM*.MGR "$small"/codes.tab "$small_shop/"
        cp "$from"/*.txt "$small_in/"
        bench_exe config "$(win "$small_shop")" "$(win "$small_in")" 4
        sync
        measure "$dir/t" "${small_glavro[@]}" "$@" --unattended run 2 > "$dir/small.out" 2>&1 ||
            { note "glavro.exe failed; see $dir/small.out"; exit 1; }
        [ -z "$(ls -A "$small_in")" ] || { note "not every small file was archived; see $dir/small.out"; exit 1; }
        read -r s _ < "$dir/t"
        printf '%s\n' "$s" > "$to"
    }
    many="" one="" many_all="" one_all=""
    for _ in $(seq 1 "$runs"); do
        small_case "$dir/small-files-many" "$dir/t2"
        many="$(min "$many" "$(cat "$dir/t2")")" many_all="$many_all $(cat "$dir/t2")"
        small_case "$dir/small-files-one" "$dir/t2"
        one="$(min "$one" "$(cat "$dir/t2")")" one_all="$one_all $(cat "$dir/t2")"
    done
    small_case "$dir/small-files-many" "$dir/t2" --set "call-times=$(win "$dir/times-small.txt")"
    many_net="$(minus "$many" "$startup")" one_net="$(minus "$one" "$startup")"
    out ""
    out "$files one-item files against one file of $files items (4 warehouses of 25,000 goods, 100,000 code rows), best of $runs"
    out "$(printf '  %-34s %9.3f s  (%.3f s past the host start-up; runs %s s)' "$files one-item files" "$many" "$many_net" "$(range "$many_all")")"
    out "$(printf '  %-34s %9.3f s  (%.3f s past the host start-up; runs %s s)' "one file of $files items" "$one" "$one_net" "$(range "$one_all")")"
    out "  goal: many / one <= 3, past the start-up: $(ratio "$many_net" "$one_net"), $(goal "$files one-item files / one $files-item file" "$(ratio "$many_net" "$one_net")" le 3)  (whole runs: $(ratio "$many" "$one"))"
    out "  the $files files: host $(host_s "$dir/times-small.txt") s, plug-in $(minus "$(minus "$many" "$startup")" "$(host_s "$dir/times-small.txt")") s"
    out "    services that took most: $(top_services "$dir/times-small.txt")"

    note "== index build against the bare cursor walk (recognition_bench.exe)"
    cp "$pristine/bench-shop-v1" "$shop/"
    wine "$bin/recognition_bench.exe" --data "$(win "$shop")" --runs 3 --items 10000 > "$dir/recognition.out" 2>&1 ||
        { note "recognition_bench.exe failed; see $dir/recognition.out"; exit 1; }
    walk="$(awk '/bare cursor walk/ { print $(NF - 1) }' "$dir/recognition.out")"
    build="$(awk '/build, best of/ { print $5 }' "$dir/recognition.out")"
    out ""
    out "index build of one warehouse against the bare cursor walk of its two files (recognition_bench.exe, best of 3)"
    out "  walk $walk ms, build $build ms: $(ratio "$build" "$walk"), goal <= 2: $(goal "index build / bare walk" "$(ratio "$build" "$walk")" le 2)"

    note "== the reader against bare file_gets (price_reader_bench.exe)"
    wine "$bin/price_reader_bench.exe" --n 100000,1000000 --runs 3 --data "$(win "$dir/reader")" > "$dir/reader.out" 2>&1 ||
        { note "price_reader_bench.exe failed; see $dir/reader.out"; exit 1; }
    out ""
    out "the price-file reader against bare file_gets (price_reader_bench.exe, best of 3)"
    while read -r count ratio_x bare_ns list_ns; do
        out "  $count items: ${ratio_x%x}, goal <= 3: $(goal "reader / file_gets, $count items" "${ratio_x%x}" le 3)"
        out "    the item list's memory alone (grown by the reader's step, each record written once):"
        out "    $list_ns ns an item, $(ratio "$list_ns" "$bare_ns")x bare file_gets"
    done < <(awk '$1 ~ /^[0-9]+$/ && $4 ~ /x$/ { print $1, $4, $5, $7 }' "$dir/reader.out")
fi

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
out "  KopiujPlik's throughput / cp's: $copy_ratio; / cp and sync's: $durable_ratio, goal >= 0.9: $(goal "archive copy / cp + sync" "$durable_ratio" ge 0.9)"
out ""
out "goals"
while IFS='|' read -r name figure bound verdict; do
    out "$(printf '  %-44s %10s  %-8s %s' "$name" "$figure" "$bound" "$verdict")"
done < "$goals"
note "(this report is also in $report)"
exit "$status"
