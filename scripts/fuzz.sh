#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, coverage in the plugin library too), replays
# the seed corpus and the kept regression inputs of each target, then fuzzes
# each target for FUZZ_SECONDS (30 by default). Any crash, sanitizer report
# or broken invariant fails its target; crash inputs land in
# build-fuzz/crashes/. Ends with "fuzz: N passed, M failed" (targets).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
./scripts/setup.sh tests

build=build-fuzz
seconds=${FUZZ_SECONDS:-30}
targets=(match scenario channel)

mkdir -p "$build"
# korvane-host too: KORVANE_BIN=build-fuzz/bin scripts/validate.sh runs it.
if ! { cmake -S . -B "$build" \
         -DCMAKE_BUILD_TYPE=Debug \
         -DCMAKE_CXX_COMPILER=clang++-14 \
         -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link $sanitizer_flags" \
         -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
         -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
         -DKORVANE_TESTS=OFF \
         -DKORVANE_FUZZ=ON &&
       cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz-}" korvane-host; } \
     >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  echo "fuzz: the build failed"
  for target in "${targets[@]}"; do count_fail "$target"; done
  tally fuzz
  exit 1
fi

export_sanitizer_options

shopt -s nullglob  # a folder with no inputs gives none
for target in "${targets[@]}"; do
  fuzzer="$build/bin/fuzz-$target"
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  kept=(fuzz/corpus/"$target"/* fuzz/regressions/"$target"/*)
  seeds=()
  for folder in fuzz/corpus/"$target" fuzz/regressions/"$target"; do
    [ -d "$folder" ] && seeds+=("$folder")
  done
  # New inputs go to a scratch corpus; the committed ones stay as they are.
  scratch="$build/corpus/$target"
  mkdir -p "$scratch" "$build/crashes"
  rm -f "$build/$target-replay.log" "$build/$target.log"
  echo "fuzz: $target: replaying ${#kept[@]} inputs, then fuzzing for $seconds s"
  # Given files, a fuzzer runs each once; given no argument, it would fuzz on.
  if ((${#kept[@]})) && "$fuzzer" "${kept[@]}" >"$build/$target-replay.log" 2>&1 &&
     "$fuzzer" "${dictionary[@]}" -max_total_time="$seconds" -timeout=10 \
       -artifact_prefix="$build/crashes/$target-" "$scratch" "${seeds[@]}" \
       >"$build/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/$target.log")"
    count_pass
  else
    logs=("$build/$target-replay.log" "$build/$target.log")
    echo "fuzz: $target FAILED:"
    grep -h -E -e "^$target: " -e '^Running: |ERROR: |SUMMARY: |Test unit written' "${logs[@]}" \
      2>/dev/null | tail -n 12
    echo "fuzz: $target: see ${logs[*]}"
    count_fail "$target"
  fi
done

tally fuzz
