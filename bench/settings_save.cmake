# The benchmark of a save of the launcher's settings. bench/settings_save.sh includes this file in
# the reference tree it builds as well, so that both sides are built from the same program.
add_executable(kestavorn_bench_settings_save settings_save_bench.cpp)
target_link_libraries(kestavorn_bench_settings_save PRIVATE kestavorn_launcher_base kestavorn_warnings)
set_target_properties(kestavorn_bench_settings_save PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
