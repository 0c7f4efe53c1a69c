#!/usr/bin/env bash
# The demo: installs what is missing, builds the plugin, the SDK and the host,
# and plays one match (scenarios/demo.txt) on the simulated host, painting its
# frames and its report page.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
scripts/setup.sh demo

# A build/ that exists (the tests' full build, or an earlier demo's) is used
# as it is. A new one is the demo's own build type, made for the quickest
# first picture; the tests' build (scripts/build.sh) remakes it in full.
if [ ! -f build/CMakeCache.txt ]; then
  echo "demo: configuring build/ for the demo"
  configure build -DCMAKE_BUILD_TYPE=Demo -DKORVANE_TESTS=OFF -DKORVANE_FIXTURES=OFF
fi
echo "demo: building korvane-host, the plugin and the SDK in build/"
cmake --build build --target korvane-host -j "$(nproc)"

out=build/demo
rm -rf "$out"
mkdir -p "$out/frames"
echo "demo: playing scenarios/demo.txt"
build/bin/korvane-host --trace "$out/demo.trace" --frames "$out/frames" --report "$out/report" \
  scenarios/demo.txt

# The scenario's steps with the host calls that matter to a player; the
# per-frame sampling calls are in the full trace.
grep -v -E '^(ActorWrapper|ArrayWrapper|TeamWrapper|TeamInfoWrapper|StructArrayWrapper|ServerWrapper|GameEventWrapper|TeamGameEventWrapper|VehicleWrapper|BoostWrapper|GameWrapper::(Get|IsIn)|CanvasWrapper::(GetSize|GetStringSize|SetPosition|SetColor|FillBox))' "$out/demo.trace"
cat <<TEXT

demo: the full trace is $out/demo.trace
demo: the pictures are in $out/frames:
$(ls -1 "$out/frames" | sed 's/^/  /')
demo: the match step by step, with its frames, is $out/report/index.html
      (plain HTML that works offline: xdg-open $out/report/index.html)

Next:
  build/bin/korvane-host --help             the command line and its options
  docs/host.md#the-scenario-language        the scenario language, a command a line
  cp scenarios/demo.txt mine.txt            a scenario of your own: edit it, then play it:
  build/bin/korvane-host --trace - --frames mine mine.txt
  ./scripts/test.sh                         the whole test suite
TEXT
