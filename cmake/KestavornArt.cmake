# Pictures drawn at build time by a small Qt program (see Src/Tools/ArtKit.h).
# kestavorn_draw_pictures(<outputs_var> TOOL <target> SOURCE <generator.cpp> FOLDER <dir>
#                         PICTURES <paths relative to FOLDER>... COMMENT <text>)
# builds the generator and adds the command that draws the pictures; <outputs_var> receives
# their full paths, to be listed in a .qrc of the same CMakeLists.txt.
function(kestavorn_draw_pictures outputs_var)
    cmake_parse_arguments(ARG "" "TOOL;SOURCE;FOLDER;COMMENT" "PICTURES" ${ARGN})
    add_executable(${ARG_TOOL} ${ARG_SOURCE} ${CMAKE_SOURCE_DIR}/Src/Tools/ArtKit.h)
    target_include_directories(${ARG_TOOL} PRIVATE ${CMAKE_SOURCE_DIR}/Src/Tools)
    target_link_libraries(${ARG_TOOL} PRIVATE Qt5::Gui kestavorn_strict)
    list(TRANSFORM ARG_PICTURES PREPEND ${ARG_FOLDER}/ OUTPUT_VARIABLE outputs)
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_FOLDER}
        # A sanitized build's generator must not fail on Qt's own one-time allocations.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:${ARG_TOOL}> ${ARG_FOLDER}
        DEPENDS ${ARG_TOOL}
        COMMENT "${ARG_COMMENT}")
    set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()
