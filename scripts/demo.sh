#!/usr/bin/env bash
# The demo: the plug-in on the stand-in host, from a new data directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELMORAN_BUILD_DIR:-$root/build}"
export WINEDEBUG=-all
glavro() { wine "$build/bin/glavro.exe" "$@"; }

data="$(mktemp -d)/glavro-data"
step() { printf '\n=== %s\n' "$*"; }

step "make a data directory"
glavro --data "$data" init

step "load the plug-in, register, activate and show the menu (first install)"
glavro --data "$data" menu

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

printf '\nThe transcript of the run is in %s/transcript.txt\n' "$data"
