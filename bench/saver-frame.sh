#!/usr/bin/env bash
# Times one frame of the saver at 1920x1080 and 3840x2160 (bench_saver_frame)
# on a virtual X server of its own and a copy of the sample device.
# Not part of the test run.
#
#   bash bench/saver-frame.sh [BENCHMARK ARGUMENTS]   (--benchmark_repetitions=5 ...)
#
# BUILD names the build folder (default build, built first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --build "$build" --target bench_saver_frame >/dev/null

work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r examples/device "$work/device"
# Kept as it is between the cases: a server resets when its last client goes.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 3840x2160x24 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
# Each case in a process of its own, so that its peak memory is its own.
for filter in Draw/1920 Draw/3840 DrawAndPut/1920 DrawAndPut/3840; do
  DISPLAY=":$(head -n1 "$work/display")" DAYVANE_BENCH_DEVICE="$work/device" \
    "$build/hosts/saver/bench_saver_frame" --benchmark_filter="BM_SaverFrame$filter" "$@" 2>/dev/null |
    grep '^BM_'
done
