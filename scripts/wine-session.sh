#!/usr/bin/env bash
# A Wine session for a test run, with Wine of the word size given (win64 or
# win32) in the prefix given:
#   wine-session.sh start ARCH PREFIX    make the prefix if missing, start a
#                                        virtual display and a wineserver
#                                        that stays up
#   wine-session.sh stop ARCH PREFIX     end the wineserver and the display
#   wine-session.sh display ARCH PREFIX  print the session's display, fail if none
#   wine-session.sh prefix ARCH PREFIX   make the prefix if missing
set -euo pipefail
command=$1
here=$(dirname "$0")
source "$here/wine-env.sh" "$2" "$3"
state=$WINEPREFIX.session   # "display pid" of the session's Xvfb

running_display()
{
    [ -f "$state" ] || return 1
    local display pid
    read -r display pid <"$state"
    kill -0 "$pid" 2>/dev/null || return 1
    echo "$display"
}

# Written once the prefix is whole. Wine writes the registry's files while a
# prefix is still being made, and a maker stopped half-way leaves them too:
# they do not tell a finished prefix. Inside the prefix, so that a prefix
# removed takes its mark with it.
made=$WINEPREFIX/retune-prefix.made

make_prefix()
{
    [ -f "$made" ] && return 0
    mkdir -p "$(dirname "$WINEPREFIX")"
    # One maker at a time; the others wait for the finished prefix.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$made" ]; then
        echo "Creating the Wine prefix $WINEPREFIX" >&2
        # Debian's 32-bit Wine 8.0 user32 needs zlib, which Windows itself
        # does not bring: in place before the prefix's first program.
        if [ "$WINEARCH" = win32 ]; then
            mkdir -p "$WINEPREFIX/drive_c/windows/system32"
            cp /usr/i686-w64-mingw32/lib/zlib1.dll "$WINEPREFIX/drive_c/windows/system32/"
        fi
        # Wine's own processes outlive the maker: they get no copy of the
        # lock, which would otherwise stay taken after a maker that was
        # stopped half-way, and every later maker would wait for ever.
        "$WINELOADER" wineboot --init >/dev/null 2>&1 9>&-
        "$WINESERVER" -w 9>&-
        touch "$made"
    fi
    flock -u 9
}

case $command in
start)
    make_prefix
    if ! running_display >/dev/null; then
        fifo=$(mktemp -u)
        mkfifo "$fifo"
        # Detached from the caller's output, which a test runner waits on.
        setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
        pid=$!
        read -r number <"$fifo"
        rm -f "$fifo"
        echo ":$number $pid" >"$state"
    fi
    # A wineserver left running (by a program run alone) is made to stay up.
    DISPLAY=$(running_display) setsid "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # Wine's own long-running processes start now, detached, and not with
    # the first test program, whose output a test runner waits on.
    DISPLAY=$(running_display) setsid "$WINELOADER" wineboot </dev/null >/dev/null 2>&1
    ;;
stop)
    "$WINESERVER" -k 2>/dev/null || true
    if [ -f "$state" ]; then
        read -r _ pid <"$state"
        kill "$pid" 2>/dev/null || true
        rm -f "$state"
    fi
    ;;
display)
    running_display
    ;;
prefix)
    make_prefix
    ;;
*)
    echo "usage: $0 start|stop|display|prefix win64|win32 PREFIX" >&2
    exit 2
    ;;
esac
