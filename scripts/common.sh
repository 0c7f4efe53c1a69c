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

# configure DIR ARGS...: CMake's configure step of the tree into DIR, quietly,
# with Ninja when it is installed and DIR is new (a folder keeps the
# generator it was made with).
configure() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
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

# The sanitizers of the instrumented builds, and the flags they compile with.
# No vptr check: the host calls the plugin through its base class, whose type
# information lives only in the plugin library, as with the real host.
sanitizers="-fsanitize=address,undefined"
sanitizer_flags="$sanitizers -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer"

# export_sanitizer_options [ASAN_OPTIONS]: how the instrumented programs run,
# with a build's own AddressSanitizer options after the shared ones.
export_sanitizer_options() {
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1${1:+:$1}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

# The golden scenarios: beside each NAME.txt, NAME.trace is the trace it must
# give (tests/cli/golden.cmake checks one).
golden_scenarios=(scenarios/*.txt)
