# Per-frame cost of the layers at 1920x1080: the picture layer straight and turned, and the
# masked blend alone.
add_executable(bench_layers ${CMAKE_CURRENT_LIST_DIR}/bench_layers.cpp)
target_link_libraries(bench_layers PRIVATE stampora_layers benchmark::benchmark)
add_dependencies(benchmarks bench_layers)
