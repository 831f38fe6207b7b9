// Runs under valgrind take as many iterations as the time allows, which differs from run to
// run. With STAMPORA_BENCH_ITERATIONS=N in the environment a benchmark given this runs exactly
// N times, so bench/count-instructions can subtract the counts of two runs and get the
// instructions of one frame, free of the set-up and of the load on the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

inline void FixedIterations(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("STAMPORA_BENCH_ITERATIONS"); n && std::atoll(n) > 0)
        b->Iterations(std::atoll(n));
}
