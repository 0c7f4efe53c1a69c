# Sourced by the check scripts. quietly LOG COMMAND... runs a step with its
# output kept in LOG; when the step fails it shows the end of LOG and ends
# the script.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "$(basename "$0" .sh): failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
