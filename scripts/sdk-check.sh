#!/usr/bin/env bash
# Builds the plugin as a port to another SDK would: the stand-in SDK is
# installed (cmake --install) into a folder of its own, and the plugin is
# built with -DKORVANE_SDK_DIR against that folder alone, from a copy of its
# sources with no SDK beside them. The plugin built that way must export the
# same names as the one built in the tree, and korvane-host, with that plugin
# and the installed SDK library beside it, must give every golden scenario's
# expected trace. Ends with "sdk: N passed, M failed"; a step that fails
# before the checks stops it with the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=build-sdk
sdk=$work/sdk

source scripts/common.sh

scripts/setup.sh tests
rm -rf "$work"
mkdir -p "$work/source" "$work/run"

# Only this file names the SDK's headers: a port edits it alone.
naming=$(grep -l -r '#include "pluginsdk/' plugin | sort || true)
if [ "$naming" != plugin/HostSdk.h ]; then
  echo "sdk-check: plugin files other than plugin/HostSdk.h name the SDK's headers:" >&2
  grep -n -r '#include "pluginsdk/' plugin >&2
  exit 1
fi

echo "sdk-check: building the tree and installing its SDK into $sdk"
quietly "$work/build-tree.log" scripts/build.sh
quietly "$work/install.log" cmake --install build --prefix "$sdk"

echo "sdk-check: building the plugin against $sdk alone"
cp CMakeLists.txt "$work/source/"
cp -r plugin "$work/source/"
quietly "$work/configure.log" cmake -S "$work/source" -B "$work/plugin" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SDK_DIR="$root/$sdk"
quietly "$work/build.log" cmake --build "$work/plugin" -j "$(nproc)"

# The names a library exports, one a line.
exported() { nm -D --defined-only "$1" | awk '{ print $3 }' | sort; }
if differences=$(diff <(exported build/bin/libKorvane.so) <(exported "$work/plugin/bin/libKorvane.so")); then
  count_pass
  echo "ok   exports: the same $(exported build/bin/libKorvane.so | wc -l) names as the plugin built in the tree"
else
  count_fail exports
  echo "FAIL exports differ (< in the tree, > against the installed SDK):"
  sed 's/^/     /' <<<"$differences"
fi

# The host, the installed SDK library and the plugin built against it.
cp build/bin/korvane-host "$sdk/lib/libpluginsdk.so" "$work/plugin/bin/libKorvane.so" "$work/run/"
for scenario in "${golden_scenarios[@]}"; do
  name=$(basename "$scenario" .txt)
  if cmake -DHOST="$root/$work/run/korvane-host" -DSCENARIO="$root/$scenario" \
       -DWORK="$root/$work/golden/$name" -P tests/cli/golden.cmake >"$work/$name.log" 2>&1; then
    count_pass
    echo "ok   $scenario: the expected trace"
  else
    count_fail "$scenario"
    echo "FAIL $scenario:"
    sed 's/^/     /' "$work/$name.log" | head -n 10
  fi
done

tally sdk
