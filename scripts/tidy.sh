#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over Retune's own folders,
# retune-batch, the framework and the Windows-API layer, with the compile
# commands of a Linux build:
#   scripts/tidy.sh [BUILD_FOLDER]      (default build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}

# Retune's own code, the framework and the Windows-API layer: a new folder of
# them is added here.
folders=(app dialog browse change rules journal engsys batch framework win32)
# The Windows realisations do not compile against a Linux build's commands:
# the Windows builds check them.
windows_only=(':!framework/win/*' ':!win32/win32_windows.cpp')

if [ ! -f "$build/compile_commands.json" ]; then
    echo "No $build/compile_commands.json: configure and build the debug preset first" >&2
    exit 2
fi
files=()
for folder in "${folders[@]}"; do
    while IFS= read -r -d '' file; do files+=("$file"); done < <(git ls-files -z -- "$folder/*.cpp" "${windows_only[@]}")
done
# Their own headers too, and none of the stand-in's or the system's.
root=$(pwd | sed 's/[][\.^$*+?(){}|]/\\&/g')
headers="^$root/($(IFS='|'; echo "${folders[*]}"))/"
# g++'s own warning options mean nothing to clang: its warnings are the
# build's business, and so is the count of them that clang prints.
printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet --header-filter="$headers" \
        --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-everything \
        2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2)
echo "clang-tidy: ${#files[@]} files of ${folders[*]}, no findings"
