#!/usr/bin/env bash
# Installs the Debian packages that a task needs, when missing. Safe to run
# again.
#   scripts/setup.sh demo    the build of the plugin, the SDK and the host
#   scripts/setup.sh tests   the demo's packages and all that the test stages,
#                            the benchmarks and the Windows build need
set -euo pipefail

demo=(cmake make g++ zlib1g-dev)
tests=(
  "${demo[@]}" clang-format-14 libxml2-utils
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64
  chromium nodejs valgrind
)

case "${1:-}" in
  demo) packages=("${demo[@]}") ;;
  tests) packages=("${tests[@]}") ;;
  *)
    echo "usage: scripts/setup.sh demo|tests" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
