# The environment for Wine of the word size $1 (win64 or win32) with the
# prefix $2; sourced by the Wine scripts.
case $1 in
win64)
    export WINEARCH=win64
    # Only the 64-bit loader: this machine cannot run 32-bit code natively.
    export WINELOADER=/usr/lib/wine/wine64
    unset WINELOADERNOEXEC
    ;;
win32)
    export WINEARCH=win32
    # Debian's 32-bit Wine, unpacked into the build folder by wine32.sh; its
    # loader runs under the emulator. Debian ships no preloader, and the
    # system's 64-bit wineserver of the same version serves a 32-bit prefix.
    wine32_root=$(realpath -m "$(dirname "${BASH_SOURCE[0]}")/../build/wine32/root")
    if [ ! -f "$wine32_root/.wine32-version" ]; then
        echo "No 32-bit Wine in $wine32_root: run scripts/setup.sh windows-x86" >&2
        return 1 2>/dev/null || exit 1
    fi
    export WINELOADER=$wine32_root/usr/lib/wine/wine
    export WINELOADERNOEXEC=1
    ;;
*)
    echo "wine-env.sh: the word size is win64 or win32, not '$1'" >&2
    return 2 2>/dev/null || exit 2
    ;;
esac
export WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX=$(realpath -m "$2")
export WINEDEBUG=${WINEDEBUG:--all}
# No downloads of Mono or Gecko, no menu entries in the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
