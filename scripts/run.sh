#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows the lock screen of
# the default device at the current moment: writes lockscreen.png and prints
# the list as text. Extra arguments go to dayvane-lockscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
exec build/hosts/lockscreen/dayvane-lockscreen --png lockscreen.png --text "$@"
