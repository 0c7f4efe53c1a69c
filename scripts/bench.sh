#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs them: the plugin's
# render per frame against the bare host calls it makes, their ratio, heap
# allocations per frame, and one load + unload of the plugin library.
# Figures only: nothing here fails on time. Extra arguments go to the
# benchmark program (e.g. --benchmark_filter=RenderFrame).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target korvane-bench >/dev/null

echo "machine: $(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n1), $(nproc) cores"
# Repetitions of the benchmarks are shuffled together, so that a burst of
# other work on the machine slows render and the floor alike; the summary
# takes the fastest repetition of each.
build-bench/bin/korvane-bench \
  --benchmark_repetitions=20 \
  --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out=build-bench/bench.json \
  --benchmark_out_format=json \
  "$@"
