#!/usr/bin/env bash
# Builds the release configuration (after installing what is missing) and makes
# dist/velmoran-VERSION/ and dist/velmoran-VERSION.zip: the plug-in as shipped,
# the stand-in host, the demo shop's CSV files, the demo's price files as
# samples, README.txt, FORMAT.txt and SHA256SUMS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Its own build directory: build/ is the tests' (debug information, test programs).
release="${VELMORAN_RELEASE_DIR:-$root/build-release}"
dist="${VELMORAN_DIST_DIR:-$root/dist}"

if [ ! -f "$release/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$release" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$release" -j "$(nproc)" --target VelmoranCenniki GLAVRO glavro -- --no-print-directory >/dev/null

# The version is the top-level project's; the configured build knows it.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$release/CMakeCache.txt")"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
    echo "package: no project version in $release/CMakeCache.txt" >&2
    exit 1
fi
name="velmoran-$version"

# Everything is made in a scratch folder first: a failed step leaves the last
# package as it was, never half of a new one.
mkdir -p "$dist"
stage="$(mktemp -d "$dist/.stage.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir -p "$folder/shop" "$folder/samples"
cp "$release/bin/VelmoranCenniki.dll" "$release/bin/GLAVRO.dll" "$release/bin/glavro.exe" "$folder/"
cp "$root"/demo/shop/*.csv "$folder/shop/"
# Byte for byte: they are Windows-1250 price files as a head office writes them.
cp "$root"/demo/prices/*.txt "$folder/samples/"
# CR LF: the reader is on Windows.
for text in README FORMAT; do
    sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/scripts/package-$text.txt" > "$folder/$text.txt"
done
(cd "$folder" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum > SHA256SUMS)
(cd "$stage" && zip -q -r -X "$name.zip" "$name")

rm -rf "${dist:?}/$name" "$dist/$name.zip"
mv "$folder" "$dist/$name"
mv "$stage/$name.zip" "$dist/$name.zip"

printf 'package: %s/%s/ and %s/%s.zip\n' "$dist" "$name" "$dist" "$name"
cat "$dist/$name/SHA256SUMS"
