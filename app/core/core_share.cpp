// The share of the cores a file of a batch gets.
#include "core/core_share.h"

#include <algorithm>

int TaskThreads(int cores, int jobs) {
    cores = std::max(1, cores);
    jobs = std::max(1, jobs);
    return (cores + jobs - 1) / jobs;
}

int DecoderThreads(int threads) { return std::max(1, (std::max(1, threads) + 3) / 4); }

int UsefulThreads(int width, int height) {
    // Measured with x264's frame threads at its medium preset: a 720p burn gains little past
    // 2 threads beside other burns, 1080p past 4, and only pictures of 4K and above use 8.
    const int64_t pixels = int64_t(std::max(1, width)) * std::max(1, height);
    if (pixels <= int64_t(1280) * 720) return 2;
    if (pixels <= int64_t(1920) * 1088) return 4;
    if (pixels < int64_t(3840) * 2160) return 6;
    return 16;
}

int AutoJobs(int cores, int width, int height, int files) {
    cores = std::max(1, cores);
    const int jobs = std::max(1, cores / UsefulThreads(width, height));
    return std::clamp(jobs, 1, std::max(1, files));
}
