# Retune's own code, as one library that the program and the tests share.
add_library(retune_core STATIC
    browse/vocabulary.cpp
    browse/browsing.cpp
    browse/property_link.cpp
    change/change.cpp
    dialog/RetuneDlg.cpp
    engsys/catalogue.cpp
    engsys/connection.cpp
    engsys/entry_points.cpp
)
target_link_libraries(retune_core PUBLIC framework)

# The application object and the resources register themselves at static
# initialisation, so they are linked as objects and never dropped.
add_library(retune_objects OBJECT app/RetuneApp.cpp resources/resources.cpp)
target_link_libraries(retune_objects PUBLIC framework)

add_executable(retune app/main.cpp)
target_link_libraries(retune PRIVATE retune_objects retune_core)

# The help file sits beside the program, named after it.
add_custom_command(TARGET retune POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${CMAKE_SOURCE_DIR}/resources/Retune.HLP $<TARGET_FILE_DIR:retune>/retune.HLP)
# Running the program from the build folder finds the libraries and the demo project.
add_custom_target(retune_runtime DEPENDS dmclient pdlcsapi pdlcsapi_nosaveas engsim_demo)
add_dependencies(retune retune_runtime)
