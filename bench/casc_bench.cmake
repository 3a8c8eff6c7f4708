# The benchmarks of the storage index read and of the storage repair. bench/casc_compare.sh
# includes this file in the reference tree it builds as well, so that both sides are built from
# the same programs.
foreach(l_Name casc_index casc_repair)
    add_executable(kestavorn_bench_${l_Name} ${l_Name}_bench.cpp CascBenchEngine.h CascBenchStorage.h)
    target_link_libraries(kestavorn_bench_${l_Name} PRIVATE kestavorn_casc kestavorn_casc_kit kestavorn_testkit kestavorn_warnings)
    set_target_properties(kestavorn_bench_${l_Name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
