#!/usr/bin/env bash
# Checks the house rules of the sources: one banner form, the includes'
# order, and the format that .clang-format keeps. Run by the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h' '*.inc')
mapfile -t formatted < <(git ls-files '*.c' '*.cpp' '*.h')
status=0
python3 scripts/lint/banners.py "${sources[@]}" || status=1
python3 scripts/lint/layers.py || status=1
# Each major version of clang-format lays some lines out its own way: the
# tree is kept with the one Debian gives (14); another is not held to it.
kept=14
version="$(clang-format --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')" || true
if [ "$version" = "$kept" ]; then
    clang-format --dry-run --Werror "${formatted[@]}" || status=1
else
    echo "lint: clang-format ${version:-(none)} is not $kept, the one the tree is kept with: format not checked" >&2
fi
exit $status
