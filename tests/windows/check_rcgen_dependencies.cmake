# Checks the depfile that Ninja reads for rcgen's compilation of the
# resources: it must name every header that the resource data come from, so
# that an edit of one of them makes a new resource script and retune.exe.
cmake_policy(VERSION 3.25)
# Run as: cmake -DBUILD=<build folder> -P check_rcgen_dependencies.cmake

set(object rcgen/resources_resources.cpp.o)
file(READ ${BUILD}/build.ninja manifest)
string(REPLACE "." "\\." object_pattern ${object})
if(NOT manifest MATCHES "\nbuild ${object_pattern}[ :][^\n]*\n(  [^\n]*\n)*  depfile = ([^\n]+)\n")
    message(FATAL_ERROR "build.ninja gives ${object} no depfile")
endif()
set(depfile ${CMAKE_MATCH_2})
if(NOT EXISTS ${depfile})
    message(FATAL_ERROR "${object}'s depfile ${depfile} is missing: build first")
endif()
file(READ ${depfile} deps)
set(failures "")
foreach(header rules/vocabulary.h resources/resource.h resources/version.h framework/afxres.h win32/win32.h)
    string(REPLACE "." "\\." pattern ${header})
    if(NOT deps MATCHES "/${pattern}[ \\\n]")
        string(APPEND failures "  ${header}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${object}'s depfile ${depfile} does not name:\n${failures}")
endif()
message(STATUS "${object} depends on the vocabulary, the resource identifiers and the version")
