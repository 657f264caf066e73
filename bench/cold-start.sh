#!/usr/bin/env bash
# Times dayvane-lockscreen as a whole process, cold, the way a person or a
# screen locker runs it: builds Release into build-release/, generates the
# calendars once (bench_eventkit_generate) and prints, for each case, the
# median wall time of many runs (hyperfine) and the median peak memory
# (/usr/bin/time). Not part of the test run.
#
#   bash bench/cold-start.sh              every case
#   bash bench/cold-start.sh fixed png    only the cases named
#
# RUNS (default 30) sets the runs per case, AT the simulated moment (it must
# lie among the generated events), BUILD the build folder, JOBS the build's
# parallel jobs. The zone and the locale come from TZ and LC_ALL, as they do
# for a person's own runs. "warm" cases find the store's index of the
# calendars and the text metrics cache from earlier runs, "cold" ones have
# the store's index removed before every run, "text-cold" ones the text
# metrics cache.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine time strace

build=${BUILD:-build-release}
runs=${RUNS:-30}
at=${AT:-2026-03-02T08:00}
data=$build/cold-start-data
host=$build/hosts/lockscreen/dayvane-lockscreen
generate=$build/bench/bench_eventkit_generate
# The C locale reads as US English.
export TZ=Europe/Berlin LC_ALL=C.UTF-8

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAYVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "${JOBS:-8}" --target dayvane-lockscreen bench_eventkit_generate bench_calendar_db >/dev/null

# The sets are made again only when the generator changed.
stamp=$(sha256sum "$generate" | cut -c1-16)
if [ "$(cat "$data/stamp" 2>/dev/null)" != "$stamp" ]; then
  echo "cold-start: generating the calendars into $data" >&2
  rm -rf "$data"
  mkdir -p "$data/empty"
  "$generate" "$data/files-10k" 10000 files >&2
  "$generate" "$data/files-100k" 100000 files >&2
  "$generate" "$data/folders-10k" 10000 folders >&2
  "$generate" "$data/files-100k-20y" 100000 files days=7300 recurring=20 >&2
  "$generate" "$data/files-400k" 400000 files days=2192 >&2
  "$generate" "$data/tiny-1m" 1000000 tiny >&2
  "$generate" "$data/tiny-4m" 4000000 tiny >&2
  echo "$stamp" >"$data/stamp"
fi

# The sample device with no entry cap and 7 days, made afresh each time so
# that no earlier run's preferences or caches linger.
device=$data/device
caches=$device/User/Library/Caches
rm -rf "$device"
cp -R examples/device "$device"
cat >"$device/User/Library/Preferences/com.brindlework.Dayvane.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>maxEntriesDisplayed</key>
	<integer>0</integer>
	<key>maxTimeInterval</key>
	<real>604800</real>
</dict>
</plist>
PLIST

# add_case NAME DESCRIPTION warm|cold|text-cold ARGUMENTS...: one row of the table.
declare -a names descriptions commands prepares
add_case() {
  names+=("$1")
  descriptions+=("$2")
  case $3 in
  cold) prepares+=("rm -rf $(printf '%q' "$caches/EventKit")") ;;
  text-cold) prepares+=("rm -rf $(printf '%q' "$caches/UIKit")") ;;
  *) prepares+=("") ;;
  esac
  shift 3
  commands+=("$(printf '%q ' "$host" --root "$device" --at "$at" "$@")")
}
add_case fixed "fixed cost: empty calendar folder, --text" warm --calendars "$data/empty" --text
add_case fixed-text-cold "the same without the text metrics cache (a first run)" text-cold \
  --calendars "$data/empty" --text
add_case files-10k "10,000 events, 4 files, 7 days, no cap, --text" warm --calendars "$data/files-10k" --text
add_case files-10k-cold "the same without the store's index" cold --calendars "$data/files-10k" --text
add_case files-100k "100,000 events, 4 files, 7 days, no cap, --text" warm --calendars "$data/files-100k" --text
add_case files-100k-cold "the same without the store's index" cold --calendars "$data/files-100k" --text
add_case files-100k-20y "100,000 events over 20 years, 2 % recurring, 4 files, the same" warm \
  --calendars "$data/files-100k-20y" --text
