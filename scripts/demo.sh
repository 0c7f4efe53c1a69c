#!/usr/bin/env bash
# The demo: installs what is missing, builds the plugin, the SDK and the host
# (not the tests) and plays one match (scenarios/demo.txt) on the simulated
# host, painting frames to PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh demo
scripts/build.sh -DKORVANE_TESTS=OFF >/dev/null

out=build/demo
rm -rf "$out"
mkdir -p "$out/frames"
(cd scenarios && ../build/bin/korvane-host --trace "../$out/demo.trace" --frames "../$out/frames" \
  --report "../$out/report" demo.txt)

# The scenario's steps with the host calls that matter to a player; the
# per-frame sampling calls are in the full trace.
grep -v -E '^(ActorWrapper|ArrayWrapper|TeamWrapper|TeamInfoWrapper|StructArrayWrapper|ServerWrapper|GameEventWrapper|TeamGameEventWrapper|VehicleWrapper|BoostWrapper|GameWrapper::(Get|IsIn)|CanvasWrapper::(GetSize|GetStringSize|SetPosition|SetColor|FillBox))' "$out/demo.trace"
echo
echo "demo: the full trace is $out/demo.trace"
echo "demo: the pictures are in $out/frames:"
ls -1 "$out/frames" | sed 's/^/  /'
echo "demo: the match step by step, with its frames, is $out/report/index.html"
echo "demo: open it in a browser, e.g. xdg-open $out/report/index.html (plain HTML, works offline)"
