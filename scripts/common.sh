# Sourced by the check scripts, from the top of the tree: what they share.

# quietly LOG COMMAND... runs a step with its output kept in LOG; when the
# step fails it shows the end of LOG and ends the script.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "$(basename "$0" .sh): failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# The tally of a script's checks: count_pass, or count_fail NAME, for each;
# failures keeps the names of those that failed. tally WHAT ends the script's
# output with "WHAT: N passed, M failed" and is false when one failed.
passed=0
failed=0
failures=()
count_pass() { passed=$((passed + 1)); }
count_fail() {
  failed=$((failed + 1))
  failures+=("$1")
}
tally() {
  echo "$1: $passed passed, $failed failed"
  ((failed == 0))
}
