#!/usr/bin/env bash
# Checks that every tracked .h and .cpp file is formatted as .clang-format asks (clang-format 14, as
# Debian 12 packages it). Changes nothing: lists the files that differ and how to fix them.
# Exit status: 0 when all are formatted, 1 when some are not, 2 when clang-format is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-format: clang-format is not installed (./tools/install-deps.sh installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no tracked .h or .cpp files"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  # --dry-run -Werror exits non-zero when the file would change; the diagnostics themselves are noise.
  if ! "$format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done

if [ ${#unformatted[@]} -eq 0 ]; then
  echo "check-format: all ${#files[@]} files are formatted"
  exit 0
fi
echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted:"
printf '  %s\n' "${unformatted[@]}"
echo "check-format: fix with: $format -i ${unformatted[*]}"
exit 1
