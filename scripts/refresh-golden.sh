#!/usr/bin/env bash
# Rewrites the expected trace beside every scenario. Run it on purpose, after
# a reviewed change of behaviour, and read the diff before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/build.sh >/dev/null
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
for scenario in "${golden_scenarios[@]}"; do
  trace="${scenario%.txt}.trace"
  (cd scenarios && ../build/bin/korvane-host --trace "../$trace" --frames "$frames" "$(basename "$scenario")") ||
    { echo "refresh-golden: $scenario failed" >&2; exit 1; }
  echo "refreshed $trace"
done
git --no-pager diff --stat -- scenarios
