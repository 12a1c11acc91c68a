# Cross-compiling for Windows with Debian's MinGW-w64, the variant with POSIX
# threads, so that std::thread and std::mutex work. Included by the toolchain
# file of each word size, which sets CMAKE_SYSTEM_PROCESSOR,
# RETUNE_MINGW_TRIPLE and RETUNE_WINEARCH first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${RETUNE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RETUNE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RETUNE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RETUNE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked into each
# file, so that the programs and libraries need only what Windows brings.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine of the same word size, with a prefix of
# their own inside the build folder.
set(RETUNE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${RETUNE_WINEARCH} ${RETUNE_WINEPREFIX})
