#!/usr/bin/env bash
# Builds everything and runs every test (unit, end-to-end) under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${VELMORAN_BUILD_DIR:-$root/build}"
export WINEDEBUG=-all
rm -rf "$build/bin/scratch"
cd "$build"
# The suites run in shards side by side, one per core unless -j or
# CTEST_PARALLEL_LEVEL says otherwise.
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
ctest --output-on-failure "$@"
