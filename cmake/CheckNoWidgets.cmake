# Fails when a program built on the launcher's base alone needs Qt's widget or GUI library at
# run time. Run by ctest with -DPROGRAMS=first|second|...
string(REPLACE "|" ";" programs "${PROGRAMS}")
list(LENGTH programs count)
if(count EQUAL 0)
    message(FATAL_ERROR "no program to inspect")
endif()

foreach(program IN LISTS programs)
    execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE libraries ERROR_VARIABLE libraries RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT libraries MATCHES "libQt5Core")
        message(FATAL_ERROR "cannot list the libraries of ${program}:\n${libraries}")
    endif()
    if(libraries MATCHES "libQt5(Widgets|Gui)[^ ]*")
        message(FATAL_ERROR "${program} is built on the launcher's base alone but needs ${CMAKE_MATCH_0}")
    endif()
endforeach()
message(STATUS "${count} programs of the launcher's base need neither Qt Widgets nor Qt Gui")
