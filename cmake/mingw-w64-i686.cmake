# Cross-compiling for 32-bit Windows (x86), run under 32-bit Wine, which runs
# under user-mode emulation here (scripts/wine32.sh).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(RETUNE_MINGW_TRIPLE i686-w64-mingw32)
set(RETUNE_WINEARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
