#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh win64|win32 PREFIX PROGRAM [ARGUMENTS...]
# The prefix is made on first use (wine-session.sh). The display is the
# virtual one of the running test session if there is one, else a fresh
# virtual display for this program alone. Never the user's own display.
set -euo pipefail
arch=$1
prefix=$2
shift 2
here=$(dirname "$0")
source "$here/wine-env.sh" "$arch" "$prefix"

"$here/wine-session.sh" prefix "$arch" "$prefix"
if display=$("$here/wine-session.sh" display "$arch" "$prefix"); then
    DISPLAY=$display exec "$WINELOADER" "$@"
fi
# Alone: the program's wineserver ends with it, before its display goes.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
    sh -c '"$WINELOADER" "$@"; status=$?; "$WINESERVER" -w; exit $status' wine-run "$@" || status=$?
exit $status
