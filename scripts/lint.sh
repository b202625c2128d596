#!/usr/bin/env bash
# Checks the house rules of the sources: one banner form, the includes'
# order, and the format that .clang-format keeps. Run by the tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h' '*.inc')
status=0
python3 scripts/lint/banners.py "${sources[@]}" || status=1
python3 scripts/lint/layers.py || status=1
exit $status
