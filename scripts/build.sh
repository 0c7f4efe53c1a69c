#!/usr/bin/env bash
# Configures and builds the full Linux tree in build/: the plugin, the SDK,
# the host, the tests and the misbehaving plugins they load. Every option is
# set on every configure, because CMake keeps an option's last value and the
# demo (scripts/demo.sh) may have made build/ with its own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=ON -DKORVANE_FIXTURES=ON
cmake --build build -j "$(nproc)"
