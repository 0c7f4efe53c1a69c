#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Other work on the machine only ever adds time, so the fastest repetition is
// the figure; allocation counts take the largest.
inline void fastestAndLargest(benchmark::internal::Benchmark* benchmark) {
    benchmark->ComputeStatistics(
        "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    benchmark->ComputeStatistics(
        "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}
