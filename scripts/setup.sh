#!/usr/bin/env bash
# Installs what the build of the presets given needs (Debian 12, as root) and
# builds them:
#   app                  Retune alone on Linux, to run it (scripts/run.sh)
#   debug, asan, release Linux, with the tests and benchmarks
#   windows              Windows x86_64, tested under Wine
#   windows-x86          Windows x86, tested under 32-bit Wine in emulation
# Safe to run again: installs only what is missing, fetches only what is
# missing, builds only what changed. Every package comes from the archives
# that the system's own apt sources name.
set -euo pipefail
cd "$(dirname "$0")/.."

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
packages=()
sqlite_sources=false
wine32=false
for preset in "$@"; do
    # Building Retune and running it on Linux.
    packages+=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libsqlite3-dev sqlite3)
    case $preset in
    app) ;;
    debug | asan | release)
        packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps imagemagick)
        # The format and the static checks of scripts/test.sh.
        [ "$preset" = debug ] && packages+=(clang-format clang-tidy)
        # The headless browser that renders the HTML load reports in the tests.
        [ "$preset" = debug ] && packages+=(chromium)
        ;;
    windows | windows-x86)
        # MinGW-w64 of both word sizes (the loader's tests need a library of
        # the other one), Wine, GoogleTest's sources, and the tools that make
        # SQLite's amalgamation from Debian's sqlite3 sources.
        packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                   gcc-mingw-w64-i686-posix wine wine64 fonts-wine googletest dpkg-dev make tcl xvfb xauth)
        sqlite_sources=true
        if [ "$preset" = windows-x86 ]; then
            packages+=(libz-mingw-w64)  # zlib1.dll, which Debian's 32-bit Wine needs
            wine32=true
        fi
        ;;
    *)
        echo "setup.sh: unknown preset '$preset'" >&2
        exit 2
        ;;
    esac
done

# Another install (apt, unattended-upgrades, another setup.sh) may hold the
# package system's locks: they are waited for, up to lock_wait seconds. apt
# and dpkg take them with fcntl, so flock(1) cannot wait for them, and apt's
# own DPkg::Lock::Timeout waits for dpkg's locks but not for the lists lock of
# apt-get update.
package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
lock_wait=300
# The locks of package_locks that a process holds, one a line; a flock(2)
# lock on one of the files stops no apt, and is not waited for.
lock_holders()
{
    lslocks -n -r -o TYPE,PATH,PID,COMMAND 2>/dev/null | awk -v locks="${package_locks[*]}" '
        BEGIN { n = split(locks, names, " "); for (i = 1; i <= n; ++i) lock[names[i]] }
        $1 != "FLOCK" && $2 in lock { print $2 " (process " $3 ", " $4 ")" }' || true
}
wait_for_package_lock()
{
    [ -n "$(lock_holders)" ] || return 0
    echo "Waiting for the package lock held by another install (up to $((lock_wait / 60)) min)..."
    local deadline=$((SECONDS + lock_wait)) holders
    while holders=$(lock_holders) && [ -n "$holders" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "setup.sh: the package lock is still held after $((lock_wait / 60)) min:" >&2
            echo "$holders" >&2
            exit 1
        fi
        sleep 1
    done
}
# apt-get once the locks are free; should another install take one in the
# meantime, apt waits for dpkg's locks itself.
apt_get()
{
    wait_for_package_lock
    apt-get -o DPkg::Lock::Timeout=$lock_wait "$@"
}

updated=false
apt_update()
{
    $updated || apt_get update -q
    updated=true
}
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_update
    apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

# A suite of the system's own apt sources exists in a form of its own.
has_entry()
{
    grep -rqsE "$1" /etc/apt/sources.list /etc/apt/sources.list.d/
}

if $wine32; then
    # The emulator for 32-bit Wine: the static qemu-i386 of qemu-user 10 from
    # the release's backports. The release's own 7.2 ignores
    # MAP_FIXED_NOREPLACE, and Wine's reservation of its address space then
    # retries for minutes.
    qemu=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null || true)
    if [ -z "$qemu" ] || dpkg --compare-versions "$qemu" lt 1:10; then
        if ! has_entry "^[^#]*[[:space:]]$codename-backports([[:space:]]|$)"; then
            echo "Adding $codename-backports to apt's sources, from the system's own entries"
            scripts/apt-sources.sh backports >/etc/apt/sources.list.d/retune-backports.sources
            updated=false
        fi
        apt_update
        apt_get install -y -q --no-install-recommends -t "$codename-backports" qemu-user
    fi
    scripts/wine32.sh build/wine32
fi

# SQLite for Windows: the sources of the same Debian package version that
# the Linux build links, kept in build/deps (never committed).
if $sqlite_sources && ! compgen -G "build/deps/sqlite3-[0-9]*/tool/mksqlite3c.tcl" >/dev/null; then
    if ! has_entry "^(Types:.*deb-src|deb-src)"; then
        echo "Adding source twins of the system's own apt sources"
        scripts/apt-sources.sh source >/etc/apt/sources.list.d/retune-src.sources
        updated=false
    fi
    apt_update
    version=$(dpkg-query -W -f='${Version}' libsqlite3-0)
    mkdir -p build/deps
    (cd build/deps && apt-get source -q "sqlite3=$version")
fi

for preset in "$@"; do
    cmake --preset "$preset" >/dev/null
    if [ "$preset" = windows-x86 ]; then
        # The build runs the stand-in's tool under Wine in emulation. A Wine
        # started by it would hold the build's output until it ends: its
        # session is started beforehand, detached.
        scripts/wine-session.sh start win32 "build/$preset/wineprefix"
        status=0
        cmake --build "build/$preset" || status=$?
        scripts/wine-session.sh stop win32 "build/$preset/wineprefix"
        [ $status -eq 0 ] || exit $status
    else
        cmake --build "build/$preset"
    fi
done
