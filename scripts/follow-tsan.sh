#!/usr/bin/env bash
# A short `--follow` of the ThreadSanitizer build (build-tsan/, or the folder
# given as $1) on the real clock, over a copy of the sample device: the
# picture, the dump and the text while a calendar and the preferences change
# (the store reads files on helper threads, the picture is encoded on
# several), then SIGTERM. Fails on any report or an unclean end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
host=$build/hosts/lockscreen/dayvane-lockscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/device "$work/device"
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp exitcode=66 ${TSAN_OPTIONS:-}"

"$host" --root "$work/device" --follow --png "$work/lock.png" --dump "$work/lock.json" --text \
  >"$work/out" 2>"$work/err" &
pid=$!
sleep 2
calendar=$(find "$work/device/User/Library/Calendars" -name '*.ics' | head -n 1)
for round in 1 2 3; do
  touch "$calendar"
  sleep 0.6
done
printf '<?xml version="1.0"?>\n<plist version="1.0"><dict><key>showLocations</key><false/></dict></plist>\n' \
  >"$work/device/User/Library/Preferences/com.brindlework.Dayvane.plist"
sleep 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ] || grep -q ThreadSanitizer "$work/err"; then
  echo "follow-tsan: the run ended with status $status" >&2
  cat "$work/err" >&2
  exit 1
fi
echo "follow-tsan: clean ($(grep -c . "$work/out") lines of text, $(grep -c . "$work/err") log lines)"
