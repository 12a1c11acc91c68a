# Cross-compiling for 64-bit Windows (x86_64), run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RETUNE_MINGW_TRIPLE x86_64-w64-mingw32)
set(RETUNE_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
