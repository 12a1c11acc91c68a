#!/usr/bin/env bash
# Makes the README's screenshots of Retune, rendered offscreen: the dialog as
# it opens, and a property being inspected. The project is a copy of the demo
# project at /srv/projects/Plant/Plant.mcp, a path as on an engineer's machine:
# /srv is an empty memory folder that only this script's own mount namespace
# sees, so nothing outside the build folder and docs/ is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != --inside ]; then
    scripts/setup.sh
    cmake --preset release >/dev/null
    cmake --build build/release --target retune_screenshot engsim
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(--map-root-user)
    exec unshare --mount --propagation private "${as_root[@]}" "$0" --inside
fi

mount -t tmpfs retune-screenshot /srv
project=/srv/projects/Plant
mkdir -p "$project"
build/release/bin/engsim demo "$project" >/dev/null
mv "$project/Demo.mcp" "$project/Plant.mcp"
export ENGSIM_PROJECTS=$project/Plant.mcp
export QT_QPA_PLATFORM=offscreen
mkdir -p docs
build/release/bin/retune_screenshot docs/retune-start.png
build/release/bin/retune_screenshot docs/retune.png Boiler.PDL Pump1 FillingIndex
echo "wrote docs/retune-start.png and docs/retune.png"
