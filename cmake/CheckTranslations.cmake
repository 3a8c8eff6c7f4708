# Fails when a user-visible text of the sources is missing from a translation file, or when a
# translation is left unfinished. Run by ctest with -DLUPDATE=... -DSOURCE_DIR=... -DWORK_DIR=...
file(GLOB ts_files "${SOURCE_DIR}/Locales/*.ts")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(copies "")
foreach(ts IN LISTS ts_files)
    get_filename_component(name "${ts}" NAME)
    file(COPY_FILE "${ts}" "${WORK_DIR}/${name}")
    list(APPEND copies "${WORK_DIR}/${name}")
endforeach()

execute_process(
    COMMAND "${LUPDATE}" -no-obsolete -locations none "${SOURCE_DIR}/Src" -ts ${copies}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed:\n${output}")
endif()

foreach(copy IN LISTS copies)
    file(READ "${copy}" content)
    string(FIND "${content}" "type=\"unfinished\"" unfinished)
    string(FIND "${content}" "<translation></translation>" empty)
    if(NOT unfinished EQUAL -1 OR NOT empty EQUAL -1)
        message(FATAL_ERROR "${copy}: a text has no translation yet; run lupdate on Src and translate it")
    endif()
endforeach()
message(STATUS "every text is translated in ${ts_files}")
