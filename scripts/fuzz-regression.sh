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
status=0
for harness in build-fuzz/fuzz/fuzz_*; do
  [ -x "$harness" ] || continue
  name=$(basename "$harness")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  seeds=()
  [ -d "$corpus" ] && seeds+=("$corpus")
  extra_var="FUZZ_SEEDS_${name#fuzz_}"
  for d in ${!extra_var:-}; do [ -d "$d" ] && seeds+=("$d"); done
  if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" \
      "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "fuzz: $name found a problem; log and input in $work" >&2
    tail -n 40 "$work/log" >&2
    status=1
  else
    echo "fuzz: $name ok ($(grep -c . "$work/log") log lines)"
    rm -rf "$work"
  fi
done
exit $status
