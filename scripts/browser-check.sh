#!/usr/bin/env bash
# The report in a real browser: writes the report of the demo match, of a
# scenario full of hostile texts, of a long match (past the page's limit of
# distinct pictures) and of two failed validator checks, opens each from disk
# in headless Chromium (tests/cli/report/browser-check.js) and keeps a
# screenshot of each in build/browser/. Each page must load within the limit
# below, which the check measures and prints; the long match's first screen
# must show it whole, and a failed check's page the failure its check found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null

out=build/browser
rm -rf "$out"
mkdir -p "$out"
host=$PWD/build/bin/korvane-host
commands() { grep -cvE '^[[:space:]]*(#|$)' "$1"; }
# Seconds a page may take to load: a long run's loads in a few on a busy
# 2-core machine.
limit=20

(cd scenarios && "$host" --frames "../$out/frames" --report "../$out/demo" demo.txt)
node tests/cli/report/browser-check.js "$out/demo/index.html" "$(commands scenarios/demo.txt)" \
  "$out/demo.png" "$limit"

# A thousand seconds of a match at 60 frames a second.
long=$out/long-match.txt
scripts/long-match.sh 60000 >"$long"
"$host" --report "$out/long" "$long"
node tests/cli/report/browser-check.js "$out/long/index.html" "$(commands "$long")" \
  "$out/long.png" "$limit" --glance \
  'lines 11–70: 59 frames, the same picture, and the clock changes between them' \
  'frames shown without their pictures'

# Its last expect fails on purpose (exit 1): a failure's message holds markup too.
hostile=tests/cli/report/hostile-text.txt
status=0
"$host" --frames "$out/frames" --report "$out/hostile" "$hostile" 2>/dev/null || status=$?
if [ "$status" -ne 1 ]; then
  echo "browser: korvane-host ran $hostile with exit status $status, expected 1" >&2
  exit 1
fi
node tests/cli/report/browser-check.js "$out/hostile/index.html" "$(commands "$hostile")" \
  "$out/hostile.png" "$limit" \
  '<script>alert(1)</script>' 'event <script>alert(2)</script>' \
  'cvar "<img src=x onerror=alert(3)>" "\" onmouseover=\"alert(4)"' \
  "'single' \\\"double\\\" & &amp; </li></ol></pre>" \
  'event control\u0001s' 'event bad\xFF\xFEutf-8' 'event right-to-left\u202eoverride' \
  '<><><><>' \
  "also written to a&b's frame.png" \
  'expected cvar "<img src=x onerror=alert(3)>" "<b>not this</b>", got "\" onmouseover=\"alert(4)"' \
  '1 expect failed (exit status 1)'

# Failed checks of the validator (exit 1), their pages written in a folder
# of the browser check's: a rule the crashing plugin breaks as it loads, and
# the leaking plugin's soak.
failedCheck() { # CHECK PLUGIN SCREENSHOT BROWSER-CHECK-ARGUMENTS...
  local check=$1 plugin=$2 screenshot=$3 report
  shift 3
  status=0
  report=$(TMPDIR="$PWD/$out/validate" build/bin/korvane-host \
    --validate --check "$check" --seed 1 --strictness 1 "build/bin/lib$plugin.so") || status=$?
  if [ "$status" -ne 1 ]; then
    echo "browser: korvane-host --validate --check $check ran with exit status $status, expected 1" >&2
    exit 1
  fi
  node tests/cli/report/browser-check.js "$(sed -n 's/^  page: //p' <<<"$report")" - \
    "$out/$screenshot" "$limit" "$@"
}
mkdir -p "$out/validate"
failedCheck load-unload crashing-plugin rule-broken.png --marked=8 'a rule broke at line 8' \
  'the setting is not bound once with one value-changed callback'
failedCheck soak leaking-plugin soak.png --chart 'the check soak failed: the heap in use grows' \
  'the heap in use after each match, as the soak measured it'
