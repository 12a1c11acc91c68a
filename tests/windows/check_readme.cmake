# Checks a README for the engineering workstation: every underline (a line
# of only "=" or "-") is as long as the heading above it, no line is wider
# than 78 columns, and every line ends in CR LF, for Notepad.
cmake_policy(VERSION 3.25)
# Run as: cmake -DREADME=<README.txt> -P check_readme.cmake

set(failures "")
# In hexadecimal, as read whole: every LF (0a, at a byte's place) after a CR.
file(READ ${README} bytes HEX)
string(REPLACE "0d0a" "" bare "${bytes}")
if(bare MATCHES "^(..)*0a" OR NOT bytes MATCHES "0d0a$")
    string(APPEND failures "not every line ends in CR LF\n")
endif()
file(STRINGS ${README} lines)
set(previous "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "\r$" "" line "${line}")
    string(LENGTH "${line}" width)
    if(width GREATER 78)
        string(APPEND failures "\"${line}\" is ${width} columns wide\n")
    endif()
    if(line MATCHES "^(=+|-+)$")
        string(LENGTH "${line}" underline)
        string(LENGTH "${previous}" heading)
        if(NOT underline EQUAL heading)
            string(APPEND failures "\"${previous}\" is ${heading} characters, its underline ${underline}\n")
        endif()
    endif()
    set(previous "${line}")
endforeach()
if(failures)
    message(FATAL_ERROR "${README}:\n${failures}")
endif()
