#!/usr/bin/env bash
# Runs clang-tidy (the repository's .clang-tidy, clang-tidy 14) over the translation units of the
# `dev` build's compile database; every finding of the enabled checks is an error.
#
#   tools/tidy.sh                    every translation unit
#   tools/tidy.sh --changed BASE     only what differs from commit BASE (committed or not): changed
#                                    .cpp files, the .cpp files beside a changed header, and the
#                                    files that include a changed header (from the build's
#                                    dependency files)
#   tools/tidy.sh --ci               --changed with the commit in .ci/tidy-base; everything when
#                                    that commit is not in this clone (said so)
#   -j N                             parallel runs (default: the number of cores)
#
# Uses build/dev (else build/ci, which CI builds) and configures `dev` when neither has a compile
# database; the dependency files that find a header's includers come from a build. Exit status: 0 clean, 1 findings, 2 usage or set-up errors.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=all
base=""
jobs=$(nproc 2>/dev/null || echo 2)
while [ $# -gt 0 ]; do
  case $1 in
    --changed) mode=changed; base=${2:?"tidy: --changed needs a commit"}; shift 2 ;;
    --ci) mode=ci; shift ;;
    -j) jobs=${2:?"tidy: -j needs a number"}; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    *) echo "tidy: unknown argument '$1' (see the header of $0)" >&2; exit 2 ;;
  esac
done

# The dev build's database; CI builds the ci preset (dev with warnings as errors: the same commands).
build=build/dev
if [ ! -f "$build/compile_commands.json" ] && [ -f build/ci/compile_commands.json ]; then
  build=build/ci
fi
if [ ! -f "$build/compile_commands.json" ]; then
  # Configuring writes the database; without a build there are no dependency files, so a changed
  # header then brings only the .cpp files of its folder.
  cmake --preset dev >/dev/null
fi
echo "tidy: compile database $build/compile_commands.json"

if [ "$mode" = ci ]; then
  base=$(tr -d ' \n' <.ci/tidy-base 2>/dev/null || true)
  mode=changed
  if [ -z "$base" ]; then
    echo "tidy: .ci/tidy-base is empty or missing: checking every file"
    mode=all
  elif ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    # A shallow clone may lack the commit: deepen it once, then give up and check everything.
    if [ "$(git rev-parse --is-shallow-repository)" = true ]; then
      git fetch -q --unshallow 2>/dev/null || true
    fi
    if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
      echo "tidy: the last commit that passed ($base) is not in this clone: checking every file"
      mode=all
    fi
  fi
fi

# Every translation unit of the database, absolute, one per line.
mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | sort -u)

selected=()
if [ "$mode" = all ]; then
  selected=("${units[@]}")
  echo "tidy: all ${#selected[@]} translation units"
else
  if ! git cat-file -e "$base^{commit}" 2>/dev/null; then
    echo "tidy: '$base' is not a commit of this repository" >&2
    exit 2
  fi
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
  declare -A pick=()
  for f in "${changed[@]}"; do
    case $f in
      *.cpp) pick["$root/$f"]=1 ;;
      *.h)
        for sibling in "$root/$(dirname "$f")"/*.cpp; do
          [ -e "$sibling" ] && pick["$sibling"]=1
        done
        # The make dependency files name every header a unit read; their first prerequisite is the unit.
        while IFS= read -r depfile; do
          unit=$(awk 'NR == 1 { sub(/^[^:]*: */, "") } { sub(/\\$/, ""); if ($1 != "") { print $1; exit } }' "$depfile")
          [ -n "$unit" ] && pick["$unit"]=1
        done < <(find "$build" -name '*.o.d' -print0 | xargs -0 -r grep -l -F "$root/$f" 2>/dev/null || true)
        ;;
    esac
  done
  for u in "${units[@]}"; do
    if [ -n "${pick[$u]+set}" ]; then
      selected+=("$u")
    fi
  done
  echo "tidy: ${#changed[@]} changed .h/.cpp file(s) since ${base:0:12}: ${#selected[@]} translation unit(s) to check"
  outside=0
  for f in "${!pick[@]}"; do
    [[ " ${units[*]} " == *" $f "* ]] || outside=$((outside + 1))
  done
  [ "$outside" -gt 0 ] && echo "tidy: $outside changed file(s) are not in the compile database (fuzz/ and the like) and are not checked"
fi

if [ ${#selected[@]} -eq 0 ]; then
  echo "tidy: nothing to check"
  exit 0
fi

tidy=""
for candidate in clang-tidy-14 clang-tidy; do
  command -v "$candidate" >/dev/null 2>&1 && { tidy=$candidate; break; }
done
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (./tools/install-deps.sh installs it)" >&2
  exit 2
fi

# The repository's checks, each finding an error.
config="{InheritParentConfig: true, WarningsAsErrors: '*'}"
log=$build/tidy.log
start=$(date +%s)
status=0
if command -v run-clang-tidy-14 >/dev/null 2>&1; then
  # run-clang-tidy takes regular expressions: anchor each path and escape what regexes read.
  patterns=()
  for u in "${selected[@]}"; do
    patterns+=("^$(printf '%s' "$u" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$")
  done
  run-clang-tidy-14 -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "$jobs" -quiet \
    -config="$config" "${patterns[@]}" >"$log" 2>&1 || status=$?
else
  printf '%s\0' "${selected[@]}" |
    xargs -0 -P "$jobs" -n 1 "$tidy" -p "$build" --quiet --config="$config" >"$log" 2>&1 || status=$?
fi
elapsed=$(($(date +%s) - start))

# Findings, one per line "file:line:col: error: text [check]", deduplicated (headers repeat).
# run-clang-tidy colours its output even into a file: strip the colour codes first.
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
findings=$(grep -E '^/.*:[0-9]+:[0-9]+: (warning|error): .*\[[a-z0-9.,-]+\]$' "$log" | sort -u || true)
count=0
[ -n "$findings" ] && count=$(printf '%s\n' "$findings" | wc -l)
echo "tidy: ${#selected[@]} unit(s) in $elapsed s with -j $jobs ($(awk -v s="$elapsed" -v n="${#selected[@]}" -v j="$jobs" 'BEGIN { printf "%.1f", s * j / n }') s per unit and core); $count finding(s)"
if [ "$count" -gt 0 ]; then
  echo "tidy: findings per check:"
  printf '%s\n' "$findings" | sed -E 's/.*\[([a-z0-9.,-]+)\]$/\1/; s/,-warnings-as-errors$//' | sort | uniq -c | sort -rn | sed 's/^/  /'
  echo "tidy: files:"
  printf '%s\n' "$findings" | cut -d: -f1 | sed "s|^$root/||" | sort | uniq -c | sort -rn | sed 's/^/  /'
  echo "tidy: the findings (the whole output is in $log):"
  printf '%s\n' "$findings" | sed "s|^$root/||"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "tidy: clang-tidy failed without a finding it could name; its output ($log):" >&2
  tail -40 "$log" >&2
  exit 1
fi
echo "tidy: clean"
