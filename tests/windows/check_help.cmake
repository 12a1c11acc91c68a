# Checks the help file of the package: its lines end in CR LF, it has the
# dialog's topic, and it carries each paragraph of the safety advice whole,
# in the words of the README's "Using it safely".
cmake_policy(VERSION 3.25)
# Run as: cmake -DHELP=<retune.HLP> -DSAFETY=<using-it-safely.txt> -P check_help.cmake

file(READ ${HELP} help)
file(READ ${SAFETY} safety)
set(failures "")
# In hexadecimal, as read whole: every LF (0a, at a byte's place) after a CR.
file(READ ${HELP} bytes HEX)
string(REPLACE "0d0a" "" bare "${bytes}")
if(bare MATCHES "^(..)*0a")
    string(APPEND failures "not every line ends in CR LF\n")
endif()
string(REPLACE "\r\n" "\n" help "${help}")
if(NOT help MATCHES "(^|\n)#topic 0x20066 ")
    string(APPEND failures "no topic 0x20066 (0x20000 plus the dialog's template 102)\n")
endif()
string(REGEX REPLACE "\n+$" "" safety "${safety}")
# Paragraphs may hold ';', CMake's list separator: each is taken in turn.
string(REPLACE ";" "<semicolon>" safety "${safety}")
string(REPLACE "\n\n" ";" paragraphs "${safety}")
foreach(paragraph IN LISTS paragraphs)
    string(REPLACE "<semicolon>" ";" paragraph "${paragraph}")
    string(REPLACE "\n" " " paragraph "${paragraph}")
    string(FIND "${help}" "\n${paragraph}\n" at)
    if(at EQUAL -1)
        string(APPEND failures "lacks the paragraph \"${paragraph}\"\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${HELP}:\n${failures}")
endif()
