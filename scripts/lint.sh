#!/usr/bin/env bash
# Checks the sources against .clang-format and .clang-tidy. Needs the plain
# build's compile_commands.json (build/, or the folder given as $1).
# `scripts/lint.sh --fix` rewrites the formatting in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
build=${1:-build}

mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
[ ${#sources[@]} -gt 0 ] || exit 0
if [ $fix -eq 1 ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi

status=0
if ! clang-format --dry-run --Werror "${sources[@]}" 2>/tmp/dayvane-format.$$; then
  echo "lint: these files differ from .clang-format (fix with: bash scripts/lint.sh --fix):" >&2
  grep -oE '^[^:]+\.(cpp|h)' /tmp/dayvane-format.$$ | sort -u >&2
  status=1
fi
rm -f /tmp/dayvane-format.$$

# The tests are held to the formatting; clang-tidy reads what ships.
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; build first" >&2
  exit 1
fi
dirs='platform|plugin|shared|settings-bundle|hosts|examples|bench'
if ! run-clang-tidy -p "$build" -quiet -j "$(nproc)" "$PWD/($dirs)/" >/tmp/dayvane-tidy.$$ 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' /tmp/dayvane-tidy.$$ | grep -E ': (warning|error):' | sort -u >&2 || true
  echo "lint: clang-tidy found the problems above" >&2
  status=1
fi
rm -f /tmp/dayvane-tidy.$$
[ $status -eq 0 ] && echo "lint: formatting and clang-tidy clean"
exit $status
