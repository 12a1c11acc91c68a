# The packages for the engineering workstation: Retune itself with its help
# and a README, and separately the stand-in with the demo project to try it on.
# One pair for each word size of the engineering system's libraries, which
# is the word size that Retune must have.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(RETUNE_MACHINE x86_64)
    set(RETUNE_BITS 64)
else()
    set(RETUNE_MACHINE x86)
    set(RETUNE_BITS 32)
endif()
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(retune_zip ${CMAKE_BINARY_DIR}/${RETUNE_PACKAGE_${RETUNE_BITS}})
set(standin_zip ${CMAKE_BINARY_DIR}/retune-${PROJECT_VERSION}-standin-windows-${RETUNE_MACHINE}.zip)
set(RETUNE_VERSION ${PROJECT_VERSION})
# The title's underline is as long as the title, whatever the version.
set(RETUNE_README_TITLE "Retune ${PROJECT_VERSION} for Windows (${RETUNE_BITS}-bit)")
string(REGEX REPLACE "." "=" RETUNE_README_UNDERLINE "${RETUNE_README_TITLE}")
set(RETUNE_STANDIN_TITLE "Retune's stand-in engineering system for Windows (${RETUNE_BITS}-bit)")
string(REGEX REPLACE "." "=" RETUNE_STANDIN_UNDERLINE "${RETUNE_STANDIN_TITLE}")
set(RETUNE_PACKAGE ${RETUNE_PACKAGE_${RETUNE_BITS}})
# Windows line ends, for Notepad (configure_file ends the template's lines
# so, not those of a value).
string(REPLACE "\n" "\r\n" RETUNE_SAFETY "${RETUNE_SAFETY}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${package_dir}/README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/standin-README.txt ${package_dir}/standin-README.txt @ONLY
               NEWLINE_STYLE WIN32)

add_custom_command(OUTPUT ${retune_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_dir}/retune
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/retune
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:retune> ${package_dir}/retune/retune.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:retune-batch> ${package_dir}/retune/retune-batch.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${RETUNE_HELP_FILE} ${package_dir}/retune/retune.HLP
    COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/README.txt ${package_dir}/retune/README.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${package_dir}/retune
            ${CMAKE_COMMAND} -E tar cf ${retune_zip} --format=zip retune.exe retune-batch.exe retune.HLP README.txt
    DEPENDS retune retune-batch ${RETUNE_HELP_FILE} ${package_dir}/README.txt
    COMMENT "Packing ${retune_zip}")

add_custom_command(OUTPUT ${standin_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_dir}/standin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/standin
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dmclient> $<TARGET_FILE:pdlcsapi> $<TARGET_FILE:engsim>
            ${PROJECT_SOURCE_DIR}/engsim/README.md ${package_dir}/standin
    COMMAND ${CMAKE_COMMAND} -E copy ${package_dir}/standin-README.txt ${package_dir}/standin/README.txt
    # A fresh demo project, not the one the build folder's runs have changed.
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${package_dir}/standin/engsim.exe demo ${package_dir}/standin/demo
    COMMAND ${CMAKE_COMMAND} -E chdir ${package_dir}/standin
            ${CMAKE_COMMAND} -E tar cf ${standin_zip} --format=zip dmclient.dll pdlcsapi.dll engsim.exe README.txt
            README.md demo
    DEPENDS dmclient pdlcsapi engsim ${PROJECT_SOURCE_DIR}/engsim/README.md ${package_dir}/standin-README.txt
    COMMENT "Packing ${standin_zip}")

add_custom_target(windows_packages ALL DEPENDS ${retune_zip} ${standin_zip})
