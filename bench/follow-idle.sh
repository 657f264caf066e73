#!/usr/bin/env bash
# Counts how often a following lock screen wakes while nothing happens: runs
# dayvane-lockscreen --follow --png on a copy of the sample device, once with
# the clock in the picture and once with --no-clock, side by side, and reads
# each process's context switches (/proc/PID/status) after it settled and
# again SECONDS later. Not part of the test run.
#
#   bash bench/follow-idle.sh            10 minutes
#   SECONDS_IDLE=60 bash bench/follow-idle.sh
#
# BUILD names the build folder (default build, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
idle=${SECONDS_IDLE:-600}
host=$build/hosts/lockscreen/dayvane-lockscreen
cmake --build "$build" --target dayvane-lockscreen >/dev/null

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r examples/device "$work/device"

switches() {  # switches PID: voluntary + involuntary context switches so far
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { sum += $2 } END { print sum }' "/proc/$1/status"
}

declare -A options=([clock]="" [no-clock]="--no-clock")
for mode in clock no-clock; do
  # shellcheck disable=SC2086
  "$host" --root "$work/device" --follow --png "$work/$mode.png" ${options[$mode]} 2>"$work/$mode.log" &
  pids+=($!)
done
# Let both start and write their first picture.
sleep 3
declare -A before
for index in 0 1; do
  mode=$([ "$index" = 0 ] && echo clock || echo no-clock)
  before[$mode]=$(switches "${pids[$index]}")
done
sleep "$idle"
printf '%-10s %18s %14s\n' mode "switches in ${idle}s" "per minute"
for index in 0 1; do
  mode=$([ "$index" = 0 ] && echo clock || echo no-clock)
  after=$(switches "${pids[$index]}")
  count=$((after - before[$mode]))
  printf '%-10s %18d %14s\n' "$mode" "$count" "$(awk -v c="$count" -v s="$idle" 'BEGIN { printf "%.2f", c * 60 / s }')"
done
