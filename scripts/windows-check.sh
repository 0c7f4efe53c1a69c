#!/usr/bin/env bash
# Cross-builds the plugin, the SDK and the simulated host for 64-bit Windows
# in build-win, checks the export table of Korvane.dll, then plays every
# scenario under wine and natively (build/): the traces, the frames and the
# exit statuses must match byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS

bin=build-win/bin
work=build-win/check
mkdir -p build-win

source scripts/common.sh

scripts/setup.sh tests

echo "windows-check: cross-building into build-win"
quietly build-win/configure.log cmake -S . -B build-win \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF -DKORVANE_FIXTURES=ON
quietly build-win/build.log cmake --build build-win -j "$(nproc)"

echo "windows-check: building the Linux tree"
quietly build-win/build-linux.log scripts/build.sh

# --- The binaries and the export table, read from the files themselves ---

objdump=x86_64-w64-mingw32-objdump
problems=()
for file in Korvane.dll pluginsdk.dll korvane-host.exe; do
  headers=$("$objdump" -p "$bin/$file")
  grep -q "file format pei-x86-64" <<<"$headers" || problems+=("$file is not a 64-bit PE file")
  # One C++ runtime for all three: shared pointers and strings cross over.
  grep -q "DLL Name: libstdc++-6.dll" <<<"$headers" ||
    problems+=("$file does not link the shared libstdc++-6.dll")
done
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  [ -f "$bin/$runtime" ] || problems+=("$runtime is missing beside the binaries")
done

table=$("$objdump" -p "$bin/Korvane.dll")
dll_name=$(awk '/^Name[ \t]/ { print $3; exit }' <<<"$table")
[ "$dll_name" = Korvane.dll ] ||
  problems+=("the export directory names the DLL '${dll_name:-nothing}', not Korvane.dll")
exported=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
  sed -n 's/^[ \t]*\[ *[0-9]*\] //p')
base=_ZN9BakkesMod6Plugin15BakkesModPlugin
wanted="exports|the descriptor record
getPlugin|the factory
deleteMe|the release function
${base}C1Ev|the base class's default constructor
${base}C2Ev|the base class's default constructor (base object)
${base}C1ERKS1_|the base class's copy constructor
${base}C2ERKS1_|the base class's copy constructor (base object)
${base}C1EOS1_|the base class's move constructor
${base}C2EOS1_|the base class's move constructor (base object)
${base}D1Ev|the base class's destructor
${base}D2Ev|the base class's destructor (base object)
${base}aSERKS1_|the base class's copy assignment
${base}aSEOS1_|the base class's move assignment
_ZTVN9BakkesMod6Plugin15BakkesModPluginE|the base class's virtual-function table
${base}6onLoadEv|the base class's onLoad
${base}8onUnloadEv|the base class's onUnload"
while IFS='|' read -r symbol what; do
  grep -qxF "$symbol" <<<"$exported" || problems+=("Korvane.dll does not export $symbol ($what)")
done <<<"$wanted"

