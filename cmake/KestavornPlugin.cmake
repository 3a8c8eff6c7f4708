# Edition plug-ins are MODULE libraries dropped in Apps/ beside the launcher program.
# Each carries its own hidden copy of the shared framework and helpers.
function(kestavorn_add_plugin name)
    cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBRARIES" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR ${KESTAVORN_STAGE_DIR}/Apps)
        add_dependencies(kestavorn_editions ${name})
    endif()
    target_link_libraries(${name} PRIVATE kestavorn_framework kestavorn_helper kestavorn_strict ${ARG_LIBRARIES})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Static libraries shared by the launcher and every plug-in: hidden, so that a plug-in
# never binds to the launcher's copy of a symbol.
function(kestavorn_hidden_static name)
    set_target_properties(${name} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
