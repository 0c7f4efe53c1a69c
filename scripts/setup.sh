#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, when
# missing. Safe to run again.
set -euo pipefail

packages=(
  cmake make g++ pkg-config clang-format-14 libxml2-utils
  libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64 wine64
)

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