if ((${#problems[@]})); then
  printf 'windows-check: %s\n' "${problems[@]}" >&2
  echo "windows-check: the Windows binaries are not as the host needs them" >&2
  exit 1
fi
echo "windows-check: Korvane.dll exports all $(wc -l <<<"$wanted") names the host needs, as Korvane.dll"

# --- Wine: a private prefix, quiet ---

export WINEPREFIX="$root/build-win/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No prompts to install .NET or a browser engine: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_broken() {
  echo "windows-check: wine is broken on this machine: $1" >&2
  [ -f "$2" ] && tail -n 20 "$2" >&2
  exit 1
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  wineboot --init >build-win/wineboot.log 2>&1 || wine_broken "wineboot --init failed" build-win/wineboot.log
  wineserver --wait || wine_broken "wineserver did not finish setting up the prefix" build-win/wineboot.log
fi
# Without arguments the host says where its usage is and exits with 2; anything
# else means wine (or the runtime DLLs beside the host) cannot start it.
set +e
timeout 120 wine "$bin/korvane-host.exe" >build-win/wine-probe.log 2>&1
probe=$?
set -e
if [ "$probe" -ne 2 ] || ! grep -q "^Try 'korvane-host --help'" build-win/wine-probe.log; then
  wine_broken "korvane-host.exe without arguments gave exit status $probe, not its usage error" build-win/wine-probe.log
fi

# --- Every scenario on both platforms ---

# Plays one scenario into $work/NAME/PLATFORM; prints the exit status.
play() {
  local platform=$1 program=$2 scenario=$3 out="$work/$(basename "$3" .txt)/$1"
  mkdir -p "$out"
  local status=0
  timeout 120 $program --trace "$out/trace.txt" --frames "$out/frames" --report "$out/report" \
    "$scenario" >"$out/stdout" 2>"$out/stderr" || status=$?
  # Messages name the run's own folder (the page's path): made alike.
  sed -i "s#$out/#OUT/#g" "$out/stderr"
  echo "$status"
}

# The frame files a run wrote, its report's pictures too, one a line,
# relative to its folder.
frame_files() {
  local folder
  for folder in frames report/frames; do
    if [ -d "$1/$folder" ]; then (cd "$1" && find "$folder" -type f); fi
  done | sort
}

# Compares the two runs NAME of a scenario, which ended with the exit statuses
# LINUX and WINDOWS; prints what differs, nothing if alike.
compare() {  # NAME LINUX WINDOWS
  local linux=$work/$1/linux windows=$work/$1/windows
  [ "$2" = "$3" ] || echo "exit status linux $2, windows $3"
  if [ -f "$linux/trace.txt" ] || [ -f "$windows/trace.txt" ]; then
    if [ ! -f "$linux/trace.txt" ] || [ ! -f "$windows/trace.txt" ]; then
      echo "a trace was written on one platform only"
    elif ! cmp -s "$linux/trace.txt" "$windows/trace.txt"; then
      local line
      line=$(cmp "$linux/trace.txt" "$windows/trace.txt" 2>&1 | sed -n 's/.*line \([0-9]*\).*/\1/p')
      echo "traces differ at line ${line:-?}:"
      echo "  linux:   $(sed -n "${line:-1}p" "$linux/trace.txt")"
      echo "  windows: $(sed -n "${line:-1}p" "$windows/trace.txt")"
    fi
  fi
  if [ -f "$linux/report/index.html" ] || [ -f "$windows/report/index.html" ]; then
    cmp -s "$linux/report/index.html" "$windows/report/index.html" || echo "the report pages differ"
  fi
  local linux_frames windows_frames
  linux_frames=$(frame_files "$linux")
  windows_frames=$(frame_files "$windows")
  if [ "$linux_frames" != "$windows_frames" ]; then
    echo "different frame files: linux [${linux_frames//$'\n'/ }], windows [${windows_frames//$'\n'/ }]"
    return
  fi
  # Both builds compress with the same version of Debian's zlib, the same
  # pieces in the same order: a picture's bytes are the same. The decoded
  # pixels only tell how two files differ.
  local frame
  while IFS= read -r frame; do
    if [ -n "$frame" ] && ! cmp -s "$linux/$frame" "$windows/$frame"; then
      if node tests/cli/png-same-pixels.js "$linux/$frame" "$windows/$frame"; then
        echo "$frame differs in its bytes, not in its pixels"
      else
        echo "$frame differs in its pixels"
      fi
    fi
  done <<<"$linux_frames"
  if ! cmp -s "$linux/stderr" "$windows/stderr"; then
    echo "messages differ:"
    sed 's/^/  linux:   /' "$linux/stderr" | head -n 3
    sed 's/^/  windows: /' "$windows/stderr" | head -n 3
  fi
}

rm -rf "$work"
shopt -s nullglob
# The golden scenarios, and scenarios whose frame name means another file or
# a device on some platform: refused alike everywhere, with the same message.
scenarios=("${golden_scenarios[@]}" tests/cli/hostile-names/*.txt)
if ((${#scenarios[@]} == 0)); then
  echo "windows-check: no scenario in scenarios/, nothing was compared" >&2
  exit 1
fi

for scenario in "${scenarios[@]}"; do
  name=$(basename "$scenario" .txt)
  linux_status=$(play linux build/bin/korvane-host "$scenario")
  windows_status=$(play windows "wine $bin/korvane-host.exe" "$scenario")
  differences=$(compare "$name" "$linux_status" "$windows_status")
  frames=$(frame_files "$work/$name/linux" | wc -l)
  trace="same trace"
  [ -f "$work/$name/linux/trace.txt" ] || trace="no trace"
  if [ -z "$differences" ]; then
    count_pass
    echo "ok   $scenario: exit $linux_status, $trace, $frames same frame(s)"
  else
    count_fail "$scenario"
    echo "FAIL $scenario:"
    sed 's/^/     /' <<<"$differences"
    for platform in linux windows; do
      sed "s/^/     $platform stderr: /" "$work/$name/$platform/stderr" | head -n 5
    done
  fi
done

# --- Misbehaving plugins on both platforms ---

# Each scenario of tests/cli/hostile-plugins loads a plugin of tests/fixtures by
# its name (@NAME@), built for each platform, in a folder of its own with a
# folder "elsewhere" in it. The runs must end alike: the same exit status,
# message, trace and frames, but for the plugin's path and the platform's
# words for a crash. Each host's standard output is read to its end through
# a pipe: a process the plugin started that held it would hold up the run.
plugin_path() {  # PLATFORM NAME
  if [ "$1" = linux ]; then
    echo "$root/build/bin/lib$2-plugin.so"
  else
    winepath -w "$root/$bin/lib$2-plugin.dll"
  fi
}
same_words() {  # FILE...: the plugin's path and a crash's words made alike
  sed -i -E -e 's#"[^"]*lib([a-z-]+)-plugin\.(so|dll)"#"@\1@"#g' \
    -e 's#[^ ]*lib([a-z-]+)-plugin\.(so|dll)#@\1@#g' -e 's/crashed( at exit)?: .*/crashed\1/' "$@"
}
play_hostile() {  # PLATFORM PROGRAM TEMPLATE NAME; prints the exit status
  local platform=$1 program=$2 out="$work/$4/$1" line
  mkdir -p "$out/elsewhere"
  while IFS= read -r line; do
    if [[ $line =~ @([a-z-]+)@ ]]; then
      local path
      path=$(plugin_path "$platform" "${BASH_REMATCH[1]}")
      line="load \"${path//\\/\\\\}\""
    fi
    printf '%s\n' "$line"
  done <"$3" >"$out/s.txt"
  local status=0
  (cd "$out" && set -o pipefail &&
    timeout 120 $program --trace trace.txt --frames frames s.txt 2>stderr | cat >stdout) ||
    status=$?
  same_words "$out/trace.txt" "$out/stderr"
  echo "$status"
}
check_hostile() {  # TEMPLATE NAME [OPTION]: plays it on both platforms and compares
  local scenario=$1 name=$2 option=${3:-}
  local linux_status windows_status differences
  linux_status=$(play_hostile linux "$root/build/bin/korvane-host $option" "$scenario" "$name")
  windows_status=$(play_hostile windows "wine $root/$bin/korvane-host.exe $option" "$scenario" \
    "$name")
  differences=$(compare "$name" "$linux_status" "$windows_status")
  if [ -z "$differences" ]; then
    count_pass
    echo "ok   $scenario $option: exit $linux_status, $(head -c 100 "$work/$name/linux/stderr")"
  else
    count_fail "$scenario $option"
    echo "FAIL $scenario $option:"
    sed 's/^/     /' <<<"$differences"
  fi
}
for scenario in tests/cli/hostile-plugins/*.txt; do
  check_hostile "$scenario" "hostile-$(basename "$scenario" .txt)"
done
# In the host's own process too, where what the plugin starts joins the
# host's job (on Linux: the host adopts it), and a crash at exit is the
# host's own exit's.
for scenario in tests/cli/hostile-plugins/{helper,crash-at-exit}.txt; do
  check_hostile "$scenario" "in-process-$(basename "$scenario" .txt)" --in-process
done

# The validator's look at a library whose start-up misbehaves, a check whose
# plugin ends its process, and a plugin that crashes at exit, in a check's
# child and in the validator's own process: the same status and words on
# both.
validate_hostile() {  # PLATFORM PROGRAM NAME ARGUMENTS...; prints the exit status
  local platform=$1 program=$2 name=$3 out="$root/$work/validate-$3/$1"
  shift 3
  mkdir -p "$out"
  local status=0 temporary=(TMPDIR="$out")
  # Wine keeps its own files in TMPDIR: Windows programs take TMP.
  [ "$platform" = windows ] && temporary=(TMP="$(winepath -w "$out")")
  env "${temporary[@]}" timeout 300 $program --validate --seed 1 --strictness 1 --timeout 5 \
    "$@" "$(plugin_path "$platform" "$name")" >"$out/stdout" 2>"$out/stderr" || status=$?
  cat "$out/stdout" "$out/stderr" | sed -E -e 's/[0-9]+\.[0-9]+ s$/T s/' \
    -e '/^  (the last lines|    |replay|page)/d' >"$out/said"
  same_words "$out/said"
  echo "$status"
}
for hostile in "start-up-exits" "start-up-crashes" "start-up-blocks" \
               "exiting-in-load --check load-unload" "crashing-at-exit --check load-unload" \
               "crashing-at-exit --in-process --check load-unload"; do
  read -r -a words <<<"$hostile"
  linux_status=$(validate_hostile linux "$root/build/bin/korvane-host" "${words[@]}")
  windows_status=$(validate_hostile windows "wine $root/$bin/korvane-host.exe" "${words[@]}")
  said="$work/validate-${words[0]}"
  if [ "$linux_status" = "$windows_status" ] && cmp -s "$said/linux/said" "$said/windows/said"; then
    count_pass
    echo "ok   the validator on $hostile: exit $linux_status, $(head -n 2 "$said/linux/said" | tr '\n' ' ')"
  else
    count_fail "the validator on $hostile"
    echo "FAIL the validator on $hostile: exit linux $linux_status, windows $windows_status"
    diff "$said/linux/said" "$said/windows/said" | head -n 6 | sed 's/^/     /'
  fi
done

# --- The validator on Windows: child processes, time limits, memory ---

validation=$work/validate
mkdir -p "$validation"
status=0
TMP=$(winepath -w "$validation") timeout 600 wine "$bin/korvane-host.exe" --validate --seed 1 \
  --strictness 1 >"$validation/stdout" 2>"$validation/stderr" || status=$?
if [ "$status" -eq 0 ] && grep -q "^validate: [0-9]* passed, 0 failed" "$validation/stdout"; then
  count_pass
  echo "ok   the validator at strictness 1: $(tail -n 1 "$validation/stdout")"
else
  count_fail "the validator at strictness 1"
  echo "FAIL the validator at strictness 1: exit $status"
  tail -n 20 "$validation/stdout" "$validation/stderr" | sed 's/^/     /'
fi

# The wine server of the private prefix ends a few seconds after its last
# program: wait for it, so that nothing is left running.
timeout 60 wineserver --wait || true

echo "windows-check: took $((SECONDS - started)) s"
tally windows
