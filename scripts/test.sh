#!/usr/bin/env bash
# Builds and runs the whole test suite: on Linux a debug build and a build
# with the address and undefined-behaviour sanitizers, then the Windows
# builds: x86_64 under Wine, x86 under 32-bit Wine in user-mode emulation.
# The test presets carry the environment each needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug asan windows windows-x86

for preset in debug asan; do
    echo "== tests: $preset build"
    ctest --preset "$preset"
done
echo "== tests: windows build, under Wine"
ctest --preset windows
echo "== tests: windows-x86 build, under 32-bit Wine in emulation"
ctest --preset windows-x86
