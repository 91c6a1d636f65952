#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset, clang) and runs each for a bounded time.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]    SECONDS per target (default 30); all targets by default
#
# Each target starts from a fresh seed corpus: the packaged (and build-generated) resource files of
# its kind under build/fuzz/resources plus the hand-written seeds in fuzz/seeds/<target>/. Inputs it
# finds go to build/fuzz/corpus/<target>; a crashing input is kept in build/fuzz/findings/<target>/
# (never inside the repository). Prints executions, speed and findings per target; exits 1 when any
# target crashed, leaked, timed out or ran out of memory.
# Installs clang and its sanitizer runtimes when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-30}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "fuzz: SECONDS must be a positive whole number, not '$seconds'" >&2
  exit 2
fi

# target | seed files: globs under the build's resource tree (generated sounds included) | options
# The packaged sounds run to hundreds of kilobytes: cut to 64 KiB the decoder runs a hundred times
# more inputs a second, and a cut file is a damaged file worth decoding too.
table=(
  "json_reader_fuzz|*.json|"
  "template_fuzz|States/*.json Scenes/*.json Player/*.json Enemies/*.json Props/*.json|"
  "stored_object_fuzz||"
  "profile_record_fuzz||"
  "preferences_fuzz||"
  "simulation_fuzz|Native/*.json|"
  "text_format_fuzz||"
  "obj_fuzz|*.obj|"
  "image_fuzz|*.png|"
  "sound_fuzz|*.wav *.ogg|-max_len=65536"
)

wanted=("$@")
selected=()
for row in "${table[@]}"; do
  name=${row%%|*}
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
    selected+=("$row")
  fi
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "fuzz: no target named ${wanted[*]}" >&2
  exit 2
fi

./tools/install-deps.sh clang libclang-rt-14-dev
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

build=build/fuzz
resources=$build/resources
# Binary seeds are written by a program of the build: nothing binary sits in the repository.
generated=$build/fuzz/generated-seeds
rm -rf "$generated"
"$build/fuzz/fuzz_seed_writer" "$generated"

# Stored object files begin with one byte that picks the form; the record seeds are plain JSON.
prefixed_seeds() { # folder prefix-byte files...
  local folder=$1 byte=$2
  shift 2
  local f
  for f in "$@"; do
    { printf "\\x$byte"; cat "$f"; } >"$folder/$byte-$(basename "$f")"
  done
}

# The stored-object and preferences targets write a file per input, flushed to disk: on a memory
# file system that costs microseconds instead of milliseconds.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=()
summary=()
for row in "${selected[@]}"; do
  IFS='|' read -r name globs options <<<"$row"
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  rm -rf "$corpus" "$findings"
  mkdir -p "$corpus" "$findings"

  read -ra patterns <<<"$globs" # read does not expand them against the current folder
  read -ra extra <<<"$options"
  for glob in "${patterns[@]}"; do
    while IFS= read -r -d '' f; do
      cp "$f" "$corpus/res-$(echo "${f#"$resources"/}" | tr '/' '_')"
    done < <(find "$resources" -path "$resources/$glob" -type f -print0) # '*' spans folders too
  done
  if [ -d "fuzz/seeds/$name" ]; then
    cp fuzz/seeds/"$name"/* "$corpus/"
  fi
  case $name in
    image_fuzz) cp "$generated"/images/* "$corpus/" ;;
    sound_fuzz) cp "$generated"/sounds/* "$corpus/" ;;
    stored_object_fuzz)
      mapfile -t records < <(find fuzz/seeds/records -type f | sort)
      for byte in 00 01 02 03; do prefixed_seeds "$corpus" "$byte" "${records[@]}"; done ;;
    profile_record_fuzz)
      mapfile -t records < <(find fuzz/seeds/records -type f | sort)
      for byte in 00 01; do prefixed_seeds "$corpus" "$byte" "${records[@]}"; done ;;
  esac
  seeds=$(find "$corpus" -type f | wc -l)

  echo "=== $name: $seconds s from $seeds seeds"
  log=$build/findings/$name.log
  status=0
  # -fork is not used: one process keeps the numbers comparable between runs.
  "$build/fuzz/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "${extra[@]}" -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cover=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  mapfile -t kept < <(find "$findings" -type f | sort)
  result="no findings"
  if [ "$status" -ne 0 ] || [ ${#kept[@]} -gt 0 ]; then
    kind=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer): [a-zA-Z0-9_-]+|runtime error: [^\n]{0,80}|fuzz check failed: .*|ALARM: working on the last Unit for [0-9]+ seconds' "$log" || true)
    input=""
    for k in "${kept[@]}"; do
      input+=" ${k#"$root"/} ($(wc -c <"$k") bytes)"
    done
    result="FINDING (exit $status): ${kind:-see $log}; input:${input:- none kept}"
    failed+=("$name")
    echo "--- $name: the report ($log):"
    grep -m1 -A40 -E '^==[0-9]+==ERROR|runtime error|fuzz check failed|ALARM' "$log" || tail -40 "$log"
  fi
  line="$name: ${runs:-?} runs, ${speed:-?} exec/s, coverage ${cover:-?}; $result"
  echo "$line"
  summary+=("$line")
done

echo "=== fuzz summary ($seconds s per target)"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; the inputs are under $build/findings/"
  exit 1
fi
echo "fuzz: ${#summary[@]} targets, no findings"
