#!/usr/bin/env bash
# The report of a long match in figures: matches of 1,000, 20,000 and
# 100,000 frames (scripts/long-match.sh) played with --report and without
# it, side by side; the time of each run (fastest of three), the pictures
# written, the page's size, the run's peak memory (its larger process), the
# report's own memory (the peak of a run in one process, --in-process, less
# the same without the report) and the time headless Chromium takes to load
# the page, as the browser check measures it. KORVANE_BIN=DIR measures the
# korvane-host in DIR instead of build/bin's, another build to set beside
# it. Figures only: nothing here fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests
scripts/build.sh >/dev/null

host=$(realpath "${KORVANE_BIN:-build/bin}")/korvane-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fastest COMMAND...: the fastest of three runs in seconds, and the largest
# peak memory of a process of theirs in KB.
fastest() {
  local run
  for run in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$work/time.$run" "$@" >/dev/null 2>&1
  done
  sort -n "$work"/time.* | awk 'NR == 1 { s = $1 } $2 > m { m = $2 } END { print s, m }'
  rm -f "$work"/time.*
}

printf '%-8s %9s %9s %6s %9s %8s %9s %11s %9s %9s\n' frames report plain ratio pictures \
  page peak "peak plain" "report's" chromium
for frames in 1000 20000 100000; do
  scenario=$work/match-$frames.txt
  scripts/long-match.sh "$frames" >"$scenario"
  read -r plain plainPeak < <(fastest "$host" "$scenario")
  read -r reported peak < <(fastest sh -c 'rm -rf "$1" && exec "$2" --report "$1" "$3"' sh \
    "$work/report" "$host" "$scenario")
  read -r _ alone < <(fastest "$host" --in-process "$scenario")
  read -r _ together < <(fastest sh -c 'rm -rf "$1" && exec "$2" --in-process --report "$1" "$3"' \
    sh "$work/report" "$host" "$scenario")
  pictures=$(find "$work/report/frames" -name 'line-*-small.png' | wc -l)
  page=$(stat -c %s "$work/report/index.html")
  steps=$(grep -cvE '^[[:space:]]*(#|$)' "$scenario")
  loaded=$(node tests/cli/report/browser-check.js "$work/report/index.html" "$steps" \
    "$work/screenshot.png" 600 2>/dev/null | sed -n 's/.*loaded in \([0-9.]*\) s.*/\1/p')
  awk -v f="$frames" -v r="$reported" -v p="$plain" -v n="$pictures" -v s="$page" -v m="$peak" \
    -v mp="$plainPeak" -v own=$((together - alone)) -v c="$loaded" 'BEGIN {
      printf "%-8s %8.2fs %8.2fs %6.0f %9d %6.1fMB %7.1fMB %9.1fMB %7.1fMB %8ss\n",
        f, r, p, r / (p > 0.01 ? p : 0.01), n, s / 1e6, m / 1024, mp / 1024, own / 1024, c }'
done
