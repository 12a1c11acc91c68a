#!/usr/bin/env bash
# Builds and runs the whole test suite: on Linux a debug build and a build
# with the address and undefined-behaviour sanitizers, then the Windows build
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug asan windows

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for preset in debug asan; do
    echo "== tests: $preset build"
    ctest --test-dir "build/$preset" --output-on-failure -j2
done
echo "== tests: windows build, under Wine"
ctest --preset windows
