#!/usr/bin/env bash
# Builds Retune and starts it on the open project (by default the demo project
# that the build places next to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
exec build/release/bin/retune "$@"
