# Headless preview playback of a 1080p30 clip with three layers.
add_executable(bench_playback ${CMAKE_CURRENT_LIST_DIR}/bench_playback.cpp)
target_link_libraries(bench_playback PRIVATE stampora_layers ffpack benchmark::benchmark Qt6::Gui)
add_dependencies(benchmarks bench_playback)
