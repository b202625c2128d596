#!/usr/bin/env bash
# Installs what the build and the tests need, quietly and only when missing.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
# The release package and its test.
command -v zip >/dev/null 2>&1 || need+=(zip)
command -v unzip >/dev/null 2>&1 || need+=(unzip)
command -v python3 >/dev/null 2>&1 || need+=(python3)
# The lint test holds the sources to .clang-format.
command -v clang-format >/dev/null 2>&1 || need+=(clang-format)
# The test of the interactive console types into a real terminal.
command -v tmux >/dev/null 2>&1 || need+=(tmux)
# The import benchmark: SQLite doing the same work natively, and /usr/bin/time.
command -v sqlite3 >/dev/null 2>&1 || need+=(sqlite3)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
command -v cc >/dev/null 2>&1 || need+=(gcc)
[ -f /usr/include/stdio.h ] || need+=(libc6-dev)
[ -x /usr/bin/time ] || need+=(time)

if [ ${#need[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq >/dev/null
    $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# A fresh Wine prefix takes a while on first start; make it once, quietly.
export WINEDEBUG=-all
if [ ! -d "${WINEPREFIX:-$HOME/.wine}/drive_c" ]; then
    wineboot -i >/dev/null 2>&1 || true
fi
