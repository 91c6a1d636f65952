#!/usr/bin/env bash
# Asks the game to quit (it saves its profile on the way out) and kills it with SIGKILL a random few
# milliseconds later, often in the middle of that save, many times over; then checks that the next
# start reads the profile: a kill during a save never leaves an unreadable file.
set -euo pipefail
orra="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"

for i in $(seq 1 12); do
  "$orra" --headless --seconds 5 --data-dir "$work/data" >"$work/run-$i.log" 2>&1 &
  pid=$!
  # Wait until the profile is loaded, then quit and kill during the quit save.
  for _ in $(seq 1 100); do
    grep -q "Loaded player profile" "$work/run-$i.log" 2>/dev/null && break
    sleep 0.05
  done
  kill -TERM "$pid" 2>/dev/null || true
  sleep "0.0$(( RANDOM % 6 ))"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done

"$orra" --headless --frames 120 --data-dir "$work/data" >"$work/final.log" 2>&1
if grep -q "\.bad\|cannot be read\|damaged" "$work/final.log"; then
  echo "the profile was found damaged after the kills:" >&2
  cat "$work/final.log" >&2
  exit 1
fi
if ! grep -q "Loaded player profile. session: " "$work/final.log"; then
  echo "the profile did not load:" >&2
  cat "$work/final.log" >&2
  exit 1
fi
grep "Loaded player profile. session: " "$work/final.log"
saved=$(grep -l "Saved player profile" "$work"/run-*.log | wc -l)
echo "$saved of 12 runs finished their save before the kill"
