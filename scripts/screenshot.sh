#!/usr/bin/env bash
# Makes the README's screenshot: Retune on the demo project, rendered offscreen,
# with a property being inspected.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/release/bin/retune_screenshot docs/retune.png \
    "${1:-Boiler.PDL}" "${2:-Pump1}" "${3:-FillingIndex}"
echo "wrote docs/retune.png"
