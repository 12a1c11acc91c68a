#!/usr/bin/env bash
# Makes docs/retune-windows.png: retune.exe of the windows build on the demo
# project, under Wine on a virtual display of its own, with the title bar that
# Wine's own desktop window draws. Needs xwd and ImageMagick (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/wine-env.sh win64 build/windows/wineprefix
scripts/wine-session.sh prefix win64 "$WINEPREFIX"

Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap '"$WINESERVER" -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=:77
(cd build/windows/bin && "$WINELOADER" explorer /desktop=Retune,1024x768 retune.exe >/dev/null 2>&1 &)
sleep 12
xwd -root -silent >"$WINEPREFIX.screen.xwd"
# The desktop around the window is one colour: trimming it leaves the window.
convert "$WINEPREFIX.screen.xwd" -trim +repage "$root/docs/retune-windows.png"
rm -f "$WINEPREFIX.screen.xwd"
echo "docs/retune-windows.png"
