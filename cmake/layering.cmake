# Each target shows its users only what it means to: the headers named here,
# linked under build/public/<target>/<prefix>/ and spelt there as in the tree
# ("framework/afxwin.h"). The repository root is no include path of anyone's,
# so a header nobody exposes cannot be included by a target that links only
# the exposing targets.
function(expose_headers target prefix)
    set(stage ${CMAKE_BINARY_DIR}/public/${target})
    foreach(header IN LISTS ARGN)
        get_filename_component(folder ${stage}/${prefix}/${header} DIRECTORY)
        # A folder that an earlier layout exposed whole is a link into the
        # tree: the header's link must not be made through it.
        if(IS_SYMLINK ${folder})
            file(REMOVE ${folder})
        endif()
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${stage}/${prefix}/${header} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${stage})
    else()
        target_include_directories(${target} PUBLIC ${stage})
    endif()
endfunction()

# A target's own sources spell their own headers from the repository root.
function(include_own_headers target)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
