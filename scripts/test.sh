#!/usr/bin/env bash
# Builds and runs the whole test suite: the format of the sources, on Linux a
# debug build (with clang-tidy over Retune's own code and its framework) and a
# build with the address and undefined-behaviour sanitizers, then the Windows
# builds: x86_64 under Wine, x86 under 32-bit Wine in user-mode emulation. The test presets
# carry the environment each needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh debug asan windows windows-x86

echo "== format: the project's own sources as .clang-format has them"
git ls-files -z -- '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

for preset in debug asan; do
    echo "== tests: $preset build"
    ctest --preset "$preset"
done
echo "== clang-tidy: Retune's own code and its framework, on the debug build's compile commands"
scripts/tidy.sh build/debug
echo "== tests: windows build, under Wine"
ctest --preset windows
echo "== tests: windows-x86 build, under 32-bit Wine in emulation"
ctest --preset windows-x86
