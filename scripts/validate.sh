#!/usr/bin/env bash
# Runs every check of the host's validator on the plugin in build/bin with a
# fixed seed at strictness level 1 (build it first with scripts/build.sh), and
# writes the results as JUnit XML beside the binaries' folder (build/validate.xml).
# KORVANE_BIN=build-fuzz/bin runs them on the sanitizer build that
# scripts/fuzz.sh makes. VALIDATE_SEED and VALIDATE_STRICTNESS change the seed
# and the level; extra arguments go to the validator, e.g. --check soak.
# Ends with "validate: N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${KORVANE_BIN:-build/bin}
host=$bin/korvane-host
if [ ! -x "$host" ]; then
  echo "validate: $host is missing; build first with scripts/build.sh" >&2
  exit 2
fi
exec "$host" --validate --seed "${VALIDATE_SEED:-1}" --strictness "${VALIDATE_STRICTNESS:-1}" \
  --junit "$(dirname "$bin")/validate.xml" "$@"
