#!/usr/bin/env bash
# The README's two commands as a newcomer runs them, in a fresh clone of this
# commit: the demo first, then the test suite's build and its unit tests in
# the build/ the demo left, then the demo again on the tests' build. Neither
# may fail for what the other left behind. Ends with
# "newcomer: N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

work=build-newcomer
clone=$work/clone
rm -rf "$work"
mkdir -p "$work"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "newcomer: the tree has uncommitted changes; this checks the commit $(git rev-parse --short HEAD)"
fi
git clone -q . "$clone" || exit 1

# demo_pictures LOG: the demo, from the clone, painted every frame its
# scenario names and wrote its page.
demo_pictures() {
  local frames expected
  frames=$(ls "$clone/build/demo/frames" 2>/dev/null | wc -l)
  expected=$(grep -cE '^frame ' "$clone/scenarios/demo.txt")
  if [ "$frames" -eq "$expected" ] && [ -s "$clone/build/demo/report/index.html" ]; then
    return 0
  fi
  echo "newcomer: the demo left $frames of $expected pictures (log: $1)" >&2
  return 1
}

# check NAME LOG COMMAND...: one step in the clone, its output in LOG.
check() {
  local name=$1 log=$2
  shift 2
  if (cd "$clone" && "$@") >"$log" 2>&1 && { [ "$name" != demo ] || demo_pictures "$log"; }; then
    echo "ok   $name ($*)"
    count_pass
  else
    echo "FAIL $name ($*): the end of $log:" >&2
    tail -n 20 "$log" >&2
    count_fail "$name"
  fi
}

check demo "$work/demo.log" scripts/demo.sh
# The demo's build compiles what playing needs: the validator is left out.
check demo-leaves-out-the-validator "$work/validate.log" \
  sh -c "build/bin/korvane-host --validate 2>&1 | grep \"the demo's build, without the validator\""
check tests-after-demo "$work/tests.log" \
  sh -c 'scripts/build.sh && ctest --test-dir build --output-on-failure -j "$(nproc)"'
check demo "$work/demo-again.log" scripts/demo.sh

tally newcomer
