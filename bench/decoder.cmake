add_executable(bench_probe bench_probe.cpp)
target_link_libraries(bench_probe PRIVATE stampora_app ffpack benchmark::benchmark)
add_dependencies(benchmarks bench_probe)
