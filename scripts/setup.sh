#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the hosts need, and
# any further package named as an argument (a benchmark's own tools).
# Idempotent: quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev clang-format clang-tidy
  libicu-dev libplist-dev libical-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libfreetype-dev libpng-dev
  libsdl2-dev libfmt-dev
  # the saver's window (xcb, shared memory) and its tests' screenshots
  libxcb1-dev libxcb-shm0-dev libxcb-image0-dev
  # the virtual X server the window's tests start, and the screen lockers
  # the saver's tests run it under
  xvfb xsecurelock xscreensaver
  # the CalDAV server, the sync tool and the client the synced accounts' tests run
  radicale vdirsyncer curl
  # the peer the real-world calendars' occurrences are compared with
  python3-recurring-ical-events
  # systemd-analyze, which checks the installed user unit
  systemd
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-urw-base35 fonts-liberation2 fonts-dejavu-core
  # look-alikes for the typewriter, LCD, marker and CJK faces the settings offer
  fonts-courier-prime fonts-dseg fonts-yanone-kaffeesatz fonts-wqy-microhei
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! "${sudo_cmd[@]}" apt-get update -qq >/dev/null; then
  echo "setup: apt-get update failed; cannot install ${missing[*]}" >&2; exit 1
fi
if ! "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "setup: apt-get install failed for: ${missing[*]}" >&2; exit 1
fi
