#!/usr/bin/env bash
# Makes docs/retune-windows.png: retune.exe of the windows build on a copy of
# the demo project at C:\Projects\Plant\Plant.mcp, under Wine on a virtual
# display of its own, with the title bar that Wine's own desktop window draws.
# Its Wine prefix is its own, inside the build folder, with Wine's own fonts
# in its Fonts folder as Windows has them there: Marlett draws the title bar's
# buttons, "MS Sans Serif" the dialog. Needs xwd, ImageMagick and Debian's
# fonts-wine, which scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/wine-env.sh win64 build/windows/screenshot-prefix
scripts/wine-session.sh prefix win64 "$WINEPREFIX"
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
export DISPLAY=:$number
trap '"$WINESERVER" -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT

project=$WINEPREFIX/drive_c/Projects/Plant
rm -rf "$project"
"$WINELOADER" build/windows/bin/engsim.exe demo 'C:\Projects\Plant' >/dev/null
mv "$project/Demo.mcp" "$project/Plant.mcp"
export ENGSIM_PROJECTS='C:\Projects\Plant\Plant.mcp'
(cd build/windows/bin && "$WINELOADER" explorer /desktop=Retune,1024x768 retune.exe >/dev/null 2>&1 &)
sleep 12
xwd -root -silent >"$WINEPREFIX.screen.xwd"
# The desktop around the window is one colour: trimming it leaves the window.
convert "$WINEPREFIX.screen.xwd" -trim +repage "$root/docs/retune-windows.png"
rm -f "$WINEPREFIX.screen.xwd"
echo "docs/retune-windows.png"
