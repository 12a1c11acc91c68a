#!/usr/bin/env bash
# Follows the workstation README.txt as written, in a fresh Wine prefix:
# unpacks both packages, does what "Trying it first" says, and runs each
# retune-batch example of the README in the stand-in's folder, as a user
# would at a command prompt there. Each must work; after the last one (the
# undo) the demo project is as it was unpacked.
#   follow_readme.sh BUILD_DIR win64|win32 RETUNE_ZIP STANDIN_ZIP
set -euo pipefail
build=$1
arch=$2
retune_zip=$3
standin_zip=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
prefix=$build/readme-prefix
work=$build/readme-followed

rm -rf "$prefix" "$prefix.session" "$work"
mkdir -p "$work/retune" "$work/standin"
"$scripts/wine-session.sh" start "$arch" "$prefix"
trap '"$scripts/wine-session.sh" stop "$arch" "$prefix"' EXIT
run() { (cd "$work/standin" && "$scripts/wine-run.sh" "$arch" "$prefix" "$@"); }

(cd "$work/retune" && cmake -E tar xf "$retune_zip")
(cd "$work/standin" && cmake -E tar xf "$standin_zip")
readme=$work/retune/README.txt

# "Unpack it, put retune.exe, retune-batch.exe and retune.HLP into its folder"
trying=$(sed -n '/^Trying it first/,$p' "$readme" | tr -d '\r' | tr '\n' ' ')
for file in retune.exe retune-batch.exe retune.HLP; do
    if ! grep -q "$file" <<<"$trying"; then
        echo "\"Trying it first\" does not say to put $file beside the stand-in"
        exit 1
    fi
    cp "$work/retune/$file" "$work/standin/"
done
run engsim.exe dump 'demo\Demo.mcp' >"$work/unpacked.txt"

# Each example, as a line of a batch file, at a prompt in that folder.
mapfile -t examples < <(tr -d '\r' <"$readme" | grep -E '^  retune-batch ')
if [ "${#examples[@]}" -lt 4 ]; then
    echo "The README has only ${#examples[@]} retune-batch examples"
    exit 1
fi
status=0
number=0
for example in "${examples[@]}"; do
    number=$((number + 1))
    printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "${example#  }" >"$work/standin/example$number.bat"
    if run cmd /c "example$number.bat" >"$work/example$number.out" 2>&1; then
        echo "works: ${example#  }"
    else
        echo "FAILS (exit status $?): ${example#  }"
        sed 's/^/    /' "$work/example$number.out"
        status=1
    fi
done
# What the examples wrote, where they wrote it.
for written in links.csv plan.csv change1.csv retune-doctor.txt; do
    if grep -q " $written" <<<"${examples[*]}" && [ ! -s "$work/standin/$written" ]; then
        echo "The examples left no $written"
        status=1
    fi
done
run engsim.exe dump 'demo\Demo.mcp' >"$work/after.txt"
if ! cmp -s "$work/unpacked.txt" "$work/after.txt"; then
    echo "After the undo the demo project differs from the one unpacked:"
    diff "$work/unpacked.txt" "$work/after.txt" | head -20 || true
    status=1
fi
exit $status
