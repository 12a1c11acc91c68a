#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) and builds the presets
# given (debug, asan, release, windows). Safe to run again: installs only what
# is missing, fetches only what is missing, builds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libsqlite3-dev sqlite3
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps imagemagick)
# The Windows build: MinGW-w64 (64-bit, and the 32-bit C compiler for the
# loader's test of a 32-bit library), Wine (64-bit only: this machine runs no
# 32-bit code), GoogleTest's sources, and the tools that make SQLite's
# amalgamation from Debian's sqlite3 sources.
packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
           wine wine64 fonts-wine googletest dpkg-dev make tcl)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# SQLite for Windows: the sources of the same Debian package version that
# the Linux build links, kept in build/deps (never committed).
if ! compgen -G "build/deps/sqlite3-[0-9]*/tool/mksqlite3c.tcl" >/dev/null; then
    if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "Adding Debian's source packages to apt's sources"
        cat >/etc/apt/sources.list.d/debian-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
        apt-get update -q
    fi
    version=$(dpkg-query -W -f='${Version}' libsqlite3-0)
    mkdir -p build/deps
    (cd build/deps && apt-get source -q "sqlite3=$version")
fi

for preset in "$@"; do
    cmake --preset "$preset" >/dev/null
    cmake --build "build/$preset"
done
