#!/usr/bin/env bash
# Makes the README's screenshots of Retune on the demo project, rendered
# offscreen: the dialog as it opens, and a property being inspected.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
mkdir -p docs
export QT_QPA_PLATFORM=offscreen
build/release/bin/retune_screenshot docs/retune-start.png
build/release/bin/retune_screenshot docs/retune.png Boiler.PDL Pump1 FillingIndex
echo "wrote docs/retune-start.png and docs/retune.png"
