#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each one over its seed
# corpus (fuzz/corpus/NAME/) and the shared real-world samples, then for a
# short while on its own. FUZZ_SECONDS sets that while (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
export FUZZ_SEEDS_property_list=${FUZZ_SEEDS_property_list:-../shared/testdata/plist}
export FUZZ_SEEDS_calendar_file=${FUZZ_SEEDS_calendar_file:-"../shared/testdata/ics $(echo ../shared/testdata/realworld/*/)"}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAYVANE_FUZZ=ON -DDAYVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)"
shopt -s nullglob

fuzz_one() {  # fuzz_one HARNESS: runs it, says how it went, fails when it found something
  local harness=$1 name corpus work extra_var d
  name=$(basename "$harness")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  local seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  extra_var="FUZZ_SEEDS_${name#fuzz_}"
  for d in ${!extra_var:-}; do [ -d "$d" ] && seeds+=("$d"); done
  if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" \
      "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    { echo "fuzz: $name found a problem; log and input in $work"; tail -n 40 "$work/log"; } >&2
    return 1
  fi
  echo "fuzz: $name ok ($(grep -c . "$work/log") log lines)"
  rm -rf "$work"
}

# The harnesses are single-threaded: run as many at once as there are cores.
status=0
running=0
for harness in build-fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$harness" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
