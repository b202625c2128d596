#!/usr/bin/env bash
# The demo: the plug-in on the stand-in host, from a new data directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The demo needs the plug-in and the stand-in host with its variants, not the tests.
bash "$root/scripts/build.sh" VelmoranCenniki GLAVRO glavro glavro_variants
build="${VELMORAN_BUILD_DIR:-$root/build}"
export WINEDEBUG=-all
glavro() { wine "$build/bin/glavro.exe" "$@"; }

data="$(mktemp -d)/glavro-data"
step() { printf '\n=== %s\n' "$*"; }

step "make a data directory"
glavro --data "$data" init

step "load the plug-in, register, activate and show the menu (first install)"
glavro --data "$data" menu </dev/null  # no one at the keyboard: the notice takes Enter

step "tick the box of the first-install notice, then open the option"
keys="$(mktemp)"
printf 'Space\nEnter\n' > "$keys"
glavro --data "$data" --keys "$keys" option

step "activate again: the notice stays away"
glavro --data "$data" menu

step "a host of another interface level: the load-failure report"
glavro --data "$data" --set interface-level=111 menu || echo "(glavro exited $?: the plug-in was not loaded)"

step "an older host that also lacks three services: they are named first"
glavro --data "$data" --host "$build/bin/variants/lacks3/GLAVRO.dll" --set interface-level=111 menu \
    || echo "(glavro exited $?: the plug-in was not loaded)"

shop="$root/demo/shop"
step "set up a small shop: two warehouses, their goods, further codes"
glavro --data "$data" load-warehouses "$shop/warehouses.csv"
glavro --data "$data" load-goods 1 "$shop/goods1.csv"
glavro --data "$data" load-goods 2 "$shop/goods2.csv"
glavro --data "$data" load-codes "$shop/codes.csv"

step "a file with a bad row is refused whole"
bad="$(mktemp --suffix=.csv)"
printf 'code;name;unit;vat;net;gross\nX1;Chleb;szt;8;3.50;3.78\nX2;Bułka;szt;7;0.50;0.54\n' > "$bad"
glavro --data "$data" load-goods 1 "$bad" || echo "(glavro exited $?: nothing of the file was stored)"

step "what the shop holds"
glavro --data "$data" dump warehouses
glavro --data "$data" dump goods 1
glavro --data "$data" dump goods 2
glavro --data "$data" dump codes
glavro --data "$data" dump journal

step "configure the plug-in: input directory ceny (in the data directory), warehouses 1 and 2,"
echo "new goods into warehouse 1 (group 40, category 5)"
glavro --data "$data" config set katalog=ceny magazyny=1,2 dopiszNowe=1 magNowych=1 grupaNowych=40 kategoriaNowych=5
glavro --data "$data" config show

step "the head office's price change arrives (Windows-1250, CR LF line ends)"
echo "one code known in both warehouses (warehouse 1 wins), one known in warehouse 2 only,"
echo "one found through the code table (CUKIER-1), a net price, and one code no warehouse knows"
input="$data/ceny"
mkdir -p "$input"
cp "$root/demo/prices/zmiana-grudzien.txt" "$input/"
iconv -f WINDOWS-1250 -t UTF-8 "$input/zmiana-grudzien.txt" | tr -d '\r'

step "try it first on a scratch copy of the shop: the journal lines it would add"
glavro --data "$data" --unattended --dry-run run 2 | sed -n '/dry run: the journal/,$p'
echo "(the shop and the input directory are unchanged:)"
ls "$input"

step "import the price changes, unattended"
glavro --data "$data" --unattended run 2

step "the plug-in's log"
iconv -f WINDOWS-1250 -t UTF-8 "$data/VelmoranCenniki.log" | tr -d '\r'

step "the goods after the import"
glavro --data "$data" dump goods 1
glavro --data "$data" dump goods 2

step "every change, old -> new"
glavro --data "$data" dump journal

step "the input directory is empty; the file is in the archive, byte for byte"
ls -l "$input" "${input}_arch"
cmp "$root/demo/prices/zmiana-grudzien.txt" "${input}_arch/zmiana-grudzien.txt" && echo "(archived copy is identical)"

step "a promotion arrives: it becomes a special price list (menu item 3)"
echo "valid 20 to 24 December, 8:00 to 20:00, in warehouses 1 and 2; a code no warehouse knows"
echo "becomes new goods with the file's prices (dopiszNowe=1), not an item of the list"
cp "$root/demo/prices/promocja-swieta.txt" "$input/"
iconv -f WINDOWS-1250 -t UTF-8 "$input/promocja-swieta.txt" | tr -d '\r'
glavro --data "$data" --unattended --dry-run run 3 | sed -n '/dry run: 1 price list/,$p'
glavro --data "$data" --unattended run 3

step "the new list and its items"
glavro --data "$data" dump price-lists
glavro --data "$data" dump price-list 1

step "a second promotion of the same name: the older list is superseded (status 1)"
cp "$root/demo/prices/promocja-swieta-2.txt" "$input/"
glavro --data "$data" --unattended run 3
glavro --data "$data" dump price-lists
glavro --data "$data" dump price-list 2

printf '\nThe data directory is %s (its transcript.txt holds every command, each under its header)\n' "$data"
