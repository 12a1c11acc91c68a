#!/usr/bin/env bash
# Builds Retune and starts it on the open project (by default the demo project
# that the build places next to the program). Installs and builds only what
# running Retune on Linux needs; scripts/test.sh brings the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh app
exec build/app/bin/retune "$@"
