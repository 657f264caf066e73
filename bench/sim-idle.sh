#!/usr/bin/env bash
# Measures what the window costs while nobody touches it: runs dayvane-sim on
# the real clock on a copy of the sample device under a virtual X server of
# its own (Xvfb), lets it settle, and reads its processor time (user and
# system, /proc/PID/stat) and its context switches (/proc/PID/status) before
# and after SECONDS of idling. Not part of the test run.
#
#   bash bench/sim-idle.sh                 one minute
#   SECONDS_IDLE=600 bash bench/sim-idle.sh
#
# BUILD names the build folder (default build, built first); extra arguments
# go to dayvane-sim (--side-by-side, --scale 1).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
idle=${SECONDS_IDLE:-60}
host=$build/hosts/sim/dayvane-sim
cmake --build "$build" --target dayvane-sim >/dev/null

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r examples/device "$work/device"

exec 3<> <(:)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1400x1100x24 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "sim-idle: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

"$host" --root "$work/device" "$@" 2>"$work/sim.log" &
pids+=($!)
sim=$!
sleep 3

ticks() {  # ticks PID: user + system processor time so far, in clock ticks
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
switches() {  # switches PID: voluntary + involuntary context switches so far
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { sum += $2 } END { print sum }' "/proc/$1/status"
}
hertz=$(getconf CLK_TCK)
ticks_before=$(ticks "$sim")
switches_before=$(switches "$sim")
sleep "$idle"
ticks_after=$(ticks "$sim")
switches_after=$(switches "$sim")

awk -v t=$((ticks_after - ticks_before)) -v hz="$hertz" -v s="$idle" -v w=$((switches_after - switches_before)) \
  'BEGIN { printf "idle %d s: processor %.2f s (%.2f %%), %d context switches (%.2f a second)\n", s, t / hz, 100 * t / hz / s, w, w / s }'
