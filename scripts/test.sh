#!/usr/bin/env bash
# The whole test suite, from a fresh machine: installs what is missing, then
# runs every stage and reports each. Exits non-zero when any stage fails.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/setup.sh tests || exit 1

stage_format() { scripts/format.sh --check; }
stage_unit() { scripts/build.sh && ctest --test-dir build --output-on-failure -j "$(nproc)"; }
stage_sdk() { scripts/sdk-check.sh; }
stage_sanitize() { scripts/sanitize.sh; }
stage_fuzz() { scripts/fuzz.sh; }
stage_validate() { scripts/validate.sh && KORVANE_BIN=build-fuzz/bin scripts/validate.sh; }
stage_windows() { scripts/windows-check.sh; }
stage_browser() { scripts/browser-check.sh; }
stage_newcomer() { scripts/newcomer-check.sh; }

for stage in format unit sdk sanitize fuzz validate windows browser newcomer; do
  echo "=== $stage"
  start=$SECONDS
  if "stage_$stage"; then
    count_pass
    echo "=== $stage passed in $((SECONDS - start)) s"
  else
    count_fail "$stage"
    echo "=== $stage FAILED in $((SECONDS - start)) s"
  fi
done

((failed == 0)) || echo "failed stages: ${failures[*]}"
tally stages
