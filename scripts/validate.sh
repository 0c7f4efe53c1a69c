#!/usr/bin/env bash
# Runs the host's validation checks on the plugin in build/bin with a fixed
# seed (build it first with scripts/build.sh). KORVANE_BIN=build-fuzz/bin
# runs them on the sanitizer build that scripts/fuzz.sh makes. Extra
# arguments go to the validator, e.g. --check random-matches or --seed 7.
# Ends with "validate: N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
host=${KORVANE_BIN:-build/bin}/korvane-host
if [ ! -x "$host" ]; then
  echo "validate: $host is missing; build first with scripts/build.sh" >&2
  exit 2
fi
exec "$host" --validate --seed "${VALIDATE_SEED:-1}" "$@"
