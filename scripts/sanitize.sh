#!/usr/bin/env bash
# Builds the whole tree (SDK, plugin library, host, tests) in build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test there.
# Any sanitizer report fails the run, even one from a process whose exit
# status a test does not look at: reports go to files that are checked at
# the end.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
source scripts/common.sh

build=build-asan
reports="$PWD/$build/sanitizer-reports"

# clang links one runtime for both sanitizers into each executable, and the
# instrumented libraries, the dlopen'ed plugin included, bind to it when
# loaded: no LD_PRELOAD. With one runtime both report where log_path says.
rm -rf "$reports"
mkdir -p "$reports"
# Exported before the build: test discovery runs the test programs too.
export_sanitizer_options "detect_stack_use_after_return=1:log_path=$reports/asan"

status=0
cmake -S . -B "$build" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-O1 $sanitizer_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizer_flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizer_flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$sanitizer_flags" \
  -DKORVANE_TESTS=ON >/dev/null || status=$?
if ((status == 0)); then
  cmake --build "$build" -j "$(nproc)" || status=$?
fi
if ((status == 0)); then
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
fi

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitize: sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "==== $report" >&2
    cat "$report" >&2
  done
  status=1
fi

echo "sanitize: $(( $(date +%s) - started )) s, $( ((status == 0)) && echo passed || echo FAILED)"
exit "$status"
