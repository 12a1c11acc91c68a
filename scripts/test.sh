#!/usr/bin/env bash
# Builds and runs the whole test suite: on Linux a debug build and a build
# with the address and undefined-behaviour sanitizers, then the Windows build
# under Wine. The test presets carry the environment each needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug asan windows

for preset in debug asan; do
    echo "== tests: $preset build"
    ctest --preset "$preset"
done
echo "== tests: windows build, under Wine"
ctest --preset windows
