#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs them: the plugin's
# render per frame against the bare host calls it makes, their ratio, heap
# allocations per frame, and one load + unload of the plugin library; then
# the instructions of a frame, counted by callgrind, which the machine's load
# does not move. Figures only: nothing here fails on time. Extra arguments go
# to the benchmark program (e.g. --benchmark_filter=RenderFrame).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target korvane-bench korvane-frames >/dev/null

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

# Instructions of N frames: a run of 2N frames less a run of N, so that
# start-up and shut-down cancel out.
frames=1000
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    build-bench/bin/korvane-frames "$1" "$2" 2>&1 | sed -n 's/^==[0-9]*== Collected : //p'
}
per_frame() {
  local once twice
  once=$(instructions "$1" "$frames")
  twice=$(instructions "$1" $((2 * frames)))
  echo $(((twice - once) / frames))
}
render=$(per_frame render)
floor=$(per_frame floor)
echo
echo "Instructions per frame (callgrind, $((2 * frames)) frames less $frames):"
echo "  render frame     $render"
echo "  host-call floor  $floor"
awk -v render="$render" -v floor="$floor" 'BEGIN { printf "  render / floor   %.2f\n", render / floor }'
