#!/usr/bin/env bash
# Formats every C++ source with the project's .clang-format (clang-format-14).
# With --check it changes nothing and fails when a file differs, naming the
# command that fixes it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  if ! clang-format-14 --dry-run -Werror "${files[@]}"; then
    echo "format: the files above differ from .clang-format; fix them with scripts/format.sh" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files as .clang-format has them"
else
  clang-format-14 -i "${files[@]}"
fi