add_case files-100k-20y-cold "the same without the store's index" cold --calendars "$data/files-100k-20y" --text
add_case files-400k "400,000 events over 6 years, 4 files, the same" warm --calendars "$data/files-400k" --text
add_case files-400k-cold "the same without the store's index" cold --calendars "$data/files-400k" --text
add_case tiny-1m "1,000,000 tiny events in one 62 MB file, the same" warm --calendars "$data/tiny-1m" --text
add_case tiny-4m "four such files" warm --calendars "$data/tiny-4m" --text
add_case folders-10k "10,000 events one file each (vdir), 7 days, --text" warm --calendars "$data/folders-10k" --text
add_case folders-10k-cold "the same without the store's index (a first run)" cold \
  --calendars "$data/folders-10k" --text
add_case relock-10k "the same, 20 relocks (a view and a refresh with nothing changed each)" warm \
  --calendars "$data/folders-10k" --relock 20 --text
add_case png-10k "--png of the default screen over the 10,000 events" warm \
  --calendars "$data/files-10k" --png "$data/lockscreen.png"

wanted=("$@")
is_wanted() {
  [ ${#wanted[@]} -eq 0 ] && return 0
  local name
  for name in "${wanted[@]}"; do [[ $1 == "$name"* ]] && return 0; done
  return 1
}

# The median of the numbers on standard input.
median() {
  sort -n | awk '{ value[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print value[(NR + 1) / 2];
    else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# Wall times grow with the machine's load; the processor time (user and
# system, the mean of the runs) much less, which makes runs on a busy
# machine comparable.
echo "cold-start: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors" >&2
printf '%-16s %10s %10s %10s %10s %10s  %s\n' case "median ms" "min ms" "max ms" "cpu ms" "peak MiB" what
for i in "${!names[@]}"; do
  is_wanted "${names[$i]}" || continue
  command=${commands[$i]}
  prepare=${prepares[$i]}
  # Output is checked once, so that a broken run is not timed as a fast one.
  if ! eval "$command" >/dev/null 2>"$data/stderr"; then
    echo "cold-start: ${names[$i]} failed:" >&2
    cat "$data/stderr" >&2
    exit 1
  fi
  csv=$data/${names[$i]}.csv
  # The sets of seconds a run take fewer.
  case_runs=$runs
  [[ ${names[$i]} == tiny* || ${names[$i]} == files-400k* ]] && case_runs=$((runs < 10 ? runs : 10))
  hyperfine -N --style none --warmup 3 --runs "$case_runs" ${prepare:+--prepare "$prepare"} \
    --export-csv "$csv" --output null "$command" >/dev/null
  # command,mean,stddev,median,user,system,min,max (seconds)
  read -r med min max cpu < <(awk -F, 'NR == 2 { printf "%.1f %.1f %.1f %.1f\n", $4 * 1000, $7 * 1000, $8 * 1000,
    ($5 + $6) * 1000 }' "$csv")
  peak=$(for _ in 1 2 3 4 5; do
    [ -n "$prepare" ] && eval "$prepare"
    eval "/usr/bin/time -f %M -o $data/time $command" >/dev/null 2>&1
    tail -1 "$data/time"
  done | median | awk '{ printf "%.1f", $1 / 1024 }')
  printf '%-16s %10s %10s %10s %10s %10s  %s\n' "${names[$i]}" "$med" "$min" "$max" "$cpu" "$peak" "${descriptions[$i]}"
done

if is_wanted warm; then
  echo
  echo "warm in-process refresh over 10,000 events (bench_calendar_db, median of 10):"
  "$build/bench/bench_calendar_db" --benchmark_filter='refresh/' --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median'
fi

# One file of the 10,000-file vdir changed under a following host: the
# refresh it makes (in process, bench_calendar_db), and which calendar files
# a real following host opens after the change (strace).
if is_wanted follow; then
  echo
  echo "one file of a 10,000-file vdir changed, the following refresh (bench_calendar_db, median of 10):"
  "$build/bench/bench_calendar_db" --benchmark_filter='refreshOneChanged' --benchmark_repetitions=10 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E 'median'
  changed=$data/folders-10k/Work/item-000100.ics
  cp "$changed" "$data/changed.orig"
  trace=$data/follow.strace
  strace -f -tt -e trace=openat,open -o "$trace" "$host" --root "$device" --calendars "$data/folders-10k" \
    --follow --run 4s --text >/dev/null 2>&1 &
  follower=$!
  sleep 2
  since=$(date +%H:%M:%S.%N | cut -c1-15)
  sed -i 's/^SUMMARY:/SUMMARY:Moved /' "$changed"
  wait "$follower" || true
  cp "$data/changed.orig" "$changed"
  opened=$(awk -v since="$since" '$2 >= since && /\.ics"/ && !/ENOENT/' "$trace" | grep -c folders-10k || true)
  echo "calendar files a following host opened after the change: $opened (of 10,000)"
fi
