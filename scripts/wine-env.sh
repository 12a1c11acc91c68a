# The environment for Wine with the prefix $1; sourced by the Wine scripts.
export WINEPREFIX=$(realpath -m "$1")
export WINEARCH=win64
# Only the 64-bit loader: this machine cannot run 32-bit code.
export WINELOADER=/usr/lib/wine/wine64
export WINEDEBUG=${WINEDEBUG:--all}
# No downloads of Mono or Gecko, no menu entries in the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
