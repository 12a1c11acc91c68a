#!/usr/bin/env bash
# The demo project as the program tests of two builds left it after the same
# change by keyboard: same_change.sh OTHER_BUILDS_DUMP THIS_BUILDS_DUMP
set -euo pipefail
other=$1
this=$2
if [ ! -s "$other" ]; then
    echo "No dump of the other build's change at $other (test that build first): not compared."
    exit 77
fi
[ -s "$this" ] || { echo "No dump of this build's change at $this"; exit 1; }
if ! cmp -s "$other" "$this"; then
    echo "The changed demo projects differ:"
    diff "$other" "$this" | head -20 || true
    exit 1
fi
echo "The same changed demo project from both builds."
