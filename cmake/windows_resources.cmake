# On Windows the program's resources are real resources: the resource
# compiler's input is made from the same sources that register them as data,
# by a small program built and run on this machine (tools/rcgen).
enable_language(RC)
find_program(RETUNE_HOST_CXX NAMES g++ c++ REQUIRED)
set(rcgen_dir ${CMAKE_BINARY_DIR}/rcgen)
set(rcgen_objects)

# Compiles one of rcgen's sources for this machine as the named target of this
# build compiles it: with its include paths (so the layering holds) and the
# project's warnings. The compiler's list of the headers it read is the
# depfile, so an edit of any of them (the vocabulary, the resource
# identifiers, the version) builds rcgen and the resources again.
function(rcgen_compile source as_target)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${source})
    string(REPLACE "/" "_" name ${name})
    set(object ${rcgen_dir}/${name}.o)
    set(includes $<TARGET_PROPERTY:${as_target},INCLUDE_DIRECTORIES>)
    add_custom_command(
        OUTPUT ${object}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${RETUNE_HOST_CXX} -std=c++20 ${RETUNE_WARNINGS}
                "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                -MD -MF ${object}.d -c ${CMAKE_SOURCE_DIR}/${source} -o ${object}
        DEPENDS ${CMAKE_SOURCE_DIR}/${source}
        DEPFILE ${object}.d
        COMMENT "Compiling ${source} for this machine"
        COMMAND_EXPAND_LISTS
        VERBATIM)
    set(rcgen_objects ${rcgen_objects} ${object} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${rcgen_dir})
rcgen_compile(tools/rcgen/rcgen.cpp framework)
rcgen_compile(framework/resources.cpp framework)
rcgen_compile(framework/xpm.cpp framework)
rcgen_compile(resources/resources.cpp retune_objects)
rcgen_compile(rules/vocabulary.cpp retune_rules)
add_custom_command(
    OUTPUT ${rcgen_dir}/rcgen
    COMMAND ${RETUNE_HOST_CXX} -o ${rcgen_dir}/rcgen ${rcgen_objects}
    DEPENDS ${rcgen_objects}
    COMMENT "Linking the resource script generator for this machine"
    VERBATIM)
add_custom_target(rcgen DEPENDS ${rcgen_dir}/rcgen)

# The manifest names the machine the program is built for.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(manifest_machine amd64)
else()
    set(manifest_machine x86)
endif()
add_custom_command(
    OUTPUT ${rcgen_dir}/retune.rc
    BYPRODUCTS ${rcgen_dir}/retune.manifest ${rcgen_dir}/retune-128.ico ${rcgen_dir}/retune-dlginit-102.bin
    COMMAND ${rcgen_dir}/rcgen ${rcgen_dir} retune ${manifest_machine}
    DEPENDS ${rcgen_dir}/rcgen
    COMMENT "Writing Retune's resource script"
    VERBATIM)
target_sources(retune PRIVATE ${rcgen_dir}/retune.rc)
set_source_files_properties(${rcgen_dir}/retune.rc PROPERTIES
    OBJECT_DEPENDS "${rcgen_dir}/retune.manifest;${rcgen_dir}/retune-128.ico;${rcgen_dir}/retune-dlginit-102.bin")
set_target_properties(retune PROPERTIES WIN32_EXECUTABLE ON)
