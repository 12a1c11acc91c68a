#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a debug build and a build with
# the address and undefined-behaviour sanitizers. The test presets carry the
# environment each needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug asan

for preset in debug asan; do
    echo "== tests: $preset build"
    ctest --preset "$preset"
done
