# On Windows the program's resources are real resources: the resource
# compiler's input is made from the same sources that register them as data,
# by a small program built and run on this machine (tools/rcgen).
enable_language(RC)
find_program(RETUNE_HOST_CXX NAMES g++ c++ REQUIRED)
set(rcgen_sources
    ${CMAKE_SOURCE_DIR}/tools/rcgen/rcgen.cpp
    ${CMAKE_SOURCE_DIR}/resources/resources.cpp
    ${CMAKE_SOURCE_DIR}/browse/vocabulary.cpp
    ${CMAKE_SOURCE_DIR}/framework/resources.cpp
    ${CMAKE_SOURCE_DIR}/framework/xpm.cpp)
set(rcgen_dir ${CMAKE_BINARY_DIR}/rcgen)
add_custom_command(
    OUTPUT ${rcgen_dir}/rcgen
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rcgen_dir}
    COMMAND ${RETUNE_HOST_CXX} -std=c++20 -I${CMAKE_SOURCE_DIR} -o ${rcgen_dir}/rcgen ${rcgen_sources}
    DEPENDS ${rcgen_sources} ${CMAKE_SOURCE_DIR}/resources/retune_icon.xpm
    COMMENT "Building the resource script generator for this machine"
    VERBATIM)
add_custom_command(
    OUTPUT ${rcgen_dir}/retune.rc
    BYPRODUCTS ${rcgen_dir}/retune.manifest ${rcgen_dir}/retune-128.ico ${rcgen_dir}/retune-dlginit-102.bin
    COMMAND ${rcgen_dir}/rcgen ${rcgen_dir} retune
    DEPENDS ${rcgen_dir}/rcgen
    COMMENT "Writing Retune's resource script"
    VERBATIM)
target_sources(retune PRIVATE ${rcgen_dir}/retune.rc)
set_source_files_properties(${rcgen_dir}/retune.rc PROPERTIES
    OBJECT_DEPENDS "${rcgen_dir}/retune.manifest;${rcgen_dir}/retune-128.ico;${rcgen_dir}/retune-dlginit-102.bin")
set_target_properties(retune PROPERTIES WIN32_EXECUTABLE ON)

