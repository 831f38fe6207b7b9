# The whole-frame effect chain, step by step and whole, at 1920x1080.
add_executable(bench_effects ${CMAKE_CURRENT_LIST_DIR}/bench_effects.cpp)
target_link_libraries(bench_effects PRIVATE stampora_layers benchmark::benchmark)
add_dependencies(benchmarks bench_effects)
