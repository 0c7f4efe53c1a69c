#!/usr/bin/env bash
# Configures and builds the Linux tree in build/, tests included; arguments
# go to CMake's configure step (the demo passes -DKORVANE_TESTS=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=ON "$@" >/dev/null
cmake --build build -j "$(nproc)"
