# What the Windows build takes from Debian's packages instead of from the
# system it runs on: SQLite, compiled into each stand-in library from the
# sources of Debian's sqlite3 package, and GoogleTest from the sources that
# Debian's googletest package installs. scripts/setup.sh fetches both.

# SQLite: Debian's source tree (apt-get source sqlite3), from which the build
# makes the amalgamation with the tree's own tools.
file(GLOB RETUNE_SQLITE_TREES LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/build/deps/sqlite3-*)
list(FILTER RETUNE_SQLITE_TREES INCLUDE REGEX "/sqlite3-[0-9.]+$")
list(SORT RETUNE_SQLITE_TREES)
list(POP_BACK RETUNE_SQLITE_TREES RETUNE_SQLITE_DEFAULT)
set(RETUNE_SQLITE_SOURCE "${RETUNE_SQLITE_DEFAULT}" CACHE PATH
    "Debian's sqlite3 source tree (scripts/setup.sh fetches it)")
if(NOT EXISTS "${RETUNE_SQLITE_SOURCE}/tool/mksqlite3c.tcl")
    message(FATAL_ERROR "No sqlite3 source tree at '${RETUNE_SQLITE_SOURCE}': run scripts/setup.sh")
endif()

set(RETUNE_SQLITE_DIR ${CMAKE_BINARY_DIR}/sqlite)
add_custom_command(
    OUTPUT ${RETUNE_SQLITE_DIR}/sqlite3.c ${RETUNE_SQLITE_DIR}/sqlite3.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RETUNE_SQLITE_DIR}/tree
    COMMAND ${CMAKE_COMMAND} -E chdir ${RETUNE_SQLITE_DIR}/tree
            env -u CC -u CFLAGS -u LDFLAGS ${RETUNE_SQLITE_SOURCE}/configure --disable-tcl --quiet
    COMMAND ${CMAKE_COMMAND} -E chdir ${RETUNE_SQLITE_DIR}/tree make --silent sqlite3.c
    COMMAND ${CMAKE_COMMAND} -E copy ${RETUNE_SQLITE_DIR}/tree/sqlite3.c ${RETUNE_SQLITE_DIR}/tree/sqlite3.h
            ${RETUNE_SQLITE_DIR}
    COMMENT "Making the SQLite amalgamation from ${RETUNE_SQLITE_SOURCE}"
    VERBATIM)
add_library(sqlite3_static STATIC ${RETUNE_SQLITE_DIR}/sqlite3.c)
target_include_directories(sqlite3_static SYSTEM PUBLIC ${RETUNE_SQLITE_DIR})
# Threads as on Debian; no extension loading, which the pictures never need.
target_compile_definitions(sqlite3_static PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
target_compile_options(sqlite3_static PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS sqlite3_static)

# GoogleTest from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
