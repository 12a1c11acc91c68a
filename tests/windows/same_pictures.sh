#!/usr/bin/env bash
# Picture files are the same on both systems: the demo project made by the
# Windows engsim under Wine and the one made by the Linux engsim are dumped
# alike by both tools.
#   same_pictures.sh LINUX_ENGSIM WINDOWS_ENGSIM win64|win32 WINE_PREFIX
set -euo pipefail
linux=$1
windows=$2
arch=$3
prefix=$4
run="$(dirname "$0")/../../scripts/wine-run.sh"
if [ ! -x "$linux" ]; then
    echo "No Linux engsim at $linux (build the debug preset first): not compared."
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wine's drive Z: is the root of the Linux file system.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

"$run" "$arch" "$prefix" "$windows" demo "$(windows_path "$work/made-on-windows")"
"$linux" demo "$work/made-on-linux"
for made in made-on-windows made-on-linux; do
    "$linux" dump "$work/$made/Demo.mcp" >"$work/$made.linux.txt"
    "$run" "$arch" "$prefix" "$windows" dump "$(windows_path "$work/$made/Demo.mcp")" >"$work/$made.windows.txt"
done

status=0
for dump in made-on-windows.linux made-on-linux.windows made-on-linux.linux; do
    if ! cmp -s "$work/made-on-windows.windows.txt" "$work/$dump.txt"; then
        echo "The dumps differ: made-on-windows.windows and $dump"
        diff "$work/made-on-windows.windows.txt" "$work/$dump.txt" | head -20 || true
        status=1
    fi
done
[ "$(wc -l <"$work/made-on-linux.linux.txt")" -gt 100 ] || { echo "The dump is too short"; status=1; }
[ $status -eq 0 ] && echo "The same demo project and the same dumps on both systems."
exit $status
