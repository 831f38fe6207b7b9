# Text and shape layers at 1920x1080.
add_executable(bench_text_shape ${CMAKE_CURRENT_LIST_DIR}/bench_text_shape.cpp)
target_link_libraries(bench_text_shape PRIVATE stampora_layers benchmark::benchmark)
add_dependencies(benchmarks bench_text_shape)
