#!/usr/bin/env bash
# Counts how often the saver wakes while nothing happens, and how much memory
# it holds: runs dayvane-saver -root on a copy of the sample device, each on a
# virtual X server of its own (Xvfb) as a locker would give it a screen:
# 1920x1080 with the clock, the same with --no-clock, and 3840x2160 with the
# clock. Reads each process's context switches (/proc/PID/status) after it
# settled and again SECONDS later, and its peak resident memory (VmHWM).
# Not part of the test run.
#
#   bash bench/saver-idle.sh            10 minutes
#   SECONDS_IDLE=60 bash bench/saver-idle.sh
#
# BUILD names the build folder (default build, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
idle=${SECONDS_IDLE:-600}
saver=$build/hosts/saver/dayvane-saver
cmake --build "$build" --target dayvane-saver >/dev/null

work=$(mktemp -d)
pids=()
servers=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  kill "${servers[@]}" 2>/dev/null || true
  wait "${servers[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp -r examples/device "$work/device"

switches() {  # switches PID: voluntary + involuntary context switches so far
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { sum += $2 } END { print sum }' "/proc/$1/status"
}
peak() {  # peak PID: the most resident memory so far, in MiB
  awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}

modes=(clock no-clock clock-4k)
declare -A screens=([clock]=1920x1080 [no-clock]=1920x1080 [clock-4k]=3840x2160)
declare -A options=([clock]="" [no-clock]="--no-clock" [clock-4k]="")
for mode in "${modes[@]}"; do
  # Xvfb picks a free display and writes its number once it listens.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screens[$mode]}x24" 3>"$work/$mode.display" 2>/dev/null &
  servers+=($!)
  for _ in $(seq 100); do [ -s "$work/$mode.display" ] && break; sleep 0.1; done
  # shellcheck disable=SC2086
  DISPLAY=":$(head -n1 "$work/$mode.display")" XSCREENSAVER_WINDOW='' \
    "$saver" --root "$work/device" -root ${options[$mode]} 2>"$work/$mode.log" &
  pids+=($!)
done
# Let each start and draw its first frame.
sleep 3
declare -A before
for index in "${!modes[@]}"; do
  before[${modes[$index]}]=$(switches "${pids[$index]}")
done
sleep "$idle"
printf '%-10s %10s %18s %12s %10s\n' mode screen "switches in ${idle}s" "per minute" "peak MiB"
for index in "${!modes[@]}"; do
  mode=${modes[$index]}
  after=$(switches "${pids[$index]}")
  count=$((after - before[$mode]))
  printf '%-10s %10s %18d %12s %10s\n' "$mode" "${screens[$mode]}" "$count" \
    "$(awk -v c="$count" -v s="$idle" 'BEGIN { printf "%.2f", c * 60 / s }')" "$(peak "${pids[$index]}")"
done
