#!/usr/bin/env bash
# Configures and builds into build/ (after installing what is missing):
# everything, or only the targets named as arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${VELMORAN_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "build.sh: configuring $build" >&2
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
echo "build.sh: building ${*:-everything (the plug-in, the stand-in host, the test programs)} in $build" >&2
cmake --build "$build" -j "$(nproc)" "${targets[@]}" -- --no-print-directory >/dev/null
