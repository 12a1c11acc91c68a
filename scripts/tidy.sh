#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over Retune's own folders and
# retune-batch, with the compile commands of a Linux build:
#   scripts/tidy.sh [BUILD_FOLDER]      (default build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}

# Retune's own code: a new folder of it is added here.
folders=(app dialog browse change rules journal engsys batch)

if [ ! -f "$build/compile_commands.json" ]; then
    echo "No $build/compile_commands.json: configure and build the debug preset first" >&2
    exit 2
fi
files=()
for folder in "${folders[@]}"; do
    while IFS= read -r -d '' file; do files+=("$file"); done < <(git ls-files -z -- "$folder/*.cpp")
done
# Their own headers too, and none of the framework's or the stand-in's.
headers="$(IFS='|'; echo "/(${folders[*]})/")"
# g++'s own warning options mean nothing to clang: its warnings are the build's business.
printf '%s\0' "${files[@]}" |
    xargs -0 -n 4 -P 2 clang-tidy -p "$build" --quiet --header-filter="$headers" \
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-everything
echo "clang-tidy: ${#files[@]} files of ${folders[*]}, no findings"
