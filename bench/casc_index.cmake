# The benchmark of the local index read. bench/casc_index.sh includes this file in the reference
# tree it builds as well, so that both sides are built from the same program.
add_executable(kestavorn_bench_casc_index casc_index_bench.cpp CascBenchEngine.h)
target_link_libraries(kestavorn_bench_casc_index PRIVATE kestavorn_casc kestavorn_casc_kit kestavorn_testkit kestavorn_warnings)
set_target_properties(kestavorn_bench_casc_index PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
